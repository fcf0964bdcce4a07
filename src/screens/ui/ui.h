// The user-interface context: one per run (and one per test), holding the
// screen's shadow buffers, the window and save stacks, the key queue and
// mouse state, and the hooks through which later layers (gadget lists,
// scroll boxes, calculator, print screen) join the low-level loops.
#pragma once


#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/device/device.h"

namespace orvek {

struct Ui;
struct InputToolkit;  // gadgets, scroll bars, edit levels and input forms (ui/input_form.h)

// A key as the program sees it: key code and character (see keyboard.h).
struct Key {
    int code = 0;
    int ch = 0;
    bool operator==(const Key&) const = default;
};

struct Window {
    int top = 0, height = 0, left = 0, width = 0;  // inside origin and size
    int style = 0;
    int save = 0;  // screen save holding the region under the frame
    int cursor_row = 0, cursor_col = 0;
    bool open = true;  // false once closed out of order, until the windows above go too
    // Texts written over the frame (a form's title, help in its bottom line),
    // one per frame row, written again whenever the frame is redrawn.
    struct FrameText {
        int row = 0, col = 0;
        uint8_t attr = 0;
        std::string text;
    };
    std::vector<FrameText> frame_texts;
};

struct ScreenSave {
    int top = 0, rows = 0, left = 0, cols = 0;
    std::vector<uint8_t> chars, attrs;
    bool used = true;  // false once restored out of order, until the saves above go too
};

struct Screen {
    // Shadow buffers, [row][column] for rows 1..25 and columns 1..80.
    uint8_t chars[kScreenRows + 1][kScreenCols + 1] = {};
    uint8_t attrs[kScreenRows + 1][kScreenCols + 1] = {};
    int colour_set = 0;
    bool monochrome_only = false;  // NO_COLOR: set 0 whatever is asked for
    uint8_t roles[20] = {};
    uint8_t solid_attr = 0;  // role 7's background in both nibbles
    uint8_t thumb_attr = 0;  // scroll-bar thumb
    bool graphics_mode = false;
    int cell_height = 8;  // 14 in graphics mode
    uint8_t shading = 177;
    int cursor_row = 1, cursor_col = 1;
    std::vector<Window> windows;
    std::vector<ScreenSave> saves;
    int busy_window = 0;
    std::string blank_line = std::string(kScreenCols, ' ');
    int video_mode = 3;      // colour 80 x 25 text; what the terminal shows
    int start_video_mode = 3;  // put back on leaving
    int save_failures_told = 0;  // warnings about a failed save under way
};

struct Keyboard {
    std::deque<Key> queue;  // at most 100
    bool num_lock = false;  // the program's own idea; a terminal cannot read it
    std::string indicator;  // last indicator text shown at row 25, column 75
    bool mouse_present = false;
    bool pointer_shown = false;
    bool click_mode = false;
    int waits = 0;  // get_key calls under way: a screen opened while another waits waits inside it
};

// Callbacks that layers above the screen and keyboard install. Each may be empty.
struct UiHooks {
    // Alt+letter offered to the open gadget list; true when a gadget took it.
    std::function<bool(Ui&, int letter)> gadget_hot_key;
    // Enter with the open gadget list's default button; true when it acted.
    std::function<bool(Ui&)> gadget_default_button;
    // A left click in click mode at a screen cell; true when a scroll box or gadget took it.
    std::function<bool(Ui&, int row, int col)> click;
    // The mouse wheel turned with the pointer at a screen cell, steps up
    // negative and down positive; true when a scroll box took it.
    std::function<bool(Ui&, int row, int col, int steps)> wheel;
    // After a screen restore with redraw: open scroll boxes and gadget lists redraw.
    std::function<void(Ui&)> redraw_after_restore;
    // Ctrl+M: print the screen.
    std::function<void(Ui&)> print_screen;
    // F2 where a screen allows it: the calculator.
    std::function<void(Ui&)> calculator;
    // The calculator's last result, typed into an empty numeric field after F2.
    std::function<double(Ui&)> calculator_result;
    // Ctrl-L in a cell's content: the paste lists. May change the text and
    // cursor of the field; true when it did.
    std::function<bool(Ui&, std::string& text, int& cursor)> paste_list;
    // Ctrl-L outside any field (the form editor): the same lists, only shown.
    std::function<void(Ui&)> show_lists;
    // F9 in a field: the trace window of the cell the field belongs to.
    std::function<void(Ui&)> trace;
    // Ctrl-C / Ctrl-Break.
    std::function<void(Ui&)> on_break;
    // The memory for one more screen save, asked with the number of saves
    // held: false refuses it as a failed allocation would. Empty: saves
    // nest 16 deep.
    std::function<bool(int saves_held)> save_memory;
};

// The open scroll boxes (at most four, one current); see scroll_box.h.
struct ScrollBox;
struct ScrollBoxSlot {
    ScrollBox* box = nullptr;
    bool used = false;
    int save = 0;            // screen save under the frame (flag 0x02)
    int prev_current = -1;   // slot index current before this one
    bool editing = false;    // the cell edit callback is running
    std::string help;        // help line on the bottom frame line
    bool* stop = nullptr;    // the running loop's stop flag
    bool pending_click = false;  // a click that ended an edit, to be repeated
    int click_row = 0, click_col = 0;
    int waiting_at = 0;      // the get_key depth its loop waits at; 0 while the loop is not waiting
};
struct ScrollBoxTable {
    ScrollBoxSlot slots[4];
    int current = -1;  // slot index, -1 when none
    bool hooks_installed = false;
    bool redrawing = false;  // inside the redraw after a screen restore
};

struct Ui {
    Device* device = nullptr;
    Screen screen;
    Keyboard keys;
    UiHooks hooks;
    std::shared_ptr<InputToolkit> toolkit;  // made on first use
    ScrollBoxTable boxes;
    int beeps = 0;
};

}  // namespace orvek
