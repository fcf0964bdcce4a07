#include "ui/field_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "ui/gadgets.h"
#include "ui/input_form.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orvek {

const std::vector<ExitCommandInfo>& exit_command_table() {
    static const std::vector<ExitCommandInfo> table = {
        {kExitList, 'L', "list choices", "<Ctrl-L>", kKeyCtrlL},
        {kExitDelete, 'D', "delete", "<Del>", kKeyDel},
        {kExitInsert, 'I', "insert", "<Ins>", kKeyIns},
        {kExitPrevScreen, 'P', "prev screen", "<PgUp>", kKeyPgUp},
        {kExitNextScreen, 'N', "next screen", "<PgDn>", kKeyPgDn},
        {kExitFirstScreen, 'H', "first screen", "<Home>", kKeyHome},
        {kExitLastScreen, 'E', "last screen", "<End>", kKeyEnd},
        {kExitBackup, 'B', "backup", "<TAB>", kKeyTab},
        {kExitCancel, 'C', "cancel edit", "<Esc>", kKeyEsc},
        {kExitQuit, 'Q', "quit", "<Esc>", kKeyEsc},
        {kExitCalculator, 'Z', "calculator", "<F2>", kKeyF2},
    };
    return table;
}

const ExitCommandInfo* find_exit_command(int bit) {
    for (const auto& e : exit_command_table())
        if (e.bit == bit) return &e;
    return nullptr;
}

EditStack& edit_stack(Ui& ui) { return input_toolkit(ui).edits; }
int edit_depth(Ui& ui) { return int(edit_stack(ui).levels.size()); }

uint8_t field_colour(const Ui& ui) { return inverse_attr(role_attr(ui, kRoleNormal)); }
uint8_t region_colour(const Ui& ui) { return role_attr(ui, kRoleHighlight); }

namespace {

bool is_blank(char c) { return c == ' '; }

// Room for one more character: a field padded with blanks gives up its last one.
bool make_room(EditLevel& e, int count) {
    while (int(e.text.size()) + count > e.max_length) {
        if (e.text.empty() || e.text.back() != ' ' || int(e.text.size()) - 1 < e.cursor) return false;
        e.text.pop_back();
    }
    return true;
}

void clamp_cursor(EditLevel& e) {
    e.cursor = std::clamp(e.cursor, 0, std::max(0, std::min<int>(int(e.text.size()), e.max_length)));
}

void draw_level(Ui& ui, EditLevel& e) {
    if (e.width <= 0) return;
    clamp_cursor(e);
    // Keep the cursor in view when the field is wider than the screen allows.
    const int at = std::min(e.cursor, e.max_length - 1);
    if (at < e.offset) e.offset = at;
    if (at >= e.offset + e.width) e.offset = at - e.width + 1;
    e.offset = std::clamp(e.offset, 0, std::max(0, e.max_length - e.width));
    std::string shown;
    uint8_t attr;
    if (e.untouched) {
        shown = e.default_text;
        shown.resize(std::max<size_t>(shown.size(), e.max_length), '_');
        attr = role_attr(ui, kRoleNormal);
    } else {
        shown = e.text;
        shown.resize(std::max<size_t>(shown.size(), e.max_length), ' ');
        attr = e.colour;
    }
    shown = shown.substr(std::min<size_t>(e.offset, shown.size()));
    shown.resize(e.width, ' ');
    put_str(ui, e.row, e.col, attr, shown);
    if (!e.untouched && e.mark_start >= 0 && e.mark_end > e.mark_start) {
        int from = std::max(e.mark_start, e.offset), to = std::min(e.mark_end, e.offset + e.width);
        if (to > from)
            put_str(ui, e.row, e.col + from - e.offset, region_colour(ui), shown.substr(from - e.offset, to - from));
    }
    set_cursor(ui, e.row, e.col + e.cursor - e.offset);
}

void touch(EditLevel& e) {
    if (!e.untouched) return;
    e.untouched = false;
}

void clear_mark(EditLevel& e) { e.mark_start = e.mark_end = -1; }

void erase(EditLevel& e, int from, int count) {
    from = std::clamp(from, 0, int(e.text.size()));
    count = std::clamp(count, 0, int(e.text.size()) - from);
    e.text.erase(from, count);
}

bool insert_text(Ui& ui, EditLevel& e, std::string_view s) {
    if (!make_room(e, int(s.size()))) {
        error_box(ui, "Too many characters.");
        return false;
    }
    e.cursor = std::clamp(e.cursor, 0, int(e.text.size()));
    e.text.insert(e.cursor, s);
    e.cursor += int(s.size());
    return true;
}

int word_left(const std::string& t, int pos) {
    pos = std::min(pos, int(t.size()));
    while (pos > 0 && is_blank(t[pos - 1])) --pos;
    while (pos > 0 && !is_blank(t[pos - 1])) --pos;
    return pos;
}

int word_right(const std::string& t, int pos) {
    int n = int(t.size());
    while (pos < n && !is_blank(t[pos])) ++pos;
    while (pos < n && is_blank(t[pos])) ++pos;
    return pos;
}

int end_of_text(const std::string& t) {
    int n = int(t.size());
    while (n > 0 && is_blank(t[n - 1])) --n;
    return n;
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

void not_available(Ui& ui, const char* what) { warning_box(ui, std::string(what) + " request not available now."); }

// F1 without a caller's help: the lettered menu of editing commands and exits.
void help_menu(Ui& ui, EditLevel& e, int exits, const std::string& help, const std::string& title) {
    ChoiceMenu menu;
    menu.title = title;
    menu.help = e.mark_start >= 0 && e.mark_end > e.mark_start ? "D-delete region;" : "D-delete character;";
    menu.help += "I-insert character;E-end of text;H-beginning of text;";
    menu.help += help;
    // The editing keys are always on offer; the caller's exits follow them.
    menu.exits = (exits & ~(kExitHelp | kExitFields | kExitUpDown | kExitFinish)) | kExitDelete | kExitInsert |
                 kExitFirstScreen | kExitLastScreen;
    ChoiceResult r = choice_menu(ui, menu);
    if (r.exit != 0 && r.key != 0) push_key_front(ui, r.key, 0);
}

void place_mouse_gadget(Ui& ui) {
    EditStack& st = edit_stack(ui);
    EditLevel& e = st.levels.back();
    const int depth = int(st.levels.size());
    e.gadget = create_gadget(ui, e.row, 1, e.col, e.width, kPositionArea,
                             [depth](Ui& u, int reason, int, int press_col, int, int col, int) {
                                 EditStack& s = edit_stack(u);
                                 if (int(s.levels.size()) != depth) return;
                                 EditLevel& lv = s.levels.back();
                                 if (lv.untouched) lv.untouched = false;
                                 int n = int(lv.text.size());
                                 int p = std::clamp(press_col + lv.offset, 0, n);
                                 int c = std::clamp(col + lv.offset, 0, n);
                                 if (reason == kGadgetMousePress) {
                                     lv.cursor = p;
                                     clear_mark(lv);
                                 } else {
                                     lv.mark_start = std::min(p, c);
                                     lv.mark_end = std::max(p, c);
                                     lv.cursor = c;
                                     if (lv.mark_end == lv.mark_start) clear_mark(lv);
                                 }
                                 draw_level(u, lv);
                             });
}

}  // namespace

void request_field_finish(Ui& ui) {
    EditStack& st = edit_stack(ui);
    if (!st.levels.empty()) st.levels.back().finish_requested = true;
}

int edit_field(Ui& ui, const FieldEdit& req, std::string& target) {
    EditStack& st = edit_stack(ui);
    if (int(st.levels.size()) >= kMaxEditLevels) {
        internal_error(ui, "Too many edit levels.");
        return kExitQuit;
    }
    {
        EditLevel e;
        e.max_length = std::clamp(req.max_length, 1, 255);
        e.row = std::clamp(req.row, 1, kScreenRows);
        e.col = std::clamp(req.col, 1, kScreenCols);
        e.width = std::min(e.max_length, kScreenCols - e.col + 1);
        e.colour = req.colour ? req.colour : field_colour(ui);
        e.numeric = req.numeric;
        if (!req.default_text.empty()) {
            e.untouched = true;
            e.default_text = req.default_text.substr(0, e.max_length);
            e.text = e.default_text;
            e.cursor = 0;
        } else {
            e.text = req.initial.substr(0, e.max_length);
            e.cursor = req.cursor;
        }
        e.original = e.text;
        st.levels.push_back(std::move(e));
    }
    place_mouse_gadget(ui);
    const int depth = int(st.levels.size());
    const int exits = req.exits;
    int result = -1;

    while (result < 0) {
        // The level vector may grow while nested edits run: look it up each time.
        EditLevel* e = &edit_stack(ui).levels[depth - 1];
        if (e->finish_requested && (exits & kExitFinish)) {
            result = kExitFinish;
            break;
        }
        e->finish_requested = false;
        draw_level(ui, *e);
        Key k = get_key(ui, true);
        if (req.key_callback && req.key_callback(ui, k)) continue;
        e = &edit_stack(ui).levels[depth - 1];

        switch (k.code) {
        case kKeyChar: {
            if (k.ch < 32 || k.ch > 255) {
                beep(ui);
                break;
            }
            if (e->numeric && (k.ch == 0 || !std::strchr(kNumericChars, k.ch))) {
                error_box(ui, "Only numeric characters allowed.");
                break;
            }
            if (e->untouched) {
                e->untouched = false;
                e->text.clear();
                e->cursor = 0;
            }
            clear_mark(*e);
            insert_text(ui, *e, std::string(1, char(k.ch)));
            break;
        }
        case kKeyLeft:
            touch(*e);
            if (e->cursor > 0)
                --e->cursor;
            else
                beep(ui);
            break;
        case kKeyRight:
            touch(*e);
            if (e->cursor < int(e->text.size())) {
                ++e->cursor;
            } else if (int(e->text.size()) < e->max_length) {
                e->text.push_back(' ');
                ++e->cursor;
            } else {
                beep(ui);
            }
            break;
        case kKeyHome:
            touch(*e);
            e->cursor = 0;
            break;
        case kKeyEnd:
            touch(*e);
            e->cursor = end_of_text(e->text);
            break;
        case kKeyCtrlLeft:
            touch(*e);
            e->cursor = word_left(e->text, e->cursor);
            break;
        case kKeyCtrlRight:
            touch(*e);
            e->cursor = word_right(e->text, e->cursor);
            break;
        case kKeyBackspace:
            touch(*e);
            clear_mark(*e);
            if (e->cursor > 0 && e->cursor <= int(e->text.size())) {
                erase(*e, e->cursor - 1, 1);
                --e->cursor;
            } else if (e->cursor > 0) {
                --e->cursor;  // beyond the text: only the cursor moves
            } else {
                beep(ui);
            }
            break;
        case kKeyCtrlBackspace: {
            touch(*e);
            clear_mark(*e);
            int to = std::min(e->cursor, int(e->text.size()));
            int from = word_left(e->text, to);
            if (from == to) {
                beep(ui);
                break;
            }
            edit_stack(ui).last_deleted = e->text.substr(from, to - from);
            erase(*e, from, to - from);
            e->cursor = from;
            break;
        }
        case kKey165: {
            touch(*e);
            std::string again = edit_stack(ui).last_deleted;
            if (again.empty()) {
                beep(ui);
                break;
            }
            int room = e->max_length - int(e->text.size());
            for (int i = int(e->text.size()) - 1; i >= e->cursor && e->text[i] == ' '; --i) ++room;
            if (room <= 0) {
                error_box(ui, "Too many characters.");
                break;
            }
            if (int(again.size()) > room) again.resize(room);
            insert_text(ui, *e, again);
            break;
        }
        case kKeyDel:
            touch(*e);
            if (e->mark_start >= 0 && e->mark_end > e->mark_start) {
                erase(*e, e->mark_start, e->mark_end - e->mark_start);
                e->cursor = e->mark_start;
                clear_mark(*e);
            } else if (e->cursor < int(e->text.size())) {
                erase(*e, e->cursor, 1);
            } else {
                beep(ui);
            }
            break;
        case kKeyIns: {
            touch(*e);
            clear_mark(*e);
            int keep = e->cursor;
            if (insert_text(ui, *e, " ")) e->cursor = keep;
            break;
        }
        case kKeyF2:
            if (!ui.hooks.calculator) {
                beep(ui);
                break;
            }
            ui.hooks.calculator(ui);
            e = &edit_stack(ui).levels[depth - 1];
            if (e->numeric && ui.hooks.calculator_result && (e->untouched || trimmed(e->text).empty())) {
                char buf[400];  // room for the widest double
                int n = std::snprintf(buf, sizeof buf, "%.2f", ui.hooks.calculator_result(ui));
                // Cut to fit, the result would be another number.
                if (n < 0 || n >= int(sizeof buf) || n > e->max_length) {
                    error_box(ui, "Too many characters.");
                    e = &edit_stack(ui).levels[depth - 1];
                    break;
                }
                e->untouched = false;
                e->text = buf;
                e->cursor = int(e->text.size());
            }
            break;
        case kKeyUp:
        case kKeyDown:
            if (exits & kExitUpDown) {
                push_key_front(ui, k.code, 0);
                result = kExitUpDown;
            } else {
                beep(ui);
            }
            break;
        case kKeyPgUp:
        case kKeyPgDn: {
            int bit = k.code == kKeyPgUp ? kExitPrevScreen : kExitNextScreen;
            if (exits & bit)
                result = bit;
            else
                beep(ui);
            break;
        }
        case kKeyEnter:
            result = 0;
            break;
        case kKeyF1:
            if (exits & kExitHelp)
                result = kExitHelp;
            else
                help_menu(ui, *e, exits, req.help, req.help_title);
            break;
        case kKeyTab:
            if (exits & kExitBackup) {
                result = kExitBackup;
            } else if (exits & kExitFields) {
                push_key_front(ui, kKeyTab, 0);
                result = kExitFields;
            } else {
                not_available(ui, "Backup");
            }
            break;
        case kKeyShiftTab:
            if (exits & kExitFields) {
                push_key_front(ui, kKeyShiftTab, 0);
                result = kExitFields;
            } else {
                beep(ui);
            }
            break;
        case kKeyEsc: {
            if (exits & kExitQuit) {
                result = kExitQuit;
                break;
            }
            bool changed = e->text != e->original;
            if (!changed && !(exits & kExitCancel)) {
                not_available(ui, "Escape");
                break;
            }
            beep(ui);
            bool yes = yes_no_box(ui, 0, "Cancel edit and restore original contents?", 0);
            e = &edit_stack(ui).levels[depth - 1];
            if (!yes) break;
            e->text = e->original;
            e->untouched = false;
            clear_mark(*e);
            e->cursor = 0;
            if (exits & kExitCancel) result = kExitCancel;
            break;
        }
        case kKeyCtrlL:
            if (exits & kExitList)
                result = kExitList;
            else
                not_available(ui, "List");
            break;
        case kKeyAlt:
            if (k.ch != 0) beep(ui);  // 0: a gadget acted (mouse, button)
            break;
        default:
            beep(ui);
            break;
        }
    }

    EditStack& s = edit_stack(ui);
    if (s.levels.empty()) {
        internal_error(ui, "Attempting to restore bad edit level.");
        return result;
    }
    EditLevel done = std::move(s.levels.back());
    s.levels.pop_back();
    if (done.gadget) free_gadget(ui, done.gadget, false);
    target = done.text;
    return result;
}

bool paste_list_into_field(Ui& ui) {
    if (!ui.hooks.paste_list || edit_stack(ui).levels.empty()) return false;
    const EditLevel& before = edit_stack(ui).levels.back();
    std::string text = before.untouched ? std::string() : before.text;
    int cursor = before.untouched ? 0 : before.cursor;
    const size_t depth = edit_stack(ui).levels.size();
    if (!ui.hooks.paste_list(ui, text, cursor)) return false;
    // The lists may have opened fields of their own: look the level up again.
    EditStack& st = edit_stack(ui);
    if (st.levels.size() != depth) return false;
    EditLevel& e = st.levels.back();
    e.untouched = false;
    clear_mark(e);
    e.text = text.substr(0, e.max_length);
    e.cursor = std::clamp(cursor, 0, int(e.text.size()));
    return true;
}

void paste_into_field(Ui& ui, int mode, std::string_view text, int key) {
    EditStack& st = edit_stack(ui);
    if (st.levels.empty()) {
        internal_error(ui, "Trying to paste: " + std::string(text) + ". edit level = " +
                               std::to_string(st.levels.size()));
        return;
    }
    EditLevel& e = st.levels.back();
    if (mode < 1 || mode > 3) {
        if (key != 0 && key != 5) push_key_front(ui, key, 0);
        return;
    }
    if (e.untouched) {
        e.untouched = false;
        e.text.clear();
        e.cursor = 0;
    }
    clear_mark(e);
    if (mode == 1) {
        e.text.clear();
        e.cursor = 0;
    } else if (mode == 2) {
        e.cursor = int(e.text.size());
    }
    e.cursor = std::clamp(e.cursor, 0, int(e.text.size()));
    std::string paste(text.substr(0, std::min<size_t>(text.size(), e.max_length)));
    // Make room by dropping trailing blanks of the existing text, then cut the paste to fit.
    while (int(e.text.size() + paste.size()) > e.max_length && !e.text.empty() && e.text.back() == ' ' &&
           int(e.text.size()) > e.cursor)
        e.text.pop_back();
    int room = e.max_length - int(e.text.size());
    if (int(paste.size()) > room) paste.resize(std::max(0, room));
    e.text.insert(e.cursor, paste);
    e.cursor += int(paste.size());
    if (key != 5) draw_level(ui, e);
    if (key != 0 && key != 5) push_key_front(ui, key, 0);
}

}  // namespace orvek
