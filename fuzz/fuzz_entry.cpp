#include "fuzz_entry.h"

#include "data/dbf/dbf_error.h"
#include "data/dbf/dbf_table.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace lumbra::dbf {

namespace {

constexpr int kMaxRecordsRead = 200;
constexpr int kRecordsReadEveryWay = 4;

template <typename F>
void tolerate(F &&f)
{
    try {
        f();
    } catch (const DbfError &) {
        // A clear error is a correct answer to damaged input.
    }
}

}  // namespace

int fuzzOpenTable(const std::uint8_t *data, std::size_t size)
{
    const std::string_view all(reinterpret_cast<const char *>(data), size);
    const std::string_view sep(kFuzzMemoSeparator);
    const std::size_t at = all.find(sep);
    const std::string_view table = all.substr(0, at);
    std::unique_ptr<Device> memo;
    if (at != std::string_view::npos) {
        const std::string_view m = all.substr(at + sep.size());
        memo = std::make_unique<MemoryDevice>(std::vector<std::uint8_t>(m.begin(), m.end()),
                                              "fuzz.fpt");
    }
    std::unique_ptr<DbfTable> t;
    try {
        t = DbfTable::open(std::make_unique<MemoryDevice>(
                               std::vector<std::uint8_t>(table.begin(), table.end()), "fuzz.dbf"),
                           std::move(memo));
    } catch (const DbfError &) {
        return 0;
    }
    int records = 0;
    const int fields = static_cast<int>(t->layout().fields.size());
    t->setShowDeleted(true);
    std::string text;
    // Every reader on the first records, the text of the next ones: a refused
    // conversion is an exception, and thousands of them per input would make the
    // fuzzer crawl without reaching new code.
    for (tolerate([&] { t->first(); }); !t->eof() && records < kMaxRecordsRead; ++records) {
        for (int i = 0; i < fields; ++i) {
            tolerate([&] { t->getString(i, text); });
            if (records >= kRecordsReadEveryWay)
                continue;
            // Every reader on the first record (a reader refusing its field's type is
            // a path too); then only those that fit the type, since a throw costs a
            // system call under the sanitizer and would halve the runs per second.
            const char type = t->layout().fields[i].type;
            const bool first = records == 0;
            if (first || (type != '\0' && std::strchr("NFBIY", type) != nullptr)) {
                tolerate([&] { (void)t->getDouble(i); });
                tolerate([&] { (void)t->getInt(i); });
            }
            if (first || type == 'L')
                tolerate([&] { (void)t->getBool(i); });
            tolerate([&] { (void)t->isNull(i); });
        }
        bool moved = false;
        tolerate([&] {
            t->next();
            moved = true;
        });
        if (!moved)
            break;
    }
    tolerate([&] { t->last(); t->prior(); t->skip(-3); t->skip(2); });
    tolerate([&] { t->goTo(t->recordCount() + 1); });
    // Writes: every field set from its own text, then a delete flag.
    tolerate([&] {
        t->beginAppend();
        for (int i = 0; i < fields; ++i)
            tolerate([&] { t->setString(i, "12"); });
        t->post();
        t->setDeleted(true);
        t->beginEdit();
        for (int i = 0; i < fields; ++i)
            tolerate([&] { t->setString(i, "1999-12-31"); });
        t->post();
    });
    tolerate([&] { t->close(); });
    return records;
}

}  // namespace lumbra::dbf
