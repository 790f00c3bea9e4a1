// Command line: pay entry and computation.
#include "app/admin_support.h"

namespace lumbra::admin {

std::span<const Command> payCommands()
{
    return {};
}

}  // namespace lumbra::admin
