// Command line: measurement sheets.
#include "app/admin_support.h"

namespace lumbra::admin {

std::span<const Command> sheetCommands()
{
    return {};
}

}  // namespace lumbra::admin
