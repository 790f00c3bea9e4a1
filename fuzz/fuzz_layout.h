#pragma once

// Hand-made record layouts of the engine's fuzz entries (code page 1252).

#include "data/dbf/record_layout.h"

#include <initializer_list>

namespace lumbra::dbf {

/// One field of a fuzz layout; flags as in the table header (0x02 nullable, 0x04 binary).
struct FuzzField {
    const char *name;
    char type;
    int length;
    int decimals = 0;
    int flags = 0;
};

/// The fields one after the other, nullable ones numbered in the "_NullFlags" field
/// (type '0') when the list holds one.
inline RecordLayout fuzzLayout(std::initializer_list<FuzzField> fields)
{
    RecordLayout l;
    l.codePageByte = 0x03;
    std::uint32_t off = 1;
    int bit = 0;
    for (const FuzzField &in : fields) {
        FieldInfo f;
        f.name = in.name;
        f.type = in.type;
        f.length = static_cast<std::uint16_t>(in.length);
        f.decimals = static_cast<std::uint8_t>(in.decimals);
        f.flags = static_cast<std::uint8_t>(in.flags);
        f.offset = off;
        if (in.type == '0')
            l.nullFlagsField = static_cast<int>(l.fields.size());
        else if (in.flags & 0x02)
            f.nullBit = bit++;
        if (in.type == 'V')
            ++bit;  // its varlength bit
        off += f.length;
        l.fields.push_back(f);
    }
    l.recordLength = static_cast<std::uint16_t>(off);
    return l;
}

}  // namespace lumbra::dbf
