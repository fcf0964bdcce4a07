/*
 * Shows the names and function templates a user may want in a field, either in a window to read or
 * as a pick list whose choice goes into the text. Calls arrive through two hooks on the Ui, which
 * both lead to one menu; the entry chosen there decides which list runs. The same list functions
 * serve both uses: with paste set they change the caller's text and cursor in place and return
 * true, otherwise they only display and return false. The PasteLists object carries the tax file,
 * the register and the last menu entry between calls.
 */
#include "editing/paste_lists.h"

#include <algorithm>

#include "editing/form_chooser_screen.h"
#include "forms/tax_file.h"
#include "register/list_window_screen.h"
#include "register/lookups.h"
#include "register/register_file.h"
#include "ui/field_editor.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/pause.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/screen_io.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr int kMaxPasteNames = 100;

bool register_loaded(const PasteLists& lists) { return lists.reg && lists.reg->register_loaded; }

// A lettered pick list; the chosen text or empty.
std::string pick(Ui& ui, const std::string& prompt, const std::vector<std::string>& names) {
    // The entries are a copy, so cutting them to kMaxPasteNames leaves the caller's list whole;
    // names after the 100th can't be picked. Result numbers count from 1, and one out of range, as
    // with an empty list, gives the empty string that callers take as "nothing chosen".
    ChoiceMenu menu;
    menu.help = prompt;
    menu.entries = names;
    if (menu.entries.size() > kMaxPasteNames) menu.entries.resize(kMaxPasteNames);
    menu.initial = 1;
    ChoiceResult r = choice_menu(ui, menu);
    if (r.entry < 1 || r.entry > static_cast<int>(menu.entries.size())) return "";
    return menu.entries[r.entry - 1];
}

void insert_at_cursor(std::string& text, int& cursor, const std::string& name) {
    // std::string::insert throws when the position is past the end, hence the clamp. With "A+B",
    // cursor 2 and the name "Wages", the text becomes "A+WagesB" and the cursor 7, just behind the
    // name.
    cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
    text.insert(static_cast<size_t>(cursor), name);
    cursor += static_cast<int>(name.size());
}

// A window of lines, then "Strike SPACE BAR to continue".
void show_window(Ui& ui, int top, int width, const std::string& title, const std::vector<std::string>& lines,
                 int highlighted) {
    // The height is at least 1 and the loop below reads that many lines, so callers must pass at
    // least one line. Lines that don't fit the screen are left out, as there is no scrolling.
    const int height = std::max(1, std::min<int>(static_cast<int>(lines.size()), kScreenRows - 4));
    const int n = open_window(ui, top, height, -1, width, 0);
    if (n == 0) return;
    if (!title.empty()) window_write_centred(ui, n, 0, role_attr(ui, kRoleFrame), title);
    for (int i = 0; i < height; ++i)
        window_write(ui, n, i + 1, 1, role_attr(ui, i < highlighted ? kRoleHighlight : kRoleNormal),
                     pad_or_cut(lines[i], width));
    wait_for_space(ui);
    close_window(ui, n, true);
}

std::vector<std::string> form_names(const TaxFile& tf) {
    std::vector<std::string> names;
    // Position 0 is not a form; counting starts at 1. The loop is held by both the form count and
    // the vector's size, so a count larger than the vector can't read past its end.
    for (int p = 1; p <= form_count(tf) && p < static_cast<int>(tf.forms.size()); ++p) names.push_back(tf.forms[p].name);
    return names;
}

std::vector<std::string> table_names(const TaxFile& tf) {
    std::vector<std::string> names;
    for (int t = 1; t <= table_count(tf) && t < static_cast<int>(tf.tables.size()); ++t)
        names.push_back(trim_right(tf.tables[t].name));
    return names;
}

std::vector<std::string> loan_names(const RegisterData& reg, LoanKind kind) {
    std::vector<std::string> names;
    // Eight entries are looked at for each kind, and blank ones are skipped, so a place in the
    // result is not a loan number.
    for (int i = 1; i <= 8; ++i) {
        const LoanEntry& e = reg.loans.entries[loan_entry_number(kind, i)];
        std::string name = trim(e.name);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// The caller has checked that lists.tax is set. text and cursor may be null when paste is false.
bool cells(Ui& ui, PasteLists& lists, bool paste, std::string* text, int* cursor) {
    TaxFile& tf = *lists.tax;
    int position = 1;
    // With a single form there is nothing to choose and position stays 1. With no forms the range
    // check further down ends the call.
    if (form_count(tf) > 1) {
        // The chooser starts on the form being edited.
        FormChooserMemory memory;
        // This memory is local, so a form picked here doesn't change the one remembered for the
        // form chooser elsewhere.
        memory.remembered = tf.current.position;
        FormChoice choice = pick_form(ui, tf, memory, false, "Cell names for which form?");
        if (choice.cancelled) return false;
        position = choice.position;
    }
    if (position < 1 || position > form_count(tf)) return false;
    const Form& form = tf.forms[position];
    const std::vector<std::string> names = named_cells(tf, form.form_id);
    if (names.empty()) {
        warning_box(ui, "There are no named cells in form " + form.name + ".");
        return false;
    }
    if (paste) {
        const std::string chosen = pick(ui, "Paste (insert) cell name.", names);
        if (chosen.empty()) return false;
        insert_at_cursor(*text, *cursor, cell_reference(tf, form.form_id, chosen, tf.current.form_id));
        return true;
    }
    // Seven names to a row, rounded up, 11 characters apart: 15 names give (15 + 6) / 7 = 3 rows,
    // and the ninth (k = 8) goes to row 1 at offset 3 + 11 = 14. The limit of 21 rows leaves room
    // for 147 names; the loop stops there.
    const int rows = std::min<int>((static_cast<int>(names.size()) + 6) / 7, 21);
    std::vector<std::string> lines(rows, std::string(78, ' '));
    for (size_t k = 0; k < names.size() && static_cast<int>(k) < rows * 7; ++k)
        overwrite_at(lines[k / 7], 3 + 11 * static_cast<int>(k % 7), names[k]);
    show_window(ui, 2, 78, " " + form.name + " ", lines, 0);
    return false;
}

bool tables(Ui& ui, PasteLists& lists, bool paste, std::string* text, int* cursor) {
    const std::vector<std::string> names = table_names(*lists.tax);
    if (paste) {
        const std::string chosen = pick(ui, "Paste (insert) table name.", names);
        if (chosen.empty()) return false;
        // Unlike the other lists, a table name replaces the whole text, and an Enter is queued
        // behind it as if the user had typed it. The flush has to come before the push, or it
        // would take that Enter away too.
        flush_keys(ui);
        *text = chosen;
        *cursor = static_cast<int>(chosen.size());
        push_key_front(ui, kKeyEnter, 0);
        return true;
    }
    // The two lines of help are the ones highlighted (the 2 passed below); the blank third line
    // sets them apart from the names.
    std::vector<std::string> lines = {"To lookup an amount in a table", "write @lookup(table name,amount)", ""};
    lines.insert(lines.end(), names.begin(), names.end());
    show_window(ui, -1, 33, " Table Names ", lines, 2);
    return false;
}

bool forms(Ui& ui, PasteLists& lists, bool paste, std::string* text, int* cursor) {
    const std::vector<std::string> names = form_names(*lists.tax);
    if (paste) {
        const std::string chosen = pick(ui, "Paste (insert) form name.", names);
        if (chosen.empty()) return false;
        insert_at_cursor(*text, *cursor, chosen);
        return true;
    }
    std::vector<std::string> lines = {"To reference a cell in another", "form write 'form name.cell name'", ""};
    lines.insert(lines.end(), names.begin(), names.end());
    show_window(ui, -1, 33, " Form Names ", lines, 2);
    return false;
}

bool functions(Ui& ui, bool paste, std::string* text, int* cursor) {
    if (paste) {
        const std::string chosen = pick(ui, "Paste (insert) function template.", function_templates());
        if (chosen.empty()) return false;
        insert_at_cursor(*text, *cursor, template_to_paste(chosen));
        return true;
    }
    show_window(ui, -1, 47, " Special Functions ", function_templates(), 0);
    return false;
}

// The row of the field being edited, to keep the list window above it.
int field_row(Ui& ui) {
    // The last level is the field opened most recently; 0 means that none is open.
    EditStack& s = edit_stack(ui);
    return s.levels.empty() ? 0 : s.levels.back().row;
}

bool register_list(Ui& ui, PasteLists& lists, bool categories, bool paste, std::string* text, int* cursor) {
    const RegisterData& reg = *lists.reg;
    int height = kScreenRows - 4 - 4;
    if (paste) {
        const int row = field_row(ui);
        // Keeps the list above the field: a field on row 12 allows 12 - 6 = 6 lines. On row 6 or
        // higher up nothing would be left, so the full height is used.
        if (row > 6) height = std::min(height, row - 1 - 4 - 1);
    }
    RegisterList list;
    const int flags = categories ? (kKindIncome | kKindExpense) : kKindAccount;
    if (!open_register_list(ui, list, reg, flags, 1, std::max(1, height), 1, kScreenCols, 0,
                            categories ? " Incomes / Expenses " : " Accounts ")) {
        internal_error(ui, "No scroll box free for the list window.");
        return false;
    }
    if (!paste) {
        run_register_list(ui, list, nullptr, nullptr, 10);
        return false;
    }
    ScreenIo io(ui);
    bool pasted = false;
    // Runs while run_register_list is active and works on this function's locals by reference. An
    // item without a name is refused and leaves the text alone; pasted stays false unless a name
    // really went in.
    auto select = [&](int item, const std::string& name) {
        if (item <= 0 || name.empty()) return false;
        insert_at_cursor(*text, *cursor, name);
        pasted = true;
        return true;
    };
    // Finds the item for the typed text and writes the found name's
    // leading characters over what was typed.
    auto type_ahead = [&](const std::string& typed) {
        const std::string t = trim(typed);
        int item = 0;
        std::string found;
        // Expenses are tried before incomes, first among the list's visible categories, then
        // through the register's own search. A register hit is an index into reg, so its display
        // position has to be turned into a list item.
        if (categories) {
            item = find_visible_category(ui, list, kKindExpense, typed);
            if (!item) item = find_visible_category(ui, list, kKindIncome, typed);
            if (!item) {
                if (int r = find_expense_category(reg, io, typed, 1); r > 0)
                    item = register_list_item(list, kKindExpense, reg.expenses[r].display_position);
                else if (int r2 = find_income_category(reg, io, typed, 1); r2 > 0)
                    item = register_list_item(list, kKindIncome, reg.incomes[r2].display_position);
            }
            int kind = 0, position = 0;
            if (item && register_list_position(list, item, kind, position)) found = name_at_position(reg, kind, position);
            // A match that starts with another letter still moves the list, since item is kept,
            // but its name must not overwrite what was typed. Case is ignored.
            if (!found.empty() && !t.empty() && upper_char(found[0]) != upper_char(t[0])) found.clear();
        } else {
            const int r = find_account(reg, io, typed, 5);
            if (r > 0) {
                // For accounts the display position serves directly as the item number; no
                // conversion as for categories.
                item = reg.accounts[r].display_position;
                found = name_at_position(reg, kKindAccount, item);
            }
        }
        // Takes over the found name's spelling for as many characters as were typed: "gr" matching
        // "Groceries" becomes " Gr", with one leading blank.
        if (!found.empty() && !t.empty()) {
            list.lw.typed = " " + found.substr(0, std::min(found.size(), t.size()));
            put_status_text(ui, list.lw.box, 1, 1, role_attr(ui, kRoleNormal),
                            pad_or_cut(list.lw.typed, list.lw.box.width));
        }
        return item;
    };
    run_register_list(ui, list, select, type_ahead, 10);
    return pasted;
}

bool loans(Ui& ui, PasteLists& lists, bool savings, bool paste, std::string* text, int* cursor) {
    const std::vector<std::string> names = loan_names(*lists.reg, savings ? LoanKind::Savings : LoanKind::Loan);
    // Checked for both uses, because show_window needs at least one line.
    if (names.empty()) {
        note_box(ui, savings ? "There are no defined savings." : "There are no defined loans.");
        return false;
    }
    if (paste) {
        const std::string chosen = pick(ui, savings ? "Paste (insert) savings name." : "Paste (insert) loan name.", names);
        if (chosen.empty()) return false;
        flush_keys(ui);
        insert_at_cursor(*text, *cursor, chosen);
        return true;
    }
    show_window(ui, -1, 20, savings ? " Savings Names " : " Loan Names ", names, 0);
    return false;
}

}  // namespace

// The order must agree with the kPaste... values that show_paste_list switches on. The register's
// entries come last, so the first four keep their numbers with or without a register.
std::vector<std::string> paste_menu_entries(const PasteLists& lists) {
    std::vector<std::string> entries = {"Cell names", "Table names", "Form names", "Special functions"};
    // The register lists use lists.reg without a check of their own; leaving their entries out
    // here is what keeps them from being reached with a null register.
    if (register_loaded(lists))
        entries.insert(entries.end(), {"Budget categories", "Account names", "Loan names", "saVings names"});
    return entries;
}

const std::vector<std::string>& function_templates() {
    static const std::vector<std::string> templates = {
        "@if(condition, true value, false value)",
        "@[%]lookup(table name, amount to look up)",
        "@income(income category name)",
        "@expense(expense category name)",
        "@category(Act/Bud/Dif/Mix, months, cat(s))",
        "@balance(account name)",
        "@text_cell(cell name) [argument to function]",
        "@today() [valid only in TEXT type cell]",
        "@loan_balance(name, date)",
        "@loan_interest(name)",
        "@savings_balance(name, date)",
        "@savings_interest(name)",
    };
    return templates;
}

// Cuts a closing note in square brackets, which is for the reader of the list only: "@today()
// [valid only in TEXT type cell]" gives "@today()". Brackets elsewhere stay, so "@[%]lookup(...)"
// is pasted with its "[%]", as it ends in a parenthesis.
std::string template_to_paste(const std::string& listed) {
    std::string t = trim(listed);
    if (!t.empty() && t.back() == ']') {
        const size_t open = t.rfind('[');
        if (open != std::string::npos) t.erase(open);
    }
    return trim(t);
}

std::vector<std::string> named_cells(const TaxFile& tf, int form_id) {
    std::vector<std::string> names;
    for (int n = 1; n <= cell_count(tf); ++n) {
        const Cell* c = cell_at(tf, n);
        // Empty slots and cells that are no longer live are passed over. Cells are matched by form
        // id, not by the form's position.
        if (!c || !is_live(*c) || c->rec.form_id != form_id) continue;
        const std::string name = trim_right(c->rec.name);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// A cell of the form being edited is named alone; one of another form gets that form's name and a
// dot in front.
std::string cell_reference(const TaxFile& tf, int form_id, const std::string& cell, int form_being_edited) {
    if (form_id == form_being_edited) return cell;
    return form_name_of(tf, form_id) + "." + cell;
}

bool show_paste_list(Ui& ui, PasteLists& lists, bool paste, std::string* text, int* cursor) {
    // Without a text and a cursor the call turns into plain viewing, so the list functions may
    // dereference both whenever paste is true.
    if (paste && (!text || !cursor)) paste = false;
    const std::vector<std::string> entries = paste_menu_entries(lists);
    ChoiceMenu menu;
    menu.help = "Which items to list?";
    menu.entries = entries;
    // The remembered entry may be beyond a shorter menu: 7 from a time with a register becomes 4
    // without one.
    menu.initial = std::clamp(lists.last_entry, 1, static_cast<int>(entries.size()));
    ChoiceResult r = choice_menu(ui, menu);
    if (r.entry < 1 || r.entry > static_cast<int>(entries.size())) return false;
    // Stored before the list runs, so it is remembered even if nothing is picked there; leaving
    // the menu itself keeps the old value.
    lists.last_entry = r.entry;
    switch (r.entry) {
    case kPasteCells: return lists.tax && cells(ui, lists, paste, text, cursor);
    case kPasteTables: return lists.tax && tables(ui, lists, paste, text, cursor);
    case kPasteForms: return lists.tax && forms(ui, lists, paste, text, cursor);
    case kPasteFunctions: return functions(ui, paste, text, cursor);
    case kPasteCategories: return register_list(ui, lists, true, paste, text, cursor);
    case kPasteAccounts: return register_list(ui, lists, false, paste, text, cursor);
    case kPasteLoans: return loans(ui, lists, false, paste, text, cursor);
    case kPasteSavings: return loans(ui, lists, true, paste, text, cursor);
    default: return false;
    }
}

void install_paste_lists(Ui& ui, PasteLists& lists) {
    // The hooks hold a pointer to lists, not a copy, so the object must live as long as they can
    // be called.
    PasteLists* p = &lists;
    ui.hooks.paste_list = [p](Ui& u, std::string& text, int& cursor) {
        return show_paste_list(u, *p, true, &text, &cursor);
    };
    ui.hooks.show_lists = [p](Ui& u) { show_paste_list(u, *p, false, nullptr, nullptr); };
}

}  // namespace orvek
