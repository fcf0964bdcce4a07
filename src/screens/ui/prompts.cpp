#include "ui/prompts.h"

#include <algorithm>
#include <cctype>

#include "ui/field_editor.h"
#include "ui/gadgets.h"
#include "ui/input_form.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"

namespace orvek {

namespace {

constexpr int kMaxEntries = 100;
constexpr int kMaxHelp = 130;
constexpr int kMenuMaxWidth = 77;
constexpr int kLabelWidth = 22;  // "none of above         " lines up the key texts
constexpr const char* kDefaultCancel = "none of above         <SpcBar>";
constexpr const char* kContinue = "<SpaceBar> to Continue";

bool segment_start(std::string_view s, size_t i) {
    if (i + 1 >= s.size() || s[i + 1] != '-' || s[i] < 'A' || s[i] > 'Z') return false;
    return i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1]));
}

std::string trim(std::string_view s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return "";
    size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

std::string padded(std::string s, int width) {
    if (int(s.size()) < width) s.resize(width, ' ');
    return s;
}

}  // namespace

std::string help_segment(std::string_view help, char letter, bool* found) {
    if (found) *found = false;
    for (size_t i = 0; i < help.size(); ++i) {
        if (help[i] != letter || !segment_start(help, i)) continue;
        size_t end = help.find(';', i + 2);
        if (end == std::string_view::npos) end = help.size();
        if (found) *found = true;
        return std::string(help.substr(i + 2, end - i - 2));
    }
    return "";
}

std::string help_without_segments(std::string_view help) {
    std::string out;
    for (size_t i = 0; i < help.size();) {
        if (segment_start(help, i)) {
            size_t end = help.find(';', i + 2);
            i = end == std::string_view::npos ? help.size() : end + 1;
            continue;
        }
        out += help[i++];
    }
    return trim(out);
}

std::vector<MenuRow> menu_rows(const ChoiceMenu& menu) {
    std::vector<MenuRow> rows;
    std::string taken;
    std::vector<MenuRow> commands;
    for (const auto& e : exit_command_table()) {
        if (!(menu.exits & e.bit)) continue;
        bool found = false;
        std::string label = help_segment(menu.help, e.letter, &found);
        if (!found) label = e.label;
        MenuRow r;
        r.letter = e.letter;
        r.exit = e.bit;
        std::string body = std::string(1, e.letter) + "-" + label;
        body = int(body.size()) + 1 <= kLabelWidth + 2 ? padded(body, kLabelWidth + 2) : body + " ";
        r.text = "  " + body + e.key_text;
        taken += e.letter;
        commands.push_back(std::move(r));
    }
    MenuRow cancel;
    const int count = std::min<int>(int(menu.entries.size()), kMaxEntries);
    if (menu.cancel_row) {
        bool found = false;
        std::string label = help_segment(menu.help, 'S', &found);
        if (!found) label = (count == 0 && commands.empty()) ? kContinue : kDefaultCancel;
        cancel.letter = 'S';
        cancel.cancel = true;
        cancel.text = "  S-" + label;
        taken += 'S';
    }
    for (int i = 0; i < count; ++i) {
        MenuRow r;
        char c = choose_hot_letter(menu.entries[i], taken);
        if (c) taken += c;
        r.letter = c;
        r.entry = i + 1;
        r.text = std::string(i + 1 == menu.initial ? "=>" : "  ") + (c ? c : '~') + "-" + menu.entries[i];
        rows.push_back(std::move(r));
    }
    for (auto& r : commands) rows.push_back(std::move(r));
    if (menu.cancel_row) rows.push_back(std::move(cancel));
    return rows;
}

bool choice_menu_open(Ui& ui) { return input_toolkit(ui).menu_depth > 0; }

ChoiceResult choice_menu(Ui& ui, const ChoiceMenu& menu) {
    ChoiceResult result;
    std::vector<MenuRow> rows = menu_rows(menu);
    const int count = std::min<int>(int(menu.entries.size()), kMaxEntries);

    int longest = 0;
    for (int i = 0; i < count; ++i) longest = std::max(longest, int(menu.entries[i].size()));
    int width = std::clamp(longest + 4, menu.cancel_row ? 35 : 32, kMenuMaxWidth);
    for (const auto& r : rows)
        if (!r.entry) width = std::clamp(int(r.text.size()), width, kMenuMaxWidth);

    std::string help = help_without_segments(std::string_view(menu.help).substr(0, kMaxHelp));
    std::vector<std::string> header;
    std::vector<bool> centred;
    const std::string_view parts[2] = {menu.title, help};
    for (int p = 0; p < 2; ++p)
        for (const auto& l : wrap(parts[p], width - 2)) {
            header.push_back(trim(parts[p].substr(l.start, l.length)));
            centred.push_back(p == 0);  // the title is centred, the help text is not
        }
    // The menu must fit between the screen's top and bottom rows.
    const int max_inside = kScreenRows - 2;
    int head = int(header.size()) + (header.empty() ? 0 : 1);
    if (head + int(rows.size()) > max_inside) {
        while (!header.empty() && head + int(rows.size()) > max_inside) {
            header.pop_back();
            centred.pop_back();
            head = int(header.size()) + (header.empty() ? 0 : 1);
        }
        // Still too many: the last entries are left off.
        while (head + int(rows.size()) > max_inside) {
            auto it = std::find_if(rows.rbegin(), rows.rend(), [](const MenuRow& r) { return r.entry != 0; });
            if (it == rows.rend()) break;
            rows.erase(std::next(it).base());
        }
        if (head + int(rows.size()) > max_inside) rows.resize(std::max(0, max_inside - head));
    }
    const int height = head + int(rows.size());

    ++input_toolkit(ui).menu_depth;
    const int list = save_gadget_list(ui);
    const int win = open_window(ui, menu.row, std::max(1, height), menu.col, width, 0);
    if (win == 0) {
        if (list) reactivate_gadget_list(ui, list);
        --input_toolkit(ui).menu_depth;
        return result;  // as if cancelled
    }
    const Window w = ui.screen.windows[win - 1];
    const int prev_pointer = pointer_state(ui, 4 | 8);
    for (size_t i = 0; i < header.size(); ++i) {
        const std::string& line = header[i];
        int col = centred[i] ? w.left + std::max(0, (width - int(line.size())) / 2) : w.left + 1;
        put_str(ui, w.top + int(i), col, role_attr(ui, centred[i] ? kRoleHighlight : kRoleNormal),
                line.substr(0, width - (col - w.left)));
    }
    const int first_row = w.top + head;

    int current = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].entry == menu.initial) current = int(i);
    auto row_text = [&](int i, bool marked) {
        std::string t = rows[i].text;
        if (rows[i].entry) t.replace(0, 2, marked ? "=>" : "  ");
        return padded(t.substr(0, width), width);
    };
    auto draw_row = [&](int i, bool marked) {
        put_str(ui, first_row + i, w.left, role_attr(ui, marked ? kRoleFrame : kRoleNormal), row_text(i, marked));
    };
    for (int i = 0; i < int(rows.size()); ++i) draw_row(i, i == current);

    int clicked = -1;
    std::vector<int> gadgets;
    for (int i = 0; i < int(rows.size()); ++i)
        gadgets.push_back(create_gadget(ui, first_row + i, 1, w.left, width, kClickArea,
                                        [&clicked, i](Ui&, int, int, int, int, int, int) { clicked = i; }));

    bool done = false;
    auto pick = [&](int i) {
        const MenuRow& r = rows[i];
        result.letter = r.letter;
        if (r.entry) {
            result.entry = r.entry;
        } else if (r.exit) {
            result.exit = r.exit;
            if (const ExitCommandInfo* e = find_exit_command(r.exit)) result.key = e->key;
        }
        done = true;
    };
    auto take_exit = [&](int bit) {
        if (!(menu.exits & bit)) return false;
        result.exit = bit;
        if (const ExitCommandInfo* e = find_exit_command(bit)) {
            result.key = e->key;
            result.letter = e->letter;
        }
        done = true;
        return true;
    };
    auto move_to = [&](int i) {
        if (rows.empty()) return;
        draw_row(current, false);
        current = (i + int(rows.size())) % int(rows.size());
        draw_row(current, true);
    };

    while (!done) {
        if (!rows.empty()) set_cursor(ui, first_row + current, w.left + 2);
        Key k = get_key(ui, true);
        if (clicked >= 0) {
            move_to(clicked);
            pick(clicked);
            break;
        }
        bool ok = true;
        switch (k.code) {
        case kKeyChar: {
            if (k.ch == ' ') {
                auto it = std::find_if(rows.begin(), rows.end(), [](const MenuRow& r) { return r.cancel; });
                if (it != rows.end())
                    pick(int(it - rows.begin()));
                else
                    ok = false;
                break;
            }
            char letter = char(std::toupper(k.ch & 0xFF));
            auto it = std::find_if(rows.begin(), rows.end(), [&](const MenuRow& r) { return r.letter == letter; });
            if (it == rows.end()) {
                ok = false;
                break;
            }
            move_to(int(it - rows.begin()));
            pick(current);
            break;
        }
        case kKeyUp:
            move_to(current - 1);
            break;
        case kKeyDown:
            move_to(current + 1);
            break;
        case kKeyEnter:
            if (rows.empty())
                ok = false;
            else
                pick(current);
            break;
        case kKeyEsc:
            ok = take_exit(kExitQuit) || take_exit(kExitCancel);
            break;
        case kKeyTab: ok = take_exit(kExitBackup); break;
        case kKeyDel: ok = take_exit(kExitDelete); break;
        case kKeyIns: ok = take_exit(kExitInsert); break;
        case kKeyPgUp: ok = take_exit(kExitPrevScreen); break;
        case kKeyPgDn: ok = take_exit(kExitNextScreen); break;
        case kKeyCtrlL: ok = take_exit(kExitList); break;
        case kKeyHome:
            if (!take_exit(kExitFirstScreen)) move_to(0);
            break;
        case kKeyEnd:
            if (!take_exit(kExitLastScreen)) move_to(int(rows.size()) - 1);
            break;
        case kKeyF2:
            if (!take_exit(kExitCalculator)) {
                if (ui.hooks.calculator) {
                    ui.hooks.calculator(ui);
                    clear_status(ui, kScreenRows);
                } else {
                    ok = false;
                }
            }
            break;
        case kKeyAlt:
            ok = k.ch == 0;  // 0: a gadget acted
            break;
        default:
            ok = false;
            break;
        }
        if (!ok) beep(ui);
    }

    for (int g : gadgets)
        if (g) free_gadget(ui, g, false);
    pointer_state(ui, prev_pointer);
    close_window(ui, win, true);
    if (list) reactivate_gadget_list(ui, list);
    --input_toolkit(ui).menu_depth;
    return result;
}

int choice_menu(Ui& ui, int row, int col, std::string_view title, std::string_view text,
                std::initializer_list<std::string_view> choices, bool* cancelled, int initial) {
    ChoiceMenu menu;
    menu.row = row;
    menu.col = col;
    menu.title = std::string(title);
    menu.help = std::string(text);
    menu.initial = initial;
    menu.exits = kExitQuit;
    for (std::string_view c : choices) {
        if (menu.entries.size() >= 10) break;  // the argument list takes ten
        menu.entries.emplace_back(c);
    }
    ChoiceResult r = choice_menu(ui, menu);
    if (cancelled) *cancelled = r.entry == 0;
    return r.entry;
}

bool ask_string(Ui& ui, const AskString& req, std::string& text) {
    const int row = std::clamp(req.row, 1, kScreenRows);
    const int col = std::clamp(req.col < 1 ? 1 : req.col, 1, kScreenCols);
    const int help_row = row == kPauseRow ? kStatusRow : kPauseRow;
    const bool show_help = !req.help.empty();
    const int save_prompt = scr_save(ui, row, 1, 1, kScreenCols);
    const int save_help = show_help ? scr_save(ui, help_row, 1, 1, kScreenCols) : 0;

    std::string prompt = req.prompt.substr(0, std::max(0, kScreenCols - col));
    put_str(ui, row, col, role_attr(ui, kRoleStatus), prompt);
    if (show_help) {
        std::string h = req.help.substr(0, kScreenCols);
        h.resize(kScreenCols, ' ');
        put_str(ui, help_row, 1, role_attr(ui, kRoleStatus), h);
    }

    FieldEdit f;
    f.row = row;
    f.col = std::min(kScreenCols, col + int(prompt.size()));
    f.colour = req.field_attr;
    f.max_length = std::max(1, req.max_length);
    f.numeric = req.numeric;
    f.exits = kExitQuit;
    f.help = req.help;
    f.initial = text.substr(0, f.max_length);
    f.cursor = int(f.initial.size());
    if (f.initial.empty()) f.default_text = req.default_text;

    bool ok = false;
    for (;;) {
        std::string edited;
        int r = edit_field(ui, f, edited);
        if (r == kExitQuit) break;
        if (!req.allow_empty && trim(edited).empty()) {
            beep(ui);
            f.initial = edited;
            f.default_text.clear();
            f.cursor = 0;
            continue;
        }
        text = edited;
        ok = true;
        break;
    }
    if (save_help) scr_restore(ui, save_help, true);
    if (save_prompt) scr_restore(ui, save_prompt, true);
    return ok;
}

}  // namespace orvek
