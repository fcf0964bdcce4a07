// Keys and mouse: get_key merges the keyboard, the key queue and the mouse
// into one stream of (key code, character) pairs.
#pragma once


#include "ui/ui.h"

namespace orvek {

// Key codes the program tests.
enum KeyCode {
    kKeyChar = 0,
    kKeyF1 = 1,
    kKeyAlt = 2,  // character: upper-case letter, or 0 when a gadget acted
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyShiftTab = 15,
    kKeyEsc = 27,  // F10 too
    kKeyCtrlL = 38,
    kKeyF2 = 60, kKeyF3 = 61, kKeyF4 = 62, kKeyF5 = 63, kKeyF6 = 64, kKeyF7 = 65, kKeyF8 = 66, kKeyF9 = 67,
    kKeyHome = 71, kKeyUp = 72, kKeyPgUp = 73, kKeyLeft = 75, kKeyRight = 77,
    kKeyEnd = 79, kKeyDown = 80, kKeyPgDn = 81, kKeyIns = 82, kKeyDel = 83,
    kKeyShiftF1 = 84,   // ..93
    kKeyCtrlF1 = 94,    // ..103
    kKeyAltF1 = 104,    // ..113
    kKeyCtrlPrtSc = 114,
    kKeyCtrlLeft = 115,
    kKeyCtrlRight = 116,
    kKeyCtrlBackspace = 127,
    kKey165 = 165,
};

constexpr int kKeyQueueSize = 100;

Key get_key(Ui& ui, bool show_indicator);
void push_key_back(Ui& ui, int code, int ch);
void push_key_front(Ui& ui, int code, int ch);
void flush_keys(Ui& ui);
bool key_waiting(Ui& ui);

bool has_pointer(const Ui& ui);
void show_pointer(Ui& ui);
void hide_pointer(Ui& ui);
// Sets the pointer state from flags (bit 2 shown, bit 3 click mode) and
// returns the previous state in the same form.
int pointer_state(Ui& ui, int flags);
void set_click_mode(Ui& ui, bool on);
void pixel_to_cell(const Ui& ui, int x, int y, int& row, int& col);
void set_num_lock(Ui& ui, bool on);
void detect_mouse(Ui& ui);

}  // namespace orvek
