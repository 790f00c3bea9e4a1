// Command line: pay periods, cumulatives, year closing and history.
#include "app/admin_support.h"

namespace lumbra::admin {

std::span<const Command> periodCommands()
{
    return {};
}

}  // namespace lumbra::admin
