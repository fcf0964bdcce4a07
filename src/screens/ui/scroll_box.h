// Scroll boxes: a framed window of visible rows over a longer list of rows
// divided into columns, drawn through the owner's callbacks, with a top row,
// a cursor cell, a scroll bar, status rows and a help line. Up to four can be
// open at once, stacked; one of them is current.
#pragma once


#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace orvek {

constexpr int kMaxScrollBoxes = 4;

enum ScrollBoxFlags {
    kBoxIsCurrent = 0x01,       // set at open to make it current
    kBoxSaveScreen = 0x02,      // save the screen under the box, restore on close
    kBoxBlankScrolled = 0x08,   // blank a row before drawing it while scrolling
    kBoxCloseAtEnd = 0x10,      // close when the run loop ends (else only leave it)
    kBoxKeepHighlight = 0x20,   // keep the highlight when not current
    kBoxBare = 0x40,            // no frame, title or help line drawn
    kBoxLooseClick = 0x80,      // press and release over different cells: the press counts
    kBoxAlwaysHighlight = 0x100,  // redraw the highlight even when it looks right
    kBoxClickAsksOnly = 0x200,  // clicks only ask the cell-allowed callback
};

enum ScrollBoxState { kCursorState = 1, kViewState = 2 };

enum ScrollBarMode { kBarAlways = -2, kBarWhenNeeded = -1, kBarNever = 0, kBarWithArrows = 1 };

// Exit-command bits handed to the command menu for the live scroll directions.
enum ScrollMenuBits { kMenuPgUp = 32, kMenuPgDn = 64, kMenuHome = 128, kMenuEnd = 256 };

struct ScrollBox;

struct ScrollBoxCallbacks {
    // Whole row at (screen_row, screen_col = first interior column). When
    // absent each cell is drawn by cell_draw.
    std::function<void(Ui&, ScrollBox&, int row, int screen_row, int screen_col, uint8_t colour)> row_draw;
    std::function<void(Ui&, ScrollBox&, int row, int column, int screen_row, int screen_col, uint8_t colour)>
        cell_draw;
    // Draws (on) or removes (off) the cursor at a cell; without it the cell is
    // drawn in the highlight or normal colour.
    std::function<void(Ui&, ScrollBox&, int row, int column, int screen_row, int screen_col, bool on)>
        cursor_draw;
    // Enter, Esc or a printable key on the cursor cell. The key is at the
    // front of the key queue: read it with get_key. work is blank, the cell's
    // width (at most 80); return true to have it drawn in the highlight colour.
    std::function<bool(Ui&, ScrollBox&, int screen_row, int screen_col, std::string& work)> cell_edit;
    // F1: the owner's menu; exit_commands holds kMenu* bits for the live directions.
    std::function<void(Ui&, ScrollBox&, int exit_commands)> command_menu;
    std::function<void(Ui&, ScrollBox&, int new_state)> state_change;
    std::function<bool(Ui&, ScrollBox&, int row, int column)> cell_allowed;
    // Right/Tab/Left/Shift-Tab with a next-field rule of the owner's: it sets
    // cursor_row/cursor_col; true means it had to change the screen (a fault).
    std::function<bool(Ui&, ScrollBox&, int key)> next_field;
    // A click on a box that is not current.
    std::function<void(Ui&, ScrollBox&, int row, int column)> mouse;
    // Sees every key first; false swallows it (the owner handled it).
    std::function<bool(Ui&, ScrollBox&, Key key)> key_filter;
    // The first row is about to change (only while the box is current); returns the row to use.
    std::function<int(Ui&, ScrollBox&, int old_first, int new_first)> top_changed;
};

struct ScrollBox {
    int flags = 0;
    int top = -1;    // frame's top row; -1 centres
    int left = -1;   // frame's left column; -1 centres
    int width = 0;   // interior columns
    int framed = 1;
    int state = kCursorState;
    std::string title;
    int status_above = 0, status_below = 0;
    int rows_shown = 0, total_rows = 0;
    int first_row = 1;
    int cursor_col = 1, cursor_row = 1;
    int columns = 1;
    std::vector<int> col_starts{1}, col_widths{1};      // 1-based offsets in the row
    std::vector<int> mouse_starts, mouse_widths;       // empty: same as the columns
    ScrollBoxCallbacks cb;
    int row_group = 1;
    int scroll_bar = kBarWhenNeeded;
    int scroll_bar_handle = 0;
    // Computed at open.
    int interior_row = 0, interior_col = 0;  // just before the first row and column
    int frame_top = 0, frame_left = 0, frame_height = 0, frame_width = 0;
    int slot = 0;  // 1..4 while open
    int drawn_row = 0, drawn_col = 0;  // where the highlight is on screen (0: nowhere)
};

// Slot 1..4, or 0 when four boxes are open.
int open_scroll_box(Ui& ui, ScrollBox& box);
// Runs the key loop until stop or done is set (callbacks may set either).
void run_scroll_box(Ui& ui, int slot, bool& stop, bool& done);
void close_scroll_box(Ui& ui, int slot);
void activate_scroll_box(Ui& ui, int slot);
void deactivate_scroll_box(Ui& ui);
ScrollBox* scroll_box_in_slot(Ui& ui, int slot);

// One key as the run loop handles it (after the key filter). For owners
// that run their own loop and for tests.
void scroll_box_key(Ui& ui, ScrollBox& box, Key key, bool& stop);

// row -1: every visible row, the cursor and the scroll bar.
void redraw_scroll_box(Ui& ui, ScrollBox& box, int row);
void set_scroll_title(Ui& ui, ScrollBox& box, std::string_view text);
void show_help_line(Ui& ui, ScrollBox& box, std::string_view text);
// row <= 0 counts the status rows upward from the first row (-1 the nearest),
// row > 0 downward from the last; column 1 is the first interior column.
void put_status_text(Ui& ui, ScrollBox& box, int row, int col, uint8_t colour, std::string_view text);
// Scrolls so that the row is visible and moves the highlight there.
void move_cursor(Ui& ui, ScrollBox& box, int row, int col);
// Sets the first row (clamped, in row groups, through top_changed) and redraws.
void set_first_row(Ui& ui, ScrollBox& box, int row);
// New total of rows: first row and cursor are kept in range, rows redrawn.
void set_total_rows(Ui& ui, ScrollBox& box, int total);
int screen_row_of_cursor(Ui& ui, ScrollBox& box);
int screen_column_of_cursor(Ui& ui, ScrollBox& box);
// Frames, help lines and status separators of every open box but the current one.
void redraw_all_boxes(Ui& ui);

}  // namespace orvek
