/*
 * Runs data-entry forms on a text screen: opening paints the form and sets up its mouse gadgets, a
 * key loop moves between fields, edits them and presses buttons, and closing puts the screen back.
 * A click callback stores a field or button number in the form, and the loop acts on it once
 * get_key returns. Values stay in strings reached through the descriptors, and a field's handler
 * can refuse a new value by returning false. Open forms sit in a slot table with one active;
 * opening a form puts the previous one to sleep. Table and callbacks hold plain pointers, so a
 * form must not move or die while open.
 */
#include "ui/input_form.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "ui/key_table.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orvek {

namespace {

// Longer choice lists are cut to their first six entries before the menu opens.
constexpr int kMaxChoicesShown = 6;
constexpr int kHelpRow = kPauseRow;

// Accepts any index, so callers can pass -1 or an unchecked next/prev link. A negative shown means
// no limit; shown = 3 leaves fields 0 to 2. A field without a value string is never usable, which
// is why code behind this test may dereference value.
bool field_usable(const InputForm& form, int i) {
    if (i < 0 || i >= int(form.fields.size())) return false;
    if (form.shown >= 0 && i >= form.shown) return false;
    return (form.fields[i].flags & kFieldActive) && form.fields[i].value != nullptr;
}

// Weaker than field_usable: an inactive field, or one without a value, is still painted but cannot
// be entered.
bool field_visible(const InputForm& form, int i) {
    return i >= 0 && i < int(form.fields.size()) && (form.shown < 0 || i < form.shown);
}

// Strips blanks only, not tabs; an empty or all-blank string gives "".
std::string trim(std::string_view s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return "";
    size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

// Ignores case and outer blanks, so a stored "yes  " matches the choice "Yes". The casts matter
// because toupper is undefined for negative char values.
bool same_text(std::string_view a, std::string_view b) {
    std::string x = trim(a), y = trim(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(x[i])) != std::toupper(static_cast<unsigned char>(y[i])))
            return false;
    return true;
}

// A field's own choices win over the yes/no flag, which supplies a list only when there are none.
std::vector<std::string> choices_of(const FieldDescriptor& f) {
    if (!f.choices.empty() || !(f.flags & kFieldYesNo)) return f.choices;
    return {"Yes", "No"};
}

bool has_choice_list(const FieldDescriptor& f) { return f.choice_callback || !choices_of(f).empty(); }

// A negative label_col gives the column where the value starts, so that labels of different
// lengths line up on their right. With label_col -20 and a 4-letter label, c = 20 - 4 - 2 = 14:
// label and ": " fill columns 14 to 19 and the value starts at 20. open_input_form repeats this
// sum for f.col, so the two must stay in step.
int label_screen_col(const InputForm& form, const FieldDescriptor& f) {
    int c = f.label_col;
    if (c < 0) c = -c - int(f.label.size()) - 2;
    return form.inner_left - 1 + form.col_offset + std::max(1, c);
}

// A missing handler or a bad index counts as consent. For kFieldLeft, false means the value is
// refused and the field must not be left.
bool call_handler(Ui& ui, InputForm& form, int i, int reason) {
    if (i < 0 || i >= int(form.fields.size())) return true;
    FieldHandler h = form.fields[i].handler;  // the handler may change the table
    return h ? h(ui, form, i, reason) : true;
}

void draw_help(Ui& ui, InputForm& form) {
    if (form.help_row <= 0) return;
    std::string text;
    // With no usable current field the text stays empty, and drawing it wipes the help of the
    // field before.
    if (field_usable(form, form.current)) text = form.fields[form.current].help;
    // A form whose bottom frame is the help row itself has no saved row.
    if (form.help_save) {
        text = text.substr(0, kScreenCols);
        // Padded to the full row so that a shorter text leaves nothing of a longer one behind.
        text.resize(kScreenCols, ' ');
        put_str(ui, kHelpRow, 1, role_attr(ui, kRoleStatus), text);
        return;
    }
    // No room below the form: the help goes into its bottom frame line.
    const int width = form.inner_width;
    // The whole frame line is rebuilt, corners included, which also removes the previous help
    // text.
    std::string line(width + 2, char(205));
    line.front() = char(212);
    line.back() = char(190);
    if (!text.empty()) {
        // The cut keeps some frame visible on both sides: at width 40 the text has at most 36
        // characters, 38 with its blanks, and starts at offset 2 of the 42-character line.
        std::string t = " " + text.substr(0, std::max(0, width - 4)) + " ";
        line.replace((line.size() - t.size()) / 2, t.size(), t);
    }
    write_on_frame(ui, form.window, form.help_row, form.inner_left - 1, role_attr(ui, kRoleFrame), line);
}

// Switching on is selective for fields, since hidden or inactive ones must stay deaf to clicks;
// buttons are all switched together.
void set_form_gadgets(Ui& ui, InputForm& form, bool on) {
    for (int i = 0; i < int(form.fields.size()); ++i) {
        int g = form.fields[i].gadget;
        if (!g) continue;
        if (on && field_usable(form, i))
            activate_gadget(ui, g);
        else
            deactivate_gadget(ui, g);
    }
    for (auto& b : form.buttons)
        if (b.gadget) on ? activate_gadget(ui, b.gadget) : deactivate_gadget(ui, b.gadget);
}

void press_button(Ui& ui, InputForm& form, int i) {
    if (i < 0 || i >= int(form.buttons.size())) return;
    // Works on a copy, because the callback receives the form and may change its button list.
    FormButton b = form.buttons[i];
    // A callback replaces the button's role: the form ends only if it returns true, and the role
    // flags below are not looked at.
    if (b.callback) {
        if (b.callback(ui, form, i)) {
            form.done = true;
            form.result = i;
        }
        return;
    }
    if (b.role & (kButtonEnter | kButtonEsc)) {
        form.done = true;
        form.result = i;
    } else if (b.role & kButtonList) {
        field_choice_list(ui, form);
    }
}

void place_buttons(Ui& ui, InputForm& form) {
    const int n = int(form.buttons.size());
    if (n == 0) return;
    std::vector<int> widths;
    int total = 0, widest = 0;
    for (const auto& b : form.buttons) {
        widths.push_back(int(b.label.size()) + 4);
        total += widths.back();
        widest = std::max(widest, widths.back());
    }
    const int right = form.inner_left + form.inner_width - 1;
    const int bottom = form.inner_top + form.inner_height - 1;
    InputForm* fp = &form;
    for (int i = 0; i < n; ++i) {
        int row = form.inner_top, col = form.inner_left;
        switch (form.button_layout) {
        case kButtonsRight:
            // Buttons are three rows tall, so they stack without gaps; all start at the column
            // that lets the widest one end at the right edge.
            row = form.inner_top + 3 * i;
            col = right - widest + 1;
            break;
        case kButtonsTopRight: {
            int after = 0;
            // Width of everything to the right of this button, with one blank column between
            // neighbours, so the last button ends at the right edge.
            for (int j = i + 1; j < n; ++j) after += widths[j] + 1;
            row = form.inner_top;
            col = right - after - widths[i] + 1;
            break;
        }
        default: {  // a row along the bottom, spread evenly
            // With an inner width of 40 and buttons of 10 and 6, spacing is (40 - 16) / 2 = 12 and
            // the margin (40 - 12 - 16) / 2 = 6. The buttons start at offsets 6 and 28, leaving 6
            // columns free at the right as well.
            int spacing = std::max(0, (form.inner_width - total) / n);
            col = form.inner_left + std::max(0, (form.inner_width - (n - 1) * spacing - total) / 2);
            for (int j = 0; j < i; ++j) col += widths[j] + spacing;
            row = bottom - 2;
            break;
        }
        }
        // Needs enter_button to be settled already, so open_input_form resolves the roles before
        // it calls this.
        int flags = i == form.enter_button ? kGadgetDefault : 0;
        form.buttons[i].gadget =
            create_button(ui, row, std::max(1, col), flags, form.buttons[i].label, widths[i],
                          [fp, i](Ui& u, int, int, int, int, int, int) {
                              // The press is only noted here, because this can run deep inside
                              // get_key or edit_field. A running edit is asked to finish first, so
                              // its text is stored and checked before run_input_form presses the
                              // button.
                              fp->pressed_button = i;
                              if (fp->editing) request_field_finish(u);
                          });
    }
}

void edit_current(Ui& ui, InputForm& form, bool replace);

}  // namespace

// Field rows count from 1 inside the form: with offset 0, row 1 is inner_top. The inner position
// is set when the form opens.
int field_screen_row(const InputForm& form, int i) {
    return form.inner_top - 1 + form.row_offset + form.fields[i].row;
}

// Uses the col that open_input_form works out from the label, so it holds once the form has been
// opened.
int field_screen_col(const InputForm& form, int i) {
    return form.inner_left - 1 + form.col_offset + form.fields[i].col;
}

int first_field(const InputForm& form) {
    for (int i = 0; i < int(form.fields.size()); ++i)
        if (field_usable(form, i)) return i;
    return -1;
}

int last_field(const InputForm& form) {
    for (int i = int(form.fields.size()) - 1; i >= 0; --i)
        if (field_usable(form, i)) return i;
    return -1;
}

// An explicit link wins if its target is usable; otherwise the search runs through the table in
// order and wraps. The last step tries the starting field itself, so a lone usable field is its
// own successor. From -1 the search begins at field 0.
int next_field(const InputForm& form, int from) {
    const int n = int(form.fields.size());
    if (from >= 0 && from < n && field_usable(form, form.fields[from].next)) return form.fields[from].next;
    for (int k = 1; k <= n; ++k) {
        int i = ((from + k) % n + n) % n;
        if (field_usable(form, i)) return i;
    }
    return from;
}

int prev_field(const InputForm& form, int from) {
    const int n = int(form.fields.size());
    if (from >= 0 && from < n && field_usable(form, form.fields[from].prev)) return form.fields[from].prev;
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++: from field 0 of 5, -1 % 5 is -1,
        // and adding 5 before the second remainder gives 4.
        int i = ((from - k) % n + n) % n;
        if (field_usable(form, i)) return i;
    }
    return from;
}

namespace {

// The nearest field on the closest row in direction dir (-1 up, +1 down).
int field_beside(const InputForm& form, int from, int dir) {
    if (from < 0 || from >= int(form.fields.size())) return first_field(form);
    const FieldDescriptor& cur = form.fields[from];
    int best = -1, best_row = 0, best_dist = 0;
    for (int i = 0; i < int(form.fields.size()); ++i) {
        if (!field_usable(form, i)) continue;
        const FieldDescriptor& f = form.fields[i];
        // Row distance in the direction of travel; zero or less means the same row or the wrong
        // side, which also rules out the starting field.
        int rd = (f.row - cur.row) * dir;
        if (rd <= 0) continue;
        int dist = std::abs(f.col - cur.col);
        // Row distance decides first and column distance breaks ties; on a full tie the earlier
        // field in the table stays.
        if (best < 0 || rd < best_row || (rd == best_row && dist < best_dist)) {
            best = i;
            best_row = rd;
            best_dist = dist;
        }
    }
    if (best >= 0) return best;
    // Nothing further that way, so wrap round. This goes by table order, not by screen position.
    return dir < 0 ? last_field(form) : first_field(form);
}

}  // namespace

int field_above(const InputForm& form, int from) { return field_beside(form, from, -1); }
int field_below(const InputForm& form, int from) { return field_beside(form, from, +1); }

void redraw_field(Ui& ui, InputForm& form, int i) {
    // A form with neither a window nor a saved area is not on the screen, so there is nothing to
    // paint.
    if (i < 0 || i >= int(form.fields.size()) || (form.window == 0 && form.save == 0)) return;
    FieldDescriptor& f = form.fields[i];
    const int row = field_screen_row(form, i);
    const int lcol = label_screen_col(form, f);
    const int col = field_screen_col(form, i);
    const int right = std::min(kScreenCols, form.inner_left + form.inner_width - 1);
    if (row < 1 || row > kScreenRows) return;
    // Cuts text at the form's right edge. A start column outside the form draws nothing, which
    // also keeps the resize length positive.
    auto put_clipped = [&](int r, int c, uint8_t attr, std::string s) {
        if (c < 1 || c > right) return;
        if (c + int(s.size()) - 1 > right) s.resize(right - c + 1);
        put_str(ui, r, c, attr, s);
    };
    const int rows = std::max(1, f.rows);
    if (!field_visible(form, i)) {
        // A hidden field is blanked from the start of its label to the end of its value, over all
        // its rows.
        int width = col + f.max_length - lcol;
        for (int r = 0; r < rows; ++r)
            put_clipped(row + r, lcol, role_attr(ui, kRoleInterior), std::string(std::max(0, width), ' '));
        return;
    }
    if (!f.label.empty()) put_clipped(row, lcol, role_attr(ui, kRoleNormal), f.label + ": ");
    std::string value = f.value ? *f.value : std::string();
    // The highlight needs both conditions, so a sleeping form shows no current field.
    const bool current = form.current == i && (form.flags & kFormActive);
    const uint8_t attr = current ? field_colour(ui) : role_attr(ui, kRoleNormal);
    for (int r = 0; r < rows; ++r) {
        // max_length is the length of one row. With max_length 20, the second row shows characters
        // 20 to 39; rows past the end of the value are blank.
        std::string part = value.size() > size_t(r * f.max_length) ? value.substr(r * f.max_length, f.max_length)
                                                                   : std::string();
        part.resize(f.max_length, ' ');
        put_clipped(row + r, col, attr, part);
    }
}

// Returns true when i is the current field afterwards, false when it is unusable or the old
// field's handler refuses to let go.
bool set_current_field(Ui& ui, InputForm& form, int i) {
    if (!field_usable(form, i)) return false;
    // The skip request is used up even when the target is already current, so it cannot leak into
    // a later move.
    const bool skip = form.skip_leave_handler;
    form.skip_leave_handler = false;
    if (i == form.current) return true;
    const int old = form.current;
    // Asked before anything changes, so a refusal leaves current and the screen as they were.
    if (!skip && field_usable(form, old) && (form.fields[old].flags & kFieldCallOnLeave) &&
        !call_handler(ui, form, old, kFieldLeft))
        return false;
    form.current = i;
    redraw_field(ui, form, old);
    redraw_field(ui, form, i);
    draw_help(ui, form);
    if (form.fields[i].flags & kFieldCallOnEntry) {
        // The answer is ignored, since the field has already been entered. The redraw after it
        // shows a value the handler may have filled in.
        call_handler(ui, form, i, kFieldEntered);
        redraw_field(ui, form, i);
    }
    return true;
}

void field_choice_list(Ui& ui, InputForm& form) {
    const int i = form.current;
    if (!field_usable(form, i)) {
        beep(ui);
        return;
    }
    FieldDescriptor& f = form.fields[i];
    if (f.choice_callback) {
        // Copied first, as the callback may alter the field table it is stored in. It does the
        // whole job itself: no value is stored and no handler is called here.
        ChoiceCallback cb = f.choice_callback;
        cb(ui, form, i);
        redraw_field(ui, form, i);
        return;
    }
    std::vector<std::string> choices = choices_of(f);
    if (choices.empty()) {
        warning_box(ui, "List request not available now.");
        return;
    }
    if (int(choices.size()) > kMaxChoicesShown) choices.resize(kMaxChoicesShown);
    ChoiceMenu menu;
    menu.entries = choices;
    menu.help = f.help + " Q-no change;";
    menu.exits = kExitQuit;
    menu.initial = 0;
    for (int c = 0; c < int(choices.size()); ++c)
        if (same_text(choices[c], *f.value)) {
            // Menu entries count from 1, so a match at index 2 gives 3; 0 remains when the value
            // matches no choice.
            menu.initial = c + 1;
            break;
        }
    ChoiceResult r = choice_menu(ui, menu);
    if (r.entry == 0) return;
    std::string chosen = choices[r.entry - 1].substr(0, f.max_length);
    // During an edit the choice goes into the open editor together with Enter. Writing the value
    // directly would be lost, because edit_current stores the editor's text over it afterwards.
    if (form.editing) {
        paste_into_field(ui, 1, chosen, kKeyEnter);
        return;
    }
    std::string old = *f.value;
    *f.value = chosen;
    // Outside an edit the value is stored first so that the handler can check it; a refusal puts
    // the old one back. On success the handler has already been asked, hence the skip before
    // moving on.
    if (call_handler(ui, form, i, kFieldLeft)) {
        redraw_field(ui, form, i);
        form.skip_leave_handler = true;
        set_current_field(ui, form, next_field(form, i));
    } else {
        *form.fields[i].value = old;
        redraw_field(ui, form, i);
    }
}

namespace {

// Edits the current field until its handler accepts the text or the user leaves by cancel or list.
// With replace the editor starts empty, as for a freshly typed character.
void edit_current(Ui& ui, InputForm& form, bool replace) {
    const int i = form.current;
    if (!field_usable(form, i)) {
        beep(ui);
        return;
    }
    const std::string before = *form.fields[i].value;
    form.editing = true;
    // Enter must end the edit, not press the form's default button.
    std::vector<int> saved_flags;
    for (auto& b : form.buttons) {
        const Gadget* g = find_gadget(ui, b.gadget);
        // One entry per button, even for a button without a gadget, because the restoring loop
        // below looks flags up by button index. The button list must therefore keep its size and
        // order during the edit.
        saved_flags.push_back(g ? g->flags : 0);
        if (!g) continue;
        if (!b.stays_active) deactivate_gadget(ui, b.gadget);
        // The default mark is also taken from buttons that stay active; those still answer the
        // mouse and their hot key.
        gadget_table(ui).gadgets[b.gadget - 1].flags &= ~kGadgetDefault;
    }
    FieldDescriptor& f = form.fields[i];
    FieldEdit e;
    e.row = field_screen_row(form, i);
    e.col = field_screen_col(form, i);
    e.colour = field_colour(ui);
    e.initial = replace ? std::string() : *f.value;
    e.numeric = f.flags & kFieldNumeric;
    e.max_length = f.max_length;
    e.exits = kExitUpDown | kExitCancel | kExitFields | kExitFinish | (has_choice_list(f) ? kExitList : 0);
    e.help = f.help;
    e.help_title = f.menu_title;
    InputForm* fp = &form;
    // Handles Ctrl-L inside the editor. editing is still true at that point, so field_choice_list
    // pastes its choice instead of storing it.
    e.key_callback = [fp](Ui& u, Key& k) {
        if (k.code != kKeyCtrlL || !has_choice_list(fp->fields[fp->current])) return false;
        field_choice_list(u, *fp);
        return true;
    };

    for (;;) {
        std::string out;
        int r = edit_field(ui, e, out);
        FieldDescriptor& fd = form.fields[i];
        if (r == kExitCancel) {
            *fd.value = before;
            // The handler still runs, now seeing the old value again, but its answer cannot hold
            // up a cancel.
            call_handler(ui, form, i, kFieldLeft);
            break;
        }
        *fd.value = out;
        if (r == kExitList) {  // only when the key callback did not take Ctrl-L
            // Cleared before the list opens, because the editor has returned and a choice must now
            // be stored directly rather than pasted.
            form.editing = false;
            field_choice_list(ui, form);
            break;
        }
        if (!call_handler(ui, form, i, kFieldLeft)) {
            // Edit again; a key given back for moving on is void now.
            if ((r == kExitUpDown || r == kExitFields) && !ui.keys.queue.empty()) ui.keys.queue.pop_front();
            // A button press that ended this edit is dropped too, so the button does not act on a
            // refused value.
            form.pressed_button = -1;
            // Read back from the field because the handler may have corrected it; this also means
            // a replace edit does not start empty again.
            e.initial = *form.fields[i].value;
            continue;
        }
        if (r == 0) {
            // The handler has just accepted the value, so the move to the next field must not ask
            // it a second time.
            form.skip_leave_handler = true;
            form.editing = false;
            redraw_field(ui, form, i);
            set_current_field(ui, form, next_field(form, i));
        } else {
            form.skip_leave_handler = true;  // the given-back key or the button moves on
        }
        break;
    }
    form.editing = false;
    for (size_t b = 0; b < form.buttons.size(); ++b) {
        int g = form.buttons[b].gadget;
        if (!find_gadget(ui, g)) continue;
        auto& flags = gadget_table(ui).gadgets[g - 1].flags;
        // Puts back just the active and default bits and leaves the gadget's other flags as they
        // are now.
        flags = (flags & ~(kGadgetActive | kGadgetDefault)) | (saved_flags[b] & (kGadgetActive | kGadgetDefault));
    }
    redraw_field(ui, form, i);
}

// Offers no entries of its own: the key of the chosen exit goes to the front of the key queue, and
// run_input_form then acts on it as if it had been typed.
void form_help_menu(Ui& ui, InputForm& form) {
    ChoiceMenu menu;
    const bool usable = field_usable(form, form.current);
    menu.help = usable ? form.fields[form.current].help : std::string();
    if (usable) menu.title = form.fields[form.current].menu_title;
    menu.help += " E-last field;H-first field;Q-cancel form";
    menu.exits = kExitFirstScreen | kExitLastScreen | kExitQuit | kExitCalculator;
    if (usable && has_choice_list(form.fields[form.current])) menu.exits |= kExitList;
    ChoiceResult r = choice_menu(ui, menu);
    if (r.exit && r.key) push_key_front(ui, r.key, 0);
}

}  // namespace

// Returns the slot number from 1, or 0 when all slots are taken or the window or screen save
// fails. Those failures come before the slot table and the previously active form are touched, so
// that form simply carries on.
int open_input_form(Ui& ui, InputForm& form) {
    FormTable& t = input_toolkit(ui).forms;
    int slot = -1;
    for (int s = 0; s < kMaxInputForms; ++s)
        if (!t.slots[s]) {
            slot = s;
            break;
        }
    if (slot < 0) return 0;

    // Three is the smallest size whose frame still leaves one cell inside.
    int height = std::clamp(form.height, 3, kScreenRows);
    int width = std::clamp(form.width, 3, kScreenCols);
    // A negative row centres the form: height 11 on 25 rows gives 14 / 2 + 1 = 8, so it covers
    // rows 8 to 18 with 7 free on each side.
    int top = form.row < 0 ? (kScreenRows - height) / 2 + 1 : std::clamp(form.row, 1, kScreenRows);
    int left = form.col < 0 ? (kScreenCols - width) / 2 + 1 : std::clamp(form.col, 1, kScreenCols);
    form.window = form.save = 0;
    if (form.flags & kFormFramed) {
        // The window is asked for by its interior, one cell in from each edge of the form, and the
        // real position is then read back from it.
        form.window = open_window(ui, top + 1, height - 2, left + 1, width - 2, 0);
        if (!form.window) return 0;
        const Window& w = ui.screen.windows[form.window - 1];
        form.inner_top = w.top;
        form.inner_left = w.left;
        form.inner_height = w.height;
        form.inner_width = w.width;
    } else {
        form.save = scr_save(ui, top, height, left, width);
        if (!form.save) return 0;
        form.inner_top = top;
        form.inner_left = left;
        // Without a window the interior is cut at the screen edge: top 20 on 25 rows leaves at
        // most 6 rows.
        form.inner_height = std::min(height, kScreenRows - top + 1);
        form.inner_width = std::min(width, kScreenCols - left + 1);
        fill_rect(ui, form.inner_top, form.inner_height, form.inner_left, form.inner_width,
                  role_attr(ui, kRoleInterior));
    }
    // The help row below the form when there is room, else its bottom frame line.
    const int frame_bottom = form.inner_top + form.inner_height - ((form.flags & kFormFramed) ? 0 : 1);
    form.help_row = 0;
    form.help_save = 0;
    if (frame_bottom < kHelpRow) {
        form.help_save = scr_save(ui, kHelpRow, 1, 1, kScreenCols);
        if (form.help_save) form.help_row = kHelpRow;
    } else if (form.flags & kFormFramed) {
        form.help_row = frame_bottom;
    }

    if (t.active >= 0 && t.slots[t.active]) {
        InputForm& prev = *t.slots[t.active];
        // Cleared before the redraw so that the old form's current field loses its highlight.
        prev.flags &= ~kFormActive;
        set_form_gadgets(ui, prev, false);
        redraw_field(ui, prev, prev.current);
    }
    t.slots[slot] = &form;
    t.active = slot;
    form.slot = slot + 1;
    form.flags |= kFormActive;
    form.done = false;
    form.result = -1;
    form.pressed_button = -1;
    form.clicked_field = -1;
    form.editing = false;
    form.skip_leave_handler = false;
    form.prev_pointer = pointer_state(ui, 4 | 8);

    if (!form.title.empty()) {
        std::string title = form.title.substr(0, form.inner_width);
        // Centres the title. Without a frame it takes the first interior row, so a field placed
        // there shares that row with it.
        const int col = form.inner_left + (form.inner_width - int(title.size())) / 2;
        if (form.flags & kFormFramed)
            write_on_frame(ui, form.window, form.inner_top - 1, col, role_attr(ui, kRoleHighlight), title);
        else
            put_str(ui, form.inner_top, col, role_attr(ui, kRoleHighlight), title);
    }

    InputForm* fp = &form;
    for (int i = 0; i < int(form.fields.size()); ++i) {
        FieldDescriptor& f = form.fields[i];
        f.rows = std::max(1, f.rows);
        // All rows of a field together hold at most kScreenCols characters: on 80 columns a
        // two-row field gets no more than 40 per row.
        f.max_length = std::clamp(f.max_length, 1, kScreenCols / f.rows);
        int lc = f.label_col < 0 ? -f.label_col - int(f.label.size()) - 2 : f.label_col;
        lc = std::max(1, lc);
        // Overwrites any col given by the caller. Without a label the value starts where the label
        // would have.
        f.col = f.label.empty() ? lc : lc + int(f.label.size()) + 2;
        int row = field_screen_row(form, i), col = field_screen_col(form, i);
        // Hidden and inactive fields get a gadget as well, switched off below, so set_shown_fields
        // can enable them later without creating one. When no gadget is free the number is 0 and
        // the field has no mouse area.
        f.gadget = create_gadget(ui, row, f.rows, col, f.max_length, kClickArea,
                                 [fp, i](Ui&, int, int, int, int, int, int) { fp->clicked_field = i; });
        if (f.gadget && !field_usable(form, i)) deactivate_gadget(ui, f.gadget);
    }

    for (size_t b = 0; b < form.buttons.size(); ++b) {
        const int role = form.buttons[b].role;
        // A button number already set is kept; otherwise the first button with the role gets it.
        if (form.enter_button < 0 && (role & kButtonEnter)) form.enter_button = int(b);
        if (form.esc_button < 0 && (role & kButtonEsc)) form.esc_button = int(b);
        if (form.list_button < 0 && (role & kButtonList)) form.list_button = int(b);
    }
    place_buttons(ui, form);

    // A usable starting field chosen by the caller is respected. If no field is usable, current
    // becomes -1, which field_usable rejects everywhere.
    if (!field_usable(form, form.current)) form.current = first_field(form);
    for (int i = 0; i < int(form.fields.size()); ++i) redraw_field(ui, form, i);
    draw_help(ui, form);
    if (field_usable(form, form.current) && (form.fields[form.current].flags & kFieldCallOnEntry)) {
        call_handler(ui, form, form.current, kFieldEntered);
        redraw_field(ui, form, form.current);
    }
    return form.slot;
}

namespace {

// The keys of a form outside its fields, each true when it was taken (a
// key that is not beeps).
using FormKey = bool (*)(Ui&, InputForm&, Key);

// Reports the key as taken even when the field's handler refuses the move, so a refusal does not
// beep here. The other movement keys do the same.
bool to_next_field(Ui& ui, InputForm& form, Key) {
    set_current_field(ui, form, next_field(form, form.current));
    return true;
}

bool to_previous_field(Ui& ui, InputForm& form, Key) {
    set_current_field(ui, form, prev_field(form, form.current));
    return true;
}

bool to_field_above(Ui& ui, InputForm& form, Key) {
    set_current_field(ui, form, field_above(form, form.current));
    return true;
}

bool to_field_below(Ui& ui, InputForm& form, Key) {
    set_current_field(ui, form, field_below(form, form.current));
    return true;
}

bool to_first_field(Ui& ui, InputForm& form, Key) {
    // With no usable field this passes -1, which set_current_field turns down without any change.
    set_current_field(ui, form, first_field(form));
    return true;
}

bool to_last_field(Ui& ui, InputForm& form, Key) {
    set_current_field(ui, form, last_field(form));
    return true;
}

// An Enter button takes the key over entirely; only a form without one uses Enter to edit the
// current field, keeping its text.
bool enter_on_form(Ui& ui, InputForm& form, Key) {
    if (form.enter_button >= 0)
        press_button(ui, form, form.enter_button);
    else
        edit_current(ui, form, false);
    return true;
}

// A printable key starts an edit of the current field with itself.
bool typed_on_form(Ui& ui, InputForm& form, Key k) {
    if (k.ch < 32 || k.ch > 255 || !field_usable(form, form.current)) return false;
    // The character goes back into the queue before the edit starts, so the editor reads it as the
    // first one typed into an empty field.
    push_key_front(ui, kKeyChar, k.ch);
    edit_current(ui, form, true);
    return true;
}

bool list_on_form(Ui& ui, InputForm& form, Key) {
    const int cur = form.current;
    // A list button makes the key valid for any field; field_choice_list then beeps or warns if
    // the current one has nothing to offer.
    if (form.list_button < 0 && !(field_usable(form, cur) && has_choice_list(form.fields[cur]))) return false;
    field_choice_list(ui, form);
    return true;
}

bool help_on_form(Ui& ui, InputForm& form, Key) {
    form_help_menu(ui, form);
    return true;
}

bool calculator_on_form(Ui& ui, InputForm&, Key) {
    if (!ui.hooks.calculator) return false;
    ui.hooks.calculator(ui);
    // Clears the bottom row once the calculator returns.
    clear_status(ui, kScreenRows);
    return true;
}

bool escape_on_form(Ui& ui, InputForm& form, Key) {
    if (form.esc_button < 0) return false;
    press_button(ui, form, form.esc_button);
    return true;
}

bool trace_on_form(Ui& ui, InputForm&, Key) {
    if (!ui.hooks.trace) return false;
    ui.hooks.trace(ui);
    return true;
}

bool alt_on_form(Ui&, InputForm&, Key k) { return k.ch == 0; }  // 0: a gadget acted

// Maps key codes to handlers. A code missing here finds no handler and beeps, just like a handler
// returning false.
constexpr KeyBinding<FormKey> kFormKeys[] = {
    {kKeyTab, to_next_field},       {kKeyRight, to_next_field},
    {kKeyShiftTab, to_previous_field}, {kKeyLeft, to_previous_field},
    {kKeyUp, to_field_above},       {kKeyDown, to_field_below},
    {kKeyHome, to_first_field},     {kKeyPgUp, to_first_field},
    {kKeyEnd, to_last_field},       {kKeyPgDn, to_last_field},
    {kKeyEnter, enter_on_form},     {kKeyChar, typed_on_form},
    {kKeyCtrlL, list_on_form},      {kKeyF1, help_on_form},
    {kKeyF2, calculator_on_form},   {kKeyEsc, escape_on_form},
    {kKeyF9, trace_on_form},        {kKeyAlt, alt_on_form},
};

}  // namespace

// Returns the index of the button that ended the form, or -1 if the form is not open. The form
// stays open afterwards, so it can be run again or its values read before close_input_form.
int run_input_form(Ui& ui, InputForm& form) {
    if (form.slot == 0) return -1;
    form.done = false;
    form.result = -1;
    while (!form.done) {
        draw_help(ui, form);
        if (field_usable(form, form.current))
            set_cursor(ui, field_screen_row(form, form.current), field_screen_col(form, form.current));
        Key k = get_key(ui, true);
        if (form.pressed_button >= 0) {
            int b = form.pressed_button;
            // Cleared before the press, since the button's action may itself run code that notes a
            // new press.
            form.pressed_button = -1;
            press_button(ui, form, b);
            continue;
        }
        if (form.clicked_field >= 0) {
            int f = form.clicked_field;
            form.clicked_field = -1;
            // The first click on a field selects it; a click on the field already current starts
            // an edit.
            if (f == form.current)
                edit_current(ui, form, false);
            else
                set_current_field(ui, form, f);
            continue;
        }
        const FormKey handler = key_handler(kFormKeys, k.code);
        const bool handled = handler != nullptr && handler(ui, form, k);
        // A given-back key moves on without asking the left field's handler twice; only once.
        if (k.code != kKeyAlt) form.skip_leave_handler = false;
        if (!handled) beep(ui);
    }
    return form.result;
}

// Shows the first count fields, or all of them when count is negative; the others are blanked and
// their gadgets switched off.
void set_shown_fields(Ui& ui, InputForm& form, int count) {
    form.shown = count;
    for (int i = 0; i < int(form.fields.size()); ++i) {
        if (int g = form.fields[i].gadget) {
            // Gadgets of a sleeping form stay off; set_form_gadgets enables them when the form
            // becomes active again.
            if (field_usable(form, i) && (form.flags & kFormActive))
                activate_gadget(ui, g);
            else
                deactivate_gadget(ui, g);
        }
        redraw_field(ui, form, i);
    }
    if (!field_usable(form, form.current)) {
        // When the current field has been hidden, the first usable one takes over without any
        // leave or entry handler being called.
        form.current = first_field(form);
        redraw_field(ui, form, form.current);
    }
    draw_help(ui, form);
}

void close_input_form(Ui& ui, InputForm& form) {
    FormTable& t = input_toolkit(ui).forms;
    // Makes a second close harmless and stops a copy of an open form from emptying the slot of the
    // original.
    if (form.slot < 1 || form.slot > kMaxInputForms || t.slots[form.slot - 1] != &form) return;
    for (auto& f : form.fields)
        if (f.gadget) {
            // The area need not be cleared, as the saved screen is put back below.
            free_gadget(ui, f.gadget, false);
            f.gadget = 0;
        }
    for (auto& b : form.buttons)
        if (b.gadget) {
            free_gadget(ui, b.gadget, false);
            b.gadget = 0;
        }
    // Undoes the saves in reverse order of opening: the help row first, then the form's own area.
    if (form.help_save) scr_restore(ui, form.help_save, true);
    if (form.window)
        close_window(ui, form.window, true);
    else if (form.save)
        scr_restore(ui, form.save, true);
    pointer_state(ui, form.prev_pointer);
    form.window = form.save = form.help_save = form.help_row = 0;
    form.flags &= ~kFormActive;
    t.slots[form.slot - 1] = nullptr;
    form.slot = 0;
    // True only if the closed form was the active one; closing a sleeping form leaves the active
    // form alone.
    if (t.active >= 0 && t.slots[t.active] == nullptr) {
        // The most recently opened form still open becomes active again.
        t.active = -1;
        for (int s = kMaxInputForms - 1; s >= 0; --s)
            if (t.slots[s]) {
                t.active = s;
                break;
            }
        if (t.active >= 0) {
            InputForm& prev = *t.slots[t.active];
            // Set before the redraw, which highlights the current field only in an active form.
            prev.flags |= kFormActive;
            set_form_gadgets(ui, prev, true);
            redraw_field(ui, prev, prev.current);
        }
    }
}

}  // namespace orvek
