// Command line: transfer of the pay to AVANTAGE.
#include "app/admin_support.h"

namespace lumbra::admin {

std::span<const Command> transferCommands()
{
    return {};
}

}  // namespace lumbra::admin
