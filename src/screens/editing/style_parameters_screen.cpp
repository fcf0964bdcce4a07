/*
 * Lists the forms one per row and lets the user switch two yes/no settings of each.
 * style_parameters keeps a StyleList on its stack, hangs the drawing, permission and key callbacks
 * on its box, and runs the box until stop or done is set. Enter or a typed character leads to
 * StyleList::edit, which passes an accepted answer to set_form_style; the command menu gets there
 * by queueing the same keys. Cells are read from the session's forms at each draw, so no copy of
 * the settings has to be kept in step.
 */
#include "editing/style_parameters_screen.h"

#include "forms/names.h"
#include "ui/field_editor.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/scroll_box.h"

namespace orvek {

namespace {

constexpr int kListWidth = 50;

// Both texts are three characters wide, so "No " fully overwrites a "Yes" on the screen and fits
// the three columns row_draw replaces.
std::string style_text(bool on) { return on ? "Yes" : "No "; }

struct StyleList {
    Session& session;
    const TaxFile& tf;
    ScrollBox box;
    bool stop = false;
    bool done = false;

    // Rows are form numbers from 1. The box has kMaxForms rows, so rows past the last form do
    // reach here and give an empty text.
    std::string cell_text(int row, int column) const {
        if (row < 1 || row > form_count(tf)) return "";
        const Form& f = tf.forms[row];
        if (column == 1) return f.name;
        return style_text(column == 2 ? f.round_off : f.underline_amounts);
    }

    // Asks until the answer is usable or cancelled. start is empty when a typed character opened
    // the field, or the present setting when Enter did.
    void edit(Ui& ui, ScrollBox& b, int screen_row, int screen_col, const std::string& start) {
        const int p = b.cursor_row, column = b.cursor_col;
        for (;;) {
            FieldEdit field;
            field.row = screen_row;
            field.col = screen_col;
            field.max_length = 3;
            field.exits = kExitUpDown | kExitCancel | kExitFields;
            field.initial = start;
            field.cursor = static_cast<int>(start.size());
            std::string text = start;
            const int exit = edit_field(ui, field, text);
            if (exit == kExitCancel) break;
            const std::string_view answer = trim_blanks(text);
            // Only the first letter after trimming counts: "yes" and "Y" both store true, "n"
            // stores false, and a blank answer becomes '\0' and gets the warning.
            const char first = answer.empty() ? '\0' : answer.front();
            if (first == 'Y' || first == 'y' || first == 'N' || first == 'n') {
                set_form_style(session, column, p, first == 'Y' || first == 'y');
                break;
            }
            warning_box(ui, "Please enter 'Yes' or 'No'.");
        }
        move_cursor(ui, b, p, column);
    }
};

}  // namespace

void style_parameters(Ui& ui, Session& session) {
    const TaxFile& tf = session.tax;
    if (form_count(tf) == 0) {
        error_box(ui, "There are currently no forms defined.");
        return;
    }
    const int pointer = pointer_state(ui, 4 | 8);
    StyleList s{session, tf, ScrollBox{}};
    ScrollBox& box = s.box;
    box.flags = kBoxIsCurrent | kBoxCloseAtEnd | kBoxKeepHighlight;
    box.top = 1;
    box.width = kListWidth;
    box.state = kCursorState;
    box.title = " Form Style Parameters ";
    box.status_above = 1;
    box.rows_shown = kMaxForms;
    box.total_rows = kMaxForms;
    box.first_row = 1;
    box.cursor_row = 1;
    box.cursor_col = 2;
    box.columns = 3;
    // These starts count from 1, while row_draw's offsets into its string count from 0: 3, 22 and
    // 39 here are 2, 21 and 38 there. Change them together.
    box.col_starts = {3, 22, 39};
    box.col_widths = {10, 3, 3};
    box.cb.row_draw = [&s](Ui& u, ScrollBox&, int row, int sr, int sc, uint8_t colour) {
        std::string line(kListWidth, ' ');
        if (row >= 1 && row <= form_count(s.tf)) {
            // As many blanks are replaced as letters put in, at most ten, so the line keeps its
            // length and the later columns stay in place.
            line.replace(2, std::min<size_t>(10, s.tf.forms[row].name.size()), s.tf.forms[row].name.substr(0, 10));
            line.replace(21, 3, s.cell_text(row, 2));
            line.replace(38, 3, s.cell_text(row, 3));
        }
        put_str(u, sr, sc, colour, line);
    };
    box.cb.cell_draw = [&s](Ui& u, ScrollBox&, int row, int column, int sr, int sc, uint8_t colour) {
        put_str(u, sr, sc, colour, s.cell_text(row, column));
    };
    box.cb.cell_allowed = [&s](Ui&, ScrollBox&, int row, int column) {
        return column >= 2 && column <= 3 && row >= 1 && row <= form_count(s.tf);
    };
    box.cb.cell_edit = [&s](Ui& u, ScrollBox& b, int sr, int sc, std::string&) {
        const Key key = get_key(u, false);
        if (key.code == kKeyEsc) {
            s.done = true;
        } else if (key.code == kKeyChar && key.ch >= ' ') {
            // The character goes back to the front of the queue, so the empty field reads it as
            // its first input.
            push_key_front(u, key.code, key.ch);
            s.edit(u, b, sr, sc, "");
        } else if (key.code == kKeyEnter) {
            s.edit(u, b, sr, sc, s.cell_text(b.cursor_row, b.cursor_col));
        } else if (key.code != kKeyAlt || key.ch != 0) {
            beep(u);
        }
        return false;
    };
    box.cb.command_menu = [](Ui& u, ScrollBox& b, int exits) {
        ChoiceMenu menu;
        menu.title = b.cursor_col == 2 ? "Yes will cause all dollar amounts to be rounded to whole dollars when printed."
                                       : "Yes will cause all cell values to be underlined when printed.";
        menu.entries = {"Yes", "No "};
        menu.exits = exits;
        const ChoiceResult r = choice_menu(u, menu);
        if (r.entry == 1 || r.entry == 2) {
            // The choice is played back as typing: the letter opens the field through cell_edit
            // and Enter then ends it. The letter must be queued first.
            push_key_back(u, kKeyChar, r.entry == 1 ? 'Y' : 'N');
            push_key_back(u, kKeyEnter, 13);
        } else if (r.exit != 0) {
            push_key_front(u, r.key, 0);
        }
    };

    const int slot = open_scroll_box(ui, box);
    if (slot != 0) {
        put_status_text(ui, box, -1, 1, role_attr(ui, kRoleNormal), "   Form Name      Round Off     Underline Amounts");
        run_scroll_box(ui, slot, s.stop, s.done);
        // The slot is checked first, as the box may be gone from it once the loop has ended.
        if (scroll_box_in_slot(ui, slot) == &box) close_scroll_box(ui, slot);
    }
    pointer_state(ui, pointer);
}

}  // namespace orvek
