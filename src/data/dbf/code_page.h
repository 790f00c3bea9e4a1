#pragma once

// Text conversion between a table's code page (named by the code-page byte at offset 29
// of the DBF header) and UTF-8. The index layer uses the same functions to turn key text
// into the bytes a tag stores.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace lumbra::dbf {

namespace detail {
struct CodePageTable;
struct Utf8Bytes;
}

/// A single-byte code page. Cheap to copy.
class CodePage {
public:
    /// The code page a header byte names; 0x00 (unmarked) is taken as 1252.
    /// Throws DbfError for a byte naming no code page the engine knows (e.g. double-byte).
    static CodePage fromHeaderByte(std::uint8_t byte);
    /// True when fromHeaderByte(byte) would succeed.
    static bool isSupported(std::uint8_t byte);

    /// Windows number of the code page: 1252, 850, 437, 863…
    int number() const;
    /// The header byte (0x03 for 1252…; the byte asked for, 0x00 included).
    std::uint8_t headerByte() const { return headerByte_; }

    /// Bytes in this code page to UTF-8. Never fails: every byte has a code point.
    std::string toUtf8(std::string_view bytes) const;
    /// Appends the UTF-8 of bytes to out (no allocation when out has room).
    void appendUtf8(std::string_view bytes, std::string &out) const;
    /// Replaces out with the UTF-8 of bytes: plain ASCII is one copy.
    void assignUtf8(std::string_view bytes, std::string &out) const
    {
        // Field text is mostly plain ASCII: look at it eight bytes at a time, copy it as is.
        std::uint64_t high = 0;
        std::size_t i = 0;
        for (std::uint64_t word; i + 8 <= bytes.size(); i += 8) {
            std::memcpy(&word, bytes.data() + i, 8);
            high |= word;
        }
        for (; i < bytes.size(); ++i)
            high |= static_cast<unsigned char>(bytes[i]);
        if ((high & 0x8080808080808080ull) == 0)
            out.assign(bytes);
        else
            assignConverted(bytes, out);
    }
    /// UTF-8 to bytes in this code page. Throws DbfError naming the first character
    /// the code page cannot hold, or for invalid UTF-8; never replaces silently.
    std::string fromUtf8(std::string_view utf8) const;

private:
    CodePage(const detail::CodePageTable *table, std::uint8_t headerByte);
    void assignConverted(std::string_view bytes, std::string &out) const;

    const detail::CodePageTable *table_;
    const detail::Utf8Bytes *utf8_;  ///< the UTF-8 of each byte, made once per code page
    std::uint8_t headerByte_;
};

/// Free forms for other layers: convert with the code page of a header byte.
std::string codePageToUtf8(std::string_view bytes, std::uint8_t codePageByte);
std::string utf8ToCodePage(std::string_view utf8, std::uint8_t codePageByte);

}  // namespace lumbra::dbf
