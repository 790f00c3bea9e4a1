/*
 * Opens the input bytes as a compound index over a fixed four-field layout in memory and verifies
 * it. It walks every tag forward, seeks and steps back through each, then appends and changes one
 * record and flushes. CdxError and ExprError are the only exceptions caught; any other escapes to
 * the caller.
 */
#include "cdx_fuzz_entry.h"

#include "data/dbf/cdx_cursor.h"
#include "data/dbf/cdx_error.h"
#include "data/dbf/key_expr.h"
#include "data/dbf/verify.h"
#include "fuzz_layout.h"

#include <cstring>

namespace lumbra::dbf {

void fuzzCdxOnce(const std::uint8_t *data, std::size_t size)
{
    // Static, so the layout is built once and shared by every run in the process.
    static const RecordLayout layout =
        fuzzLayout({{"CODE", 'C', 6}, {"RSOLDE", 'N', 10}, {"WHEN", 'D', 8}, {"ID", 'I', 4}});
    try {
        CdxOpenOptions o;
        o.cachePages = 64;
        auto file = CdxFile::open(std::make_unique<MemoryDevice>(
                                      std::vector<std::uint8_t>(data, data + size), "fuzz"),
                                  layout, o);
        verifyIndex(*file, nullptr);
        std::vector<std::uint8_t> rec(layout.recordLength, ' ');
        // Fields start at offset 1, so CODE spans bytes 1 to 6 and "B10" fills its start; the rest
        // stays blank.
        std::memcpy(rec.data() + 1, "B10", 3);
        // RSOLDE takes bytes 7 to 16 and WHEN 17 to 24, so bytes 25 to 28 are the four bytes of
        // ID, set to zero.
        std::memset(rec.data() + 25, 0, 4);
        for (const auto &t : file->tags()) {
            CdxCursor c(*t);
            int steps = 0;
            // The cap of 5000 steps ends the walk even when the pages chain back on themselves.
            for (bool ok = c.first(); ok && steps < 5000; ok = c.next())
                ++steps;
            c.seek(t->searchKey(std::string("B")), true);
            c.last();
            c.prev();
        }
        // Writes must either succeed or refuse cleanly.
        file->recordAppended(1, rec.data());
        std::vector<std::uint8_t> changed = rec;
        // Only byte 0, which lies before the first field, differs between the old and the new
        // record.
        changed[0] = '*';
        file->recordChanged(1, rec.data(), changed.data());
        file->flush();
    } catch (const CdxError &) {
    } catch (const ExprError &) {
    }
}

}  // namespace lumbra::dbf
