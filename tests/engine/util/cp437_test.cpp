/*
 * Checks the conversions between single code page 437 bytes, Unicode characters and UTF-8 text.
 * The first tests settle the mapping of bytes to characters in both directions, the next ones the
 * UTF-8 encoder and decoder, and the last ones the string conversions that combine the two.
 * Strings are converted in two ways: as screen glyphs, where control bytes turn into pictures, and
 * as plain text, the form that is also converted back.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/cp437.h"

namespace orvek {
namespace {

TEST(Cp437, BoxShadeAndAccentedCharacters) {
    struct Case {
        uint8_t byte;
        char32_t unicode;
    } cases[] = {
        // frames and separators
        {213, U'╒'}, {205, U'═'}, {184, U'╕'}, {179, U'│'}, {212, U'╘'}, {190, U'╛'},
        {198, U'╞'}, {196, U'─'}, {181, U'╡'},
        // single and double boxes
        {218, U'┌'}, {191, U'┐'}, {192, U'└'}, {217, U'┘'},
        {201, U'╔'}, {187, U'╗'}, {200, U'╚'}, {188, U'╝'}, {186, U'║'},
        // shades and blocks
        {176, U'░'}, {177, U'▒'}, {178, U'▓'}, {219, U'█'}, {220, U'▄'}, {223, U'▀'},
        // accented letters and symbols
        {128, U'Ç'}, {129, U'ü'}, {130, U'é'}, {133, U'à'}, {135, U'ç'}, {142, U'Ä'}, {154, U'Ü'},
        {164, U'ñ'}, {165, U'Ñ'}, {225, U'ß'}, {156, U'£'}, {248, U'°'}, {241, U'±'}, {230, U'µ'},
        // the low glyphs and the edges of the table
        {1, U'☺'}, {16, U'►'}, {31, U'▼'}, {127, U'⌂'}, {255, 0xA0}, {'A', U'A'}, {' ', U' '},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437_to_unicode(c.byte), c.unicode) << int(c.byte);
        uint8_t back = 0;
        EXPECT_TRUE(unicode_to_cp437(c.unicode, back)) << int(c.byte);
        EXPECT_EQ(back, c.byte) << int(c.byte);
    }
    EXPECT_EQ(cp437_to_unicode(0), U' ');  // NUL shows as a blank
}

TEST(Cp437, EveryByteRoundTrips) {
    // Zero is left out because it turns into a blank, and a blank goes back to 32. The counter is
    // an int: a uint8_t would wrap from 255 to 0 and never reach 256.
    for (int b = 1; b < 256; ++b) {
        uint8_t back = 0;
        ASSERT_TRUE(unicode_to_cp437(cp437_to_unicode(uint8_t(b)), back)) << b;
        EXPECT_EQ(back, b);
    }
}

TEST(Cp437, CharactersOutsideTheCodePage) {
    uint8_t byte = 42;
    // Bytes 0 and 127 show as a blank and a house, so U+0000 and U+007F have no byte of their own;
    // 0x110000 lies one past the last Unicode code point.
    for (char32_t ch : {U'€', U'中', U'\u00C0', char32_t(0), char32_t(0x7F), char32_t(0x110000)}) {
        EXPECT_FALSE(unicode_to_cp437(ch, byte)) << unsigned(ch);
    }
    // look-alikes
    ASSERT_TRUE(unicode_to_cp437(U'β', byte));
    // This mapping goes one way: 225 itself decodes to the sharp s, so a beta does not survive a
    // round trip.
    EXPECT_EQ(byte, 225);
    ASSERT_TRUE(unicode_to_cp437(U'Ω', byte));
    EXPECT_EQ(byte, 234);
}

TEST(Utf8, EncodeAndDecode) {
    struct Case {
        char32_t ch;
        std::string bytes;
    } cases[] = {
        {U'A', "A"},
        {U'é', "\xC3\xA9"},
        {U'═', "\xE2\x95\x90"},
        {char32_t(0x1F600), "\xF0\x9F\x98\x80"},
        {char32_t(0x7FF), "\xDF\xBF"},
        {char32_t(0x800), "\xE0\xA0\x80"},
    };
    for (const Case& c : cases) {
        std::string out;
        utf8_append(out, c.ch);
        EXPECT_EQ(out, c.bytes) << unsigned(c.ch);
        char32_t back;
        bool ok;
        EXPECT_EQ(utf8_decode(c.bytes, back, ok), c.bytes.size());
        EXPECT_TRUE(ok);
        EXPECT_EQ(back, c.ch);
    }
    std::string bad;
    // Surrogates have no UTF-8 form, so the replacement character U+FFFD is written in place of
    // U+D800.
    utf8_append(bad, char32_t(0xD800));
    EXPECT_EQ(bad, "\xEF\xBF\xBD");
}

// An incomplete sequence consumes nothing, so a caller can append bytes and try again; an invalid
// one consumes at least one byte, so a loop over the input moves on. Complete sequences with a
// forbidden value, such as E0 80 80 for U+0000, are consumed whole.
TEST(Utf8, IncompleteAndInvalidInput) {
    struct Case {
        std::string bytes;
        size_t used;  // 0: more bytes needed
        bool ok;
    } cases[] = {
        {"\xC3", 0, false},              // first of two
        {"\xE2\x95", 0, false},          // two of three
        {"\x80", 1, false},              // stray continuation byte
        {"\xC0\x80", 1, false},          // never valid lead byte (overlong)
        {"\xE0\x80\x80", 3, false},      // overlong three-byte form
        {"\xED\xA0\x80", 3, false},      // surrogate
        {"\xC3(", 1, false},             // broken off: only the lead byte is taken
        {"\xF5\x80\x80\x80", 1, false},  // beyond U+10FFFF
    };
    for (const Case& c : cases) {
        char32_t ch;
        // Starts as true because each row expects false: the decoder has to write it even when it
        // asks for more bytes.
        bool ok = true;
        EXPECT_EQ(utf8_decode(c.bytes, ch, ok), c.used) << testing::PrintToString(c.bytes);
        EXPECT_EQ(ok, c.ok) << testing::PrintToString(c.bytes);
    }
}

// The screen shows every byte as a glyph; a text handed to another program
// keeps ASCII as ASCII, its control characters too.
TEST(Cp437, ScreenAndTextUtf8) {
    struct Case {
        // The two results differ just for control bytes: 0x0D is a note glyph on screen and stays
        // a carriage return in text. The row that begins with NUL passes its length, as a plain
        // literal would end there.
        std::string bytes, screen, text;
    } cases[] = {
        {"\xC9\xCD\xBB a\xB1", "╔═╗ a▒", "╔═╗ a▒"},
        {"Caf\x82, \"Zo\x89\"", "Café, \"Zoë\"", "Café, \"Zoë\""},
        {"one\r\ntwo\t", "one♪◙two○", "one\r\ntwo\t"},
        {std::string("\x00\x01\x1F\x7F", 4), "\u0020☺▼⌂", std::string("\x00\x01\x1F\x7F", 4)},
        {"\x80\x9C\xE1\xFE\xFF", "Ç£ß■\u00A0", "Ç£ß■\u00A0"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437_to_utf8(c.bytes), c.screen) << testing::PrintToString(c.bytes);
        EXPECT_EQ(cp437_text_to_utf8(c.bytes), c.text) << testing::PrintToString(c.bytes);
    }
}

TEST(Cp437, TextBackFromUtf8) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, char(b));
        std::string back = "junk";
        ASSERT_TRUE(utf8_to_cp437_text(cp437_text_to_utf8(byte), back)) << b;
        EXPECT_EQ(back, byte) << b;
    }
    std::string bytes;
    ASSERT_TRUE(utf8_to_cp437_text("Notes, été β", bytes));
    EXPECT_EQ(bytes, "Notes, \x82t\x82 \xE1");  // beta as its look-alike, sharp s
    struct Refused {
        std::string text;
        const char* why;
    } refused[] = {
        {"€", "no byte in the code page"},
        {"☺", "the glyph of a control byte, which a text does not hold"},
        {"caf\x82", "code page 437 already, not UTF-8"},
        {"caf\xC3", "cut short"},
        {"\xC3(", "broken sequence"},
    };
    for (const Refused& r : refused) EXPECT_FALSE(utf8_to_cp437_text(r.text, bytes)) << r.why;
}

}  // namespace
}  // namespace orvek
