/*
 * Shows one budget item at a time, an income category, an expense category or an account, and lets
 * its twelve monthly amounts be edited beside the overall summary. budget_screen drives the whole:
 * it takes an item from the caller or the pick window, hands it to run_item, and the action that
 * comes back decides whether to pick again, open an editor or end. Within run_item the buttons and
 * key callbacks store an action and set done, which makes the box loop return so that the action
 * is handled outside the callbacks. Amounts are changed through the session, and the categories
 * are saved once at the end.
 */
#include "register/budget_screen.h"

#include <cstdio>

#include "register/account_editor_screen.h"
#include "register/category_editor_screen.h"
#include "register/editor_screens.h"
#include "register/list_window_screen.h"
#include "register/lookups.h"
#include "register/register_file.h"
#include "ui/field_editor.h"
#include "ui/gadgets.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "session/session.h"
#include "ui/screen_io.h"
#include "ui/scroll_box.h"
#include "util/amounts.h"
#include "util/dates.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr int kButtonRow = 23;
constexpr int kBudgetWidth = 78;
// Ten characters wide, the same as the box's column, the blank cell of row 1 and the longest text
// the field accepts, so the cursor cell covers a drawn amount exactly. Change them together.
constexpr const char* kItemPicture = "#######.##";
constexpr const char* kSummaryPicture = "########.";
constexpr const char* kStatus1 = "                  Current Category            Overall Budget Summary       ";
constexpr const char* kStatus2 = "                  Budget    Actual     Income - Expense - Account = Net Income";

// The category list runs through the incomes and then the expenses under one numbering. With 12
// incomes in use, item 12 is the last income and item 15 is the expense at position 3. An item of
// 0 or less gives an empty result, which callers recognise by its record 0.
BudgetItem item_of_list(const RegisterData& reg, bool accounts, int item) {
    if (item <= 0) return {};
    if (accounts) {
        const int r = account_at_position(reg, item);
        return {BudgetKind::Account, r};
    }
    if (item <= reg.header.incomes_used) return {BudgetKind::Income, income_at_position(reg, item)};
    return {BudgetKind::Expense, expense_at_position(reg, item - reg.header.incomes_used)};
}

enum class PickAction { None, Go, Switch, Define, Quit };

// Turns typed text into a list item, 0 when nothing matches. For categories the visible names are
// tried first, incomes before expenses, and then the full lookups in the same order, so an income
// wins over an expense that matches equally well.
int pick_type_ahead(Ui& ui, RegisterList& list, bool accounts, const std::string& typed) {
    const RegisterData& reg = *list.reg;
    ScreenIo io(ui);
    if (accounts) {
        const int r = find_account(reg, io, typed, 5);
        if (r <= 0) return 0;
        return reg.accounts[r].display_position;
    }
    if (int item = find_visible_category(ui, list, kKindIncome, typed)) return item;
    if (int item = find_visible_category(ui, list, kKindExpense, typed)) return item;
    int r = find_income_category(reg, io, typed, 1);
    if (r > 0) return reg.incomes[r].display_position;
    std::string text = typed;
    // Expenses count from 1 in their own lookup but continue after the incomes in the list. With
    // 12 incomes a typed 15 is looked up as expense 3, and the return below adds the 12 again. A
    // number up to 12 is passed on as typed.
    if (is_numeric_text(text)) {
        const int n = parse_long(trim(text));
        if (n > reg.header.incomes_used) text = std::to_string(n - reg.header.incomes_used);
    }
    r = find_expense_category(reg, io, text, 5);
    if (r > 0) return reg.header.incomes_used + reg.expenses[r].display_position;
    return 0;
}

// ---- the budget screen of one item ----

struct BudgetScreen {
    Ui& ui;
    BudgetEnv& env;
    ScreenIo io{ui};
    BudgetView view;
    ScrollBox box;
    bool stop = false, done = false;
    // Why the box loop ended. It is reset to None before each run, so None afterwards means that
    // no button or key here chose anything.
    enum class Action { None, Quit, Select, Define, Previous, Next, Restore } action = Action::None;
    int buttons[6] = {};
    int saved_list = 0;

    BudgetScreen(Ui& u, BudgetEnv& e) : ui(u), env(e) {}

    std::string title() const {
        const RegisterData& r = env.session.reg;
        const int rec = view.item.record;
        switch (view.item.kind) {
        case BudgetKind::Income: return " Income category: " + trim_right(record_name(r.incomes[rec].name)) + " ";
        case BudgetKind::Expense: return " Expense category: " + trim_right(record_name(r.expenses[rec].name)) + " ";
        default: return " Account: " + trim_right(record_name(r.accounts[rec].name)) + " ";
        }
    }

    // Month m is 1 to 12, and 0 stands for the totals line. The label is justified first and the
    // text then widened to the full box, so that each amount overwrites a fixed column of an
    // existing string. Column 15 must stay equal to the box's column start, because the cursor
    // cell is drawn over that amount.
    std::string line(int m, std::string_view label, bool with_budget) {
        std::string text = right_justify(label, 13);
        text = pad_or_cut(text, kBudgetWidth);
        auto at = [&text](int col, const std::string& s) { overwrite_at(text, col, s); };
        if (with_budget) at(15, format_cents(view.budget[m], kItemPicture));
        at(27, format_cents(view.actual[m], kSummaryPicture));
        const RegisterData& r = env.session.reg;
        const int32_t inc = summary_income(r, m), exp = summary_expense(r, m), acc = summary_account(r, m);
        at(37, format_cents(inc, kSummaryPicture));
        at(47, format_cents(exp, kSummaryPicture));
        at(57, format_cents(acc, kSummaryPicture));
        const int64_t net = static_cast<int64_t>(inc) - exp - acc;
        at(69, format_cents(static_cast<int32_t>(net), kSummaryPicture));
        return text;
    }

    // Row 1 is the entry row for all months and shows no amounts; rows 2 to 13 are January to
    // December, so the month is the row less one.
    std::string row_text(int row) {
        if (row == 1) {
            std::string text = pad_or_cut(right_justify("All months:", 13), kBudgetWidth);
            return text;
        }
        const int m = row - 1;
        return line(m, std::string(month_full_name(m)) + ":", true);
    }

    std::string budget_cell(int row) {
        if (row == 1) return blanks(10);
        return format_cents(view.budget[row - 1], kItemPicture);
    }

    // The totals sit on the status line below the box rather than in a row, so redrawing the box
    // does not refresh them and each change of an amount has to call this as well.
    void draw_totals() { put_status_text(ui, box, 1, 1, role_attr(ui, kRoleNormal), line(0, "Totals:", true)); }

    // Builds the row afresh because which buttons exist depends on the item and on whether it was
    // edited. The old ones are freed first, or a second call would leave them on the screen with
    // their numbers lost.
    void make_buttons() {
        free_buttons();
        auto act = [this](Action a) {
            // The callback only records the choice. Freeing or rebuilding buttons here would
            // remove the one whose callback is still running; that is left to the code after the
            // box loop.
            return [this, a](Ui&, int, int, int, int, int, int) {
                action = a;
                done = true;
            };
        };
        buttons[0] = create_button(ui, kButtonRow, 4, 0, "Define...", 0, act(Action::Define));
        // A step that yields record 0 means there is no neighbour on that side, so the button is
        // left out.
        if (step_budget_item(env.session.reg, view.item, -1).record)
            buttons[1] = create_button(ui, kButtonRow, 19, 0, "Previous", 0, act(Action::Previous));
        if (step_budget_item(env.session.reg, view.item, 1).record)
            buttons[2] = create_button(ui, kButtonRow, 33, 0, "Next", 0, act(Action::Next));
        buttons[3] = create_button(ui, kButtonRow, 43, 0, "Select...", 0, act(Action::Select));
        if (view.edited) buttons[4] = create_button(ui, kButtonRow, 58, 0, "Restore", 0, act(Action::Restore));
        buttons[5] = create_button(ui, kButtonRow, 71, 0, "Quit", 0, act(Action::Quit));
    }
    void free_buttons() {
        for (int& g : buttons) {
            if (g) free_gadget(ui, g, true);
            // Zeroed so that calling this again, or leaving a button uncreated, never frees a
            // number twice.
            g = 0;
        }
    }

    // Redraws everything that depends on the item, for use after opening, stepping and restoring.
    // The box must already be open, since the texts are placed relative to it.
    void show() {
        set_scroll_title(ui, box, title());
        show_help_line(ui, box, budget_item_cash_flow(env.session.reg, view.item) ? "" : " (No-cash-flow Item) ");
        put_status_text(ui, box, -2, 1, role_attr(ui, kRoleNormal), kStatus1);
        // Overwrites the word Category in the first status line: 18 blanks and "Current " fill
        // columns 1 to 26, so it starts at 27. The trailing blank makes up the eight letters.
        if (view.item.kind == BudgetKind::Account)
            put_status_text(ui, box, -2, 27, role_attr(ui, kRoleNormal), "Account ");
        put_status_text(ui, box, -1, 1, role_attr(ui, kRoleNormal), kStatus2);
        redraw_scroll_box(ui, box, -1);
        draw_totals();
        make_buttons();
    }

    // The amount typed on a row: the month above for "'" after January, else cents.
    bool amount_of(int row, const std::string& text, int32_t& cents) {
        const std::string t = trim(text);
        // Row r holds month r - 1, so the month above is r - 2: a quote on row 3, February, takes
        // January's amount. Row 2 has no month above it and row 1 is no month, so there the quote
        // goes to the parser like other text.
        if (!t.empty() && t[0] == '\'' && row > 2) {
            cents = view.budget[row - 2];
            return true;
        }
        cents = parse_cents(io, t);
        // A zero from seven or more characters is refused and the user is asked again, while a
        // zero from shorter text is accepted as an amount.
        return !(cents == 0 && t.size() >= 7);
    }

    // Runs with the key that started the edit at the front of the queue. Escape here leaves the
    // whole screen, whereas Escape inside the field drops just the current cell's edit.
    void edit() {
        Key key = get_key(ui, false);
        if (key.code == kKeyEsc) {
            action = Action::Quit;
            done = true;
            return;
        }
        const int row = box.cursor_row;
        std::string text;
        const int sr = screen_row_of_cursor(ui, box), sc = screen_column_of_cursor(ui, box);
        const std::string initial = trim(budget_cell(row));
        // The loop repeats when the text is refused. The starting key counts on the first pass
        // alone; later passes begin with an empty field and wait for new input.
        for (bool first = true;; first = false) {
            FieldEdit field;
            field.row = sr;
            field.col = sc;
            field.numeric = true;
            field.max_length = 10;
            field.exits = kExitCancel | kExitUpDown;
            field.help = "Enter new amount or single quote (') to copy amount above.";
            text.clear();
            if (first && key.code == kKeyEnter) {
                text = initial;
                field.initial = text;
                field.cursor = static_cast<int>(text.size());
            } else if (first) {
                // Put back so that the field reads it as its first character; otherwise the first
                // digit typed would be lost.
                push_key_front(ui, key.code, key.ch);
            }
            show_help_line(ui, box, "<Esc> to cancel edit of current cell.");
            const int exit = edit_field(ui, field, text);
            show_help_line(ui, box, budget_item_cash_flow(env.session.reg, view.item) ? "" : " (No-cash-flow Item) ");
            // The typed text is still on the screen, so the row is drawn again from the unchanged
            // amounts. Leaving the field by Up or Down is not a cancel and stores the amount as
            // Enter does.
            if (exit == kExitCancel) {
                redraw_scroll_box(ui, box, row);
                return;
            }
            int32_t cents = 0;
            if (!amount_of(row, text, cents)) continue;
            // Row 1 covers months 1 to 12 with the same amount in each; row 5 covers month 4
            // alone.
            const int first_month = row == 1 ? 1 : row - 1, last_month = row == 1 ? 12 : row - 1;
            if (set_budget_months(env.session, view, first_month, last_month, cents)) {
                // All rows are redrawn since row 1 can change twelve of them, and the summary
                // columns are drawn on each row too. The buttons follow because Restore appears
                // once the view counts as edited.
                redraw_scroll_box(ui, box, -1);
                draw_totals();
                make_buttons();
            } else {
                redraw_scroll_box(ui, box, row);
            }
            return;
        }
    }
};

// One run of the screen over an item; returns what ended it.
BudgetScreen::Action run_item(Ui& ui, BudgetEnv& env, BudgetItem& item) {
    BudgetScreen s{ui, env};
    if (!show_budget_item(env.session.reg, item, s.view)) return BudgetScreen::Action::Quit;
    clear_area(ui, 1, kEditorRows);
    ScrollBox& box = s.box;
    box.flags = kBoxIsCurrent;
    box.top = 1;
    box.width = kBudgetWidth;
    box.status_above = 2;
    box.status_below = 1;
    box.rows_shown = 13;
    box.total_rows = 13;
    box.columns = 1;
    box.col_starts = {15};
    box.col_widths = {10};
    box.scroll_bar = kBarNever;
    box.cursor_row = 2;
    box.title = s.title();
    // The callbacks refer to s, which also owns the box, so s has to stay in place until the box
    // is closed at the end of this function.
    box.cb.row_draw = [&s](Ui& u, ScrollBox&, int r, int sr, int sc, uint8_t colour) {
        put_str(u, sr, sc, colour, s.row_text(r));
    };
    box.cb.cursor_draw = [&s](Ui& u, ScrollBox&, int r, int, int sr, int sc, bool on) {
        put_str(u, sr, sc, role_attr(u, on ? kRoleHighlight : kRoleNormal), s.budget_cell(r));
    };
    box.cb.cell_edit = [&s](Ui&, ScrollBox&, int, int, std::string&) {
        s.edit();
        return false;
    };
    box.cb.command_menu = [&s](Ui& u, ScrollBox&, int live) {
        if (register_command_menu(u, live, "Enter new amount or single quote (') to copy amount above.", "quit")) {
            s.action = BudgetScreen::Action::Quit;
            s.done = true;
        }
    };
    // The buttons of the screen underneath are set aside before any are created here. Each way out
    // after this point has to reactivate them.
    s.saved_list = save_gadget_list(ui);
    const int slot = open_scroll_box(ui, box);
    if (slot == 0) {
        internal_error(ui, "No scroll box free for the budget screen.");
        if (s.saved_list) reactivate_gadget_list(ui, s.saved_list);
        return BudgetScreen::Action::Quit;
    }
    s.show();
    for (;;) {
        s.done = false;
        s.action = BudgetScreen::Action::None;
        run_scroll_box(ui, slot, s.stop, s.done);
        if (s.action == BudgetScreen::Action::Previous || s.action == BudgetScreen::Action::Next) {
            BudgetItem next = step_budget_item(env.session.reg, s.view.item, s.action == BudgetScreen::Action::Next ? 1 : -1);
            // The caller's item moves on only when the new one could be shown, so that a later
            // Define opens the editor for the kind on display. If it could not, the loop goes on
            // with the present item.
            if (next.record && show_budget_item(env.session.reg, next, s.view)) {
                item = next;
                s.show();
            }
            continue;
        }
        if (s.action == BudgetScreen::Action::Restore) {
            restore_budget(env.session, s.view);
            s.show();
            continue;
        }
        break;
    }
    s.free_buttons();
    // Closes the slot only while it still holds this box, so a different box in the same slot is
    // left alone.
    if (scroll_box_in_slot(ui, slot) == &box) close_scroll_box(ui, slot);
    if (s.saved_list) reactivate_gadget_list(ui, s.saved_list);
    clear_area(ui, 1, kEditorRows);
    // The loop can also end without a choice, through stop for example; the caller then treats it
    // as Quit.
    return s.action == BudgetScreen::Action::None ? BudgetScreen::Action::Quit : s.action;
}

}  // namespace

// Reopens the list on each pass until an item is picked or the user quits, so a list shown after
// an editor is built from the changed register. Switching flips the caller's flag, so the next
// pick starts with the kind used last.
BudgetItem pick_budget_item(Ui& ui, BudgetEnv& env, bool& accounts) {
    const RegisterData& reg = env.session.reg;
    for (;;) {
        const int k = accounts ? 1 : 0;
        clear_area(ui, 1, kEditorRows);
        RegisterList list;
        const int flags = accounts ? kKindAccount : (kKindExpense | kKindIncome | kListContinued);
        if (!open_register_list(ui, list, reg, flags, 1, kScreenRows - 7, 1, kScreenCols, env.memory.item[k],
                                accounts ? " Pick Account to Budget " : " Pick Category to Budget ")) {
            internal_error(ui, "No scroll box free for the pick window.");
            return {};
        }
        if (env.memory.first_row[k] > 1) set_first_row(ui, list.lw.box, env.memory.first_row[k]);
        PickAction action = PickAction::None;
        int chosen = 0;
        const int saved_list = save_gadget_list(ui);
        auto act = [&](PickAction a) {
            return [&, a](Ui&, int, int, int, int, int, int) {
                action = a;
                list.lw.close = true;
            };
        };
        int go = create_button(ui, kButtonRow, 14, kGadgetDefault, "Go", 0, act(PickAction::Go));
        int other = create_button(ui, kButtonRow, 25, 0, accounts ? "Categories" : " Accounts ", 0,
                                  act(PickAction::Switch));
        int define = create_button(ui, kButtonRow, 44, 0, "Define...", 0, act(PickAction::Define));
        int quit = create_button(ui, kButtonRow, 62, 0, "Quit", 0, act(PickAction::Quit));
        run_register_list(
            ui, list,
            [&](int item, const std::string&) {
                if (item <= 0) return false;
                chosen = item;
                action = PickAction::Go;
                return true;
            },
            [&](const std::string& typed) { return pick_type_ahead(ui, list, accounts, typed); }, 10);
        // Stored before the action is looked at, so that switching to the other kind or opening an
        // editor also comes back to this row.
        const int current = current_list_item(list.lw);
        env.memory.item[k] = current;
        env.memory.first_row[k] = list.lw.box.first_row;
        for (int g : {go, other, define, quit})
            if (g) free_gadget(ui, g, true);
        if (saved_list) reactivate_gadget_list(ui, saved_list);
        switch (action) {
        case PickAction::Go: {
            // An item picked in the list itself is in chosen; the Go button leaves that 0 and
            // takes the row under the cursor. If neither leads to a record, the window opens
            // again.
            BudgetItem item = item_of_list(reg, accounts, chosen ? chosen : current);
            if (item.record) return item;
            break;
        }
        case PickAction::Switch: accounts = !accounts; break;
        case PickAction::Define: {
            int kind = 0, position = 0;
            if (accounts) {
                int p = edit_accounts(ui, env.session, env.clock, 1, kEditorRows, true);
                // Moves the remembered row to the account just named. A result of 0 keeps the row
                // stored above.
                if (p) env.memory.item[k] = p;
            } else {
                register_list_position(list, current, kind, position);
                // The cursor may stand on no category, for instance when none is defined yet; the
                // editor then starts with the incomes.
                if (kind == 0) kind = kKindIncome;
                int p = edit_categories(ui, env.session, kind, 1, kEditorRows, true);
                if (p) env.memory.item[k] = register_list_item(list, kind, p);
            }
            break;
        }
        default: return {};  // Quit or Escape
        }
    }
}

void budget_screen(Ui& ui, BudgetEnv& env, bool accounts, BudgetItem item) {
    compute_period_totals_all(env.session.reg);
    if (item.record == 0) item = pick_budget_item(ui, env, accounts);
    while (item.record != 0) {
        // Passed by reference, so after Previous or Next it is the item last shown. Define returns
        // to that same item; if it can no longer be shown, run_item answers Quit and the loop
        // ends.
        auto action = run_item(ui, env, item);
        if (action == BudgetScreen::Action::Select) {
            item = pick_budget_item(ui, env, accounts);
        } else if (action == BudgetScreen::Action::Define) {
            if (item.kind == BudgetKind::Account)
                edit_accounts(ui, env.session, env.clock, 1, kEditorRows, true);
            else
                edit_categories(ui, env.session, item.kind == BudgetKind::Income ? kKindIncome : kKindExpense, 1,
                                kEditorRows, true);
        } else {
            break;
        }
    }
    // Reached however the loop ends, including when the pick window was left without an item,
    // since categories may have been edited from there.
    save_categories(env.session, false);
}

}  // namespace orvek
