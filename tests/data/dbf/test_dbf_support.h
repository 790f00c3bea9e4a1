#pragma once

// Helpers shared by the DBF table tests: inline hex fixtures, temporary folders and the
// folder of real files written by other programs.

#include "data/dbf/device.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace lumbra::dbf::test {

/// Bytes of a hex string; spaces and line breaks are ignored.
inline std::vector<std::uint8_t> fromHex(const std::string &hex)
{
    std::vector<std::uint8_t> out;
    int high = -1;
    for (char c : hex) {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

/// A FoxPro 2.x table (type 0x03, code page 1252) of two records written by hand:
/// NAME C5, AMT N6.2, OK L, WHEN D. Record 1 " Élan  12.50T20240131", record 2 deleted
/// "*Zoé   -3.00F" with a blank date. Header 161 bytes, records 21 bytes, 0x1A at the end.
inline const char *kTwoRecordTableHex =
    "0318051402000000a10015000000000000000000000000000000000000030000"
    "4e414d4500000000000000430100000005000000000000000000000000000000"
    "414d5400000000000000004e0600000006020000000000000000000000000000"
    "4f4b0000000000000000004c0c00000001000000000000000000000000000000"
    "5748454e00000000000000440d00000008000000000000000000000000000000"
    "0d20c96c616e202031322e35305432303234303133312a5a6fe92020202d332e"
    "30304620202020202020201a";

/// A folder under the system temporary folder, removed with its content at the end.
class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path()
                / ("lumbra-dbf-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    std::string file(const std::string &name) const { return (path_ / name).string(); }
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

/// Folder of real xBase files written by other programs ("" when absent).
inline std::string xbaseFixtures()
{
    const std::filesystem::path dir = std::filesystem::path(LUMBRA_FIXTURES_DIR) / "xbase";
    return std::filesystem::is_directory(dir) ? dir.string() : std::string();
}

}  // namespace lumbra::dbf::test
