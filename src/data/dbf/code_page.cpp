/*
 * Converts text between the single-byte code pages a DBF header can name and UTF-8. fromHeaderByte
 * finds the table for a header byte, and reads 0x00 as the 1252 entry. The CodePage it returns
 * keeps a pointer to that table and to an array of ready-made UTF-8 encodings, one array per
 * table, all built together on first use. Decoding copies runs of eight ASCII bytes straight
 * through and maps the other bytes through that array, using stack buffers that hold 256 input
 * bytes. Encoding decodes each UTF-8 sequence and searches the table's 128 high code points, and
 * throws DbfError rather than substituting a character. The free functions build a new CodePage on
 * each call.
 */
#include "data/dbf/code_page.h"

#include "data/dbf/code_page_tables.h"
#include "data/dbf/dbf_error.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace lumbra::dbf {

namespace {

// Code-page byte of the DBF header (offset 29) for an unmarked table.
constexpr std::uint8_t kCodePageUnmarked = 0x00;
// Header byte of Windows-1252, what an unmarked table is taken to be.
constexpr std::uint8_t kCodePage1252 = 0x03;

// Searches the tables in order and returns the first entry whose byte matches. An unmarked byte is
// redirected first, so an unmarked table decodes as Windows-1252. A byte that no table carries
// gives null: fromHeaderByte turns that into a DbfError and isSupported into false.
const detail::CodePageTable *findTable(std::uint8_t byte)
{
    if (byte == kCodePageUnmarked)
        byte = kCodePage1252;
    for (int i = 0; i < detail::kCodePageTableCount; ++i)
        if (detail::kCodePageTables[i].byte == byte)
            return &detail::kCodePageTables[i];
    return nullptr;
}

// Encodes by range: below 0x80 one byte, below 0x800 two, below 0x10000 three, otherwise four. For
// example U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9. Callers pass code
// points taken from the tables or returned by decodeUtf8, which has already limited them to
// U+10FFFF.
void appendCodePoint(char32_t cp, std::string &out)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at text[i]; advances i. Returns -1 on invalid input.
long decodeUtf8(std::string_view text, std::size_t &i)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        return -1;
    }
    // The sequence needs extra bytes after position i, so i + extra must still be an index inside
    // the text. A sequence cut off by the end of the text returns -1, and i is left where it was.
    if (i + extra >= text.size())
        return -1;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // A minimum per sequence length rejects overlong forms: a two-byte sequence must give at least
    // 0x80, so C0 80, which decodes to 0, fails. Surrogate halves and values above U+10FFFF also
    // fail. i advances only on success.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    i += extra + 1;
    return static_cast<long>(cp);
}

// Upper-case hexadecimal, at least width digits.
std::string hexDigits(unsigned value, std::size_t width)
{
    // to_chars writes lower-case hex digits with no prefix; they are upper-cased here and padded
    // on the left with zeros. With width 4, 0xE9 gives "00E9" and 0x1F600 gives "1F600". Sixteen
    // characters are enough for any unsigned value in base 16.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
    std::string out(buf, r.ptr);
    for (char &c : out)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    if (out.size() < width)
        out.insert(0, width - out.size(), '0');
    return out;
}

// Builds the error text for a character: the character itself between guillemets, then its U+ code
// with at least four digits, for example « € » (U+20AC).
std::string describe(char32_t cp)
{
    std::string code = "U+" + hexDigits(static_cast<unsigned>(cp), 4);
    std::string shown;
    appendCodePoint(cp, shown);
    return "« " + shown + " » (" + code + ")";
}

}  // namespace

// The CodePage stores the byte that was asked for. A table marked 0x00 therefore reports
// headerByte() 0x00, while number() reports the number of the 1252 table.
CodePage CodePage::fromHeaderByte(std::uint8_t byte)
{
    const detail::CodePageTable *table = findTable(byte);
    if (table == nullptr) {
        const std::string hex = "0x" + hexDigits(byte, 2);
        throw DbfError({}, std::string("page de code inconnue (octet ") + hex + ")");
    }
    return CodePage(table, byte);
}

bool CodePage::isSupported(std::uint8_t byte)
{
    return findTable(byte) != nullptr;
}

int CodePage::number() const
{
    return table_->windowsCodePage;
}

// The UTF-8 of every byte of a code page, ready to copy four bytes at a time, and its
// length (1 to 3: every code point of the tables is below U+10000).
struct detail::Utf8Bytes {
    // Each slot is four bytes, so writeUtf8 can always copy four bytes and then advance by
    // length[b]. Whatever the copy writes past the real length is overwritten by the next copy.
    char bytes[256][4];
    std::uint8_t length[256];
};

namespace {

using detail::Utf8Bytes;

const Utf8Bytes &utf8Bytes(const detail::CodePageTable *table)
{
    // Function-local static, initialised once on the first call, and built for every table at
    // once. An entry is selected by the table's position in kCodePageTables, so the pointer passed
    // in must point into that array, as the pointers findTable returns do.
    static const std::vector<Utf8Bytes> all = [] {
        std::vector<Utf8Bytes> out(static_cast<std::size_t>(detail::kCodePageTableCount));
        for (int t = 0; t < detail::kCodePageTableCount; ++t) {
            Utf8Bytes &u = out[static_cast<std::size_t>(t)];
            for (int b = 0; b < 256; ++b) {
                std::string utf8;
                appendCodePoint(b < 0x80 ? char32_t(b) : detail::kCodePageTables[t].high[b - 0x80],
                                utf8);
                // Copies only utf8.size() bytes. The rest of the four-byte slot keeps the zeros
                // from the vector's value-initialisation.
                std::memcpy(u.bytes[b], utf8.data(), utf8.size());
                u.length[b] = static_cast<std::uint8_t>(utf8.size());
            }
        }
        return out;
    }();
    return all[static_cast<std::size_t>(table - detail::kCodePageTables)];
}

// Writes the UTF-8 of bytes to buf (room for three bytes per byte and four more) in one
// pass: eight plain ASCII bytes in one copy, the words with an accented letter through
// the table without a branch per byte. Returns the length written.
std::size_t writeUtf8(const Utf8Bytes &table, std::string_view bytes, char *buf)
{
    const char *p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0, used = 0;
    auto one = [&](unsigned char b) {
        std::memcpy(buf + used, table.bytes[b], 4);
        used += table.length[b];
    };
    // If no byte of the word has its top bit set, the word is plain ASCII and is copied whole.
    // Otherwise all eight bytes go through the table one at a time. Each of those copies writes
    // four bytes but advances only by the encoding's real length, which is why buf needs slack at
    // the end.
    for (std::uint64_t word; i + 8 <= n; i += 8) {
        std::memcpy(&word, p + i, 8);
        if ((word & 0x8080808080808080ull) == 0) {
            std::memcpy(buf + used, &word, 8);
            used += 8;
        } else {
            for (std::size_t k = 0; k < 8; ++k)
                one(static_cast<unsigned char>(p[i + k]));
        }
    }
    // Handles the last one to seven bytes, one at a time.
    for (; i < n; ++i)
        one(static_cast<unsigned char>(p[i]));
    return used;
}

}  // namespace

CodePage::CodePage(const detail::CodePageTable *table, std::uint8_t headerByte)
    : table_(table), utf8_(&utf8Bytes(table)), headerByte_(headerByte)
{
}

void CodePage::assignConverted(std::string_view bytes, std::string &out) const
{
    // Field text (254 bytes at most) through a buffer on the stack, then one copy.
    constexpr std::size_t kShort = 256;
    // Up to 256 input bytes fit the stack buffer: the worst case is three output bytes per input
    // byte, 768 in all, plus 8 bytes for the last four-byte copy. Longer text, such as a memo, is
    // converted by appendUtf8 after out is cleared.
    if (bytes.size() <= kShort) {
        char buf[kShort * 3 + 8];
        out.assign(buf, writeUtf8(*utf8_, bytes, buf));
        return;
    }
    out.clear();
    appendUtf8(bytes, out);
}

void CodePage::appendUtf8(std::string_view bytes, std::string &out) const
{
    // In chunks through a buffer on the stack.
    const Utf8Bytes &table = *utf8_;
    constexpr std::size_t kChunk = 256;
    char buf[kChunk * 3 + 8];
    // Each chunk has at most 256 bytes, so every writeUtf8 call stays inside buf. A 600-byte input
    // is converted as chunks of 256, 256 and 88 bytes.
    while (!bytes.empty()) {
        const std::size_t n = std::min(kChunk, bytes.size());
        out.append(buf, writeUtf8(table, bytes.substr(0, n), buf));
        bytes.remove_prefix(n);
    }
}

std::string CodePage::toUtf8(std::string_view bytes) const
{
    std::string out;
    // Pure ASCII needs exactly the input size; accented text grows the string beyond it.
    out.reserve(bytes.size());
    appendUtf8(bytes, out);
    return out;
}

std::string CodePage::fromUtf8(std::string_view utf8) const
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // decodeUtf8 does not move i when it fails, so i + 1 in the message is the 1-based
        // position of the lead byte of the bad sequence.
        const long cp = decodeUtf8(utf8, i);
        if (cp < 0)
            throw DbfError({}, "texte UTF-8 invalide à l'octet " + std::to_string(i + 1));
        int found = -1;
        // Linear search; the first match is used. Only code points of 0x80 and above reach this
        // loop.
        for (int k = 0; k < 128 && found < 0; ++k)
            if (table_->high[k] == cp)
                found = k;
        if (found < 0)
            throw DbfError({}, "le caractère " + describe(static_cast<char32_t>(cp))
                                   + " n'existe pas dans la page de code "
                                   + std::to_string(number()));
        // Index k of high stands for byte 0x80 + k: k = 0x69 gives byte 0xE9.
        out.push_back(static_cast<char>(0x80 + found));
    }
    return out;
}

// Builds a new CodePage on every call, so an unknown byte throws DbfError here each time.
std::string codePageToUtf8(std::string_view bytes, std::uint8_t codePageByte)
{
    return CodePage::fromHeaderByte(codePageByte).toUtf8(bytes);
}

std::string utf8ToCodePage(std::string_view utf8, std::uint8_t codePageByte)
{
    return CodePage::fromHeaderByte(codePageByte).fromUtf8(utf8);
}

}  // namespace lumbra::dbf
