/*
 * Splits an attribute byte into curses colours and flags, choosing the form by the number of
 * colours the terminal offers.
 */
#include "ui/device/term_style.h"

namespace orvek {

int curses_colour(int pc_colour) {
    // black, blue, green, cyan, red, magenta, brown (yellow), light grey (white)
    static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kMap[pc_colour & 7];
}

TermStyle term_style(uint8_t attr, int colours) {
    TermStyle s;
    int fg = attr & 0x0F, bg = (attr >> 4) & 7;
    s.blink = (attr & 0x80) != 0;
    if (colours >= 16) {
        // Attribute 0x1C: foreground 12 maps to 1 + 8 = 9, background 1 maps to 4.
        s.fg = curses_colour(fg) + (fg & 8);
        s.bg = curses_colour(bg);
    } else if (colours >= 8) {
        s.fg = curses_colour(fg);
        s.bg = curses_colour(bg);
        s.bold = (fg & 8) != 0;
    } else {
        s.bold = (fg & 8) != 0;
        s.reverse = bg != 0;
    }
    return s;
}

}  // namespace orvek
