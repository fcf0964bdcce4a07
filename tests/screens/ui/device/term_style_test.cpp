#include <gtest/gtest.h>

#include "ui/device/term_style.h"

namespace orvek {
namespace {

TEST(TermStyle, AttributeToColoursAndDegradation) {
    // curses colours: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white; +8 bright
    struct Case {
        uint8_t attr;
        int colours;
        TermStyle style;  // fg, bg, bold, reverse, blink
    } cases[] = {
        {0x07, 16, {7, 0, false, false, false}},
        {0x1F, 16, {15, 4, false, false, false}},  // white on blue
        {0x4E, 256, {11, 1, false, false, false}}, // yellow on red
        {0x6E, 16, {11, 3, false, false, false}},  // yellow on brown
        {0x13, 16, {6, 4, false, false, false}},   // cyan on blue
        {0x8F, 16, {15, 0, false, false, true}},   // blinking
        {0xF0, 16, {0, 7, false, false, true}},    // bit 7 is blink, background stays 7
        {0x1F, 8, {7, 4, true, false, false}},     // 8 colours: bright is bold
        {0x09, 8, {4, 0, true, false, false}},
        {0x07, 0, {-1, -1, false, false, false}},  // no colour
        {0x0F, 0, {-1, -1, true, false, false}},
        {0x70, 0, {-1, -1, false, true, false}},
        {0x7F, 1, {-1, -1, true, true, false}},
        {0x8F, 0, {-1, -1, true, false, true}},
    };
    for (const Case& c : cases) {
        TermStyle s = term_style(c.attr, c.colours);
        EXPECT_EQ(s, c.style) << std::hex << int(c.attr) << " colours " << std::dec << c.colours << ": " << s.fg
                              << "," << s.bg << "," << s.bold << s.reverse << s.blink;
    }
}

}  // namespace
}  // namespace orvek
