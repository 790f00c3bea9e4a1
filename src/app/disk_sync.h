#pragma once

namespace lumbra {

/// Whether writes are synced to the disk at the points the operations name. True
/// unless the environment variable LUMBRA_NO_SYNC is 1, read once at run time: the
/// tests set it, so that thousands of scratch databases and tables are not each
/// flushed to the platter. Never a compile switch, so the program under test is
/// the program shipped.
bool diskSyncEnabled();

}  // namespace lumbra
