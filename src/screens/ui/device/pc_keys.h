// How a PC keyboard reports keys: the scan codes of the US layout and the
// character/scan pairs of Ctrl, Alt and the extended keys. Both backends
// build their RawKeys from these.
#pragma once


#include <cstdint>

#include "ui/device/device.h"

namespace orvek {

// Scan code of the key that types a printable ASCII character (shifted
// characters share their key's code); 0 when there is no such key.
uint8_t ascii_scan(char c);

// The key for a printable ASCII character as typed.
RawKey char_key(char c);

// Ctrl+letter: the control character with the letter's scan code; Ctrl+C is
// the break key. Letter of either case; {0, 0} for a non-letter.
RawKey ctrl_letter_key(char letter);

// Alt+letter: character 0 and the letter's scan code; {0, 0} for a non-letter.
RawKey alt_letter_key(char letter);

constexpr RawKey kEnterKey{13, 28};
constexpr RawKey kEscKey{27, 1};
constexpr RawKey kTabKey{9, 15};
constexpr RawKey kShiftTabKey{0, 15};
constexpr RawKey kBackspaceKey{8, 14};
constexpr RawKey kCtrlBackspaceKey{127, 14};
constexpr RawKey kBreakKey{0, kBreakScan};

enum class ExtKey {
    kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
    kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};

// Modifier bits as terminals number them (their parameter minus one).
constexpr int kModShift = 1;
constexpr int kModAlt = 2;
constexpr int kModCtrl = 4;

// An extended key with modifiers: character 0 and the scan code a PC gives
// for it (Ctrl wins over Alt, Alt over Shift).
RawKey ext_key(ExtKey key, int mods);

}  // namespace orvek
