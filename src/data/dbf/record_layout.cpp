/*
 * Looks up field descriptors by name, comparing byte by byte without regard to ASCII case; the
 * first field whose name matches in length and letters is returned.
 */
#include "data/dbf/record_layout.h"

#include <cctype>

namespace lumbra::dbf {

const FieldInfo *RecordLayout::find(const std::string &name) const
{
    for (const FieldInfo &f : fields) {
        // Names of different length can never match, so they are skipped before comparing letters.
        if (f.name.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(f.name[i]))
                   == std::toupper(static_cast<unsigned char>(name[i]));
        if (same)
            return &f;
    }
    return nullptr;
}

}  // namespace lumbra::dbf
