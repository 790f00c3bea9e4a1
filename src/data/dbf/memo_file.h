#pragma once

// Memo files of a table: .FPT (FoxPro, Visual FoxPro) and .DBT (dBase III). Layouts in
// dbf_format.h.

#include "data/dbf/device.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lumbra::dbf {

/// Reads memo blocks and appends new ones. Every read is checked against the file end.
class MemoFile {
public:
    enum class Kind { Fpt, Dbt };

    /// Reads and checks the header. Throws DbfError when it is damaged.
    MemoFile(std::unique_ptr<Device> device, Kind kind);

    /// Writes the header of a new, empty FPT memo file on device.
    static void createFpt(Device &device, std::uint16_t blockSize);

    /// Raw bytes of the memo at block (0 = empty memo). Throws DbfError when the block
    /// or its length lies past the end of the file.
    std::string read(std::uint32_t block);
    /// Appends a text memo and returns its block number (FPT only). Empty data gives 0.
    std::uint32_t append(const std::string &data);

    std::uint32_t blockSize() const { return blockSize_; }
    Device &device() { return *device_; }

private:
    std::unique_ptr<Device> device_;
    Kind kind_;
    std::uint32_t blockSize_ = 0;
};

}  // namespace lumbra::dbf
