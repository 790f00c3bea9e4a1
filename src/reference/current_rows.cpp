/*
 * One process-wide instance holds the current reference rows.
 */
#include "reference/current_rows.h"

namespace lumbra::reference {

CurrentRows &CurrentRows::instance()
{
    static CurrentRows rows;
    return rows;
}

void CurrentRows::clear()
{
    // Only the three keys are emptied; the transport-rate cursor pointer stays as it was.
    activity_.clear();
    species_.clear();
    project_.clear();
}

}  // namespace lumbra::reference
