/*
 * Keeps a table of screen areas that react to the mouse or a hot key, draws push buttons, and
 * builds scroll bars out of such areas. Gadgets and bars are known by slot numbers counted from 1,
 * with 0 meaning none. Input arrives through three hooks in ui.hooks, which are installed with the
 * first gadget and taken out when the last is freed; each looks for an active gadget and runs its
 * callback. A scroll bar owns up to three gadgets, whose callbacks find the bar again by number
 * and pass keys or a new first row to its owner. Callbacks may free gadgets, so state is copied or
 * looked up again around them.
 */
#include "ui/gadgets.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ui/input_form.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"

namespace orvek {

// Made on first use and kept in ui.toolkit, so all gadget and scroll bar state belongs to one Ui
// and no set-up call is needed.
InputToolkit& input_toolkit(Ui& ui) {
    if (!ui.toolkit) ui.toolkit = std::make_shared<InputToolkit>();
    return *ui.toolkit;
}

GadgetTable& gadget_table(Ui& ui) { return input_toolkit(ui).gadgets; }

namespace {

constexpr uint8_t kArrowUp = 24;
constexpr uint8_t kArrowDown = 25;
constexpr uint8_t kTrackChar = 178;
constexpr uint8_t kThumbChar = 176;
// A held mouse button is polled at this interval; the cap keeps a device
// that never reports a release from hanging the program.
constexpr int kMousePollMs = 20;
// With 20 ms between polls the cap is reached after about 60 seconds; the repeat area sleeps 100
// ms, so there it takes about 300.
constexpr int kMaxMousePolls = 3000;

// Gives null for a number out of range and for a free slot alike, so callers can pass 0 or the
// number of a freed gadget and need only this one test.
Gadget* gadget_at(GadgetTable& t, int n) {
    if (n < 1 || n > kMaxGadgets) return nullptr;
    Gadget& g = t.gadgets[n - 1];
    return (g.flags & kGadgetAllocated) ? &g : nullptr;
}

// Brings t.highest back to the last slot in use. The hot key, default button and click searches
// stop there, so it must never be lower than an allocated slot.
void recount(GadgetTable& t) {
    t.highest = 0;
    for (int i = kMaxGadgets; i >= 1; --i)
        if (t.gadgets[i - 1].flags & kGadgetAllocated) {
            t.highest = i;
            break;
        }
}

void install_hooks(Ui& ui) {
    GadgetTable& t = gadget_table(ui);
    // A second installation would save these hooks as their own predecessors, and an input that no
    // gadget takes would then call itself without end.
    if (t.hooks_installed) return;
    t.hooks_installed = true;
    t.prev_hot_key = ui.hooks.gadget_hot_key;
    t.prev_default_button = ui.hooks.gadget_default_button;
    t.prev_click = ui.hooks.click;
    // Gadgets get the first chance; what they do not take goes to the hook that was there before.
    // The previous hook is read from the table at call time, not captured. The other two hooks
    // work the same way.
    ui.hooks.gadget_hot_key = [](Ui& u, int letter) {
        if (press_hotkey(u, letter)) return true;
        auto& prev = gadget_table(u).prev_hot_key;
        return prev ? prev(u, letter) : false;
    };
    ui.hooks.gadget_default_button = [](Ui& u) {
        if (press_default_button(u)) return true;
        auto& prev = gadget_table(u).prev_default_button;
        return prev ? prev(u) : false;
    };
    ui.hooks.click = [](Ui& u, int row, int col) {
        if (click_gadget(u, row, col)) return true;
        auto& prev = gadget_table(u).prev_click;
        return prev ? prev(u, row, col) : false;
    };
}

void restore_hooks(Ui& ui) {
    GadgetTable& t = gadget_table(ui);
    if (!t.hooks_installed) return;
    t.hooks_installed = false;
    ui.hooks.gadget_hot_key = std::move(t.prev_hot_key);
    ui.hooks.gadget_default_button = std::move(t.prev_default_button);
    ui.hooks.click = std::move(t.prev_click);
    // A std::function that was moved from is left in an unspecified state, so the saved hooks are
    // emptied explicitly.
    t.prev_hot_key = nullptr;
    t.prev_default_button = nullptr;
    t.prev_click = nullptr;
}

// All four edges belong to the gadget: top 5 and bottom 7 cover three rows.
bool contains(const Gadget& g, int row, int col) {
    return row >= g.top && row <= g.bottom && col >= g.left && col <= g.right;
}

// The mouse as it is now; a missing device reads as released where it was pressed.
MouseReading read_mouse_now(Ui& ui, int row, int col) {
    if (ui.device) return ui.device->read_mouse(ui.screen.cell_height);
    MouseReading m;
    m.x = (col - 1) * 8;
    m.y = (row - 1) * ui.screen.cell_height;
    return m;
}

// Turns pixels counted from 0 into cells counted from 1. With 16-pixel cells, x 17 and y 40 give
// column 3 and row 3. Columns are 8 pixels wide throughout, and a height that is not set counts as
// 8.
void mouse_cell(const Ui& ui, const MouseReading& m, int& row, int& col) {
    int h = ui.screen.cell_height > 0 ? ui.screen.cell_height : 8;
    col = m.x / 8 + 1;
    row = m.y / h + 1;
}

void pause_ms(Ui& ui, int ms) {
    if (ui.device) ui.device->sleep_ms(ms);
}

uint8_t button_attr(const Ui& ui, const Gadget& g) {
    return (g.flags & kGadgetDefault) ? role_attr(ui, kRoleHighlight) : g.label_attr;
}

// Freed areas take the colour of what lies beneath: the window interior while a window is open,
// otherwise the screen background.
uint8_t clear_attr(const Ui& ui) {
    return role_attr(ui, ui.screen.windows.empty() ? kRoleBackground : kRoleInterior);
}

// Paints the three rows of a button, in inverse colours while it is held down. Other kinds, freed
// slots and gadgets without kGadgetDrawn are passed over, so callers need not check the number.
void draw_button_state(Ui& ui, int n, bool pressed) {
    GadgetTable& t = gadget_table(ui);
    Gadget* g = gadget_at(t, n);
    if (!g || g->kind != kPushButton || !(g->flags & kGadgetDrawn)) return;
    int width = g->right - g->left + 1;
    // Below two columns width - 2 would be negative and turn into a huge string length.
    if (width < 2) return;
    uint8_t attr = button_attr(ui, *g);
    if (pressed) attr = inverse_attr(attr);
    std::string top(1, char(218)), bottom(1, char(192));
    top += std::string(width - 2, char(196));
    bottom += std::string(width - 2, char(196));
    top += char(191);
    bottom += char(217);
    std::string mid(width, ' ');
    mid.front() = char(179);
    mid.back() = char(179);
    std::string label = g->label.substr(0, std::max(0, width - 2));
    // An odd spare column goes to the right: width 10 with a label of 5 starts at 2 and leaves 3
    // behind it. The code that sets hot_col repeats this sum and must change along with it.
    int start = (width - int(label.size())) / 2;
    mid.replace(start, label.size(), label);
    put_str(ui, g->top, g->left, attr, top);
    put_str(ui, g->top + 1, g->left, attr, mid);
    put_str(ui, g->top + 2, g->left, attr, bottom);
    // Drawn last, over the label, in its own colour. A hot_row of 0 means that the letter cannot
    // be seen on the button.
    if (g->hot_letter != ' ' && g->hot_row > 0)
        put_char(ui, g->hot_row, g->hot_col, role_attr(ui, kRoleFrame), uint8_t(g->hot_letter_shown));
}

}  // namespace

// Prefers capitals as written, in text order, then takes any character other than a blank, raised
// to upper case. With E taken, Exit gives X. The letters in taken must be upper case to be
// recognised; 0 means that nothing was free.
char choose_hot_letter(std::string_view text, std::string_view taken) {
    auto free_letter = [&](char c) { return taken.find(c) == std::string_view::npos; };
    for (char c : text)
        if (c >= 'A' && c <= 'Z' && free_letter(c)) return c;
    for (char c : text) {
        if (c == ' ') continue;
        char u = char(std::toupper(static_cast<unsigned char>(c)));
        if (free_letter(u)) return u;
    }
    return 0;
}

// Gives one character per text, with a zero character where no letter was free, so positions match
// the input. Save, Save As, Exit gives S, A, E: the second text finds its S taken and moves on to
// its next capital.
std::string choose_hot_letters(const std::vector<std::string>& texts) {
    std::string taken, letters;
    for (const auto& t : texts) {
        char c = choose_hot_letter(t, taken);
        letters += c;
        if (c) taken += c;
    }
    return letters;
}

// Takes the lowest free slot and returns its number, or 0 when the table is full. The gadget is
// active at once. Sizes below 1 count as 1, and edges are inclusive: row 5 with height 3 covers 5
// to 7.
int create_gadget(Ui& ui, int row, int height, int col, int width, int kind, GadgetCallback callback,
                  bool pixels) {
    GadgetTable& t = gadget_table(ui);
    for (int n = 1; n <= kMaxGadgets; ++n) {
        Gadget& g = t.gadgets[n - 1];
        if (g.flags & kGadgetAllocated) continue;
        // Clears what the slot held before, so that no label or hot letter carries over.
        g = Gadget{};
        g.flags = kGadgetAllocated | kGadgetActive | (pixels ? kGadgetPixels : 0);
        g.kind = kind;
        g.top = row;
        g.bottom = row + std::max(height, 1) - 1;
        g.left = col;
        g.right = col + std::max(width, 1) - 1;
        g.callback = std::move(callback);
        t.highest = std::max(t.highest, n);
        install_hooks(ui);
        return n;
    }
    return 0;
}

// A width of 0 or less means the label plus four columns, and a negative col centres the button:
// on 80 columns OK gets width 6 and starts at 38. Returns 0 when no slot is free.
int create_button(Ui& ui, int row, int col, int flags, std::string_view label, int width,
                  GadgetCallback callback) {
    if (width <= 0) width = int(label.size()) + 4;
    width = std::min(width, kScreenCols);
    if (col < 0) col = (kScreenCols - width) / 2 + 1;
    GadgetTable& t = gadget_table(ui);
    // Only active buttons reserve their letters, so a dialog opened over a saved gadget list can
    // use the same letters again.
    std::string taken;
    for (const Gadget& g : t.gadgets)
        if ((g.flags & kGadgetAllocated) && (g.flags & kGadgetActive) && g.kind == kPushButton &&
            g.hot_letter != ' ')
            taken += g.hot_letter;
    int n = create_gadget(ui, row, 3, col, width, kPushButton, std::move(callback));
    if (n == 0) return 0;
    Gadget& g = t.gadgets[n - 1];
    // Only the default bit is accepted from the caller's flags.
    g.flags |= kGadgetDrawn | (flags & kGadgetDefault);
    g.label = std::string(label);
    g.label_attr = role_attr(ui, kRoleGadget);
    char letter = choose_hot_letter(label, taken);
    g.hot_letter = letter ? letter : ' ';
    if (letter) {
        // Shown on the label's first capital equal to the letter, else the first match.
        size_t at = g.label.find(letter);
        if (at == std::string::npos)
            for (size_t i = 0; i < g.label.size(); ++i)
                if (std::toupper(static_cast<unsigned char>(g.label[i])) == letter) {
                    at = i;
                    break;
                }
        int label_width = std::min(int(g.label.size()), width - 2);
        int start = g.left + (width - label_width) / 2;
        // A letter on the part of the label that is cut off is not highlighted, since hot_row is
        // not set, but its key still works.
        if (at != std::string::npos && int(at) < label_width) {
            g.hot_row = row + 1;
            g.hot_col = start + int(at);
            g.hot_letter_shown = g.label[at];
        }
    }
    // The new button already carries the flag, so this call repaints only those that lose it;
    // draw_button then paints the new one.
    if (flags & kGadgetDefault) set_default_button(ui, n);
    draw_button(ui, n);
    return n;
}

void draw_button(Ui& ui, int n) { draw_button_state(ui, n, false); }

const Gadget* find_gadget(Ui& ui, int n) { return gadget_at(gadget_table(ui), n); }

// Changes who receives input and draws nothing. -1 stands for all gadgets here, in
// deactivate_gadget and in free_gadget.
void activate_gadget(Ui& ui, int n) {
    GadgetTable& t = gadget_table(ui);
    if (n == -1) {
        for (Gadget& g : t.gadgets)
            if (g.flags & kGadgetAllocated) g.flags |= kGadgetActive;
        return;
    }
    if (Gadget* g = gadget_at(t, n)) g->flags |= kGadgetActive;
}

void deactivate_gadget(Ui& ui, int n) {
    GadgetTable& t = gadget_table(ui);
    if (n == -1) {
        for (Gadget& g : t.gadgets) g.flags &= ~kGadgetActive;
        return;
    }
    if (Gadget* g = gadget_at(t, n)) g->flags &= ~kGadgetActive;
}

// Empties one slot, or all of them for -1, and blanks the area on request. The callback is
// destroyed with the slot, which is why the press and click code runs a copy of it.
void free_gadget(Ui& ui, int n, bool clear_area) {
    GadgetTable& t = gadget_table(ui);
    auto release = [&](Gadget& g) {
        if (!(g.flags & kGadgetAllocated)) return;
        if (clear_area) {
            // A gadget may reach past the screen; only its visible part is blanked.
            int top = std::max(g.top, 1), bottom = std::min(g.bottom, kScreenRows);
            int left = std::max(g.left, 1), right = std::min(g.right, kScreenCols);
            for (int r = top; r <= bottom && left <= right; ++r)
                put_str(ui, r, left, clear_attr(ui), std::string(right - left + 1, ' '));
        }
        g = Gadget{};
    };
    if (n == -1) {
        for (Gadget& g : t.gadgets) release(g);
    } else if (Gadget* g = gadget_at(t, n)) {
        release(*g);
    }
    recount(t);
    // With the last gadget gone, input goes straight to the earlier hooks again. The next
    // create_gadget installs them anew.
    if (t.highest == 0) restore_hooks(ui);
}

// Gives the default mark to n and takes it from the other active gadgets. A number that matches no
// gadget just removes the mark from the active ones.
void set_default_button(Ui& ui, int n) {
    GadgetTable& t = gadget_table(ui);
    for (int i = 1; i <= kMaxGadgets; ++i) {
        Gadget& g = t.gadgets[i - 1];
        if (!(g.flags & kGadgetAllocated)) continue;
        bool was = g.flags & kGadgetDefault;
        // Only the buttons of the list in use compete for Enter.
        if (i == n)
            g.flags |= kGadgetDefault;
        else if (g.flags & kGadgetActive)
            g.flags &= ~kGadgetDefault;
        // Repaints only where the mark changed, because the mark decides the button's colour.
        if (was != bool(g.flags & kGadgetDefault)) draw_button(ui, i);
    }
}

// Position, width and hot letter stay as they were; only the label and the place of the highlight
// change. If the new label lacks the letter, nothing is highlighted, but the key goes on working.
void relabel_button(Ui& ui, int n, std::string_view label) {
    Gadget* g = gadget_at(gadget_table(ui), n);
    if (!g || g->kind != kPushButton) return;
    g->label = std::string(label);
    int width = g->right - g->left + 1;
    int label_width = std::min(int(g->label.size()), width - 2);
    g->hot_row = 0;
    if (g->hot_letter != ' ') {
        size_t at = g->label.find(g->hot_letter);
        if (at == std::string::npos)
            for (size_t i = 0; i < g->label.size(); ++i)
                if (std::toupper(static_cast<unsigned char>(g->label[i])) == g->hot_letter) {
                    at = i;
                    break;
                }
        if (at != std::string::npos && int(at) < label_width) {
            g->hot_row = g->top + 1;
            g->hot_col = g->left + (width - label_width) / 2 + int(at);
            g->hot_letter_shown = g->label[at];
        }
    }
    draw_button(ui, n);
}

// Puts all gadgets out of use so that a dialog can bring its own, and returns the depth of the
// stack as the list's number. At the limit it returns 0 and changes nothing.
int save_gadget_list(Ui& ui) {
    GadgetTable& t = gadget_table(ui);
    if (int(t.saved.size()) >= kMaxSavedGadgetLists) return 0;
    GadgetListSave s;
    s.flags.resize(kMaxGadgets);
    for (int i = 0; i < kMaxGadgets; ++i) {
        Gadget& g = t.gadgets[i];
        s.flags[i] = g.flags & (kGadgetActive | kGadgetDefault);
        // The default mark stays on. Since set_default_button leaves inactive gadgets alone, the
        // button keeps its mark and colour while another list is in use.
        g.flags &= ~kGadgetActive;
    }
    t.saved.push_back(std::move(s));
    return int(t.saved.size());
}

void reactivate_gadget_list(Ui& ui, int n) {
    GadgetTable& t = gadget_table(ui);
    // Lists come back in reverse order: only the number saved last is accepted, and a wrong one
    // leaves the stack as it is.
    if (n < 1 || n != int(t.saved.size())) {
        internal_error(ui, "Trying to reactivate bad gadget list.");
        return;
    }
    const GadgetListSave& s = t.saved.back();
    for (int i = 0; i < kMaxGadgets; ++i) {
        Gadget& g = t.gadgets[i];
        // A gadget freed since the save is skipped, so its saved flags cannot turn an empty slot
        // active.
        if (!(g.flags & kGadgetAllocated)) continue;
        g.flags = (g.flags & ~(kGadgetActive | kGadgetDefault)) | s.flags[i];
    }
    // s refers to this entry, so it may be removed only after the loop.
    t.saved.pop_back();
}

// Upper and lower case count as the same letter. The lowest-numbered active gadget with the letter
// wins, and the key counts as used even if that gadget has no callback.
bool press_hotkey(Ui& ui, int letter) {
    if (letter <= 0) return false;
    char want = char(std::toupper(letter & 0xFF));
    GadgetTable& t = gadget_table(ui);
    for (int n = 1; n <= t.highest; ++n) {
        Gadget& g = t.gadgets[n - 1];
        if ((g.flags & kGadgetAllocated) && (g.flags & kGadgetActive) && g.hot_letter == want) {
            GadgetCallback cb = g.callback;  // the callback may free the gadget
            // A key press has no position, so the coordinates are 0. The gadget number is passed
            // so that one callback can serve several gadgets.
            if (cb) cb(ui, kGadgetKeyPress, 0, 0, 0, 0, n);
            return true;
        }
    }
    return false;
}

bool press_default_button(Ui& ui) {
    GadgetTable& t = gadget_table(ui);
    for (int n = 1; n <= t.highest; ++n) {
        Gadget& g = t.gadgets[n - 1];
        if ((g.flags & kGadgetAllocated) && (g.flags & kGadgetActive) && (g.flags & kGadgetDefault)) {
            GadgetCallback cb = g.callback;
            if (cb) cb(ui, kGadgetKeyPress, 0, 0, 0, 0, n);
            return true;
        }
    }
    return false;
}

// Handles a whole mouse press, staying here until the button is released for all kinds except
// kClickArea. True means that the click was used up.
bool click_gadget(Ui& ui, int row, int col) {
    GadgetTable& t = gadget_table(ui);
    int found = 0;
    // Later gadgets lie on top of earlier ones.
    for (int n = t.highest; n >= 1; --n) {
        Gadget& g = t.gadgets[n - 1];
        if ((g.flags & kGadgetAllocated) && (g.flags & kGadgetActive) && contains(g, row, col)) {
            found = n;
            break;
        }
    }
    if (!found) return false;
    Gadget g = t.gadgets[found - 1];  // copy: the callback may free or reuse the slot
    // A gadget without a callback still swallows the click, so nothing beneath it reacts.
    if (!g.callback) return true;
    const int h = ui.screen.cell_height > 0 ? ui.screen.cell_height : 8;
    // Positions are counted from 0 at the gadget's top left corner, in pixels or in cells. For a
    // gadget at row 5 with 16-pixel cells, y 70 gives 6 in pixels or 0 in cells.
    auto relative = [&](const MouseReading& m, int& r, int& c) {
        if (g.flags & kGadgetPixels) {
            r = m.y - (g.top - 1) * h;
            c = m.x - (g.left - 1) * 8;
        } else {
            int mr, mc;
            mouse_cell(ui, m, mr, mc);
            r = mr - g.top;
            c = mc - g.left;
        }
    };
    // Only the cell of the press is known, so its top left pixel stands for it: row 3 with
    // 16-pixel cells becomes y 32.
    MouseReading press;
    press.x = (col - 1) * 8;
    press.y = (row - 1) * h;
    int pr, pc;
    relative(press, pr, pc);

    switch (g.kind) {
    case kClickArea:
        g.callback(ui, kGadgetMousePress, pr, pc, pr, pc, found);
        break;
    // Acts on release. The button looks pressed only while the pointer is over it, and letting go
    // elsewhere cancels the press.
    case kPushButton: {
        draw_button_state(ui, found, true);
        bool inside = true;
        MouseReading m = press;
        for (int i = 0; i < kMaxMousePolls; ++i) {
            m = read_mouse_now(ui, row, col);
            int mr, mc;
            mouse_cell(ui, m, mr, mc);
            bool now_inside = contains(g, mr, mc);
            if (now_inside != inside) {
                inside = now_inside;
                draw_button_state(ui, found, inside);
            }
            // Tested after inside is updated, so the place of the release decides, not the reading
            // before it.
            if (!(m.buttons & 1)) break;
            pause_ms(ui, kMousePollMs);
        }
        // The button is raised before the callback runs, as the callback may free it or open
        // something on top.
        if (find_gadget(ui, found)) draw_button_state(ui, found, false);
        if (inside) {
            int r, c;
            relative(m, r, c);
            g.callback(ui, kGadgetMousePress, pr, pc, r, c, found);
        }
        break;
    }
    // Calls once at the press, then about every 100 ms while the button is down; a short click
    // gives one call. If a callback frees the gadget, the loop only waits for the release.
    case kRepeatArea: {
        g.callback(ui, kGadgetMousePress, pr, pc, pr, pc, found);
        for (int i = 0; i < kMaxMousePolls; ++i) {
            MouseReading m = read_mouse_now(ui, row, col);
            if (!(m.buttons & 1)) break;
            pause_ms(ui, 100);
            int r, c;
            relative(m, r, c);
            if (find_gadget(ui, found)) g.callback(ui, kGadgetMousePress, pr, pc, r, c, found);
        }
        break;
    }
    // Sends one press, a drag for each change of position, then one release with the final
    // position. Drag and release are dropped once the gadget is gone.
    case kPositionArea: {
        g.callback(ui, kGadgetMousePress, pr, pc, pr, pc, found);
        int last_r = pr, last_c = pc;
        MouseReading m = press;
        for (int i = 0; i < kMaxMousePolls; ++i) {
            m = read_mouse_now(ui, row, col);
            int r, c;
            relative(m, r, c);
            // Movement since the last poll is not sent as a drag; it arrives with the release.
            if (!(m.buttons & 1)) {
                last_r = r;
                last_c = c;
                break;
            }
            if (r != last_r || c != last_c) {
                last_r = r;
                last_c = c;
                if (find_gadget(ui, found)) g.callback(ui, kGadgetMouseDrag, pr, pc, r, c, found);
            }
            pause_ms(ui, kMousePollMs);
        }
        if (find_gadget(ui, found)) g.callback(ui, kGadgetMouseRelease, pr, pc, last_r, last_c, found);
        break;
    }
    default:
        break;
    }
    return true;
}

// --- Scroll bars ---

Thumb compute_thumb(int track_length, int rows_shown, int total_rows, int first_row, int cell_height,
                    bool graphics) {
    Thumb th;
    const int L = track_length;
    if (L <= 0) return th;
    const int h = cell_height > 0 ? cell_height : 8;
    // Size and position are worked out in pixels, then rounded to cells in text mode. A track of
    // 10 cells of 16 pixels showing 20 of 80 rows from row 41 gives size 40 and position 80, which
    // become 3 cells at cell 5.
    const int T = L * h;
    double size_fraction = 1.0, position_fraction = 0.0;
    if (total_rows >= 1) {
        size_fraction = double(rows_shown) / total_rows;
        position_fraction = double(first_row - 1) / total_rows;
    }
    int size = int(std::trunc(T * size_fraction + 0.5));
    // A very long list still gets a thumb one cell high, and a list shorter than the window cannot
    // make it outgrow the track.
    size = std::clamp(size, h, T);
    int pos = int(std::trunc(T * position_fraction + 0.5));
    int free = 0;
    if (!graphics) {
        size = std::clamp((size + h / 2) / h, 1, L);
        pos = std::clamp((pos + h / 2) / h, 0, L - size);
        free = L - size;
    } else {
        pos = std::clamp(pos, 0, T - size);
        free = T - size;
    }
    if (first_row <= 1) {
        pos = 0;
    } else {
        // The thumb touches the track's ends only on the first and last pages.
        int g = free;
        // Lowering g keeps the two corrections from undoing each other: with one free cell the
        // thumb moves to 1 and the second test is skipped, so it does not fall back to 0.
        if (g > 0 && pos == 0) {
            pos = 1;
            --g;
        }
        int last_first = total_rows - rows_shown + 1;
        if (g > 0 && first_row < last_first && pos >= free) pos = free - 1;
    }
    th.pos = pos;
    th.size = size;
    return th;
}

// The reverse of compute_thumb: turns the thumb's distance from the top into a first row. With 20
// of 80 rows shown, 56 of 112 pixels gives 60 * 0.5 + 1.5, cut to 31. Both ends are exact, giving
// row 1 and the last full page.
int thumb_drag_first_row(int distance, int travel, int rows_shown, int total_rows) {
    int last_first = std::max(1, total_rows - rows_shown + 1);
    if (distance <= 0 || travel <= 0) return 1;
    if (distance >= travel) return last_first;
    int first = int(std::trunc(double(total_rows - rows_shown) * distance / travel + 1.5));
    return std::clamp(first, 1, last_first);
}

namespace {

ScrollBar* bar_at(Ui& ui, int n) {
    GadgetTable& t = gadget_table(ui);
    if (n < 1 || n > kMaxScrollBars) return nullptr;
    ScrollBar& b = t.bars[n - 1];
    return b.allocated ? &b : nullptr;
}

// Thumb in pixels from the track's top, whatever the mode.
void thumb_pixels(const Ui& ui, const ScrollBar& b, int& top, int& size) {
    // thumb_pos and thumb_size are in pixels in graphics mode and in cells in text mode, so
    // readers convert them here.
    const int h = ui.screen.cell_height > 0 ? ui.screen.cell_height : 8;
    if (ui.screen.graphics_mode) {
        top = b.thumb_pos;
        size = b.thumb_size;
    } else {
        top = b.thumb_pos * h;
        size = b.thumb_size * h;
    }
}

// Draws the track with a thumb whose top lies `top_px` pixels below the track's top.
void draw_bar(Ui& ui, const ScrollBar& b, int top_px, int size_px) {
    if (!b.shown) return;
    const uint8_t attr = role_attr(ui, kRoleBackground);
    const int h = ui.screen.cell_height > 0 ? ui.screen.cell_height : 8;
    put_char(ui, b.track_row - 1, b.col, attr, kArrowUp);
    // track_row is one below the bar's top. A bar from row 5 with 8 rows has track_row 6 and its
    // lower arrow in row 12. A single-row bar has only the upper arrow.
    if (b.rows_shown > 1) put_char(ui, b.track_row + b.rows_shown - 2, b.col, attr, kArrowDown);
    // Graphics mode has no pixel drawing through put_str: the thumb covers
    // the cells its pixels fall in.
    int first = (top_px + h / 2) / h;
    int rows = std::max(1, (size_px + h / 2) / h);
    if (b.track_length <= 0) return;
    for (int i = 0; i < b.track_length; ++i) {
        bool thumb = i >= first && i < first + rows;
        put_char(ui, b.track_row + i, b.col, attr, thumb ? kThumbChar : kTrackChar);
    }
}

void redraw_bar(Ui& ui, ScrollBar& b) {
    int top, size;
    thumb_pixels(ui, b, top, size);
    draw_bar(ui, b, top, size);
}

// Coordinates are pixels from the track's top left corner. The part first pressed decides the
// action: beside the thumb it pages, on the thumb it drags.
void track_event(Ui& ui, int bar_number, int reason, int press_y, int press_x, int y, int x) {
    ScrollBar* b = bar_at(ui, bar_number);
    if (!b) return;
    const int h = ui.screen.cell_height > 0 ? ui.screen.cell_height : 8;
    int top, size;
    thumb_pixels(ui, *b, top, size);
    const int track_px = b->track_length * h;
    const int travel = track_px - size;
    auto part_of = [&](int py) { return py < top ? -1 : (py >= top + size ? 1 : 0); };
    const bool far_aside = x < -8 || x >= 16;  // two or more columns off the bar
    const int press_part = part_of(press_y);

    // Paging waits for the release, which must be on the bar and on the same side of the thumb as
    // the press.
    if (press_part != 0) {
        if (reason == kGadgetMouseRelease && !far_aside && x >= 0 && x < 8 && y >= 0 && y < track_px &&
            part_of(y) == press_part && b->owner.key)
            b->owner.key(ui, press_part < 0 ? kKeyPgUp : kKeyPgDn);
        return;
    }
    if (travel <= 0) return;  // the thumb fills the track: only the release
    // The thumb keeps its distance from the pointer: with its top at 80, a press at 90 and the
    // pointer now at 106, it is drawn at 96.
    int moved = std::clamp(top + (y - press_y), 0, travel);
    if (reason == kGadgetMouseDrag) {
        // Drags only paint a preview and leave the stored position alone, so moving far aside
        // shows the thumb where it was, and releasing there cancels the drag.
        if (far_aside)
            redraw_bar(ui, *b);
        else
            draw_bar(ui, *b, moved, size);
        return;
    }
    if (reason != kGadgetMouseRelease) return;
    if (far_aside) {
        redraw_bar(ui, *b);
        return;
    }
    int first = thumb_drag_first_row(moved, travel, b->rows_shown, b->total_rows);
    if (b->owner.set_first_row) b->owner.set_first_row(ui, first);
    // The owner may have freed the bar, hence the new lookup. Redrawing from the stored position
    // replaces the preview with what the owner last set.
    if (ScrollBar* again = bar_at(ui, bar_number)) redraw_bar(ui, *again);
}

}  // namespace

// Two of the rows hold the arrows and the rest form the track, so 8 rows give a track of 6 and
// bars of one or two rows have none. Returns the bar's number, or 0 when all are in use.
int create_scroll_bar(Ui& ui, int row, int col, int rows_shown, int total_rows, int first_row,
                      ScrollBarOwner owner) {
    GadgetTable& t = gadget_table(ui);
    int n = 0;
    for (int i = 1; i <= kMaxScrollBars; ++i)
        if (!t.bars[i - 1].allocated) {
            n = i;
            break;
        }
    if (n == 0) return 0;
    ScrollBar& b = t.bars[n - 1];
    b = ScrollBar{};
    b.allocated = true;
    b.shown = true;
    b.track_row = row + 1;
    b.col = col;
    b.rows_shown = rows_shown;
    b.total_rows = total_rows;
    b.track_length = rows_shown - 2;
    b.owner = std::move(owner);
    // The callbacks hold the bar's number, not a pointer, and look it up at each call, so one that
    // runs after the bar was freed finds nothing.
    b.up = create_gadget(ui, row, 1, col, 1, kRepeatArea, [n](Ui& u, int, int, int, int, int, int) {
        if (ScrollBar* sb = bar_at(u, n); sb && sb->owner.key) sb->owner.key(u, kKeyUp);
    });
    b.down = create_gadget(ui, row + rows_shown - 1, 1, col, 1, kRepeatArea,
                           [n](Ui& u, int, int, int, int, int, int) {
                               if (ScrollBar* sb = bar_at(u, n); sb && sb->owner.key) sb->owner.key(u, kKeyDown);
                           });
    if (b.track_length > 0)
        b.track = create_gadget(
            ui, row + 1, b.track_length, col, 1, kPositionArea,
            [n](Ui& u, int reason, int py, int px, int y, int x, int) { track_event(u, n, reason, py, px, y, x); },
            true);
    update_scroll_bar(ui, n, first_row);
    return n;
}

// Call it whenever the owner scrolls: the bar does not follow by itself. A hidden bar records the
// new position too, without being painted.
void update_scroll_bar(Ui& ui, int n, int first_row) {
    ScrollBar* b = bar_at(ui, n);
    if (!b) return;
    b->first_row = first_row;
    if (b->track_length <= 0) return;
    Thumb th = compute_thumb(b->track_length, b->rows_shown, b->total_rows, first_row, ui.screen.cell_height,
                             ui.screen.graphics_mode);
    b->thumb_pos = th.pos;
    b->thumb_size = th.size;
    redraw_bar(ui, *b);
}

void set_scroll_bar_total(Ui& ui, int n, int total_rows) {
    if (ScrollBar* b = bar_at(ui, n)) {
        b->total_rows = total_rows;
        update_scroll_bar(ui, n, b->first_row);
    }
}

void set_scroll_bar_shown(Ui& ui, int n, int rows_shown) {
    ScrollBar* b = bar_at(ui, n);
    if (!b || rows_shown == b->rows_shown) return;
    // The gadgets depend on the height: build the bar again.
    int row = b->track_row - 1, col = b->col, total = b->total_rows, first = b->first_row;
    // Copied first, because free_scroll_bar empties the slot that b points to.
    ScrollBarOwner owner = b->owner;
    bool shown = b->shown;
    free_scroll_bar(ui, n);
    int again = create_scroll_bar(ui, row, col, rows_shown, total, first, std::move(owner));
    if (again && !shown) hide_scroll_bar(ui, again);
}

// Stops drawing and input but leaves the characters on the screen; clearing them is up to the
// caller.
void hide_scroll_bar(Ui& ui, int n) {
    ScrollBar* b = bar_at(ui, n);
    if (!b) return;
    b->shown = false;
    // A part that was not created has number 0 and is passed over.
    for (int g : {b->up, b->down, b->track})
        if (g) deactivate_gadget(ui, g);
}

void show_scroll_bar(Ui& ui, int n) {
    ScrollBar* b = bar_at(ui, n);
    if (!b) return;
    b->shown = true;
    for (int g : {b->up, b->down, b->track})
        if (g) activate_gadget(ui, g);
    redraw_bar(ui, *b);
}

void free_scroll_bar(Ui& ui, int n) {
    ScrollBar* b = bar_at(ui, n);
    if (!b) return;
    // The numbers are saved before the slot is emptied, as the gadgets can no longer be found
    // through it afterwards. The screen is left as it is.
    int up = b->up, down = b->down, track = b->track;
    *b = ScrollBar{};
    for (int g : {up, down, track})
        if (g) free_gadget(ui, g, false);
}

const ScrollBar* find_scroll_bar(Ui& ui, int n) { return bar_at(ui, n); }

}  // namespace orvek
