#include "data/dbf/cdx_collation.h"

#include <array>
#include <cstring>

namespace lumbra::dbf {

namespace {

// Base letter (upper case) of each Windows-1252 byte, or 0 when not a letter.
constexpr char baseLetter(std::uint8_t b)
{
    if (b >= 'A' && b <= 'Z')
        return static_cast<char>(b);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 'a' + 'A');
    switch (b) {
    case 0x83: return 'F';                                  // ƒ
    case 0x8A: case 0x9A: return 'S';                       // Š š
    case 0x8C: case 0x9C: return 'O';                       // Œ œ
    case 0x8E: case 0x9E: return 'Z';                       // Ž ž
    case 0x9F: case 0xDD: case 0xFD: case 0xFF: return 'Y'; // Ÿ Ý ý ÿ
    case 0xC7: case 0xE7: return 'C';                       // Ç ç
    case 0xD0: case 0xF0: return 'D';                       // Ð ð
    case 0xD1: case 0xF1: return 'N';                       // Ñ ñ
    case 0xDE: case 0xFE: return 'T';                       // Þ þ
    case 0xDF: return 'S';                                  // ß
    default: break;
    }
    if ((b >= 0xC0 && b <= 0xC6) || (b >= 0xE0 && b <= 0xE6))
        return 'A';
    if ((b >= 0xC8 && b <= 0xCB) || (b >= 0xE8 && b <= 0xEB))
        return 'E';
    if ((b >= 0xCC && b <= 0xCF) || (b >= 0xEC && b <= 0xEF))
        return 'I';
    if ((b >= 0xD2 && b <= 0xD6) || b == 0xD8 || (b >= 0xF2 && b <= 0xF6) || b == 0xF8)
        return 'O';
    if ((b >= 0xD9 && b <= 0xDC) || (b >= 0xF9 && b <= 0xFC))
        return 'U';
    return 0;
}

// Weights: control bytes, then hyphen and apostrophe (which the package's engine
// sorts before the space), then the other non-letters in byte order, then the
// digits, then the letters.
std::array<std::uint16_t, 256> makeAnsiTable()
{
    std::array<std::uint16_t, 256> w{};
    std::uint16_t next = 0;
    for (int b = 0; b < 0x20; ++b)
        w[b] = next++;
    w['-'] = next++;
    w['\''] = next++;
    for (int b = 0x20; b < 256; ++b) {
        const auto u = static_cast<std::uint8_t>(b);
        if (b == '-' || b == '\'' || (b >= '0' && b <= '9') || baseLetter(u) != 0)
            continue;
        w[b] = next++;
    }
    for (int b = '0'; b <= '9'; ++b)
        w[b] = next++;
    for (int b = 0; b < 256; ++b) {
        const char letter = baseLetter(static_cast<std::uint8_t>(b));
        if (letter != 0)
            w[b] = static_cast<std::uint16_t>(next + (letter - 'A'));
    }
    return w;
}

const std::array<std::uint16_t, 256> &ansiTable()
{
    static const std::array<std::uint16_t, 256> table = makeAnsiTable();
    return table;
}

}  // namespace

const char *collationName(Collation c)
{
    return c == Collation::Machine ? "MACHINE" : "ANSI";
}

std::uint16_t primaryWeight(Collation c, std::uint8_t byte)
{
    return c == Collation::Machine ? byte : ansiTable()[byte];
}

int comparePrimary(Collation c, const std::uint8_t *a, const std::uint8_t *b, std::size_t n)
{
    if (c == Collation::Machine)
        return n == 0 ? 0 : std::memcmp(a, b, n);
    const auto &w = ansiTable();
    for (std::size_t i = 0; i < n; ++i) {
        if (w[a[i]] != w[b[i]])
            return w[a[i]] < w[b[i]] ? -1 : 1;
    }
    return 0;
}

int compareKeys(Collation c, const std::uint8_t *a, const std::uint8_t *b, std::size_t n)
{
    const int p = comparePrimary(c, a, b, n);
    if (p != 0 || c == Collation::Machine)
        return p;
    return n == 0 ? 0 : std::memcmp(a, b, n);
}

}  // namespace lumbra::dbf
