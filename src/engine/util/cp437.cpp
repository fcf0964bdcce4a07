/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. The forward direction
 * indexes two tables; the reverse one searches a sorted table built from them on first use, so the
 * two stay in step. The string functions go one character at a time through these conversions.
 * Below 128 the screen and text forms differ: the first gives bytes 1..31 and 127 their glyphs,
 * the second passes them through as ASCII.
 */
#include "util/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace orvek {
namespace {

constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

using Pair = std::pair<char32_t, uint8_t>;

// Reverse table for bytes 1..31 and 127..255, sorted by code point once.
struct Reverse {
    // The constructor fills 163 entries: 31 low glyphs, the house, 128 high characters and three
    // look-alikes. count marks where they end, and the zeroed rest must stay out of sorting and
    // searching.
    std::array<Pair, 32 + 129 + 3> pairs{};
    size_t count = 0;
    Reverse() {
        // Byte 0 is left out: it shows the same blank as byte 32, which unicode_to_cp437 returns
        // without the table.
        for (int b = 1; b < 32; ++b) pairs[count++] = {kLow[b], uint8_t(b)};
        pairs[count++] = {0x2302, 127};
        for (int b = 128; b < 256; ++b) pairs[count++] = {kHigh[b - 128], uint8_t(b)};
        pairs[count++] = {0x03B2, 0xE1};  // Greek beta looks like sharp s
        pairs[count++] = {0x03BC, 0xE6};  // Greek mu
        pairs[count++] = {0x2126, 0xEA};  // ohm sign
        std::sort(pairs.begin(), pairs.begin() + count);
    }
};

const Reverse& reverse_table() {
    static const Reverse table;
    return table;
}

}  // namespace

char32_t cp437_to_unicode(uint8_t byte) {
    if (byte < 32) return kLow[byte];
    if (byte == 127) return 0x2302;
    if (byte < 128) return byte;
    return kHigh[byte - 128];
}

bool unicode_to_cp437(char32_t ch, uint8_t& byte) {
    if (ch >= 32 && ch < 127) {
        byte = uint8_t(ch);
        return true;
    }
    const Reverse& r = reverse_table();
    auto end = r.pairs.begin() + r.count;
    // 0 is the lowest byte value, so the search stops at the first pair with this code point.
    // Control codes such as U+0001 are not in the table and give false, with byte untouched.
    auto it = std::lower_bound(r.pairs.begin(), end, Pair{ch, 0});
    if (it == end || it->first != ch) return false;
    byte = it->second;
    return true;
}

void utf8_append(std::string& out, char32_t ch) {
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    } else {
        out += char(0xF0 | (ch >> 18));
        out += char(0x80 | ((ch >> 12) & 0x3F));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
}

std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    // Three bytes per character are enough, as every code point in the tables is below 0x10000.
    out.reserve(bytes.size() * 3);
    for (char c : bytes) utf8_append(out, cp437_to_unicode(uint8_t(c)));
    return out;
}

std::string cp437_text_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (uint8_t(c) < 128)
            out += c;
        else
            utf8_append(out, cp437_to_unicode(uint8_t(c)));
    }
    return out;
}

bool utf8_to_cp437_text(std::string_view text, std::string& bytes) {
    bytes.clear();
    while (!text.empty()) {
        char32_t ch;
        bool ok;
        const size_t used = utf8_decode(text, ch, ok);
        // Text cut off inside a sequence gives used 0, which would otherwise keep the loop from
        // advancing.
        if (used == 0 || !ok) return false;
        uint8_t byte = uint8_t(ch);
        // U+263A has glyph byte 1, which in a text would read back as a control character, so
        // results below 128 are refused here.
        if (ch >= 128 && (!unicode_to_cp437(ch, byte) || byte < 128)) return false;
        bytes += char(byte);
        text.remove_prefix(used);
    }
    return true;
}

size_t utf8_decode(std::string_view s, char32_t& ch, bool& ok) {
    ok = false;
    ch = 0;
    if (s.empty()) return 0;
    uint8_t b0 = uint8_t(s[0]);
    size_t len;
    // The smallest code point that needs the chosen length; a lower result is an overlong form and
    // is refused at the end.
    char32_t min;
    if (b0 < 0x80) {
        ch = b0;
        ok = true;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, min = 0x80, ch = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, min = 0x800, ch = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, min = 0x10000, ch = b0 & 0x07;
    } else {
        return 1;  // stray continuation byte or a byte never used in UTF-8
    }
    for (size_t i = 1; i < len; ++i) {
        if (i >= s.size()) return 0;
        uint8_t b = uint8_t(s[i]);
        if ((b & 0xC0) != 0x80) return i;  // broken sequence: skip what was read
        ch = (ch << 6) | (b & 0x3F);
    }
    if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return len;
    ok = true;
    return len;
}

}  // namespace orvek
