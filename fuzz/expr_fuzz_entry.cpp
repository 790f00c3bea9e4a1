#include "expr_fuzz_entry.h"

#include "data/dbf/key_expr.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <vector>

namespace lumbra::dbf {

namespace {

// One field of each type an expression can read, two of them nullable.
RecordLayout exprLayout()
{
    RecordLayout l;
    l.codePageByte = 0x03;
    std::uint32_t off = 1;
    int bit = 0;
    for (auto [name, type, len, dec, flags] :
         {std::tuple{"CODE", 'C', 6, 0, 0}, std::tuple{"NOMB", 'C', 8, 0, 0x06},
          std::tuple{"RSOLDE", 'N', 10, 2, 0}, std::tuple{"TAUX", 'F', 8, 3, 0},
          std::tuple{"ID", 'I', 4, 0, 0}, std::tuple{"POIDS", 'B', 8, 2, 0},
          std::tuple{"MONT", 'Y', 8, 4, 0}, std::tuple{"FDEB", 'D', 8, 0, 0},
          std::tuple{"STAMP", 'T', 8, 0, 0}, std::tuple{"OK", 'L', 1, 0, 0x02},
          std::tuple{"NOTE", 'V', 10, 0, 0}, std::tuple{"_NullFlags", '0', 1, 0, 0x05}}) {
        FieldInfo f;
        f.name = name;
        f.type = type;
        f.length = static_cast<std::uint16_t>(len);
        f.decimals = static_cast<std::uint8_t>(dec);
        f.flags = static_cast<std::uint8_t>(flags);
        f.offset = off;
        if (type == '0')
            l.nullFlagsField = static_cast<int>(l.fields.size());
        else if (flags & 0x02)
            f.nullBit = bit++;
        if (type == 'V')
            ++bit;  // its varlength bit
        off += f.length;
        l.fields.push_back(f);
    }
    l.recordLength = static_cast<std::uint16_t>(off);
    return l;
}

}  // namespace

bool fuzzExpressionOnce(const std::uint8_t *data, std::size_t size)
{
    static const RecordLayout layout = exprLayout();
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
