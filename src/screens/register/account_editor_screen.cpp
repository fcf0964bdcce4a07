/*
 * Shows the accounts in a scroll box and lets the user change them in place. run_editor_box drives
 * the box through the callbacks set in edit_accounts: typing in a cell reaches edit(), while Ins,
 * Del and the step towards the balance column are caught in key_filter(). Changes go through the
 * register's edit functions on the session, and drawing reads the same data, so a redraw shows
 * them at once. The accounts are saved once, after the box has ended.
 */
#include "register/account_editor_screen.h"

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

constexpr const char* kTitle = " Edit Accounts ";
constexpr const char* kStatus1 = "                       Confirmed        Cash    Auto   Last Check    Current ";
constexpr const char* kStatus2 = "       Name         Balance   Date      Flow   Confirm    Number     Balance ";

// Help for the command menu, by the cursor's column; the default covers the check number.
const char* explanation(int column) {
    switch (column) {
    case kAccNumber: return "Enter number of other account to swap with.";
    case kAccName: return "Enter name of account.";
    case kAccConfirmedBalance: return "Last Account CONFIRMED balance.";
    case kAccConfirmedDate: return "Date of last CONFIRMED balance.";
    case kAccCashFlow: return "\"Yes\" if you want net amount into this account to be reflected in cash-flow summary.";
    case kAccAutoConfirm: return "\"Yes\" if there is no periodic statement issued for this account.";
    default: return "Check number of last check written on this account - 0 to suppress check numbers.";
    }
}

const char* prompt(int column) {
    switch (column) {
    case kAccNumber: return "Enter number of account for swapping; <ESC> to abort change.";
    case kAccName: return "Enter name for new account; <ESC> to abort change.";
    case kAccConfirmedBalance: return "Enter amount of last CONFIRMED balance; <ESC> to abort change.";
    case kAccConfirmedDate: return "Enter date of last CONFIRMED balance.; <ESC> to abort change.";
    case kAccCashFlow:
    case kAccAutoConfirm: return "\"Yes\" if you want this to be reflected in cash-flow summaries.";
    default: return "Enter number of last check written; <ESC> to abort change.";
    }
}

// Longest entry by column. Columns count from 1, so entry 0 is a filler.
constexpr int kFieldLength[9] = {0, 3, 10, 10, 8, 3, 3, 6, 10};

// The box's callbacks hold a reference to this object, so it must outlive the run of the box.
struct AccountEditor {
    Ui& ui;
    Session& s;
    const RegisterData& reg;  // read for drawing
    DateContext& dates;
    const Clock& clock;
    ScrollBox box;
    bool stop = false, done = false;
    // What name_account last reported; stays 0 if no account was named. edit_accounts returns it.
    int result = 0;

    AccountEditor(Ui& u, Session& session, const Clock& c)
        : ui(u), s(session), reg(session.reg), dates(session.dates), clock(c) {}

    // Reads the counts afresh, so it has to be called again after an insert or delete.
    std::string help() const {
        char text[80];
        std::snprintf(text, sizeof text, " Accounts used: %d  Limit: %d ", reg.header.accounts_used,
                      reg.header.account_limit);
        return text;
    }
    std::string cell_text(int row, int column) {
        // Exactly the column's width, so a shorter text wipes out the rest of a longer one.
        return pad_or_cut(account_cell_text(reg, dates, column, row), kAccountColWidths[column - 1]);
    }
    void draw_row(int row, int screen_row, int screen_col, uint8_t colour) {
        // Blanks the whole row first, which also clears the gaps between columns. Column starts
        // count from 1, so a start of 1 falls on screen_col itself.
        put_str(ui, screen_row, screen_col, colour, blanks(kAccountBoxWidth));
        for (int c = 1; c <= 8; ++c)
            put_str(ui, screen_row, screen_col + kAccountColStarts[c - 1] - 1, colour, cell_text(row, c));
    }
    void relayout() {
        // The box never has fewer rows than it shows: 3 accounts in a box of 10 give 10 rows. The
        // cell_allowed rule keeps the cursor off the unused ones.
        set_total_rows(ui, box, std::max(reg.header.accounts_used, box.rows_shown));
        show_help_line(ui, box, help());
    }

    // Handles the key that started an edit. The key is taken out first to test for Esc and for a
    // cell that may not be changed; in the second case it is dropped. Otherwise it goes back to
    // the front of the queue, so the cell editor receives it as the first one typed.
    void edit() {
        Key key = get_key(ui, false);
        if (key.code == kKeyEsc) {
            done = true;
            return;
        }
        const int position = box.cursor_row, column = box.cursor_col;
        if (position > reg.header.accounts_used) return;
        if (!account_edit_allowed(reg, *s.io, column, position)) return;
        push_key_front(ui, key.code, key.ch);
        CellEditRequest request;
        request.row = screen_row_of_cursor(ui, box);
        request.col = screen_column_of_cursor(ui, box);
        request.max_length = kFieldLength[column];
        request.numeric = column == kAccNumber || column == kAccConfirmedBalance || column == kAccLastCheck;
        request.initial = trim(account_cell_text(reg, dates, column, position));
        request.prompt = prompt(column);
        std::string text;
        // A negative result means no new text: the row is redrawn and the account stays as it was.
        if (edit_cell_in_place(ui, box, request, text, help()) < 0) {
            redraw_scroll_box(ui, box, position);
            return;
        }
        switch (column) {
        case kAccNumber: swap_account(s, position, text); break;
        case kAccName: {
            int r = 0;
            name_account(s, position, text, &r);
            result = r;
            break;
        }
        case kAccConfirmedBalance: set_account_balance(s, position, text); break;
        case kAccConfirmedDate: set_account_date(s, clock, position, text); break;
        // Both flags share one function, and the column tells it which to set.
        case kAccCashFlow:
        case kAccAutoConfirm: set_account_flag(s, column, position, text); break;
        default: set_account_check_number(s, position, text); break;
        }
        // Passes -1 instead of the row, since a swap changes another account's row as well.
        redraw_scroll_box(ui, box, -1);
    }

    // False means the key has been dealt with here and the box should not act on it.
    bool key_filter(Key key) {
        if ((key.code == kKeyRight || key.code == kKeyTab) && box.cursor_col == kAccLastCheck) {
            note_box(ui, "You can not directly change an account's balance.");
            return false;
        }
        if (key.code != kKeyIns && key.code != kKeyDel) return true;
        const int position = box.cursor_row;
        const bool changed = key.code == kKeyIns ? insert_account(s, position) : delete_account(s, position);
        if (changed) {
            // Keeps the cursor on an account: deleting the fifth of 5 moves it to 4. With none
            // left it stays on row 1.
            box.cursor_row = std::min(position, std::max(1, reg.header.accounts_used));
            relayout();
        }
        return false;
    }
};

}  // namespace

int edit_accounts(Ui& ui, Session& s, const Clock& clock, int top, int rows, bool save_screen) {
    const RegisterData& reg = s.reg;
    int saved = 0;
    if (save_screen) {
        saved = scr_save(ui, top, rows, 1, kScreenCols);
        // 0 means the save failed, so the function leaves before anything is drawn. Without
        // save_screen, saved also stays 0 but the editor runs.
        if (saved == 0) {
            note_box(ui, "Insufficient memory to define accounts here.");
            return 0;
        }
    }
    clear_area(ui, top, rows);
    AccountEditor e{ui, s, clock};
    ScrollBox& box = e.box;
    box.flags = kBoxIsCurrent;
    box.title = kTitle;
    box.top = top;
    box.width = kAccountBoxWidth;
    box.status_above = 2;
    // Eight of the rows are kept for what surrounds the list, so 20 rows show 12 accounts; a very
    // small area still shows one.
    box.rows_shown = std::max(1, rows - 8);
    box.total_rows = std::max(reg.header.accounts_used, box.rows_shown);
    box.columns = 8;
    box.col_starts.assign(std::begin(kAccountColStarts), std::end(kAccountColStarts));
    box.col_widths.assign(std::begin(kAccountColWidths), std::end(kAccountColWidths));
    box.cursor_row = 1;
    box.cursor_col = kAccName;
    box.cb.row_draw = [&e](Ui&, ScrollBox&, int r, int sr, int sc, uint8_t colour) { e.draw_row(r, sr, sc, colour); };
    box.cb.cursor_draw = [&e](Ui& u, ScrollBox&, int r, int c, int sr, int sc, bool on) {
        put_str(u, sr, sc, role_attr(u, on ? kRoleHighlight : kRoleNormal), e.cell_text(r, c));
    };
    box.cb.cell_allowed = [&e](Ui&, ScrollBox&, int r, int c) {
        // Stops at the last check number, which leaves the current balance visible but out of the
        // cursor's reach.
        return r >= 1 && r <= e.reg.header.accounts_used && c >= kAccNumber && c <= kAccLastCheck;
    };
    box.cb.cell_edit = [&e](Ui&, ScrollBox&, int, int, std::string&) {
        e.edit();
        // edit() has already stored and redrawn the cell, so the box's own text argument is not
        // used.
        return false;
    };
    box.cb.key_filter = [&e](Ui&, ScrollBox&, Key k) { return e.key_filter(k); };
    box.cb.command_menu = [](Ui& u, ScrollBox& b, int live) {
        // Quitting from the menu is turned into an Esc key, so it takes the same way out as Esc
        // itself, through edit() and done.
        if (register_command_menu(u, live, explanation(b.cursor_col), "quit")) push_key_front(u, kKeyEsc, 0);
    };

    // If this returns false, the save below is skipped and 0 is returned, even if an account was
    // named.
    if (!run_editor_box(ui, box, EditorRun{"account editor", kStatus1, kStatus2, e.help(), top, rows, saved}, e.stop, e.done))
        return 0;
    // The records and the header together, or not at all.
    save_accounts(s);
    return e.result;
}

}  // namespace orvek
