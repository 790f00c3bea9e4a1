// Command line: bank deposit files.
#include "app/admin_support.h"

namespace lumbra::admin {

std::span<const Command> depositCommands()
{
    return {};
}

}  // namespace lumbra::admin
