#pragma once

namespace lumbra::avantage {

/// Groups the AVANTAGE writes of one operation (RAII): while a group lives on this
/// thread, the tables' posts share the group's sync points instead of syncing the
/// journal at every record, and the outermost group makes the writes durable when
/// it ends. A group opened inside another joins it. Operations that write several
/// AVANTAGE records (transfer, payables, repayment, synchronisations, deposit
/// validation) open one at their start.
class WriteGroup {
public:
    WriteGroup();
    ~WriteGroup();
    WriteGroup(const WriteGroup &) = delete;
    WriteGroup &operator=(const WriteGroup &) = delete;
};

}  // namespace lumbra::avantage
