/*
 * Caches, on the first call, whether LUMBRA_NO_SYNC is exactly "1"; any other value leaves syncing
 * on.
 */
#include "app/disk_sync.h"

#include <cstdlib>
#include <cstring>

namespace lumbra {

bool diskSyncEnabled()
{
    static const bool enabled = [] {
        const char *value = std::getenv("LUMBRA_NO_SYNC");
        return !(value && std::strcmp(value, "1") == 0);
    }();
    return enabled;
}

}  // namespace lumbra
