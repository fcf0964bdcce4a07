// Decoding of what a terminal sends into PC keys and mouse events. Pure: bytes
// go in through feed, events come out of next; the caller owns the clock and
// calls expire when the bytes waiting (a lone Esc, say) have had no
// continuation for a short while.
//
// Understood:
//   printable ASCII; UTF-8 (characters that exist in code page 437 become
//     their byte, others are dropped)
//   CR and LF: Enter; Tab; DEL and BS: Backspace and Ctrl+Backspace (which is
//     which follows the terminal's backspace key); Ctrl+letter bytes; ^C is
//     the break key
//   ESC alone: Esc; ESC + letter: Alt+letter; ESC + digit: Alt+digit
//   CSI A B C D H F, SS3 A B C D H F, CSI 1;m A.. (modifiers): arrows, Home, End
//   SS3 P Q R S, CSI 1;m P..S: F1..F4;  CSI n~ / CSI n;m~: Home Ins Del End
//     PgUp PgDn (1..8) and F1..F12 (11..15, 17..21, 23, 24); CSI [A..E (Linux
//     console F1..F5); CSI Z: Shift+Tab; SS3 keypad keys
//   modifyOtherKeys (CSI 27;m;c~) and CSI c;m u: keys with modifiers, which
//     tells Ctrl+M from Enter and Ctrl+I from Tab
//   mouse: SGR reports (CSI < b;x;y M / m) and the older CSI M b x y
// Any other complete escape sequence is dropped whole.
#pragma once


#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "ui/device/device.h"

namespace orvek {

struct TermEvent {
    enum Kind { kKey, kMouse };
    Kind kind = kKey;
    RawKey key;  // kKey
    // kMouse: button 0 left, 1 middle, 2 right, 3 none (motion only);
    // press false for a release; wheel for scroll steps; cell 1-based.
    int button = 0;
    bool press = false;
    bool motion = false;
    bool wheel = false;
    int row = 0;
    int col = 0;
};

struct TermDecoder {
    // The terminal's backspace key sends ^H (then DEL is Ctrl+Backspace);
    // otherwise it sends DEL and ^H is Ctrl+Backspace.
    bool backspace_sends_ctrl_h = false;

    void feed(std::string_view bytes);
    bool next(TermEvent& event);
    // Bytes are waiting for the rest of a sequence.
    bool incomplete() const { return !pending_.empty(); }
    // No more bytes came: take what waits as it stands (a lone ESC is Esc).
    void expire();

private:
    void decode(bool final);
    std::string pending_;
    std::deque<TermEvent> out_;
};

}  // namespace orvek
