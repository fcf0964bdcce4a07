// Scroll boxes: geometry, drawing, the key loop and the mouse.
#include "ui/scroll_box.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ui/gadgets.h"
#include "ui/key_table.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"

namespace orvek {

namespace {

// Callers number slots from 1 and use 0 for none, while the array starts at 0. A number out of
// range, a free slot or a slot without a box gives null.
ScrollBoxSlot* slot_of(Ui& ui, int slot) {
    if (slot < 1 || slot > kMaxScrollBoxes) return nullptr;
    ScrollBoxSlot& s = ui.boxes.slots[slot - 1];
    return s.used && s.box ? &s : nullptr;
}

// The test on box.slot matters when no box is current. A closed box has slot 0, and 0 - 1 would
// equal the -1 that stands for none.
bool is_current(const Ui& ui, const ScrollBox& box) {
    return box.slot >= 1 && ui.boxes.current == box.slot - 1;
}

uint8_t normal_colour(const Ui& ui) { return role_attr(ui, kRoleNormal); }
uint8_t highlight_colour(const Ui& ui) { return role_attr(ui, kRoleHighlight); }

// The furthest the view can scroll with its last line still filled: 50 rows with 10 shown give 41.
// A list shorter than the box gives 1.
int last_first_row(const ScrollBox& b) { return std::max(1, b.total_rows - b.rows_shown + 1); }
int last_visible(const ScrollBox& b) { return std::min(b.total_rows, b.first_row + b.rows_shown - 1); }
bool visible(const ScrollBox& b, int row) {
    return row >= b.first_row && row <= last_visible(b) && b.rows_shown > 0;
}
int screen_row_of(const ScrollBox& b, int row) { return b.interior_row + row - b.first_row + 1; }

// col_starts may hold fewer entries than columns says, so both are checked before indexing. A
// start outside the box's width also rules the column out.
bool column_ok(const ScrollBox& b, int col) {
    if (col < 1 || col > b.columns || col > static_cast<int>(b.col_starts.size())) return false;
    int start = b.col_starts[col - 1];
    return start >= 1 && start <= b.width;
}
// Cuts a column at the right edge of the box: width 40, start 35 and a column width of 10 give 6.
// Call column_ok first, because col_starts is indexed here without a check of its own.
int column_width(const ScrollBox& b, int col) {
    if (col < 1 || col > static_cast<int>(b.col_widths.size())) return 1;
    return std::max(1, std::min(b.col_widths[col - 1], b.width - b.col_starts[col - 1] + 1));
}

// Without a cell_allowed callback, each cell inside the row and column range may hold the cursor.
bool allowed(Ui& ui, ScrollBox& b, int row, int col) {
    if (row < 1 || row > b.total_rows || col < 1 || col > b.columns) return false;
    return !b.cb.cell_allowed || b.cb.cell_allowed(ui, b, row, col);
}

// A box that is not current shows its highlight only with kBoxKeepHighlight. In the view state and
// in an empty box there is none.
bool shows_highlight(const Ui& ui, const ScrollBox& b) {
    return b.state == kCursorState && b.total_rows > 0 && (is_current(ui, b) || (b.flags & kBoxKeepHighlight));
}

// The bar takes one extra column, which the frame width and the status blanks count in.
// kBarWhenNeeded depends on rows_shown, so that must be settled first.
bool has_bar(const ScrollBox& b) {
    return b.scroll_bar == kBarAlways || b.scroll_bar == kBarWithArrows ||
           (b.scroll_bar == kBarWhenNeeded && b.rows_shown < b.total_rows);
}

int sep_above(const ScrollBox& b) { return b.status_above > 0 ? 1 : 0; }
int sep_below(const ScrollBox& b) { return b.status_below > 0 ? 1 : 0; }

// cursor_draw takes precedence and is told on or off, while cell_draw gets a colour. With neither
// callback only the colour of the cell changes and its text stays.
void draw_cell(Ui& ui, ScrollBox& b, int row, int col, bool on) {
    if (!visible(b, row) || !column_ok(b, col)) return;
    int sr = screen_row_of(b, row);
    int sc = b.interior_col + b.col_starts[col - 1];
    if (b.cb.cursor_draw) {
        b.cb.cursor_draw(ui, b, row, col, sr, sc, on);
    } else if (b.cb.cell_draw) {
        b.cb.cell_draw(ui, b, row, col, sr, sc, on ? highlight_colour(ui) : normal_colour(ui));
    } else {
        repaint(ui, sr, sr, sc, sc + column_width(b, col) - 1, on ? highlight_colour(ui) : normal_colour(ui));
    }
}

void draw_row(Ui& ui, ScrollBox& b, int row) {
    // Unlike visible(), this lets rows past the end of the list through, so the lines left over
    // after the list has shrunk are blanked below.
    if (b.rows_shown <= 0 || row < b.first_row || row > b.first_row + b.rows_shown - 1) return;
    int sr = screen_row_of(b, row);
    if (row > b.total_rows) {
        put_str(ui, sr, b.interior_col + 1, normal_colour(ui), std::string(b.width, ' '));
    } else if (b.cb.row_draw) {
        b.cb.row_draw(ui, b, row, sr, b.interior_col + 1, normal_colour(ui));
    } else if (b.cb.cell_draw) {
        for (int c = 1; c <= b.columns; ++c)
            if (column_ok(b, c)) b.cb.cell_draw(ui, b, row, c, sr, b.interior_col + b.col_starts[c - 1], normal_colour(ui));
    } else {
        put_str(ui, sr, b.interior_col + 1, normal_colour(ui), std::string(b.width, ' '));
    }
    // Drawing the row in the normal colour has wiped its highlight. Forgetting it here makes
    // place_highlight draw it again.
    if (b.drawn_row == row) b.drawn_row = b.drawn_col = 0;
}

// The position is forgotten even when its row has scrolled out of view, where there is nothing to
// repaint.
void remove_highlight(Ui& ui, ScrollBox& b) {
    if (b.drawn_row && visible(b, b.drawn_row)) draw_cell(ui, b, b.drawn_row, b.drawn_col, false);
    b.drawn_row = b.drawn_col = 0;
}

// When the cursor cell may not hold the cursor: search the visible rows
// alternately below and above, then the next columns; else the first visible row.
void find_allowed_cell(Ui& ui, ScrollBox& b) {
    if (b.total_rows <= 0) return;
    if (allowed(ui, b, b.cursor_row, b.cursor_col)) return;
    int first = b.first_row, last = last_visible(b);
    for (int k = 0; k < b.columns; ++k) {
        // Starts at the cursor's column and wraps around: from column 3 of 4 the order is 3, 4, 1,
        // 2.
        int col = (b.cursor_col - 1 + k) % std::max(1, b.columns) + 1;
        for (int d = 0; d <= last - first; ++d) {
            // Both ends of the visible range are tested because the cursor row itself may lie
            // outside it when the search starts.
            if (b.cursor_row + d <= last && b.cursor_row + d >= first && allowed(ui, b, b.cursor_row + d, col)) {
                b.cursor_row += d;
                b.cursor_col = col;
                return;
            }
            if (b.cursor_row - d >= first && b.cursor_row - d <= last && allowed(ui, b, b.cursor_row - d, col)) {
                b.cursor_row -= d;
                b.cursor_col = col;
                return;
            }
        }
    }
    b.cursor_row = first;
}

// Brings highlight and hardware cursor to the cursor cell. find_allowed_cell runs first because it
// may move the cursor, and the screen position must be taken after that.
void place_highlight(Ui& ui, ScrollBox& b) {
    if (!shows_highlight(ui, b)) return;
    find_allowed_cell(ui, b);
    int sr = screen_row_of_cursor(ui, b);
    int sc = screen_column_of_cursor(ui, b);
    // Only one highlighted cell is remembered, so the old one must be removed before the new one
    // is recorded.
    if (b.drawn_row && (b.drawn_row != b.cursor_row || b.drawn_col != b.cursor_col)) remove_highlight(ui, b);
    // The attribute on the screen is read back because something else may have drawn over the cell
    // while drawn_row and drawn_col still match. A cell that is still right is not drawn again,
    // unless kBoxAlwaysHighlight asks for it.
    bool looks_right = b.drawn_row == b.cursor_row && b.drawn_col == b.cursor_col &&
                       read_attr(ui, sr, sc) == highlight_colour(ui);
    if (!looks_right || (b.flags & kBoxAlwaysHighlight)) draw_cell(ui, b, b.cursor_row, b.cursor_col, true);
    b.drawn_row = b.cursor_row;
    b.drawn_col = b.cursor_col;
    set_cursor(ui, sr, sc);
}

void update_bar(Ui& ui, ScrollBox& b) {
    if (b.scroll_bar_handle) update_scroll_bar(ui, b.scroll_bar_handle, b.first_row);
}

std::string framed_text(std::string_view text, int room) {
    std::string s(text);
    if (static_cast<int>(s.size()) > room) s.resize(std::max(0, room));
    return s;
}

// Draws the frame, title, help line and separators, but neither rows nor status text. A framed box
// must be open, since its slot number is used to find the help text. kBoxBare leaves out the
// separators as well as the frame.
void draw_decorations(Ui& ui, ScrollBox& b) {
    if (b.flags & kBoxBare) return;
    bool current = is_current(ui, b);
    uint8_t attr = current ? role_attr(ui, kRoleFrame) : normal_colour(ui);
    if (b.framed) {
        draw_box(ui, b.frame_top, b.frame_height, b.frame_left, b.frame_width, current ? 2 : 1, attr);
        if (!b.title.empty()) {
            std::string t = framed_text(b.title, b.frame_width - 2);
            put_str(ui, b.frame_top, b.frame_left + (b.frame_width - static_cast<int>(t.size())) / 2, attr, t);
        }
        const ScrollBoxSlot& s = ui.boxes.slots[b.slot - 1];
        if (!s.help.empty()) {
            std::string h = framed_text(s.help, b.frame_width - 2);
            put_str(ui, b.frame_top + b.frame_height - 1,
                    b.frame_left + (b.frame_width - static_cast<int>(h.size())) / 2, attr, h);
        }
    }
    // Separating lines between the status areas and the rows.
    std::string sep(b.frame_width, char(196));
    // In a framed box the line is as wide as the frame and covers its two side columns, so the end
    // characters differ from the rest.
    if (b.framed) {
        sep.front() = char(198);
        sep.back() = char(181);
    }
    if (b.status_above > 0) put_str(ui, b.interior_row, b.frame_left, attr, sep);
    if (b.status_below > 0) put_str(ui, b.interior_row + b.rows_shown + 1, b.frame_left, attr, sep);
}

// The upper area is blanked from its lowest line upwards. With interior_row 8 and two status lines
// above, the separator is on 8 and the blanks go to 7 and 6. The scroll bar's column is included
// in the width.
void blank_status_areas(Ui& ui, ScrollBox& b) {
    int cols = b.width + (has_bar(b) ? 1 : 0);
    std::string blanks(cols, ' ');
    for (int i = 0; i < b.status_above; ++i)
        put_str(ui, b.interior_row - sep_above(b) - i, b.interior_col + 1, normal_colour(ui), blanks);
    for (int i = 0; i < b.status_below; ++i)
        put_str(ui, b.interior_row + b.rows_shown + 1 + sep_below(b) + i, b.interior_col + 1, normal_colour(ui), blanks);
}

// Keeps the cursor on a visible row after the view moved under it.
void cursor_into_view(ScrollBox& b) {
    if (b.total_rows <= 0) return;
    // With no rows shown, last_visible is first_row - 1. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not permit.
    b.cursor_row = std::clamp(b.cursor_row, b.first_row, std::max(b.first_row, last_visible(b)));
}

void scroll_by(Ui& ui, ScrollBox& b, int delta) {
    set_first_row(ui, b, b.first_row + delta);
    cursor_into_view(b);
    place_highlight(ui, b);
}

// Pages the view and keeps the cursor on the same screen line where it can. With 50 rows, 10
// shown, first row 11 and cursor 14, PgDn moves the view to 21 and the cursor to 24.
void page_key(Ui& ui, ScrollBox& b, int code) {
    int old = b.first_row, target = old;
    switch (code) {
    case kKeyPgUp: target = std::max(1, old - b.rows_shown); break;
    case kKeyPgDn: target = std::min(last_first_row(b), old + b.rows_shown); break;
    case kKeyHome: target = 1; break;
    case kKeyEnd: target = last_first_row(b); break;
    }
    bool towards_top = code == kKeyPgUp || code == kKeyHome;
    // The view is already at its end. In the cursor state the key still takes the cursor to the
    // first or last visible row, and it beeps only when the cursor is there already.
    if (target == old) {
        int edge = towards_top ? b.first_row : last_visible(b);
        if (b.state == kCursorState && b.total_rows > 0 && b.cursor_row != edge) {
            move_cursor(ui, b, edge, b.cursor_col);
        } else {
            beep(ui);
        }
        return;
    }
    // The offset has to be taken before set_first_row changes the view.
    int offset = b.cursor_row - old;
    set_first_row(ui, b, target);
    if (b.state == kCursorState) {
        b.cursor_row = std::clamp(b.first_row + offset, 1, std::max(1, b.total_rows));
        cursor_into_view(b);
        place_highlight(ui, b);
    }
}

void horizontal(Ui& ui, ScrollBox& b, int code, int dir) {
    // A next_field callback replaces the search below completely. It sets the cursor itself, and
    // the move_cursor call then brings that position into range and into view.
    if (b.cb.next_field) {
        if (b.cb.next_field(ui, b, code)) {
            internal_error(ui, "Next-field function requested screen update.");
            redraw_scroll_box(ui, b, -1);
        }
        move_cursor(ui, b, b.cursor_row, b.cursor_col);
        return;
    }
    // Skips cells that may not hold the cursor and does not wrap to another row. When none is left
    // in that direction, the cursor stays and the key beeps.
    for (int c = b.cursor_col + dir; c >= 1 && c <= b.columns; c += dir) {
        if (allowed(ui, b, b.cursor_row, c)) {
            move_cursor(ui, b, b.cursor_row, c);
            return;
        }
    }
    beep(ui);
}

void vertical(Ui& ui, ScrollBox& b, int dir) {
    // The search runs over the whole list and not just the visible rows; move_cursor scrolls when
    // the row found is out of view.
    for (int r = b.cursor_row + dir; r >= 1 && r <= b.total_rows; r += dir) {
        if (allowed(ui, b, r, b.cursor_col)) {
            move_cursor(ui, b, r, b.cursor_col);
            return;
        }
    }
    beep(ui);
}

// Runs the owner's cell_edit on the cursor cell. A true result means that the text in work is to
// be shown there.
void edit_cell(Ui& ui, ScrollBox& b, Key key) {
    if (!b.cb.cell_edit) {
        beep(ui);
        return;
    }
    ScrollBoxSlot& s = ui.boxes.slots[b.slot - 1];
    // The key that started the edit goes back to the front of the queue, so the editor reads it as
    // its first key and a typed character is not lost.
    push_key_front(ui, key.code, key.ch);
    int width = column_ok(b, b.cursor_col) ? std::min(80, column_width(b, b.cursor_col)) : 1;
    std::string work(width, ' ');
    int sr = screen_row_of_cursor(ui, b), sc = screen_column_of_cursor(ui, b);
    if (b.scroll_bar_handle) hide_scroll_bar(ui, b.scroll_bar_handle);
    // While this is set, box_click ends the edit before it acts on a click, and
    // redraw_after_restore leaves the highlight alone so that it does not paint over the field.
    s.editing = true;
    bool show = b.cb.cell_edit(ui, b, sr, sc, work);
    s.editing = false;
    if (b.scroll_bar_handle) show_scroll_bar(ui, b.scroll_bar_handle);
    if (show) {
        // The callback may have lengthened the text; the cut keeps it from running into the next
        // column.
        if (static_cast<int>(work.size()) > width) work.resize(width);
        put_str(ui, sr, sc, highlight_colour(ui), work);
        // The text was written in the highlight colour, so it is recorded as the drawn highlight.
        // remove_highlight can then find it when the cursor moves on.
        b.drawn_row = b.cursor_row;
        b.drawn_col = b.cursor_col;
    }
}

void install_hooks(Ui& ui);

// Waits for the left button to go up; gives the cell it went up over.
void wait_release_at(Ui& ui, int& row, int& col) {
    // Without a device the row and column stay as the caller set them, which is why callers fill
    // in the place of the press beforehand.
    if (!ui.device) return;
    for (;;) {
        MouseReading m = ui.device->read_mouse(ui.screen.cell_height);
        if (m.buttons == 0) {
            // A reading of 0, 0 is not taken as a position, and the caller's values stand.
            if (m.x || m.y) pixel_to_cell(ui, m.x, m.y, row, col);
            return;
        }
        if (ui.device->wait_input(50)) ui.device->sleep_ms(10);
    }
}

// Content row and column under a screen cell of the box's interior.
bool hit(const ScrollBox& b, int srow, int scol, int& row, int& col) {
    if (b.rows_shown <= 0 || srow <= b.interior_row || srow > b.interior_row + b.rows_shown ||
        scol <= b.interior_col || scol > b.interior_col + b.width)
        return false;
    row = b.first_row + srow - b.interior_row - 1;
    int x = scol - b.interior_col;
    // A box may give the mouse other column areas than those it draws with; without them the drawn
    // columns serve.
    const auto& starts = b.mouse_starts.empty() ? b.col_starts : b.mouse_starts;
    const auto& widths = b.mouse_widths.empty() ? b.col_widths : b.mouse_widths;
    // A click between two columns leaves col at 0 but still counts as a hit on the box. Where
    // columns overlap, the last one wins.
    col = 0;
    for (int c = 1; c <= b.columns && c <= static_cast<int>(starts.size()) && c <= static_cast<int>(widths.size()); ++c)
        if (x >= starts[c - 1] && x < starts[c - 1] + widths[c - 1]) col = c;
    return true;
}

// In the view state a click switches to the cursor state and puts the cursor there. In the cursor
// state a click on another cell moves the cursor, and one on the cursor's own cell acts as Enter.
void click_cell(Ui& ui, ScrollBox& b, int row, int col) {
    if (b.state == kViewState) {
        b.state = kCursorState;
        if (b.cb.state_change) b.cb.state_change(ui, b, kCursorState);
        move_cursor(ui, b, row, col);
    } else if (row == b.cursor_row && col == b.cursor_col) {
        push_key_front(ui, kKeyEnter, 0);
    } else {
        move_cursor(ui, b, row, col);
    }
}

bool box_click(Ui& ui, int srow, int scol) {
    // The current box first, then the others from the most recently opened.
    int order[kMaxScrollBoxes + 1];
    int n = 0;
    if (ui.boxes.current >= 0) order[n++] = ui.boxes.current;
    for (int i = kMaxScrollBoxes - 1; i >= 0; --i)
        if (i != ui.boxes.current) order[n++] = i;
    for (int k = 0; k < n; ++k) {
        ScrollBoxSlot& s = ui.boxes.slots[order[k]];
        if (!s.used || !s.box) continue;
        ScrollBox& b = *s.box;
        int row = 0, col = 0;
        if (!hit(b, srow, scol, row, col)) continue;
        // A click on a box that is not current does not make it current here. Its owner is told
        // through the mouse callback, and the click counts as used up either way.
        if (!is_current(ui, b)) {
            if (b.cb.mouse) b.cb.mouse(ui, b, row, col);
            int r = srow, c = scol;
            wait_release_at(ui, r, c);
            return true;
        }
        if (b.flags & kBoxClickAsksOnly) {
            // cell_allowed is called for what the owner does in it, and its answer is ignored. The
            // cursor does not move.
            if (b.cb.cell_allowed && col > 0 && row <= b.total_rows) b.cb.cell_allowed(ui, b, row, col);
            int r = srow, c = scol;
            wait_release_at(ui, r, c);
            return true;
        }
        int rr = srow, rc = scol;
        wait_release_at(ui, rr, rc);
        int row2 = 0, col2 = 0;
        // A click counts when the button goes up over the cell it went down on. kBoxLooseClick
        // accepts a release elsewhere, and the cell of the press is still the one used.
        bool same = hit(b, rr, rc, row2, col2) && row2 == row && col2 == col;
        if ((same || (b.flags & kBoxLooseClick)) && col > 0 && allowed(ui, b, row, col)) {
            if (s.editing) {
                // End the edit with Enter, then act on the click.
                push_key_front(ui, kKeyEnter, 0);
                // run_scroll_box picks this up after the edit has returned; acting on it here
                // would move the cursor under a running editor.
                s.pending_click = true;
                s.click_row = row;
                s.click_col = col;
            } else {
                click_cell(ui, b, row, col);
            }
        }
        return true;
    }
    return false;
}

// The wheel over the current box while its own loop is the innermost wait
// (no field, box, menu or form over it): each step is the arrow key Up or
// Down, so the box and its owner treat it as theirs.
bool box_wheel(Ui& ui, int row, int col, int steps) {
    const int cur = ui.boxes.current;
    if (cur < 0 || !ui.boxes.slots[cur].used) return false;
    // run_scroll_box sets waiting_at just before it reads a key and clears it afterwards. A value
    // of 0, or one that differs from the present number of waits, means that the box's own loop is
    // not the one waiting.
    const int at = ui.boxes.slots[cur].waiting_at;
    if (at == 0 || at != ui.keys.waits) return false;
    const ScrollBox& b = *ui.boxes.slots[cur].box;
    if (row < b.frame_top || row >= b.frame_top + b.frame_height || col < b.frame_left ||
        col >= b.frame_left + b.frame_width)
        return false;
    const int code = steps < 0 ? kKeyUp : kKeyDown;
    // Stops when the key queue is full, so a fast turn of the wheel loses steps and does not
    // overfill it.
    for (int i = 0; i < std::abs(steps) && static_cast<int>(ui.keys.queue.size()) < kKeyQueueSize; ++i)
        push_key_back(ui, code, 0);
    return true;
}

void redraw_after_restore(Ui& ui) {
    // A message box raised from here restores the screen in turn.
    if (ui.boxes.redrawing) return;
    ui.boxes.redrawing = true;
    for (auto& s : ui.boxes.slots) {
        if (!s.used || !s.box) continue;
        ScrollBox& b = *s.box;
        draw_decorations(ui, b);
        update_bar(ui, b);
        // Only a cursor that can be addressed; a bad one is reported where it is used.
        if (!s.editing && visible(b, b.cursor_row) && column_ok(b, b.cursor_col)) place_highlight(ui, b);
    }
    ui.boxes.redrawing = false;
}

// Puts the box handlers behind the hooks already there. For clicks and the wheel the earlier
// handler goes first and a true result ends the matter; for the redraw both run, the boxes last.
void install_hooks(Ui& ui) {
    // Without this flag each opened box would wrap the hooks once more, and one restore would
    // redraw the boxes several times.
    if (ui.boxes.hooks_installed) return;
    ui.boxes.hooks_installed = true;
    // The old handler is copied into the lambda because the assignment that follows replaces the
    // hook it came from.
    auto prev_click = ui.hooks.click;
    ui.hooks.click = [prev_click](Ui& u, int r, int c) {
        if (prev_click && prev_click(u, r, c)) return true;
        return box_click(u, r, c);
    };
    auto prev_wheel = ui.hooks.wheel;
    ui.hooks.wheel = [prev_wheel](Ui& u, int r, int c, int steps) {
        if (prev_wheel && prev_wheel(u, r, c, steps)) return true;
        return box_wheel(u, r, c, steps);
    };
    auto prev_redraw = ui.hooks.redraw_after_restore;
    ui.hooks.redraw_after_restore = [prev_redraw](Ui& u) {
        if (prev_redraw) prev_redraw(u);
        redraw_after_restore(u);
    };
}

void make_bar(Ui& ui, ScrollBox& b) {
    b.scroll_bar_handle = 0;
    if (!has_bar(b) || b.rows_shown <= 0) return;
    // The bar's callbacks keep this pointer, so the box must stay at its address until
    // close_scroll_box has freed the bar.
    ScrollBox* bp = &b;
    ScrollBarOwner owner;
    owner.key = [bp](Ui& u, int key) {
        ScrollBox& box = *bp;
        switch (key) {
        case kKeyUp: scroll_by(u, box, -1); break;
        case kKeyDown: scroll_by(u, box, 1); break;
        default: {
            int old_state = box.state;
            box.state = kViewState;  // the bar pages the view, not the cursor
            page_key(u, box, key);
            box.state = old_state;
            // The view was paged without the cursor, so the cursor is pulled to the nearest
            // visible row before the highlight is drawn.
            cursor_into_view(box);
            place_highlight(u, box);
        }
        }
    };
    owner.set_first_row = [bp](Ui& u, int first) {
        set_first_row(u, *bp, first);
        cursor_into_view(*bp);
        place_highlight(u, *bp);
    };
    // The bar stands in the column just right of the content, the one that has_bar added to the
    // frame width.
    b.scroll_bar_handle = create_scroll_bar(ui, b.interior_row + 1, b.interior_col + b.width + 1, b.rows_shown,
                                            b.total_rows, b.first_row, owner);
}

// Leaves no box current and does not wake the previous one; that is up to the caller.
// ui.boxes.current is cleared before the frame is drawn, because draw_decorations picks the
// frame's look from it.
void deactivate(Ui& ui, ScrollBox& b) {
    b.flags &= ~kBoxIsCurrent;
    if (!(b.flags & kBoxKeepHighlight)) remove_highlight(ui, b);
    if (b.slot >= 1 && ui.boxes.current == b.slot - 1) ui.boxes.current = -1;
    draw_decorations(ui, b);
}

// The box's keys: those of every state, then those of the view state and
// of the cursor state; any other key beeps.
using BoxKey = void (*)(Ui&, ScrollBox&, Key, bool& stop);

void beep_key(Ui& ui, ScrollBox&, Key, bool&) { beep(ui); }

void command_menu_key(Ui& ui, ScrollBox& b, Key, bool&) {
    if (!b.cb.command_menu) {
        beep(ui);
        return;
    }
    // Tells the menu which paging commands would move the view: in the middle of the list all
    // four, at the top only PgDn and End, and none when the whole list fits.
    int live = 0;
    if (b.first_row > 1) live |= kMenuPgUp | kMenuHome;
    if (b.first_row < last_first_row(b)) live |= kMenuPgDn | kMenuEnd;
    b.cb.command_menu(ui, b, live);
}

void alt_key(Ui& ui, ScrollBox&, Key key, bool&) {
    if (key.ch != 0) beep(ui);  // 0: a gadget or a click already acted
}

void calculator_key(Ui& ui, ScrollBox&, Key, bool&) {
    if (ui.hooks.calculator)
        ui.hooks.calculator(ui);
    else
        beep(ui);
}

void paging_key(Ui& ui, ScrollBox& b, Key key, bool&) { page_key(ui, b, key.code); }

// Looked up before the tables of the two states, so these keys reach their handlers whatever the
// state.
constexpr KeyBinding<BoxKey> kBoxKeys[] = {
    {kKeyF1, command_menu_key}, {kKeyAlt, alt_key},    {kKeyF2, calculator_key}, {kKeyPgUp, paging_key},
    {kKeyPgDn, paging_key},     {kKeyHome, paging_key}, {kKeyEnd, paging_key},
};

// Up and Down scroll the view by a row, and at either end set_first_row clamps the step away
// without a beep. Escape ends the loop of run_scroll_box.
constexpr KeyBinding<BoxKey> kViewKeys[] = {
    {kKeyUp, [](Ui& ui, ScrollBox& b, Key, bool&) { set_first_row(ui, b, b.first_row - 1); }},
    {kKeyDown, [](Ui& ui, ScrollBox& b, Key, bool&) { set_first_row(ui, b, b.first_row + 1); }},
    {kKeyEsc, [](Ui&, ScrollBox&, Key, bool& stop) { stop = true; }},
};

void forward_key(Ui& ui, ScrollBox& b, Key key, bool&) { horizontal(ui, b, key.code, 1); }
void backward_key(Ui& ui, ScrollBox& b, Key key, bool&) { horizontal(ui, b, key.code, -1); }
void cell_key(Ui& ui, ScrollBox& b, Key key, bool&) { edit_cell(ui, b, key); }

// Enter, Escape and typed characters all go to cell_edit. Escape therefore does not end the loop
// by itself in this state, and without that callback it beeps.
constexpr KeyBinding<BoxKey> kCursorKeys[] = {
    {kKeyRight, forward_key},
    {kKeyTab, forward_key},
    {kKeyLeft, backward_key},
    {kKeyShiftTab, backward_key},
    {kKeyUp, [](Ui& ui, ScrollBox& b, Key, bool&) { vertical(ui, b, -1); }},
    {kKeyDown, [](Ui& ui, ScrollBox& b, Key, bool&) { vertical(ui, b, 1); }},
    {kKeyEnter, cell_key},
    {kKeyEsc, cell_key},
    {kKeyChar, cell_key},
};

}  // namespace

ScrollBox* scroll_box_in_slot(Ui& ui, int slot) {
    ScrollBoxSlot* s = slot_of(ui, slot);
    return s ? s->box : nullptr;
}

// Returns the slot number, or 0 when all slots are taken, in which case nothing is drawn. The slot
// keeps a pointer to the box, so the caller must keep the box alive and in place until it is
// closed.
int open_scroll_box(Ui& ui, ScrollBox& b) {
    int index = -1;
    for (int i = 0; i < kMaxScrollBoxes; ++i)
        if (!ui.boxes.slots[i].used) {
            index = i;
            break;
        }
    if (index < 0) return 0;
    install_hooks(ui);
    ScrollBoxSlot& s = ui.boxes.slots[index];
    s = ScrollBoxSlot{};
    s.used = true;
    s.box = &b;
    b.slot = index + 1;
    b.drawn_row = b.drawn_col = 0;

    // Geometry.
    int f = b.framed ? 1 : 0;
    int top_for_limit = std::max(b.top, 1);
    int limit = 23 - top_for_limit - b.status_above - b.status_below - sep_above(b) - sep_below(b);
    b.total_rows = std::max(0, b.total_rows);
    // A short list makes a small box. The number is settled here, and set_total_rows does not
    // change it when the list grows or shrinks later.
    b.rows_shown = std::max(0, std::min({b.rows_shown, b.total_rows, limit}));
    b.first_row = std::clamp(b.first_row, 1, last_first_row(b));
    b.frame_height = b.rows_shown + b.status_above + b.status_below + sep_above(b) + sep_below(b) + 2 * f;
    b.frame_width = b.width + (has_bar(b) ? 1 : 0) + 2 * f;
    b.frame_top = b.top == -1 ? std::max(1, (kScreenRows - b.frame_height) / 2 + 1) : b.top;
    b.frame_left = b.left == -1 ? std::max(1, (kScreenCols - b.frame_width) / 2 + 1) : b.left;
    b.interior_row = b.frame_top + f + b.status_above + sep_above(b) - 1;
    b.interior_col = b.frame_left + f - 1;
    if (b.total_rows > 0) {
        b.cursor_row = std::clamp(b.cursor_row, 1, b.total_rows);
        b.cursor_col = std::clamp(b.cursor_col, 1, std::max(1, b.columns));
    }

    // The area must be saved before the first drawing below, or closing the box would bring back
    // its own frame.
    if (b.flags & kBoxSaveScreen) s.save = scr_save(ui, b.frame_top, b.frame_height, b.frame_left, b.frame_width);

    if (b.flags & kBoxIsCurrent) {
        int prev = ui.boxes.current;
        if (prev >= 0 && ui.boxes.slots[prev].used) deactivate(ui, *ui.boxes.slots[prev].box);
        // Remembers which box to return to when this one closes or its loop ends; -1 means none.
        s.prev_current = prev;
        ui.boxes.current = index;
    } else {
        b.flags &= ~kBoxIsCurrent;
    }
    draw_decorations(ui, b);
    blank_status_areas(ui, b);
    // The bar must exist before the rows are drawn, because redraw_scroll_box ends by updating it.
    make_bar(ui, b);
    redraw_scroll_box(ui, b, -1);
    return index + 1;
}

void close_scroll_box(Ui& ui, int slot) {
    ScrollBoxSlot* s = slot_of(ui, slot);
    if (!s) return;
    ScrollBox& b = *s->box;
    if (b.scroll_bar_handle) free_scroll_bar(ui, b.scroll_bar_handle);
    b.scroll_bar_handle = 0;
    // Both values are copied out because the slot is wiped before they are used. Wiping comes
    // first so that a redraw set off by the restore no longer finds this box.
    int save = s->save;
    int prev = s->prev_current;
    bool was_current = ui.boxes.current == slot - 1;
    b.flags &= ~kBoxIsCurrent;
    *s = ScrollBoxSlot{};
    b.slot = 0;
    b.drawn_row = b.drawn_col = 0;
    if (was_current) ui.boxes.current = -1;
    if (save) scr_restore(ui, save, true);
    // The earlier box is woken only if the closed one was current; otherwise the current box stays
    // as it is.
    if (was_current && prev >= 0 && ui.boxes.slots[prev].used) activate_scroll_box(ui, prev + 1);
}

// Makes the box current and puts the one it displaces to rest first. Nothing happens for an
// invalid slot or a box that is already current.
void activate_scroll_box(Ui& ui, int slot) {
    ScrollBoxSlot* s = slot_of(ui, slot);
    if (!s || ui.boxes.current == slot - 1) return;
    int prev = ui.boxes.current;
    if (prev >= 0 && ui.boxes.slots[prev].used) deactivate(ui, *ui.boxes.slots[prev].box);
    s->prev_current = prev;
    ui.boxes.current = slot - 1;
    s->box->flags |= kBoxIsCurrent;
    draw_decorations(ui, *s->box);
    place_highlight(ui, *s->box);
}

void deactivate_scroll_box(Ui& ui) {
    int cur = ui.boxes.current;
    if (cur < 0 || !ui.boxes.slots[cur].used) return;
    deactivate(ui, *ui.boxes.slots[cur].box);
}

// Tries the keys common to both states, then those of the box's own state. An empty box in the
// cursor state has no cell to act on, so it beeps for the rest.
void scroll_box_key(Ui& ui, ScrollBox& b, Key key, bool& stop) {
    if (const BoxKey handler = key_handler(kBoxKeys, key.code)) {
        handler(ui, b, key, stop);
        return;
    }
    if (b.state == kViewState) {
        key_handler(kViewKeys, key.code, beep_key)(ui, b, key, stop);
        return;
    }
    if (b.total_rows <= 0) {
        beep(ui);
        return;
    }
    key_handler(kCursorKeys, key.code, beep_key)(ui, b, key, stop);
}

// Reads and handles keys until stop or done is set. Neither is reset here, so if one is already
// true on entry no key is read.
void run_scroll_box(Ui& ui, int slot, bool& stop, bool& done) {
    ScrollBoxSlot* s = slot_of(ui, slot);
    if (!s) return;
    ScrollBox& b = *s->box;
    if (ui.boxes.current != slot - 1) activate_scroll_box(ui, slot);
    // The slot holds the stop flag of the innermost loop. The outer one is put back at the end, so
    // that a loop started from a callback on the same box does not leave a dangling pointer.
    bool* outer_stop = s->stop;
    s->stop = &stop;
    while (!stop && !done) {
        place_highlight(ui, b);
        // box_wheel compares this with the number of waits to tell whether this loop is the one
        // waiting for a key.
        s->waiting_at = ui.keys.waits + 1;
        Key key = get_key(ui, false);
        s->waiting_at = 0;
        // A false result from the filter means that the key is used up.
        if (b.cb.key_filter && !b.cb.key_filter(ui, b, key)) continue;
        scroll_box_key(ui, b, key, stop);
        // A click that ended an edit is acted on once the edit is over.
        if (s->used && s->pending_click && !s->editing) {
            s->pending_click = false;
            if (allowed(ui, b, s->click_row, s->click_col)) click_cell(ui, b, s->click_row, s->click_col);
        }
        if (!s->used) return;  // an owner's callback closed the box
    }
    s->stop = outer_stop;
    if (b.flags & kBoxCloseAtEnd) {
        close_scroll_box(ui, slot);
        return;
    }
    // Without kBoxCloseAtEnd the box stays open and on the screen, but the box that was current
    // before it takes over again.
    int prev = s->prev_current;
    deactivate(ui, b);
    if (prev >= 0 && prev != slot - 1 && ui.boxes.slots[prev].used) activate_scroll_box(ui, prev + 1);
}

void redraw_scroll_box(Ui& ui, ScrollBox& b, int row) {
    if (b.slot == 0) return;
    if (row == -1) {
        // Runs over the lines of the box and not just the rows of the list, so that draw_row can
        // blank those past the end.
        for (int r = b.first_row; r < b.first_row + b.rows_shown; ++r) draw_row(ui, b, r);
        b.drawn_row = b.drawn_col = 0;
        place_highlight(ui, b);
        update_bar(ui, b);
        return;
    }
    if (!visible(b, row)) return;
    draw_row(ui, b, row);
    // Drawing the row has removed the highlight if it was there.
    if (row == b.cursor_row) place_highlight(ui, b);
}

void set_scroll_title(Ui& ui, ScrollBox& b, std::string_view text) {
    b.title = std::string(text);
    if (b.slot) draw_decorations(ui, b);
}

void show_help_line(Ui& ui, ScrollBox& b, std::string_view text) {
    if (!b.slot) return;
    // The help line is kept in the slot and not in the box, so it is gone once the box is closed.
    ui.boxes.slots[b.slot - 1].help = std::string(text);
    draw_decorations(ui, b);
}

void put_status_text(Ui& ui, ScrollBox& b, int row, int col, uint8_t colour, std::string_view text) {
    int srow;
    if (row <= 0) {
        int nearest = b.interior_row - sep_above(b);
        srow = nearest + (row == 0 ? 0 : row + 1);
    } else {
        srow = b.interior_row + b.rows_shown + sep_below(b) + row;
    }
    put_str(ui, srow, b.interior_col + col, colour, text);
}

// Moves the view, with the wanted row brought into range first. The cursor is not touched, so
// callers in the cursor state follow up with cursor_into_view or a new cursor row.
void set_first_row(Ui& ui, ScrollBox& b, int row) {
    int old = b.first_row;
    int f = std::clamp(row, 1, last_first_row(b));
    int g = b.row_group;
    // With groups of 3 the view starts at 1, 4, 7 and so on. From 4, aiming at 5 gives 7 and
    // aiming at 3 gives 1.
    if (g > 1 && f != old) {
        // Whole groups: up rounds down, down rounds up, so the row aimed at shows.
        f = f > old ? ((f - 1 + g - 1) / g) * g + 1 : ((f - 1) / g) * g + 1;
        f = std::clamp(f, 1, last_first_row(b));
    }
    // The owner of the current box may replace the target, and is asked while first_row still has
    // the old value. Its answer is clamped again because it may be out of range.
    if ((b.flags & kBoxIsCurrent) && b.cb.top_changed) {
        f = b.cb.top_changed(ui, b, old, f);
        f = std::clamp(f, 1, last_first_row(b));
    }
    if (f == old) return;
    b.first_row = f;
    if (b.slot == 0) return;
    // A step of one row shifts the picture and draws only the row that came in. From first row 5
    // to 6, dy is -1 and the new row is the last visible one.
    if (std::abs(f - old) == 1 && g <= 1 && b.rows_shown > 1) {
        int dy = old - f;  // content moves up when the first row grows
        scroll_region(ui, b.interior_row + 1, b.rows_shown, b.interior_col + 1, b.width, dy);
        // A highlight that is still visible has moved along with its row and stays recorded; one
        // that was scrolled out is forgotten.
        if (b.drawn_row && !visible(b, b.drawn_row)) b.drawn_row = b.drawn_col = 0;
        int fresh = dy < 0 ? last_visible(b) : f;
        if (b.flags & kBoxBlankScrolled)
            put_str(ui, screen_row_of(b, fresh), b.interior_col + 1, normal_colour(ui), std::string(b.width, ' '));
        draw_row(ui, b, fresh);
    } else {
        for (int r = b.first_row; r < b.first_row + b.rows_shown; ++r) draw_row(ui, b, r);
        b.drawn_row = b.drawn_col = 0;
    }
    update_bar(ui, b);
}

void set_total_rows(Ui& ui, ScrollBox& b, int total) {
    b.total_rows = std::max(0, total);
    b.first_row = std::clamp(b.first_row, 1, last_first_row(b));
    if (b.total_rows > 0) b.cursor_row = std::clamp(b.cursor_row, 1, b.total_rows);
    // The bar learns the new total before the redraw, which then sets its position.
    if (b.scroll_bar_handle) set_scroll_bar_total(ui, b.scroll_bar_handle, b.total_rows);
    redraw_scroll_box(ui, b, -1);
}

// Scrolls no further than needed: a row above the view becomes its first line, one below it the
// last. With 10 rows shown, row 25 gives first row 16.
void move_cursor(Ui& ui, ScrollBox& b, int row, int col) {
    if (b.total_rows <= 0) return;
    row = std::clamp(row, 1, b.total_rows);
    col = std::clamp(col, 1, std::max(1, b.columns));
    if (row < b.first_row)
        set_first_row(ui, b, row);
    else if (row > last_visible(b))
        set_first_row(ui, b, row - b.rows_shown + 1);
    b.cursor_row = row;
    b.cursor_col = col;
    cursor_into_view(b);  // a row group or top_changed may have kept the row out
    place_highlight(ui, b);
}

// Reports a cursor row outside the view as an internal error and then gives the first line, so the
// caller still has a place inside the box. The number in the message counts from the top of the
// view: cursor 25 with first row 11 gives 15.
int screen_row_of_cursor(Ui& ui, ScrollBox& b) {
    if (!visible(b, b.cursor_row)) {
        char text[80];
        std::snprintf(text, sizeof text, "Trying to address line outside of scroll box (%d).",
                      b.cursor_row - b.first_row + 1);
        internal_error(ui, text);
        return b.interior_row + 1;
    }
    return screen_row_of(b, b.cursor_row);
}

// A column start of 1 is the first column inside the box. For a column that cannot be addressed,
// the error is reported and that first column is returned.
int screen_column_of_cursor(Ui& ui, ScrollBox& b) {
    if (!column_ok(b, b.cursor_col)) {
        internal_error(ui, "Trying to address column outside of scroll box.");
        return b.interior_col + 1;
    }
    return b.interior_col + b.col_starts[b.cursor_col - 1];
}

void redraw_all_boxes(Ui& ui) {
    for (int i = 0; i < kMaxScrollBoxes; ++i) {
        ScrollBoxSlot& s = ui.boxes.slots[i];
        // Redraws the frames and separators of the open boxes other than the current one. Their
        // rows are left as they stand.
        if (s.used && s.box && i != ui.boxes.current) draw_decorations(ui, *s.box);
    }
}

}  // namespace orvek
