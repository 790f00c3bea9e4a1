#include "expr_fuzz_entry.h"

#include "data/dbf/key_expr.h"
#include "fuzz_layout.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace lumbra::dbf {

bool fuzzExpressionOnce(const std::uint8_t *data, std::size_t size)
{
    // One field of each type an expression can read, two of them nullable.
    static const RecordLayout layout = fuzzLayout(
        {{"CODE", 'C', 6}, {"NOMB", 'C', 8, 0, 0x06}, {"RSOLDE", 'N', 10, 2},
         {"TAUX", 'F', 8, 3}, {"ID", 'I', 4}, {"POIDS", 'B', 8, 2}, {"MONT", 'Y', 8, 4},
         {"FDEB", 'D', 8}, {"STAMP", 'T', 8}, {"OK", 'L', 1, 0, 0x02}, {"NOTE", 'V', 10},
         {"_NullFlags", '0', 1, 0, 0x05}});
    const std::string_view all(reinterpret_cast<const char *>(data), size);
    const std::size_t eol = std::min(all.find('\n'), all.size());
    const std::string_view rest = all.substr(std::min(eol + 1, all.size()));
    std::vector<std::uint8_t> record(layout.recordLength, ' ');
    std::copy_n(rest.begin(), std::min(rest.size(), record.size()), record.begin());
    try {
        const Expression e = Expression::compile(std::string(all.substr(0, eol)), layout);
        const Value v = e.evaluate(record.data());
        (void)e.canBeNull();
        (void)e.readsOnlyBinaryText();
        if (e.type() == ValueType::Logical)
            (void)e.test(record.data());
        if (v.isNull)
            return true;
        // A tag encodes its keys from the compiled type and width: the value must agree.
        return v.type == e.type()
               && (v.type != ValueType::Character || v.text.size() <= e.width());
    } catch (const ExprError &) {
        return true;
    }
}

}  // namespace lumbra::dbf
