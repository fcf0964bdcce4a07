/*
 * Edits the income and expense categories in one scroll box, each cell changed in place. Two
 * functions tie the screen to the register: category_cell_position turns a row and column into a
 * section and position, and category_cell_of goes the other way. Drawing, cursor movement and
 * editing all rely on the first, and the second places the cursor at the start and after an insert
 * or delete. The layout is computed from the used counts at each call, so nothing is cached, but
 * the box's row total must be set again when a count changes. Changes go through the session, and
 * saving follows once the box has closed.
 */
#include "register/category_editor_screen.h"

#include <cstdio>

#include "register/editor_screens.h"
#include "register/list_window_screen.h"
#include "register/register_edits.h"
#include "register/register_file.h"
#include "session/session.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/scroll_box.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr const char* kTitle = " Edit Income / Expense Categories ";
constexpr const char* kStatus1 = "                  Tax    Cash                    Tax    Cash   ";
constexpr const char* kStatus2 = "       Name       Code   Flow         Name       Code   Flow   ";

// Two categories share a row, so an odd count is rounded up: 7 incomes take 4 rows, the last one
// half filled.
int income_rows(const RegisterData& reg) { return (reg.header.incomes_used + 1) / 2; }
int expense_rows(const RegisterData& reg) { return (reg.header.expenses_used + 1) / 2; }
// The two extra rows are the section headings. With 7 incomes and 4 expenses there are 4 + 2 + 2 =
// 8 rows: heading 1, incomes 2 to 5, heading 6, expenses 7 and 8.
int content_rows(const RegisterData& reg) { return income_rows(reg) + expense_rows(reg) + 2; }

const char* explanation(int field) {
    switch (field) {
    case kCatNumber: return "Enter number of other category to swap with.";
    case kCatName: return "Enter name of category.";
    case kCatTaxCode: return "Enter code to be used by Quillet (TM) or ORVEK program.";
    default: return "\"Yes\" is this category should be counted in cash flow summaries.";
    }
}

const char* prompt(int field) {
    switch (field) {
    case kCatNumber: return "Enter number of category for swapping; <ESC> to abort change.";
    case kCatName: return "Enter name for new category; <ESC> to abort change.";
    case kCatTaxCode: return "Enter new tax code; <ESC> to abort change.";
    default: return "\"Yes\" if you want this to be reflected in cash-flow summaries.";
    }
}

// Indexed by the field number 1 to 4, hence the unused first entry.
constexpr int kFieldLength[5] = {0, 3, 10, 5, 3};

struct CategoryEditor {
    Ui& ui;
    Session& s;
    const RegisterData& reg;  // read for drawing
    ScrollBox box;
    bool stop = false, done = false;
    int result = 0;

    CategoryEditor(Ui& u, Session& session) : ui(u), s(session), reg(session.reg) {}

    std::string help() const {
        char text[120];
        std::snprintf(text, sizeof text, " (Used / Limit)  Incomes: %d / %d   Expenses: %d / %d ", reg.header.incomes_used,
                      reg.header.income_limit, reg.header.expenses_used, reg.header.expense_limit);
        return text;
    }

    // Columns 1 to 4 and 5 to 8 carry the same four fields, so column 6 is field 2 of the right
    // half. A cell without a category comes out as blanks of full width, which wipes what stood
    // there before.
    std::string cell_text(int row, int column) {
        int kind = 0, position = 0;
        const int field = (column - 1) % 4 + 1;
        std::string text;
        if (category_cell_position(reg, row, column, kind, position))
            text = category_cell_text(reg, kind, field, position);
        return pad_or_cut(text, kCategoryColWidths[field - 1]);
    }

    void draw_row(int row, int screen_row, int screen_col, uint8_t colour) {
        put_str(ui, screen_row, screen_col, colour, blanks(kCategoryBoxWidth));
        // The second heading moves with the number of incomes, as it follows directly after their
        // last row.
        if (row == 1 || row == income_rows(reg) + 2) {
            put_str(ui, screen_row, screen_col + 1, role_attr(ui, kRoleHighlight),
                    row == 1 ? "Income Categories" : "Expense Categories");
            return;
        }
        for (int c = 1; c <= 8; ++c)
            put_str(ui, screen_row, screen_col + box.col_starts[c - 1] - 1, colour, cell_text(row, c));
    }

    void relayout() {
        // Never less than the rows shown, so a short list still fills the box; the surplus rows
        // are drawn blank.
        set_total_rows(ui, box, std::max(content_rows(reg), box.rows_shown));
        show_help_line(ui, box, help());
    }

    // Enter, Escape or a printable key on the cursor cell.
    void edit() {
        Key key = get_key(ui, false);
        if (key.code == kKeyEsc) {
            done = true;
            return;
        }
        int kind = 0, position = 0;
        if (!category_cell_position(reg, box.cursor_row, box.cursor_col, kind, position)) return;
        const int field = (box.cursor_col - 1) % 4 + 1;
        if (!category_edit_allowed(reg, *s.io, kind, field, position)) return;
        // Put back only once the edit is allowed, for edit_cell_in_place to read again. On a
        // refused cell the key stays consumed, as it would otherwise be the next one read and
        // start the same edit again.
        push_key_front(ui, key.code, key.ch);
        CellEditRequest request;
        request.row = screen_row_of_cursor(ui, box);
        request.col = screen_column_of_cursor(ui, box);
        request.max_length = kFieldLength[field];
        request.numeric = field == kCatNumber;
        request.initial = trim(category_cell_text(reg, kind, field, position));
        request.prompt = prompt(field);
        std::string text;
        // A negative result is a cancelled edit: nothing is changed, and the row is redrawn over
        // the typed text.
        if (edit_cell_in_place(ui, box, request, text, help()) < 0) {
            redraw_scroll_box(ui, box, box.cursor_row);
            return;
        }
        switch (field) {
        case kCatNumber: swap_category(s, kind, position, text); break;
        case kCatName: {
            int r = 0;
            name_category(s, kind, position, text, &r);
            // Each name edit replaces the result of the one before, so the caller learns of the
            // last.
            result = r;
            break;
        }
        case kCatTaxCode: set_category_tax_code(s, kind, position, text); break;
        default: set_category_cash_flow(s, kind, position, text); break;
        }
        // The whole box, because a swap also changes a category away from the cursor's row.
        redraw_scroll_box(ui, box, -1);
    }

    // Handles Ins and Del itself and returns false for them whether or not anything changed; other
    // keys pass through with true.
    bool key_filter(Key key) {
        if (key.code != kKeyIns && key.code != kKeyDel) return true;
        int kind = 0, position = 0;
        if (!category_cell_position(reg, box.cursor_row, box.cursor_col, kind, position)) {
            beep(ui);
            return false;
        }
        const bool changed = key.code == kKeyIns ? insert_category(s, kind, position) : delete_category(s, kind, position);
        if (changed) {
            int row = 0, column = 0;
            const int field = (box.cursor_col - 1) % 4 + 1;
            // The same position can lie in another cell after the count changes: going from 6 to 7
            // incomes gives 4 rows instead of 3, and position 4 moves from the top right to the
            // bottom left. Deleting the last of 7 leaves 6, so the cursor goes to position 6, row
            // 4 in the right half. With none left it goes to the section's first row.
            category_cell_of(reg, kind, std::min(position, std::max(1, used_count(reg, kind))), field, row, column);
            box.cursor_row = row;
            box.cursor_col = column;
            relayout();
        }
        return false;
    }
};

}  // namespace

bool category_cell_position(const RegisterData& reg, int row, int column, int& kind, int& position) {
    if (column < 1 || column > 8) return false;
    const int half = (column - 1) / 4;
    const int ri = income_rows(reg), re = expense_rows(reg);
    int in_section = 0, rows = 0;
    if (row >= 2 && row <= ri + 1) {
        kind = kKindIncome;
        in_section = row - 1;
        rows = ri;
    } else if (row >= ri + 3 && row <= ri + re + 2) {
        kind = kKindExpense;
        in_section = row - ri - 2;
        rows = re;
    } else {
        return false;
    }
    // Positions run down the left half and then down the right. With 7 incomes in 4 rows, row 3
    // column 6 is 2 + 4 = 6, while row 5 in the right half would be 8 and is rejected. The outputs
    // count only when the result is true.
    position = in_section + rows * half;
    return position >= 1 && position <= used_count(reg, kind);
}

void category_cell_of(const RegisterData& reg, int kind, int position, int field, int& row, int& column) {
    const int rows = kind == kKindIncome ? income_rows(reg) : expense_rows(reg);
    const int first = kind == kKindIncome ? 2 : income_rows(reg) + 3;
    // An empty section has no rows, and the division below needs at least one.
    if (rows <= 0 || position < 1) {
        row = first;
        column = field;
        return;
    }
    // The reverse of the calculation above: position 6 in 4 rows gives half 1 and row 2 + 5 % 4 =
    // 3.
    const int half = (position - 1) / rows;
    row = first + (position - 1) % rows;
    column = half * 4 + field;
}

int edit_categories(Ui& ui, Session& s, int kind, int top, int rows, bool save_screen) {
    const RegisterData& reg = s.reg;
    int saved = 0;
    if (save_screen) {
        saved = scr_save(ui, top, rows, 1, kScreenCols);
        // Checked before anything is drawn, so the screen is still untouched on this way out.
        if (saved == 0) {
            note_box(ui, "Insufficient memory to define categories here.");
            return 0;
        }
    }
    clear_area(ui, top, rows);
    CategoryEditor e{ui, s};
    ScrollBox& box = e.box;
    box.flags = kBoxIsCurrent;
    box.title = kTitle;
    box.top = top;
    box.width = kCategoryBoxWidth;
    box.status_above = 2;
    box.rows_shown = std::max(1, rows - 8);
    box.total_rows = std::max(content_rows(reg), box.rows_shown);
    box.columns = 8;
    box.col_starts.clear();
    box.col_widths.clear();
    for (int half = 0; half < 2; ++half)
        for (int c = 0; c < 4; ++c) {
            box.col_starts.push_back(kCategoryColStarts[c] + half * kCategoryHalfOffset);
            box.col_widths.push_back(kCategoryColWidths[c]);
        }
    int row = 0, column = 0;
    category_cell_of(reg, kind == kKindExpense ? kKindExpense : kKindIncome, 1, kCatName, row, column);
    box.cursor_row = row;
    box.cursor_col = column;
    // One row above the cursor, so that the heading of the starting section is visible. With 7
    // incomes the expenses start at row 7 and the box shows from row 6.
    box.first_row = std::max(1, row - 1);
    box.cb.row_draw = [&e](Ui&, ScrollBox&, int r, int sr, int sc, uint8_t colour) { e.draw_row(r, sr, sc, colour); };
    box.cb.cursor_draw = [&e](Ui& u, ScrollBox&, int r, int c, int sr, int sc, bool on) {
        put_str(u, sr, sc, role_attr(u, on ? kRoleHighlight : kRoleNormal), e.cell_text(r, c));
    };
    // Keeps the cursor off headings, blank rows and the empty half of an odd last row.
    box.cb.cell_allowed = [&e](Ui&, ScrollBox&, int r, int c) {
        int k = 0, p = 0;
        return category_cell_position(e.reg, r, c, k, p);
    };
    box.cb.cell_edit = [&e](Ui&, ScrollBox&, int, int, std::string&) {
        e.edit();
        return false;
    };
    box.cb.key_filter = [&e](Ui&, ScrollBox&, Key k) { return e.key_filter(k); };
    box.cb.command_menu = [&e](Ui& u, ScrollBox& b, int live) {
        if (register_command_menu(u, live, explanation((b.cursor_col - 1) % 4 + 1), "quit")) e.done = true;
    };

    // EditorRun holds a view of the help text. The temporary string lives until the call returns,
    // which is long enough here, but the struct must not be kept beyond it.
    if (!run_editor_box(ui, box, EditorRun{"category editor", kStatus1, kStatus2, e.help(), top, rows, saved}, e.stop, e.done))
        return 0;
    // The records and the header together, or not at all.
    save_categories(s, true);
    return e.result;
}

}  // namespace orvek
