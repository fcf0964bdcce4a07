// How an attribute byte looks on a terminal: low nibble foreground (16 PC
// colours), bits 4-6 background (8 colours), bit 7 blink. Terminals with 16
// colours show bright foregrounds as they are, terminals with 8 show them
// bold, terminals without colour get bold for bright and reverse video for a
// coloured background.
#pragma once


#include <cstdint>

namespace orvek {

struct TermStyle {
    int fg = -1;  // curses colour number; -1 without colour
    int bg = -1;
    bool bold = false;
    bool reverse = false;
    bool blink = false;
    bool operator==(const TermStyle&) const = default;
};

// colours: how many colours the terminal has (0 or 1: none).
TermStyle term_style(uint8_t attr, int colours);

// Curses colour number of a PC colour 0..7 (the PC puts blue where curses
// puts red).
int curses_colour(int pc_colour);

}  // namespace orvek
