// Key scripts drive the headless device. The text is typed as it stands:
// printable characters (UTF-8; non-ASCII ones must exist in code page 437)
// are keys of their own, line breaks are ignored, and names in angle
// brackets stand for the other keys:
//   <Enter> <Esc> <Tab> <S-Tab> <BS> <C-BS> <Up> <Down> <Left> <Right>
//   <Home> <End> <PgUp> <PgDn> <Ins> <Del> <F1>..<F12> <S-F1> <C-F1> <A-F1>..
//   <C-x> Ctrl+letter (<C-c> is the break key) <A-x> Alt+letter
//   <C-Left> <C-Right> <C-PrtSc> <C-Break>
//   <click:ROW,COL> left button at a screen cell, <rclick> right button
//   (<rclick:ROW,COL> also places the pointer), <press:ROW,COL> and
//   <release:ROW,COL> the left button's press and release, the button held
//   in between; <sgr:B;X;YM> and <sgr:B;X;Ym> the same as a terminal's SGR
//   mouse reports (button 0 left or 2 right, column, row; M press, m
//   release; 64 and 65 a wheel step up and down),
//   <wheel-up:ROW,COL> and <wheel-down:ROW,COL> one wheel step with the
//   pointer at a screen cell, <lt> a literal "<",
//   <snap> copy the screen to the dump, <Space> a blank.
// Names ignore case.
#pragma once


#include <string>
#include <string_view>
#include <vector>

#include "ui/device/device.h"

namespace orvek {

struct ScriptItem {
    enum Kind { kKey, kClick, kSnap, kPress, kRelease, kWheel };
    Kind kind = kKey;
    RawKey key;       // kKey
    int buttons = 0;  // kClick, kPress, kRelease: 1 left, 2 right
    int wheel = 0;    // kWheel: -1 a step up, 1 a step down
    int row = 0;      // the mouse's screen cell, 0 when the pointer stays where it is
    int col = 0;
    int line = 0;     // where the item starts in the script (1-based)
    int column = 0;   // in characters
};

// Parses a whole script. On failure items is left as far as it got and
// error says where and what: "line 3, column 7: unknown key name <Foo>".
bool parse_key_script(std::string_view text, std::vector<ScriptItem>& items, std::string& error);

}  // namespace orvek
