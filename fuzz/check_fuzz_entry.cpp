/*
 * Splits the input at the first kFuzzIndexSeparator into table bytes and index bytes, and reads
 * the table as a DbfImage. It then runs checkTable over that image, with a callback that hands out
 * the index bytes on a memory device. A table that cannot be read answers 2, and the check's text
 * output is discarded.
 */
#include "check_fuzz_entry.h"

#include "data/dbf/admin_check.h"

#include <sstream>
#include <stdexcept>
#include <string_view>

namespace lumbra::dbf {

int fuzzCheckTableOnce(const std::uint8_t *data, std::size_t size)
{
    const std::string_view all(reinterpret_cast<const char *>(data), size);
    const std::string_view sep(kFuzzIndexSeparator);
    // Without a separator, at is npos: the whole input becomes the table and no index name is
    // listed.
    const std::size_t at = all.find(sep);
    const std::string_view table = all.substr(0, at);
    std::vector<std::string> indexes;
    std::string_view index;
    if (at != std::string_view::npos) {
        index = all.substr(at + sep.size());
        indexes.push_back("fuzz.cdx");
    }
    DbfImage image;
    try {
        image = DbfImage::fromBytes({table.begin(), table.end()});
    } catch (const std::runtime_error &) {
        return 2;  // what dbf-check answers for a table it cannot read
    }
    std::ostringstream out;
    // The callback keeps index by reference, which stays valid because checkTable returns before
    // this function does. Each call builds a fresh device over its own copy of the bytes.
    return checkTable(image, "fuzz.dbf", indexes, out, [&](const std::string &name) {
        return std::make_unique<MemoryDevice>(std::vector<std::uint8_t>(index.begin(), index.end()),
                                              name, true);
    });
}

}  // namespace lumbra::dbf
