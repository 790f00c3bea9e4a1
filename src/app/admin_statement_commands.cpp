// Command line: deposit and cheque lists, pay statements.
#include "app/admin_support.h"

namespace lumbra::admin {

std::span<const Command> statementCommands()
{
    return {};
}

}  // namespace lumbra::admin
