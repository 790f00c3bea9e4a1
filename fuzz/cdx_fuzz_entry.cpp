#include "cdx_fuzz_entry.h"

#include "data/dbf/cdx_cursor.h"
#include "data/dbf/cdx_error.h"
#include "data/dbf/key_expr.h"
#include "data/dbf/verify.h"

#include <cstring>

namespace lumbra::dbf {

namespace {

RecordLayout fuzzLayout()
{
    RecordLayout l;
    l.codePageByte = 0x03;
    std::uint32_t off = 1;
    for (auto [name, type, len] : {std::tuple{"CODE", 'C', 6}, std::tuple{"RSOLDE", 'N', 10},
                                   std::tuple{"WHEN", 'D', 8}, std::tuple{"ID", 'I', 4}}) {
        FieldInfo f;
        f.name = name;
        f.type = type;
        f.length = static_cast<std::uint16_t>(len);
        f.offset = off;
        off += f.length;
        l.fields.push_back(f);
    }
    l.recordLength = static_cast<std::uint16_t>(off);
    return l;
}

}  // namespace

void fuzzCdxOnce(const std::uint8_t *data, std::size_t size)
{
    static const RecordLayout layout = fuzzLayout();
    try {
        CdxOpenOptions o;
        o.cachePages = 64;
        auto file = CdxFile::open(std::make_unique<MemoryDevice>(
                                      std::vector<std::uint8_t>(data, data + size), "fuzz"),
                                  layout, o);
        verifyIndex(*file, nullptr);
        std::vector<std::uint8_t> rec(layout.recordLength, ' ');
        std::memcpy(rec.data() + 1, "B10", 3);
        std::memset(rec.data() + 25, 0, 4);
        for (const auto &t : file->tags()) {
            CdxCursor c(*t);
            int steps = 0;
            for (bool ok = c.first(); ok && steps < 5000; ok = c.next())
                ++steps;
            c.seek(t->searchKey(std::string("B")), true);
            c.last();
            c.prev();
        }
        // Writes must either succeed or refuse cleanly.
        file->recordAppended(1, rec.data());
        std::vector<std::uint8_t> changed = rec;
        changed[0] = '*';
        file->recordChanged(1, rec.data(), changed.data());
        file->flush();
    } catch (const CdxError &) {
    } catch (const ExprError &) {
    }
}

}  // namespace lumbra::dbf
