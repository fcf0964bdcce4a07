#include "ui/field_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "ui/gadgets.h"
#include "ui/input_form.h"
#include "ui/key_table.h"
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

// One key of a field edit. The level is looked up again after anything that
// may open fields of its own; result is the exit the key gives, -1 for none.
struct FieldKey {
    Ui& ui;
    const FieldEdit& req;
    int depth;
    int exits;
    Key key;
    int result = -1;
    EditLevel& level() { return edit_stack(ui).levels[depth - 1]; }
};

using FieldKeyHandler = void (*)(FieldKey&);

void beep_key(FieldKey& f) { beep(f.ui); }

void typed_char(FieldKey& f) {
    EditLevel& e = f.level();
    const int ch = f.key.ch;
    if (ch < 32 || ch > 255) {
        beep(f.ui);
        return;
    }
    if (e.numeric && (ch == 0 || !std::strchr(kNumericChars, ch))) {
        error_box(f.ui, "Only numeric characters allowed.");
        return;
    }
    if (e.untouched) {
        e.untouched = false;
        e.text.clear();
        e.cursor = 0;
    }
    clear_mark(e);
    insert_text(f.ui, e, std::string(1, char(ch)));
}

void cursor_left(FieldKey& f) {
    EditLevel& e = f.level();
    touch(e);
    if (e.cursor > 0)
        --e.cursor;
    else
        beep(f.ui);
}

void cursor_right(FieldKey& f) {
    EditLevel& e = f.level();
    touch(e);
    if (e.cursor < int(e.text.size())) {
        ++e.cursor;
    } else if (int(e.text.size()) < e.max_length) {
        e.text.push_back(' ');
        ++e.cursor;
    } else {
        beep(f.ui);
    }
}

void cursor_home(FieldKey& f) {
    EditLevel& e = f.level();
    touch(e);
    e.cursor = 0;
}

void cursor_end(FieldKey& f) {
    EditLevel& e = f.level();
    touch(e);
    e.cursor = end_of_text(e.text);
}

void word_back(FieldKey& f) {
    EditLevel& e = f.level();
    touch(e);
    e.cursor = word_left(e.text, e.cursor);
}

void word_on(FieldKey& f) {
    EditLevel& e = f.level();
    touch(e);
    e.cursor = word_right(e.text, e.cursor);
}

void backspace(FieldKey& f) {
    EditLevel& e = f.level();
    touch(e);
    clear_mark(e);
    if (e.cursor > 0 && e.cursor <= int(e.text.size())) {
        erase(e, e.cursor - 1, 1);
        --e.cursor;
    } else if (e.cursor > 0) {
        --e.cursor;  // beyond the text: only the cursor moves
    } else {
        beep(f.ui);
    }
}

// Ctrl-Backspace: the word left of the cursor goes, kept for key 165.
void delete_word(FieldKey& f) {
    EditLevel& e = f.level();
    touch(e);
    clear_mark(e);
    int to = std::min(e.cursor, int(e.text.size()));
    int from = word_left(e.text, to);
    if (from == to) {
        beep(f.ui);
        return;
    }
    edit_stack(f.ui).last_deleted = e.text.substr(from, to - from);
    erase(e, from, to - from);
    e.cursor = from;
}

// The word Ctrl-Backspace deleted last, typed again at the cursor.
void undelete_word(FieldKey& f) {
    EditLevel& e = f.level();
    touch(e);
    std::string again = edit_stack(f.ui).last_deleted;
    if (again.empty()) {
        beep(f.ui);
        return;
    }
    int room = e.max_length - int(e.text.size());
    for (int i = int(e.text.size()) - 1; i >= e.cursor && e.text[i] == ' '; --i) ++room;
    if (room <= 0) {
        error_box(f.ui, "Too many characters.");
        return;
    }
    if (int(again.size()) > room) again.resize(room);
    insert_text(f.ui, e, again);
}

void delete_char(FieldKey& f) {
    EditLevel& e = f.level();
    touch(e);
    if (e.mark_start >= 0 && e.mark_end > e.mark_start) {
        erase(e, e.mark_start, e.mark_end - e.mark_start);
        e.cursor = e.mark_start;
        clear_mark(e);
    } else if (e.cursor < int(e.text.size())) {
        erase(e, e.cursor, 1);
    } else {
        beep(f.ui);
    }
}

void insert_blank(FieldKey& f) {
    EditLevel& e = f.level();
    touch(e);
    clear_mark(e);
    int keep = e.cursor;
    if (insert_text(f.ui, e, " ")) e.cursor = keep;
}

// F2: the calculator; its result fills a numeric field not yet typed in.
void calculator_key(FieldKey& f) {
    Ui& ui = f.ui;
    if (!ui.hooks.calculator) {
        beep(ui);
        return;
    }
    ui.hooks.calculator(ui);
    EditLevel& e = f.level();
    if (e.numeric && ui.hooks.calculator_result && (e.untouched || trimmed(e.text).empty())) {
        char buf[400];  // room for the widest double
        int n = std::snprintf(buf, sizeof buf, "%.2f", ui.hooks.calculator_result(ui));
        // Cut to fit, the result would be another number.
        if (n < 0 || n >= int(sizeof buf) || n > e.max_length) {
            error_box(ui, "Too many characters.");
            return;
        }
        e.untouched = false;
        e.text = buf;
        e.cursor = int(e.text.size());
    }
}

void up_down(FieldKey& f) {
    if (f.exits & kExitUpDown) {
        push_key_front(f.ui, f.key.code, 0);
        f.result = kExitUpDown;
    } else {
        beep(f.ui);
    }
}

void page_up_down(FieldKey& f) {
    int bit = f.key.code == kKeyPgUp ? kExitPrevScreen : kExitNextScreen;
    if (f.exits & bit)
        f.result = bit;
    else
        beep(f.ui);
}

void enter(FieldKey& f) { f.result = 0; }

void help_key(FieldKey& f) {
    if (f.exits & kExitHelp)
        f.result = kExitHelp;
    else
        help_menu(f.ui, f.level(), f.exits, f.req.help, f.req.help_title);
}

void tab(FieldKey& f) {
    if (f.exits & kExitBackup) {
        f.result = kExitBackup;
    } else if (f.exits & kExitFields) {
        push_key_front(f.ui, kKeyTab, 0);
        f.result = kExitFields;
    } else {
        not_available(f.ui, "Backup");
    }
}

void shift_tab(FieldKey& f) {
    if (f.exits & kExitFields) {
        push_key_front(f.ui, kKeyShiftTab, 0);
        f.result = kExitFields;
    } else {
        beep(f.ui);
    }
}

// Esc: quit where the caller takes it, else the question before the
// original contents come back.
void escape(FieldKey& f) {
    const int exits = f.exits;
    if (exits & kExitQuit) {
        f.result = kExitQuit;
        return;
    }
    bool changed = f.level().text != f.level().original;
    if (!changed && !(exits & kExitCancel)) {
        not_available(f.ui, "Escape");
        return;
    }
    beep(f.ui);
    bool yes = yes_no_box(f.ui, 0, "Cancel edit and restore original contents?", 0);
    if (!yes) return;
    EditLevel& e = f.level();
    e.text = e.original;
    e.untouched = false;
    clear_mark(e);
    e.cursor = 0;
    if (exits & kExitCancel) f.result = kExitCancel;
}

void list_key(FieldKey& f) {
    if (f.exits & kExitList)
        f.result = kExitList;
    else
        not_available(f.ui, "List");
}

// F9: the trace window of the cell being edited, where a screen offers it.
void trace_key(FieldKey& f) {
    if (!f.ui.hooks.trace) {
        beep(f.ui);
        return;
    }
    f.ui.hooks.trace(f.ui);
}

void alt_key(FieldKey& f) {
    if (f.key.ch != 0) beep(f.ui);  // 0: a gadget acted (mouse, button)
}

// The field editor's keys; any other beeps.
constexpr KeyBinding<FieldKeyHandler> kFieldKeys[] = {
    {kKeyChar, typed_char},
    {kKeyLeft, cursor_left},
    {kKeyRight, cursor_right},
    {kKeyHome, cursor_home},
    {kKeyEnd, cursor_end},
    {kKeyCtrlLeft, word_back},
    {kKeyCtrlRight, word_on},
    {kKeyBackspace, backspace},
    {kKeyCtrlBackspace, delete_word},
    {kKey165, undelete_word},
    {kKeyDel, delete_char},
    {kKeyIns, insert_blank},
    {kKeyF2, calculator_key},
    {kKeyUp, up_down},
    {kKeyDown, up_down},
    {kKeyPgUp, page_up_down},
    {kKeyPgDn, page_up_down},
    {kKeyEnter, enter},
    {kKeyF1, help_key},
    {kKeyTab, tab},
    {kKeyShiftTab, shift_tab},
    {kKeyEsc, escape},
    {kKeyCtrlL, list_key},
    {kKeyF9, trace_key},
    {kKeyAlt, alt_key},
};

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
        FieldKey key{ui, req, depth, exits, k};
        key_handler(kFieldKeys, k.code, beep_key)(key);
        result = key.result;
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
