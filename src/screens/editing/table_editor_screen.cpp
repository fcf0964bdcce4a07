// The tax table editor's screens over the session's table changes.
#include "editing/table_editor_screen.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tables/tax_table.h"
#include "ui/field_editor.h"
#include "ui/gadgets.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/scroll_box.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr int kBoxWidth = 47;
// Positions count from 1 within the box; draw_row and the box's col_starts share them.
constexpr std::array<int, 3> kColumnStarts = {7, 23, 39};
constexpr std::array<int, 3> kColumnWidths = {8, 8, 6};
constexpr int kEntryLength = 8;
// The buttons stand in a column right of the grid: below it the screen
// has no three rows left.
constexpr int kButtonCol = 58;
constexpr int kButtonTop = 5;
constexpr int kButtonWidth = 19;

enum Command { kNoCommand, kOtherTable, kCreateTable, kShowReferences, kRenameTable, kQuitEditor };

struct ButtonDef {
    const char* label;
    Command command;
};
constexpr ButtonDef kButtons[] = {
    {"Other Table...", kOtherTable},     {"Create Table...", kCreateTable}, {"Show References", kShowReferences},
    {"Rename Table...", kRenameTable},   {"Quit", kQuitEditor},
};
constexpr int kButtonCount = 5;

// State of one editing session, shared by the callbacks, which hold it by reference; it must
// outlive the box loop and the buttons. t can change while the box is open, so drawing looks the
// table up through ed.t at each call.
struct Editor {
    Ui& ui;
    Session& s;
    const TaxFile& tf;  // read for drawing
    int t = 1;
    bool stop = false;
    bool done = false;
    bool marked = false;  // cells became pending
    ScrollBox box;
    // Gadget numbers; entries that are not above 0 are skipped wherever the buttons are used.
    int buttons[kButtonCount] = {};
    // Set when a button fires, then taken and cleared by key_filter.
    Command command = kNoCommand;

    Editor(Ui& u, Session& session, int table) : ui(u), s(session), tf(session.tax), t(table) {}
};

std::string title_of(const Editor& ed) { return " " + ed.tf.tables[ed.t].name + " "; }

// Needed whenever ed.t or the table's name changes, because the box holds its own title text.
void redraw(Editor& ed) {
    set_scroll_title(ed.ui, ed.box, title_of(ed));
    redraw_scroll_box(ed.ui, ed.box, -1);
}

void draw_row(Editor& ed, int row, int screen_row, int screen_col, uint8_t colour) {
    // The column starts count from 1, so with screen_col 7 the first column is written at 6 + 7 =
    // 13.
    const int base = screen_col - 1;
    put_str(ed.ui, screen_row, screen_col, colour, blanks(kBoxWidth));
    for (int c = 1; c <= 3; ++c)
        put_str(ed.ui, screen_row, base + kColumnStarts[c - 1], colour, table_cell_text(ed.tf.tables[ed.t], row, c));
}

void draw_heading(Editor& ed) {
    const uint8_t colour = role_attr(ed.ui, kRoleNormal);
    put_status_text(ed.ui, ed.box, -1, 1, colour, blanks(kBoxWidth));
    put_status_text(ed.ui, ed.box, -1, 4, colour, "Taxable Amount");
    put_status_text(ed.ui, ed.box, -1, 23, colour, "Taxes Due");
    put_status_text(ed.ui, ed.box, -1, 37, colour, "% Bracket");
}

void set_buttons(Editor& ed, bool on) {
    for (int n : ed.buttons)
        if (n > 0) (on ? activate_gadget : deactivate_gadget)(ed.ui, n);
}

// Sorting and testing the table before another takes its place; the rows
// are shown again when it fails, sorted as they now are.
bool leave_current(Editor& ed) {
    if (finish_table(ed.s, ed.t)) return true;
    redraw_scroll_box(ed.ui, ed.box, -1);
    return false;
}

// Another table takes the grid: the one left, sorted and tested, is
// written now and its users marked, rather than only when the editor closes.
bool switch_from_current(Editor& ed) {
    // On failure the caller must leave ed.t alone, so that the user stays with the table that was
    // refused.
    if (!leave_current(ed)) return false;
    bool marked = false;
    finish_table_changes(ed.s, &marked);
    // Marks from earlier switches are kept: one table with changed users is enough for
    // edit_tax_tables to report true.
    ed.marked = ed.marked || marked;
    return true;
}

// Handles one key on a cell: Esc tries to leave, Enter edits the present text, and another key
// starts a new entry. It returns false on every path; leaving is signalled through ed.stop.
bool edit_cell(Editor& ed, ScrollBox& b, int screen_row, int screen_col) {
    Key key = get_key(ed.ui, false);
    if (key.code == kKeyEsc) {
        // A table that fails finish_table keeps the editor open, with its rows redrawn by
        // leave_current.
        if (leave_current(ed)) ed.stop = true;
        return false;
    }
    // The key has already been taken from the queue, so it is dropped when edits are not allowed.
    if (!table_edits_allowed(ed.tf, *ed.s.io)) return false;
    const int row = b.cursor_row, column = b.cursor_col;
    FieldEdit f;
    f.row = screen_row;
    f.col = screen_col;
    f.numeric = true;
    f.max_length = kEntryLength;
    f.exits = kExitFields | kExitCancel | kExitUpDown;
    std::string text;
    if (key.code == kKeyEnter) {
        // The shown text may carry padding; trimmed and cut to eight characters it fits the field,
        // with the cursor at its end.
        text = copy_max(trim(table_cell_text(ed.tf.tables[ed.t], row, column)), kEntryLength);
        f.initial = text;
        f.cursor = static_cast<int>(text.size());
    } else {
        push_key_front(ed.ui, key.code, key.ch);  // the typed character starts an empty field
    }
    // The buttons are off while the field is open, so no command can be started in the middle of
    // an entry. They must come back on before the cancel return below.
    set_buttons(ed, false);
    int exit = edit_field(ed.ui, f, text);
    set_buttons(ed, true);
    if (exit == kExitCancel) {
        redraw_scroll_box(ed.ui, b, row);
        return false;
    }
    // An entry opened with Enter is stored together with the text it started from; one begun by
    // typing has no such text.
    if (key.code == kKeyEnter)
        store_edited_table_entry(ed.s, ed.t, row, column, f.initial, text);
    else
        store_table_entry(ed.s, ed.t, row, column, text);
    // The row above is drawn again too: an entry in row 5 redraws rows 4 and 5, while row 1 has
    // none above it.
    if (row > 1) redraw_scroll_box(ed.ui, b, row - 1);
    redraw_scroll_box(ed.ui, b, row);
    // After a plain end of the field a queued Down moves to the next row, so a column can be
    // filled in one run. The last row stays put.
    if (exit == kExitNone && row < kTableRows) push_key_front(ed.ui, kKeyDown, 0);
    return false;
}

void command_menu(Editor& ed) {
    ChoiceMenu menu;
    menu.help = "D-Delete current table;";
    menu.exits = kExitDelete;
    menu.initial = 0;
    menu.entries = {"Show references to table", "Change table name"};
    ChoiceResult r = choice_menu(ed.ui, menu);
    if (r.entry == 1) {
        show_table_references(ed.ui, ed.tf, ed.t);
    } else if (r.entry == 2) {
        if (rename_table(ed.s, ed.t)) redraw(ed);
    } else if (r.exit == kExitDelete) {
        // Asked before the deletion, because afterwards the number no longer stands for this
        // table.
        bool had_users = !table_user_names(ed.tf, ed.t).empty();
        if (delete_table(ed.s, ed.t)) {
            ed.marked = had_users;
            // Ends the loop without the finish_table test that Esc goes through, as the table it
            // would test is gone.
            ed.done = true;
        }
    }
}

void run_command(Editor& ed, Command c) {
    switch (c) {
    case kOtherTable: {
        // The current table is finished and written before the chooser opens, so cancelling the
        // choice returns to the same table with its changes already written.
        if (!switch_from_current(ed)) return;
        int chosen = choose_table(ed.ui, ed.tf, false, "Change to which table?", ed.t);
        if (chosen < 1 || chosen > table_count(ed.tf)) return;
        ed.t = chosen;
        redraw(ed);
        return;
    }
    case kCreateTable: {
        // The table left behind is sorted and tested as for "Other Table...":
        // a table left out of order would give wrong taxes.
        if (!switch_from_current(ed)) return;
        int made = create_table(ed.s);
        // With no new table made, ed.t still names the old one and the grid stays as it is.
        if (made == 0) return;
        ed.t = made;
        redraw(ed);
        return;
    }
    case kShowReferences: show_table_references(ed.ui, ed.tf, ed.t); return;
    case kRenameTable:
        if (rename_table(ed.s, ed.t)) redraw(ed);
        return;
    // Quit goes through the Esc branch of edit_cell, so the table is sorted and tested as when
    // leaving by keyboard.
    case kQuitEditor: push_key_back(ed.ui, kKeyEsc, 0); return;
    default: return;
    }
}

// Runs the command of a pressed button from the grid's own loop, not from
// inside the key wait where the button fired.
bool key_filter(Editor& ed, Key key) {
    if (ed.command != kNoCommand) {
        Command c = ed.command;
        // Cleared before the command runs, so that one press cannot run it twice.
        ed.command = kNoCommand;
        run_command(ed, c);
        // An Alt key without a character is swallowed once the command has run; other keys still
        // go on to the grid.
        if (key.code == kKeyAlt && key.ch == 0) return false;
    }
    return true;
}

void edit_table(Editor& ed) {
    ScrollBox& box = ed.box;
    box.flags = kBoxIsCurrent | kBoxSaveScreen;
    box.top = 1;
    box.left = 6;
    box.width = kBoxWidth;
    box.status_above = 1;
    box.total_rows = kTableRows;
    // The whole table fits in the box, so it needs no scroll bar.
    box.rows_shown = kTableRows;
    box.columns = 3;
    box.col_starts.assign(kColumnStarts.begin(), kColumnStarts.end());
    box.col_widths.assign(kColumnWidths.begin(), kColumnWidths.end());
    box.scroll_bar = kBarNever;
    box.title = title_of(ed);
    box.cb.row_draw = [&ed](Ui&, ScrollBox&, int row, int sr, int sc, uint8_t colour) {
        draw_row(ed, row, sr, sc, colour);
    };
    box.cb.cursor_draw = [&ed](Ui& u, ScrollBox& b, int row, int col, int sr, int sc, bool on) {
        // Padded to the column's width, so the highlight covers the full cell and is fully removed
        // when the cursor moves off.
        put_str(u, sr, sc, role_attr(u, on ? kRoleHighlight : kRoleNormal),
                pad_or_cut(table_cell_text(ed.tf.tables[ed.t], row, col), b.col_widths[col - 1]));
    };
    // The third column is the computed bracket, so the cursor may not stand there.
    box.cb.cell_allowed = [](Ui&, ScrollBox&, int, int column) { return column != 3; };
    box.cb.cell_edit = [&ed](Ui&, ScrollBox& b, int sr, int sc, std::string&) { return edit_cell(ed, b, sr, sc); };
    box.cb.command_menu = [&ed](Ui&, ScrollBox&, int) { command_menu(ed); };
    box.cb.key_filter = [&ed](Ui&, ScrollBox&, Key key) { return key_filter(ed, key); };

    int slot = open_scroll_box(ed.ui, box);
    if (slot == 0) {
        internal_error(ed.ui, "No scroll box free for the table editor.");
        return;
    }
    draw_heading(ed);
    for (int i = 0; i < kButtonCount; ++i) {
        Command c = kButtons[i].command;
        // The buttons stand three rows apart, at 5, 8, 11, 14 and 17. Pressing one only records
        // its command; c is captured by value because it ends with each pass of this loop.
        ed.buttons[i] = create_button(ed.ui, kButtonTop + 3 * i, kButtonCol, 0, kButtons[i].label, kButtonWidth,
                                      [&ed, c](Ui&, int, int, int, int, int, int) { ed.command = c; });
    }
    run_scroll_box(ed.ui, slot, ed.stop, ed.done);
    // Freed before the function returns, since their callbacks refer to ed.
    for (int n : ed.buttons)
        if (n > 0) free_gadget(ed.ui, n, true);
    if (scroll_box_in_slot(ed.ui, slot) == &box) close_scroll_box(ed.ui, slot);
}

}  // namespace

int choose_table(Ui& ui, const TaxFile& tf, bool allow_create, std::string_view title, int current) {
    const int count = std::clamp<int>(table_count(tf), 0, kMaxTables);
    if (count == 0 && !allow_create) {
        error_box(ui, "There are no tables defined.");
        return 0;
    }
    ChoiceMenu menu;
    menu.title = std::string(title);
    // Tables are entered in number order from 1, so the menu's entry is the table number itself.
    // With three tables, "Create New table" is entry 4.
    for (int t = 1; t <= count; ++t) menu.entries.push_back(tf.tables[t].name);
    if (allow_create) menu.entries.push_back("Create New table");
    // The early return above ensures at least one entry here, which the clamp needs for its upper
    // bound not to fall below 1.
    menu.initial = std::clamp(current, 1, static_cast<int>(menu.entries.size()));
    ChoiceResult r = choice_menu(ui, menu);
    return r.entry;
}

void show_table_references(Ui& ui, const TaxFile& tf, int t) {
    std::vector<std::string> names = table_user_names(tf, t);
    if (names.empty()) {
        note_box(ui, "There are no cells which reference this table.");
        return;
    }
    const int n = static_cast<int>(names.size());
    // Four names to a line, plus four rows for the frame and the button: nine names take 3 + 4 = 7
    // rows.
    const int rows = (n + 3) / 4 + 4;
    int w = open_window(ui, -1, rows, 2, 78, 0);
    if (w == 0) {
        error_box(ui, "Could not open window to show dependents.");
        return;
    }
    const uint8_t colour = role_attr(ui, kRoleInterior);
    window_write_centred(ui, w, 0, role_attr(ui, kRoleFrame), " This table is referenced by the following cells: ");
    for (int k = 1; k <= n; ++k)
        window_write(ui, w, (k - 1) / 4 + 1, 19 * ((k - 1) % 4) + 1, colour, copy_max(names[k - 1], 19));
    ok_box(ui, w, rows - 2, -1);
    close_window(ui, w, true);
}

bool edit_tax_tables(Ui& ui, Session& s) {
    const TaxFile& tf = s.tax;
    // Creation is offered only while there is room for another table and the file can be written.
    const bool may_create = table_count(tf) < kMaxTables && !tf.file.writes_disabled;
    int chosen = choose_table(ui, tf, may_create, "     Edit which table?", 1);
    if (chosen < 1) return false;
    // A choice past the last table is the "Create New table" entry.
    if (chosen > table_count(tf)) {
        chosen = create_table(s);
        if (chosen == 0) return false;
    }
    // The editor has the screen to itself above the calculator's row; the
    // menu comes back as it was.
    const int saved = scr_save(ui, 1, kScreenRows - 1, 1, kScreenCols);
    fill_rect(ui, 1, kScreenRows - 1, 1, kScreenCols, role_attr(ui, kRoleBackground));
    Editor ed(ui, s, chosen);
    edit_table(ed);
    if (saved > 0) scr_restore(ui, saved, true);
    // Writes what is still unwritten from the last table shown; tables left earlier were written
    // by switch_from_current. Marks from both count in the result.
    bool marked = false;
    finish_table_changes(s, &marked);  // a failed write has told the user
    return ed.marked || marked;
}

}  // namespace orvek
