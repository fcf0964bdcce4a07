/*
 * Shows one cell as a five-field form and writes an edit to the session as soon as its field is
 * left, not when the window ends. A leave handler returns false to hold the cursor in its field
 * and true to let it go on; it also reloads its text so that the screen shows what the record
 * holds. Because edits are already written by the time the user cancels, edit_cell copies the cell
 * before the form opens and hands that copy to restore_cell on a cancel. Creating a cell and
 * editing content in place go through the same checks, with offer_cell_content deciding what
 * becomes of new content in both the window and the in-place edit.
 */
#include "editing/cell_edit_window.h"

#include <algorithm>
#include <cctype>

#include "equations/dependents.h"
#include "forms/names.h"
#include "ui/field_editor.h"
#include "ui/input_form.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orvek {

namespace {

// Shared by cell_window_rows and dependents_lines: the first reserves the rows that the second
// fills, so both must cut the list at the same count.
constexpr int kShownDependents = 30;
// The Content field's F1 menus name ORVEK's own functions above the help.
constexpr const char* kContentFunctionsHelp =
    "Also: @min(a, b, ...) @max(a, b, ...) of two or more amounts, @round(x) to dollars, @round(x, n) "
    "to n = 0 to 2 decimals. Files using them compute in ORVEK only.";

// The values index form.fields, so build_form has to add the fields in exactly this order.
enum Field { kLabel = 0, kProtected = 1, kValueType = 2, kContent = 3, kWidth = 4 };

// Cuts or fills to exactly width characters; a negative width counts as 0. "L13a" at width 8 gets
// four blanks after it.
std::string padded(std::string_view text, int width) {
    std::string s(text.substr(0, static_cast<size_t>(std::max(0, width))));
    s.resize(static_cast<size_t>(std::max(0, width)), ' ');
    return s;
}

std::string trimmed(std::string_view text) { return std::string(trim_blanks(text)); }

std::string upper(std::string_view text) { return upper_ascii(text); }

// Everything one window run needs; lives while edit_cell runs.
struct CellWindow {
    Ui& ui;
    Session& s;
    int n = 0;
    // The cell as it was before any handler ran; put_back restores from it.
    Cell kept;
    // The form's fields hold pointers to these strings, so the window object must stay where it is
    // while the form is in use.
    std::string label, protection, type, content, width;
    // Makes Cancel ask before it abandons anything, and tells restore_cell that there were edits.
    bool changed = false;
    // Kept apart from changed: put_back passes this or type_changed as a separate argument to
    // restore_cell.
    bool content_recorded = false;
    bool type_changed = false;
    // Whether the cell was already protected when the Protected field was last checked. It tells a
    // cell just being protected from one whose protection stands in the way of the other fields.
    bool held_on_protected = false;
    InputForm form;

    CellWindow(Ui& u, Session& session, int cell) : ui(u), s(session), n(cell) {}
    // Looks the cell up by number on each call and dereferences the result unchecked; edit_cell
    // has made sure that cell n exists before it builds the window.
    Cell& cell() { return *cell_at(s.tax, n); }
};

// Loads the five texts from the record. The content is cut to the input length of the current type
// and width, and Width gets either the number or the notice of a fixed width.
void fill_fields(CellWindow& w) {
    const Cell& c = w.cell();
    w.label = padded(c.rec.name, 8);
    w.protection = c.rec.protection ? "Yes" : "No ";
    w.type = type_field_text(cell_type(c));
    w.content = c.rec.content.substr(0, static_cast<size_t>(content_input_length(cell_type(c), c.rec.width)));
    const std::string fixed = fixed_width_text(cell_type(c));
    w.width = fixed.empty() ? std::to_string(c.rec.width) : fixed;
}

// Width and content length follow the type; protection locks the other fields.
void set_field_rules(CellWindow& w) {
    const Cell& c = w.cell();
    auto& f = w.form.fields;
    // A fixed width shows a notice in place of a number: the field is made inactive and widened to
    // 22, the length of "Fixed at 2 characters.", while an editable width takes two digits.
    const bool fixed = !fixed_width_text(cell_type(c)).empty();
    f[kWidth].flags = fixed ? (f[kWidth].flags & ~kFieldActive) : (f[kWidth].flags | kFieldActive);
    f[kWidth].max_length = fixed ? 22 : 2;
    f[kContent].max_length = content_input_length(cell_type(c), c.rec.width);
    // With an inactive Width the ring of fields has to close around it: Content leads on to Label,
    // and Label back to Content.
    f[kContent].next = fixed ? kLabel : kWidth;
    f[kLabel].prev = fixed ? kContent : kWidth;
    if (c.rec.protection) {
        // Both links point back to the field itself, so moving on or back from Protected stays
        // there until protection is turned off.
        f[kProtected].next = f[kProtected].prev = kProtected;
    } else {
        f[kProtected].next = kValueType;
        f[kProtected].prev = kLabel;
    }
}

// The tests run from harmless to serious: same text, same name by same_name, unusable name, name
// already taken. An unusable name is replaced by the old one and the cursor may go on; a taken
// name stays in the field to be corrected.
bool leave_label(CellWindow& w) {
    Cell& c = w.cell();
    const std::string name = trimmed(w.label);
    if (name == c.rec.name) {
        w.label = padded(name, 8);
        return true;
    }
    if (same_name(name, c.rec.name)) {
        rename_cell(w.s, w.n, name, RenameReferences::Keep);
        w.label = padded(w.cell().rec.name, 8);
        return true;
    }
    if (const std::string problem = name_problem(name); !problem.empty()) {
        warning_box(w.ui, problem);
        w.label = padded(c.rec.name, 8);
        return true;
    }
    if (const std::string taken = cell_name_problem(w.s.tax, name, c.rec.form_id, w.n); !taken.empty()) {
        error_box(w.ui, taken);
        return false;
    }
    RenameReferences how = RenameReferences::Keep;
    // Without dependents there are no references to settle, so the rename goes ahead with no
    // question.
    if (c.rec.dependents_count > 0) {
        const std::string text = "There are " + std::to_string(c.rec.dependents_count) +
                                 " cells which reference this cell by name.";
        bool cancelled = false;
        const int chosen = choice_menu(w.ui, -1, -1, "", text,
                                       {"rename cell and Change references", "rename but do NOT change references",
                                        "Revert to original name"},
                                       &cancelled);
        // Leaving the menu without a choice counts as reverting, so nothing is renamed by
        // accident.
        if (cancelled || chosen == 3 || chosen == 0) {
            w.label = padded(c.rec.name, 8);
            return true;
        }
        how = chosen == 1 ? RenameReferences::Change : RenameReferences::Keep;
    }
    rename_cell(w.s, w.n, name, how);
    // Read back through w.cell() after the rename, so the field shows the stored name.
    w.label = padded(w.cell().rec.name, 8);
    w.changed = true;
    return true;
}

bool leave_protected(CellWindow& w) {
    // The first letter alone decides, in either case: "y" or "yep" becomes "Yes". An empty field
    // is refused like any other letter.
    const std::string text = upper(trimmed(w.protection));
    Cell& c = w.cell();
    if (text.empty() || (text[0] != 'N' && text[0] != 'Y')) {
        error_box(w.ui, "\"Protected\" field must be \"Yes\" or \"No\".");
        return false;
    }
    const bool on = text[0] == 'Y';
    w.protection = on ? "Yes" : "No ";
    if (set_cell_protection(w.s, w.n, on) != CellEdit::Unchanged) w.changed = true;
    // c refers to the live record, so this sees the protection just written. Leaving "Yes" on a
    // cell opened as protected warns and holds the cursor; switching "No" to "Yes" passes once,
    // because held_on_protected is still false at that point.
    const bool held = c.rec.protection && w.held_on_protected;
    if (held) warning_box(w.ui, "Before changing any of the other fields you must turn off cell protection.");
    // Updated after held is worked out; done earlier, the first switch to "Yes" would already be
    // held.
    w.held_on_protected = c.rec.protection != 0;
    set_field_rules(w);
    // Refused, so that no key, button or click moves the cursor on.
    return !held;
}

bool leave_type(CellWindow& w) {
    Cell& c = w.cell();
    CellType type = cell_type(c);
    // Text that matches no type, or names the present one, is replaced by the current type's name
    // without a message.
    if (!type_from_text(trimmed(w.type), type) || type == cell_type(c)) {
        w.type = type_field_text(cell_type(c));
        return true;
    }
    // The question comes before set_cell_type, so a refusal has nothing to undo.
    if (c.rec.dependents_count > 0 &&
        !caution_box(w.ui, "You've requested a change of the cell type. You need to check all references to this cell.")) {
        w.type = type_field_text(cell_type(c));
        return true;
    }
    // The content is evaluated again under the new type, which also makes
    // the dependents pending.
    set_cell_type(w.s, w.n, type);
    w.changed = true;
    w.type_changed = true;
    // The new type may shorten the Content and Width fields (a Text cell's
    // content, a fixed width's text): blank them over their old length first.
    w.content.clear();
    w.width.clear();
    redraw_field(w.ui, w.form, kContent);
    redraw_field(w.ui, w.form, kWidth);
    fill_fields(w);
    // Follows the blanking above, which still needs the old lengths. Going from a dollar amount to
    // Yes/no, for example, Width grows from 2 to 22 and drops out of the ring.
    set_field_rules(w);
    redraw_field(w.ui, w.form, kValueType);
    redraw_field(w.ui, w.form, kContent);
    redraw_field(w.ui, w.form, kWidth);
    return true;
}

bool leave_content(CellWindow& w) {
    // Recorded and Unchanged leave the typed text standing, Restored puts the record's content
    // back into the field, and EditAgain keeps the cursor here with the text as typed.
    switch (offer_cell_content(w.ui, w.s, w.n, w.content)) {
    case ContentChoice::Recorded:
        w.changed = true;
        w.content_recorded = true;
        return true;
    case ContentChoice::Unchanged: return true;
    case ContentChoice::Restored:
        w.content = w.cell().rec.content;
        return true;
    case ContentChoice::EditAgain: return false;
    }
    return true;
}

bool leave_width(CellWindow& w) {
    Cell& c = w.cell();
    // The field holds the fixed-width notice here, which must not be read as a number.
    if (!fixed_width_text(cell_type(c)).empty()) return true;
    const std::string text = trimmed(w.width);
    int width = 0;
    // An empty or non-numeric text leaves width at 0 and lets set_cell_width judge it. The field
    // takes two characters when editable, which keeps the number passed to stoi small.
    bool digits = !text.empty();
    for (char ch : text) digits = digits && std::isdigit(static_cast<unsigned char>(ch));
    if (digits) width = std::stoi(text);
    // A width the type does not take is warned about and edited again.
    const CellEdit edit = set_cell_width(w.s, w.n, width);
    if (edit == CellEdit::BadWidth) return false;
    if (edit != CellEdit::Unchanged) {
        w.changed = true;
        // The content's input length is worked out from the width, so the rules are set again.
        set_field_rules(w);
    }
    // Written back from the number, so "08" shows as "8".
    w.width = std::to_string(width);
    return true;
}

// Draws the list below the five fields, in the rows that cell_window_rows added to the window. It
// reads the form's inner position, so the form must be open.
void show_dependents(CellWindow& w) {
    Cell& c = w.cell();
    if (c.rec.dependents_count <= 0) return;
    const int top = w.form.inner_top + 5;  // form row 6
    const int left = w.form.inner_left;
    const uint8_t attr = role_attr(w.ui, kRoleNormal);
    std::vector<int16_t> list;
    TaxFile& tf = w.s.tax;
    if (!read_dependents(tf, *w.s.io, w.n, list)) {
        put_str(w.ui, top + 1, left, attr, "Error obtaining list of dependent fields.");
        return;
    }
    std::vector<std::string> names;
    for (int16_t d : list) {
        const Cell* dep = cell_at(tf, d);
        // Names take the shape form.cell; a number with no cell behind it shows as "?", which
        // keeps its place in the list.
        names.push_back(dep ? form_name_of(tf, dep->rec.form_id) + "." + dep->rec.name : std::string("?"));
    }
    const std::vector<std::string> lines = dependents_lines(names);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i].substr(0, static_cast<size_t>(w.form.inner_width));
        put_str(w.ui, top + static_cast<int>(i), left, attr, line);
    }
}

// Puts back what the window changed, keeping the references consistent.
void put_back(CellWindow& w) { restore_cell(w.s, w.n, w.kept, w.content_recorded || w.type_changed, w.changed); }

// Fills the form description from the window's texts and ties the handlers to it. The window must
// already hold its cell, since the rules set at the end depend on type, width and protection.
void build_form(CellWindow& w, int dependents) {
    InputForm& f = w.form;
    const int rows = cell_window_rows(dependents);
    f.title = " Cell Edit Window ";
    f.flags = kFormFramed | kFormSaveScreen;
    f.col = 1;
    f.width = 80;
    // Two more for the frame lines. Row plus height is thus kScreenRows for any number of
    // dependents, and the window grows upward.
    f.height = rows + 2;
    // The rows do not count the frame: the bottom frame line is row 24.
    f.row = kScreenRows - rows - 2;
    f.button_layout = kButtonsTopRight;
    auto add = [&](int row, const char* label, int max, std::string* value, const char* help, int flags) {
        FieldDescriptor d;
        d.flags = kFieldActive | kFieldCallOnLeave | flags;
        d.row = row;
        d.label_col = 1;
        d.label = label;
        d.max_length = max;
        d.value = value;
        d.help = help;
        f.fields.push_back(d);
    };
    add(1, "Label", 8, &w.label, "Name for referencing this value, e.g. 'L13a' for 'line 13a'.", 0);
    add(2, "Protected", 3, &w.protection,
        "Yes if you want a warning before over-writing; No for easily changing cell.", 0);
    add(3, "Value Type", 13, &w.type, "Type of value this cell will contain.", 0);
    add(4, "Content", 69, &w.content,
        "Value of this cell. Can be simple value or an equation which will be evaluated.", 0);
    add(5, "Width", 2, &w.width,
        "Maximum length of input allowed in this cell. May be pre-determined by type of cell.", kFieldNumeric);
    f.fields[kContent].menu_title = kContentFunctionsHelp;
    f.fields[kProtected].choices = {"Yes", "No"};
    f.fields[kValueType].choices = {"Dollar amount", "Number", "Text", "Yes/no", "Check mark"};
    // Ctrl-L and List on the content: the paste lists, pasting at the cursor
    // of the text being typed, or at the end of the content outside an edit.
    f.fields[kContent].choice_callback = [](Ui& u, InputForm& form, int field) {
        // The list is supplied through a hook, which may be unset.
        if (!u.hooks.paste_list) {
            note_box(u, kNotAvailableYet);
            return;
        }
        // During an edit the field editor holds the text being typed, so the paste goes through
        // it; outside one, the field's stored text is changed directly.
        if (form.editing) {
            paste_list_into_field(u);
            return;
        }
        std::string& text = *form.fields[static_cast<size_t>(field)].value;
        // Trailing blanks go first, so that a paste lands right after the last visible character;
        // a text of blanks alone becomes empty.
        const size_t end = text.find_last_not_of(' ');
        text.resize(end == std::string::npos ? 0 : end + 1);
        int cursor = static_cast<int>(text.size());
        if (u.hooks.paste_list(u, text, cursor) && text.size() > static_cast<size_t>(kContentMax))
            text.resize(static_cast<size_t>(kContentMax));
    };
    // These are the links that never change. Label's way back, Content's way on and both links of
    // Protected depend on the cell and come from set_field_rules.
    f.fields[kLabel].next = kProtected;
    f.fields[kValueType].prev = kProtected;
    f.fields[kValueType].next = kContent;
    f.fields[kContent].prev = kValueType;
    f.fields[kWidth].next = kLabel;
    f.fields[kWidth].prev = kContent;
    // The handlers run after build_form has returned, so they keep a pointer to the window, which
    // edit_cell holds until the form is closed.
    CellWindow* wp = &w;
    for (auto& d : f.fields) {
        d.handler = [wp](Ui&, InputForm&, int field, int reason) {
            // Calls for any other reason are accepted without touching the cell.
            if (reason != kFieldLeft) return true;
            switch (field) {
            case kLabel: return leave_label(*wp);
            case kProtected: return leave_protected(*wp);
            case kValueType: return leave_type(*wp);
            case kContent: return leave_content(*wp);
            case kWidth: return leave_width(*wp);
            }
            return true;
        };
    }
    f.buttons.push_back({"Ok", kButtonEnter, nullptr, 0, false});
    f.buttons.push_back({"List", kButtonList, nullptr, 0, true});
    f.buttons.push_back({"Cancel", kButtonEsc,
                         [wp](Ui& u, InputForm&, int) {
                             // With nothing changed the form closes at once; otherwise the answer
                             // to the question decides, and No returns to the form.
                             if (!wp->changed) return true;
                             beep(u);
                             return yes_no_box(u, 0, "Abandon changes to this cell?", 0);
                         },
                         0, false});
    // Last, because it indexes the fields added above and completes their links.
    set_field_rules(w);
}

}  // namespace

std::string type_field_text(CellType type) {
    const char* name = cell_type_name(type);
    // A type without a name of its own is shown as a dollar amount.
    return *name != '\0' ? name : "Dollar amount";
}

// The text doubles as the test for a fixed width: callers take an empty result to mean that Width
// can be edited. A notice longer than 22 characters would also need a larger max_length in
// set_field_rules.
std::string fixed_width_text(CellType type) {
    switch (type) {
    case CellType::Number: return "Fixed at 2 characters.";
    case CellType::YesNo: return "Fixed at 3 characters.";
    case CellType::CheckMark: return "Fixed at 1 character.";
    default: return {};
    }
}

bool type_from_text(std::string_view text, CellType& type) {
    const std::string typed = upper(text);
    // An empty text would match YES over zero characters, so it is turned away first.
    if (typed.empty()) return false;
    static const std::pair<const char*, CellType> kNames[] = {
        {"YES", CellType::YesNo},      {"DOLLAR", CellType::DollarAmount},   {"NUMBER", CellType::Number},
        {"TEXT", CellType::Text},      {"CHECK MARK", CellType::CheckMark},
    };
    for (const auto& [name, t] : kNames) {
        const std::string_view full(name);
        // Comparing over the shorter length accepts both abbreviations and longer texts: "t" finds
        // TEXT, and "Dollar amount" matches DOLLAR on its first six letters. The field's own
        // display texts are therefore recognized too.
        const size_t n = std::min(full.size(), typed.size());
        if (typed.compare(0, n, full.substr(0, n)) == 0) {
            type = t;
            return true;
        }
    }
    return false;
}

int cell_window_rows(int dependents) {
    int rows = 5;
    if (dependents <= 0) return rows;
    if (dependents > kShownDependents) ++rows;
    const int shown = std::min(dependents, kShownDependents);
    // Three names to a row, rounded up, plus the heading. One dependent gives 5 + 1 + 1 = 7 rows,
    // 30 give 5 + 10 + 1 = 16, and 31 give 17 because of the "Plus" line.
    return rows + (shown + 2) / 3 + 1;
}

std::vector<std::string> dependents_lines(const std::vector<std::string>& names) {
    std::vector<std::string> lines;
    if (names.empty()) return lines;
    const std::string heading = "--------------- This cell is referenced by the following cells: --------------";
    lines.push_back(heading);
    const int shown = std::min<int>(static_cast<int>(names.size()), kShownDependents);
    for (int i = 0; i < shown; i += 3) {
        std::string row(76, ' ');
        for (int k = 0; k < 3 && i + k < shown; ++k) {
            // Names start at offsets 6, 30 and 54 and are cut to 22 characters. That leaves two
            // blanks between columns, and the third ends exactly at the row's 76 characters, so
            // replace never lengthens the row.
            const size_t at = static_cast<size_t>(6 + 24 * k);  // form columns 7, 31, 55
            std::string name = names[static_cast<size_t>(i + k)].substr(0, 22);
            row.replace(at, name.size(), name);
        }
        lines.push_back(row);
    }
    // With 32 names this reads "Plus 2 others ...".
    if (static_cast<int>(names.size()) > kShownDependents)
        lines.push_back("Plus " + std::to_string(names.size() - kShownDependents) + " others ...");
    return lines;
}

ContentChoice offer_cell_content(Ui& ui, Session& s, int n, const std::string& content) {
    Cell* cell = cell_at(s.tax, n);
    if (cell == nullptr || !is_live(*cell)) return ContentChoice::Unchanged;
    // The trimmed text is both compared and recorded, so typing blanks in front of the old content
    // is no change.
    const std::string text(trim_left(content));
    if (text == cell->rec.content) return ContentChoice::Unchanged;
    // The check comes before anything is recorded, so choosing to edit again or to restore leaves
    // the cell's content as it was.
    const EvaluationOutcome check = check_content(s, n, text);
    bool accept_errors = false;
    if (check.error) {
        bool cancelled = false;
        const int chosen = choice_menu(ui, -1, -1, "", "There was an error in the new contents for this cell.",
                                       {"Edit new expression", "Restore previous cell contents",
                                        "Ignore error; record new value"},
                                       &cancelled);
        // Leaving the menu without a choice also returns to the text, so what was typed is not
        // lost.
        if (cancelled || chosen == 0 || chosen == 1) return ContentChoice::EditAgain;
        if (chosen == 2) return ContentChoice::Restored;
        // Reached by the third choice; record_content is told to take the text despite its error.
        accept_errors = true;
    }
    record_content(s, n, text, accept_errors);
    return ContentChoice::Recorded;
}

int edit_cell(Ui& ui, Session& s, int n) {
    if (s.io == nullptr) return 0;
    Cell* start = cell_at(s.tax, n);
    if (start == nullptr || !is_live(*start)) return 0;
    CellWindow w(ui, s, n);
    // Has to precede the form: the handlers write straight into the cell that start points to.
    w.kept = *start;
    fill_fields(w);
    build_form(w, start->rec.dependents_count);
    const Cell& c = w.cell();
    // A protected cell opens on Protected, where protection can be turned off; otherwise the
    // cursor starts on the content, or on the type when there is no content yet.
    w.form.current = c.rec.protection ? kProtected : (!c.rec.content.empty() ? kContent : kValueType);
    // Starts from the cell's own state, so a cell opened as protected is held at the first attempt
    // to leave with "Yes".
    w.held_on_protected = c.rec.protection != 0;
    if (open_input_form(ui, w.form) == 0) {
        note_box(ui, "Could not open cell-edit form.");
        return 0;
    }
    // After opening, as build_form does not set the inner position used here, and before
    // run_input_form, which returns when the user is done.
    show_dependents(w);
    const int ended = run_input_form(ui, w.form);
    close_input_form(ui, w.form);
    // A negative result is no button index, so it is tested before buttons is indexed.
    const bool cancelled = ended < 0 || w.form.buttons[static_cast<size_t>(ended)].role == kButtonEsc;
    if (cancelled) {
        put_back(w);
        return 0;
    }
    // Each change was written as it was made; a cell still marked for
    // writing is one whose last write failed.
    if (w.changed) return w.cell().dirty ? 0 : 1;
    return 1;
}

int create_cell(Ui& ui, Session& s, CellEditMemory& memory, int cursor_column, int template_cell) {
    if (s.io == nullptr) return 0;
    TaxFile& tf = s.tax;
    const int form_id = tf.current.form_id;
    // Declared outside the loop, so a refused name is handed to the next prompt and need not be
    // typed again.
    std::string name;
    for (;;) {
        AskString ask;
        ask.prompt = "Name for cell being created: ";
        ask.max_length = 8;
        ask.help = "Other forms/fields need a name by which to refer to this item; e.g. 'line31a'.";
        if (!ask_string(ui, ask, name)) return 0;
        if (const std::string problem = name_problem(trimmed(name)); !problem.empty()) {
            warning_box(ui, problem);
            continue;
        }
        if (const std::string taken = cell_name_problem(tf, trimmed(name), form_id); !taken.empty()) {
            error_box(ui, taken);
            continue;
        }
        break;
    }
    const Cell* from = template_cell > 0 ? cell_at(tf, template_cell) : nullptr;
    // The window works on an existing cell, so the cell is created first and deleted again if
    // edit_cell returns 0.
    const int n = orvek::create_cell(s, form_id, trimmed(name), memory.last_created, from);
    if (n == 0) return 0;
    if (edit_cell(ui, s, n) == 0) {
        delete_cell(s, n);
        return 0;
    }
    // Set after the window ended well, so an abandoned cell does not change the type offered for
    // the next one.
    memory.last_created = cell_type(*cell_at(tf, n));
    keep_new_cell(s, n, cursor_column);
    return n;
}

bool confirm_cell_delete(Ui& ui, const TaxFile& tf, int n) {
    const Cell* cell = cell_at(tf, n);
    if (cell == nullptr || !is_live(*cell)) return false;
    const std::string question = "There are " + std::to_string(cell->rec.dependents_count) +
                                 " cells depending on " + cell_description(tf, n) + ". DELETE CELL?";
    return yes_no_box(ui, 0, question, 0);
}

bool delete_cell_after_question(Ui& ui, Session& s, int n) {
    if (!confirm_cell_delete(ui, s.tax, n)) return false;
    delete_cell(s, n);
    return true;
}

bool edit_cell_content_in_place(Ui& ui, Session& s, int n, int screen_row, int screen_col) {
    Cell* cell = cell_at(s.tax, n);
    if (cell == nullptr || !is_live(*cell)) return false;
    FieldEdit e;
    e.row = screen_row;
    e.col = screen_col;
    e.max_length = content_input_length(cell_type(*cell), cell->rec.width);
    e.exits = kExitUpDown | kExitCancel | kExitList;
    std::string text;
    for (;;) {
        const int exit = edit_field(ui, e, text);
        if (exit == kExitCancel) return false;
        if (exit == kExitList) {
            // The list gets the text with the cursor at its end, and may change both.
            int cursor = static_cast<int>(text.size());
            if (!ui.hooks.paste_list)
                note_box(ui, kNotAvailableYet);
            else if (ui.hooks.paste_list(ui, text, cursor) && text.size() > static_cast<size_t>(e.max_length))
                text.resize(static_cast<size_t>(e.max_length));
            e.initial = text;
            // The cut above can leave the cursor beyond the end of the text, hence the limit.
            e.cursor = std::min(cursor, static_cast<int>(text.size()));
            continue;
        }
        switch (offer_cell_content(ui, s, n, text)) {
        case ContentChoice::Recorded: return true;
        case ContentChoice::EditAgain:
            // A given-back Up or Down is void while the text is edited again.
            if (exit == kExitUpDown && !ui.keys.queue.empty()) ui.keys.queue.pop_front();
            e.initial = text;
            e.cursor = static_cast<int>(text.size());
            continue;
        // Unchanged and Restored both end the edit with nothing recorded.
        default: return false;
        }
    }
}

}  // namespace orvek
