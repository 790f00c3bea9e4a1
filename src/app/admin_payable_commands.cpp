// Command line: payables, receivables and repayments; master-data synchronisation.
#include "app/admin_support.h"

namespace lumbra::admin {

std::span<const Command> payableCommands()
{
    return {};
}

}  // namespace lumbra::admin
