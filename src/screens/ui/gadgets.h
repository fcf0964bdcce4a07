// Gadgets: screen areas that answer the mouse and an Alt+letter hot key;
// push buttons; gadget lists set aside around pop-ups; scroll bars made of
// three gadgets for the scroll box.
#pragma once


#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace orvek {

constexpr int kMaxGadgets = 33;
constexpr int kMaxSavedGadgetLists = 2;
constexpr int kMaxScrollBars = 3;

enum GadgetFlags {
    kGadgetActive = 1,     // reacts to mouse and hot key
    kGadgetAllocated = 2,
    kGadgetDefault = 4,    // Enter presses it
    kGadgetDrawn = 8,      // has a visible frame and label
    kGadgetPixels = 16,    // callback positions in mouse pixels, not cells
};

enum GadgetKind {
    kClickArea = 0,      // fires once on press
    kPositionArea = 8,   // fires with the mouse position while held
    kRepeatArea = 16,    // fires repeatedly while held
    kPushButton = 32,    // fires on release inside
};

// Reasons passed to gadget callbacks.
enum GadgetReason {
    kGadgetKeyPress = 1,    // hot key or Enter on the default button
    kGadgetMousePress = 2,
    kGadgetMouseDrag = 3,   // position areas: the mouse moved while held
    kGadgetMouseRelease = 4,  // position areas: the button went up
};

// (reason, press row, press col, current row, current col, gadget number);
// positions relative to the gadget's top-left cell (pixels with kGadgetPixels).
using GadgetCallback = std::function<void(Ui&, int reason, int press_row, int press_col,
                                          int row, int col, int gadget)>;

struct Gadget {
    int flags = 0;
    int kind = kClickArea;
    char hot_letter = ' ';
    int hot_row = 0, hot_col = 0;  // where the letter is shown highlighted
    char hot_letter_shown = 0;     // the label's character at that place
    int top = 0, bottom = 0, left = 0, right = 0;
    uint8_t label_attr = 0;
    std::string label;  // push buttons
    GadgetCallback callback;
};

struct GadgetListSave {
    std::vector<int> flags;  // kGadgetActive | kGadgetDefault per gadget, index 0 = gadget 1
};

struct ScrollBarOwner {
    // Up, Down, PgUp or PgDn from the arrows and the track, as if typed in the box.
    std::function<void(Ui&, int key)> key;
    // A dragged thumb was released: the box takes this first row (and redraws if it changed).
    std::function<void(Ui&, int first_row)> set_first_row;
};

struct ScrollBar {
    bool allocated = false;
    bool shown = false;
    int track_row = 0;  // screen row of the track's first row
    int col = 0;
    int thumb_pos = 0;   // from the track's first row; rows (pixels in graphics mode)
    int thumb_size = 0;
    int rows_shown = 0, total_rows = 0;
    int track_length = 0;  // rows_shown - 2
    int first_row = 1;
    int up = 0, down = 0, track = 0;  // gadgets
    ScrollBarOwner owner;
};

struct GadgetTable {
    Gadget gadgets[kMaxGadgets];  // gadget n is gadgets[n - 1]
    int highest = 0;
    std::vector<GadgetListSave> saved;
    ScrollBar bars[kMaxScrollBars];  // bar n is bars[n - 1]
    // Hooks that were in ui.hooks before the gadgets installed theirs.
    bool hooks_installed = false;
    std::function<bool(Ui&, int)> prev_hot_key;
    std::function<bool(Ui&)> prev_default_button;
    std::function<bool(Ui&, int, int)> prev_click;
};

GadgetTable& gadget_table(Ui& ui);

// --- Gadgets ---
// Returns the gadget number, or 0 when all 33 are in use.
int create_gadget(Ui& ui, int row, int height, int col, int width, int kind, GadgetCallback callback,
                  bool pixels = false);
// A 3-row push button; col < 0 centres it on the screen; width 0 means label length + 4.
// The hot letter is chosen among the active buttons. flags may hold kGadgetDefault.
int create_button(Ui& ui, int row, int col, int flags, std::string_view label, int width,
                  GadgetCallback callback);
void draw_button(Ui& ui, int n);
void activate_gadget(Ui& ui, int n);    // -1: all
void deactivate_gadget(Ui& ui, int n);  // -1: all
void free_gadget(Ui& ui, int n, bool clear_area);  // -1: all
void set_default_button(Ui& ui, int n);
void relabel_button(Ui& ui, int n, std::string_view label);
const Gadget* find_gadget(Ui& ui, int n);

// Sets the whole list aside; returns its number, 0 when two are already saved.
int save_gadget_list(Ui& ui);
void reactivate_gadget_list(Ui& ui, int n);

bool press_hotkey(Ui& ui, int letter);
bool press_default_button(Ui& ui);
// A left press at a screen cell: the active gadget under it acts. True when one did.
bool click_gadget(Ui& ui, int row, int col);

// Hot letter for a text: its first capital A-Z not in taken, else its first
// upper-cased non-blank character not in taken, else 0.
char choose_hot_letter(std::string_view text, std::string_view taken);
// Letters for a list of texts in order, each avoiding the ones before; 0 for none.
std::string choose_hot_letters(const std::vector<std::string>& texts);

// --- Scroll bars ---
// For a box whose first visible row is at screen row `row`, bar at column `col`.
// Returns the bar number 1..3, or 0 when all are in use.
int create_scroll_bar(Ui& ui, int row, int col, int rows_shown, int total_rows, int first_row,
                      ScrollBarOwner owner);
void update_scroll_bar(Ui& ui, int n, int first_row);
void set_scroll_bar_total(Ui& ui, int n, int total_rows);
void set_scroll_bar_shown(Ui& ui, int n, int rows_shown);
void hide_scroll_bar(Ui& ui, int n);
void show_scroll_bar(Ui& ui, int n);
void free_scroll_bar(Ui& ui, int n);
const ScrollBar* find_scroll_bar(Ui& ui, int n);

// The thumb for a track of `track_length` rows, cell height h pixels. Text
// mode gives rows, graphics mode pixels.
struct Thumb {
    int pos = 0;
    int size = 0;
};
Thumb compute_thumb(int track_length, int rows_shown, int total_rows, int first_row, int cell_height,
                    bool graphics);
// First row for a thumb released `distance` pixels below the track's top
// with `travel` pixels of travel.
int thumb_drag_first_row(int distance, int travel, int rows_shown, int total_rows);

}  // namespace orvek
