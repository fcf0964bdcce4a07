// List windows over the scroll box: item layout, drawing and keys.
#include "ui/list_window.h"

#include <algorithm>
#include <cstdio>

#include "ui/keyboard.h"
#include "ui/screen.h"

namespace orvek {

namespace {

// Both pads and cuts, so a cell always overwrites its full width on screen; a negative width gives
// an empty string.
std::string fit(std::string s, int width) {
    s.resize(std::max(0, width), ' ');
    return s;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// Text of one cell; pos counts from 1 within the block. A numbered cell is 4 + 10 + extra_width
// characters in a column of 15 + extra_width, which leaves one blank before the next column. A
// four-digit number uses up that blank, and the last fit keeps anything longer out of the
// neighbouring cell.
std::string cell_text(const ListWindow& lw, int block, int pos) {
    const ListBlock& b = lw.blocks[block];
    std::string name = b.name ? fit(b.name(pos), 10) : std::string(10, ' ');
    std::string text;
    if (lw.numbered) {
        char num[16];
        std::snprintf(num, sizeof num, "%3d ", b.number_base + pos);
        text = num + name;
    } else {
        text = " " + name;
    }
    if (lw.extra_width > 0) text += b.extra ? fit(b.extra(pos), lw.extra_width) : std::string(lw.extra_width, ' ');
    return fit(text, lw.column_width);
}

// Heading rows exist only with two or more blocks; the layout, both lookups and the drawing must
// agree on this.
bool multiple(const ListWindow& lw) { return lw.blocks.size() > 1; }

// Padded to the box width so that text shortened by Backspace leaves no old characters behind.
void show_typed(Ui& ui, ListWindow& lw) {
    put_status_text(ui, lw.box, 1, 1, role_attr(ui, kRoleNormal), fit(lw.typed, lw.box.width));
}

// Takes one key for the current cell. The list ends through lw.close, not through the return
// value, which is false on every path.
bool cell_edit(Ui& ui, ListWindow& lw) {
    Key k = get_key(ui, false);
    if (k.code == kKeyEsc) {
        lw.close = true;
        return false;
    }
    if (k.code == kKeyEnter) {
        if (!lw.select) {
            beep(ui);
            return false;
        }
        int block = 0, pos = 0;
        bool ok = list_item_at(lw, lw.box.cursor_row, lw.box.cursor_col, block, pos) &&
                  (!lw.blocks[block].defined || lw.blocks[block].defined(pos));
        // Enter on a cell without a defined item still reaches select, as item 0 with an empty
        // name, and select decides whether the list closes.
        if (ok) {
            std::string name = trim(lw.blocks[block].name ? lw.blocks[block].name(pos) : "");
            if (name.size() > 20) name.resize(20);
            lw.close = lw.select(lw.blocks[block].item_base + pos, name);
        } else {
            lw.close = lw.select(0, "");
        }
        return false;
    }
    if (k.code == kKeyChar && lw.type_ahead) {
        // typed holds one leading blank before the typed characters, so its size is one more than
        // their count: with max_typed 3, " abc" takes no further character.
        int typed_len = lw.typed.empty() ? 0 : static_cast<int>(lw.typed.size()) - 1;
        if (typed_len >= lw.max_typed) {
            beep(ui);
            return false;
        }
        if (lw.typed.empty()) lw.typed = " ";
        lw.typed.push_back(static_cast<char>(k.ch));
        show_typed(ui, lw);
        // The callback gets the text with its leading blank. A character that finds no item beeps
        // but stays in typed.
        int item = lw.type_ahead(lw.typed);
        if (item <= 0 || !highlight_list_item(ui, lw, item)) beep(ui);
        return false;
    }
    beep(ui);
    return false;
}

}  // namespace

// Items run down each column, then on to the next. With 7 items in 3 columns a block has 3 item
// rows: row 1 of column 2 is position 4, while row 2 of column 3 would be 8 and holds nothing. On
// false, block and position are left unchanged.
bool list_item_at(const ListWindow& lw, int row, int col, int& block, int& position) {
    for (size_t i = 0; i < lw.blocks.size() && i < lw.block_first_row.size(); ++i) {
        int first = lw.block_first_row[i];
        if (row < first || row >= first + lw.block_rows[i]) continue;
        int r = row - first + (multiple(lw) ? 0 : 1);  // the heading is row 0
        if (r < 1 || col < 1 || col > lw.columns) return false;
        int item_rows = lw.block_rows[i] - (multiple(lw) ? 1 : 0);
        int pos = r + item_rows * (col - 1);
        if (pos > lw.blocks[i].count) return false;
        block = static_cast<int>(i);
        position = pos;
        return true;
    }
    return false;
}

// Inverse of list_item_at: with 3 item rows, position 5 gives column 4 / 3 + 1 = 2 and the second
// item row (4 % 3 = 1). Where item ranges overlap, the first block wins.
bool list_cell_of_item(const ListWindow& lw, int item, int& row, int& col) {
    for (size_t i = 0; i < lw.blocks.size() && i < lw.block_first_row.size(); ++i) {
        const ListBlock& b = lw.blocks[i];
        int pos = item - b.item_base;
        if (pos < 1 || pos > b.count) continue;
        int item_rows = lw.block_rows[i] - (multiple(lw) ? 1 : 0);
        if (item_rows <= 0) continue;
        col = (pos - 1) / item_rows + 1;
        row = lw.block_first_row[i] + (multiple(lw) ? 1 : 0) + (pos - 1) % item_rows;
        return true;
    }
    return false;
}

// Without an open slot only the stored cursor changes, and open_list_window resets that;
// initial_item is what sets the starting cell.
bool highlight_list_item(Ui& ui, ListWindow& lw, int item) {
    int row = 0, col = 0;
    if (!list_cell_of_item(lw, item, row, col)) return false;
    if (lw.slot)
        move_cursor(ui, lw.box, row, col);
    else {
        lw.box.cursor_row = row;
        lw.box.cursor_col = col;
    }
    return true;
}

// Returns 0 when the cursor is on no item. Item numbers are item_base + position, so a base of 20
// makes the third item 23.
int current_list_item(const ListWindow& lw) {
    int block = 0, pos = 0;
    if (!list_item_at(lw, lw.box.cursor_row, lw.box.cursor_col, block, pos)) return 0;
    return lw.blocks[block].item_base + pos;
}

bool open_list_window(Ui& ui, ListWindow& lw) {
    lw.column_width = 12 + (lw.numbered ? 3 : 0) + lw.extra_width;
    // The 3 covers the frame's two columns and the extra one added to frame_width when the list
    // scrolls. A width of 60 with 12-wide columns gives 57 / 12 = 4 columns.
    lw.columns = std::max(1, (lw.width - 3) / lw.column_width);
    lw.block_first_row.clear();
    lw.block_rows.clear();
    int total = 0;
    for (const ListBlock& b : lw.blocks) {
        // Rounds up, so a partly filled last row still counts.
        int rows = (std::max(0, b.count) + lw.columns - 1) / lw.columns + (multiple(lw) ? 1 : 0);
        lw.block_first_row.push_back(total + 1);
        lw.block_rows.push_back(rows);
        total += rows;
    }
    lw.typed.clear();
    lw.close = false;

    ScrollBox& box = lw.box;
    box = ScrollBox{};
    box.flags = kBoxIsCurrent | kBoxSaveScreen | kBoxCloseAtEnd;
    box.width = lw.columns * lw.column_width + (lw.numbered ? 1 : 0);
    box.total_rows = total;
    box.rows_shown = std::min(lw.height, total);
    box.status_below = 1;  // the typed text
    box.title = lw.title;
    box.columns = lw.columns;
    box.col_starts.clear();
    box.col_widths.clear();
    for (int c = 0; c < lw.columns; ++c) {
        box.col_starts.push_back(1 + c * lw.column_width);
        box.col_widths.push_back(lw.column_width);
    }
    int frame_width = box.width + 2 + (box.rows_shown < total ? 1 : 0);
    box.top = lw.top;
    box.left = std::max(1, lw.left + (lw.width - frame_width) / 2);
    box.first_row = 1;
    box.cursor_row = 1;
    box.cursor_col = 1;
    int row = 0, col = 0;
    if (list_cell_of_item(lw, lw.initial_item, row, col)) {
        box.cursor_row = row;
        box.cursor_col = col;
        // Scrolls just far enough to show the initial item on the bottom row: row 9 with 5 rows
        // shown starts at row 5.
        box.first_row = std::max(1, row - box.rows_shown + 1);
    }

    // The callbacks keep this address, so lw must stay in place and alive while its box is open.
    ListWindow* self = &lw;
    box.cb.cell_draw = [self](Ui& u, ScrollBox&, int r, int c, int sr, int sc, uint8_t colour) {
        ListWindow& w = *self;
        for (size_t i = 0; i < w.blocks.size(); ++i) {
            if (multiple(w) && r == w.block_first_row[i]) {
                // The heading is written in column 1 and cut to that column's width; the other
                // columns only carry the highlight colour across.
                std::string text = c == 1 ? " " + w.blocks[i].heading : "";
                put_str(u, sr, sc, role_attr(u, kRoleHighlight), fit(text, w.column_width));
                return;
            }
        }
        int block = 0, pos = 0;
        std::string text = list_item_at(w, r, c, block, pos) ? cell_text(w, block, pos) : fit("", w.column_width);
        put_str(u, sr, sc, colour, text);
    };
    // Keeps the cursor off headings, the blank cells after a block's last item, and undefined
    // items.
    box.cb.cell_allowed = [self](Ui&, ScrollBox&, int r, int c) {
        int block = 0, pos = 0;
        if (!list_item_at(*self, r, c, block, pos)) return false;
        const ListBlock& b = self->blocks[block];
        return !b.defined || b.defined(pos);
    };
    box.cb.cell_edit = [self](Ui& u, ScrollBox&, int, int, std::string&) { return cell_edit(u, *self); };
    box.cb.key_filter = [self](Ui& u, ScrollBox&, Key k) {
        if (k.code != kKeyBackspace) return true;
        ListWindow& w = *self;
        // The leading blank is never removed. Deleting a character does not call type_ahead, so
        // the highlight stays where it was.
        if (w.typed.size() <= 1) {
            beep(u);
        } else {
            w.typed.pop_back();
            show_typed(u, w);
        }
        return false;
    };
    lw.slot = open_scroll_box(ui, box);
    return lw.slot != 0;
}

void run_list_window(Ui& ui, ListWindow& lw, std::function<bool(int, const std::string&)> select,
                     std::function<int(const std::string&)> type_ahead, int max_typed) {
    if (!lw.slot) return;
    lw.select = std::move(select);
    lw.type_ahead = std::move(type_ahead);
    lw.max_typed = max_typed;
    bool stop = false;
    run_scroll_box(ui, lw.slot, stop, lw.close);
    // The box may have left its slot during the run, so the slot is closed only if it still holds
    // this one. Clearing lw.slot means the list must be opened again before another run.
    if (scroll_box_in_slot(ui, lw.slot) == &lw.box) close_scroll_box(ui, lw.slot);
    lw.slot = 0;
}

void close_list_window(Ui& ui, ListWindow& lw) {
    if (lw.slot && scroll_box_in_slot(ui, lw.slot) == &lw.box) close_scroll_box(ui, lw.slot);
    lw.slot = 0;
}

}  // namespace orvek
