/*
 * Runs the menu bar with its pull-downs and turns the chosen place into a command. run_main_menu
 * loops on get_key and sends keys through kMenuKeys to handlers that either move the view or set a
 * choice; clicks come through a hook that just records them for the loop. View and handlers work
 * on the caller's MenuState, so the last place is still there at the next visit. main_menu_loop
 * alternates between the menu and the dispatched command until leaving is agreed.
 */
#include "shell/main_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/key_table.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace orvek {

namespace {

constexpr int kBarTop = 1;
constexpr int kBarHeight = 4;
constexpr int kTitleRow = 3;
constexpr int kNumberRow = 2;
constexpr int kPulldownTop = 5;
constexpr int kPulldownLastCol = 79;

// The order is part of the command numbering: main_menu_command counts through this table, so
// adding, removing or moving an entry shifts the ids behind it and CommandId must change with it.
// Capitals matter too, since they decide the hot letters: "change system Date" answers to D and
// "clone Form" to F, because C is already taken by "Create New Form".
const std::array<MainMenuDef, kMainMenuCount> kMenus = {{
    {"  File  ", 4, 18, 6,
     {"change system Date", "Save Tax File", "Change Tax File", "Validate Tax File", "Available Memory", "Quit"}},
    {"  Tax Forms  ", 14, 17, 6,
     {"View/Edit Form", "Print Form(s)", "Style Parameters", "Create New Form", "Delete Form", "clone Form"}},
    {"  Tax Tables  ", 30, 18, 1, {"View/Edit Table"}},
    {" Budget  ", 47, 27, 2, {"View/Edit Budget", "Change Actual/Budget Months"}},
    {" Setup ", 60, 20, 6, {"User Preferences", "Accounts", "Expenses", "Incomes", "Loans", "Savings"}},
}};

bool valid_menu(int menu) { return menu >= 1 && menu <= kMainMenuCount; }

// Takes a 1-based menu and does not check it; callers test valid_menu first or use a state that
// clamp_state has put right.
const MainMenuDef& menu_def(int menu) { return kMenus[menu - 1]; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Keeps the remembered place inside the table (a caller may hand in anything).
void clamp_state(MenuState& st) {
    // The menu is settled before the entry, because the entry's limit is looked up in that menu. A
    // bad menu resets both fields to their defaults, while a bad entry alone keeps the menu and
    // goes to its first line.
    if (!valid_menu(st.menu)) st = MenuState{};
    if (st.entry < 1 || st.entry > menu_def(st.menu).count) st.entry = 1;
}

// What a click seen by the click hook asks for; acted on when get_key returns.
struct PendingClick {
    int menu = 0;   // a title was clicked
    int entry = 0;  // an entry of the open pull-down was clicked
};

// Draws what st says and owns the open pull-down's window, where window 0 means none is open. Both
// references must outlive the view.
struct MenuView {
    Ui& ui;
    MenuState& st;
    int window = 0;
    PendingClick click;

    int left() const { return pulldown_left(st.menu); }

    void draw_titles() {
        uint8_t bar = role_attr(ui, kRoleFrame);
        for (int m = 1; m <= kMainMenuCount; ++m) {
            const MainMenuDef& d = menu_def(m);
            put_str(ui, kTitleRow, d.title_col, m == st.menu ? role_attr(ui, kRoleBackground) : bar, d.title);
        }
    }

    void draw_bar() {
        clear_screen(ui);
        uint8_t bar = role_attr(ui, kRoleFrame);
        draw_frame(ui, kBarTop, kBarHeight, 1, kScreenCols, bar, true, bar);
        for (int m = 1; m <= kMainMenuCount; ++m) {
            const MainMenuDef& d = menu_def(m);
            // The digit goes over the middle of its title: "  File  " starts at column 4 and is 8
            // long, so its 1 stands at column 4 + 4 = 8.
            put_char(ui, kNumberRow, d.title_col + static_cast<int>(d.title.size()) / 2, bar,
                     static_cast<uint8_t>('0' + m));
        }
        draw_titles();
    }

    void draw_entry(int entry) {
        const MainMenuDef& d = menu_def(st.menu);
        std::string text(d.entries[entry - 1]);
        // Blanks fill the label up to the inside width, so the inverse bar of the current entry
        // spans the pull-down. A label longer than the width would be cut here.
        text.resize(d.width, ' ');
        int row = kPulldownTop + entry - 1;
        uint8_t normal = role_attr(ui, kRoleNormal);
        if (entry == st.entry) {
            put_str(ui, row, left(), inverse_attr(normal), text);
            return;
        }
        put_str(ui, row, left(), normal, text);
        // The current entry returned above, so it shows no highlighted letter. A position of -1
        // means the entry has no hot letter, and then nothing is painted over the label.
        int hot = hot_letter_positions(d)[entry - 1];
        if (hot >= 0) put_char(ui, row, left() + hot, role_attr(ui, kRoleHighlight), static_cast<uint8_t>(text[hot]));
    }

    void open_pulldown() {
        const MainMenuDef& d = menu_def(st.menu);
        window = open_window(ui, kPulldownTop, d.count, left(), d.width, 0);
        for (int e = 1; e <= d.count; ++e) draw_entry(e);
    }

    // Everything again: the bar with the current title and its pull-down.
    void show_menu(int menu, int entry = 1) {
        // The old window goes before draw_bar clears the screen. The state is set before drawing
        // because the title colour, the pull-down's place and the inverse row are all read from
        // it.
        if (window) close_window(ui, window, false);
        window = 0;
        st.menu = menu;
        st.entry = entry;
        draw_bar();
        open_pulldown();
    }

    void move_entry(int entry) {
        // The state changes before either row is drawn: draw_entry compares with st.entry, so the
        // old row comes out normal and the new one inverse.
        int old = st.entry;
        st.entry = entry;
        draw_entry(old);
        draw_entry(entry);
    }

    // Closes the pull-down window but leaves its picture on the screen, so
    // that the chosen command's boxes appear over the menu the user saw.
    void close_keeping_picture() {
        if (!window) return;
        const MainMenuDef& d = menu_def(st.menu);
        // The rectangle reaches one cell beyond the inside on each side. For the File menu, with 6
        // entries from column 5 and width 18, that is rows 4 to 11 and columns 4 to 23.
        int top = kPulldownTop - 1, bottom = kPulldownTop + d.count;
        int from = std::max(1, left() - 1), to = std::min(kScreenCols, left() + d.width);
        std::vector<uint8_t> chars, attrs;
        for (int r = top; r <= bottom; ++r) {
            for (int c = from; c <= to; ++c) {
                chars.push_back(read_char(ui, r, c));
                attrs.push_back(read_attr(ui, r, c));
            }
        }
        // The cells are copied before the window closes and put back after it, in the same row and
        // column order, so that index i meets the cell it was read from.
        close_window(ui, window, false);
        window = 0;
        size_t i = 0;
        for (int r = top; r <= bottom; ++r) {
            for (int c = from; c <= to; ++c, ++i) put_char(ui, r, c, attrs[i], chars[i]);
        }
    }

    bool take_click(int row, int col) {
        // All four bar rows count for a title, so its digit can be clicked as well. A click on the
        // bar between titles is not taken.
        if (row >= kBarTop && row < kBarTop + kBarHeight) {
            for (int m = 1; m <= kMainMenuCount; ++m) {
                const MainMenuDef& d = menu_def(m);
                if (col >= d.title_col && col < d.title_col + static_cast<int>(d.title.size())) {
                    click = {m, 0};
                    return true;
                }
            }
            return false;
        }
        const MainMenuDef& d = menu_def(st.menu);
        if (row >= kPulldownTop && row < kPulldownTop + d.count && col >= left() && col < left() + d.width) {
            // Rows become 1-based entries: a click on row 7 gives 7 - 5 + 1 = entry 3.
            click = {0, row - kPulldownTop + 1};
            return true;
        }
        return false;
    }
};

int find_hot_letter(int menu, int ch) {
    // Hot letters are upper case, so the typed one is raised first. An entry without a hot letter
    // yields 0, which no typed letter equals.
    if (ch >= 'a' && ch <= 'z') ch = ch - 'a' + 'A';
    for (int e = 1; e <= menu_def(menu).count; ++e) {
        if (main_menu_hot_letter(menu, e) == ch) return e;
    }
    return 0;
}

// One key of the open menu, and what it chose (menu 0: nothing yet).
struct MenuKey {
    Ui& ui;
    MenuState& state;
    MenuView& view;
    MenuChoice chosen;
    void choose(int e) {
        // The bar moves first, which also updates state.entry; the choice is then read from the
        // state, so the chosen entry is the remembered one.
        if (e != state.entry) view.move_entry(e);
        chosen = MenuChoice{state.menu, state.entry};
    }
};

using MenuKeyHandler = void (*)(MenuKey&, Key);

void beep_key(MenuKey& m, Key) { beep(m.ui); }

// A digit opens its menu; a letter chooses the entry it is the hot letter of.
void typed_key(MenuKey& m, Key k) {
    if (k.ch >= '1' && k.ch <= '0' + kMainMenuCount) {
        // The digit of the menu already open changes nothing and does not beep, so the current
        // entry is kept.
        if (k.ch - '0' != m.state.menu) m.view.show_menu(k.ch - '0');
    } else if ((k.ch >= 'A' && k.ch <= 'Z') || (k.ch >= 'a' && k.ch <= 'z')) {
        int e = find_hot_letter(m.state.menu, k.ch);
        if (e)
            m.choose(e);
        else
            beep(m.ui);
    } else {
        beep(m.ui);
    }
}

// Esc goes to Quit, and on Quit chooses it.
void escape_key(MenuKey& m, Key) {
    // The count of menu 1 doubles as the position of Quit, so Quit must stay last there. From the
    // Budget menu the first Esc opens File on entry 6 and the second one chooses it.
    int quit = menu_def(1).count;
    if (m.state.menu == 1 && m.state.entry == quit) {
        m.choose(quit);
    } else if (m.state.menu != 1) {
        m.view.show_menu(1, quit);
    } else {
        m.view.move_entry(quit);
    }
}

// Maps key codes to handlers; codes not listed go to beep_key. Left and Right wrap round the bar,
// so Left from menu 1 opens menu 5, and show_menu without an entry starts on the first line.
constexpr KeyBinding<MenuKeyHandler> kMenuKeys[] = {
    {kKeyChar, typed_key},
    {kKeyEnter, [](MenuKey& m, Key) { m.choose(m.state.entry); }},
    {kKeyLeft, [](MenuKey& m, Key) { m.view.show_menu(m.state.menu == 1 ? kMainMenuCount : m.state.menu - 1); }},
    {kKeyRight, [](MenuKey& m, Key) { m.view.show_menu(m.state.menu == kMainMenuCount ? 1 : m.state.menu + 1); }},
    {kKeyUp,
     [](MenuKey& m, Key) {
         const int count = menu_def(m.state.menu).count;
         // Wraps from the first entry to the last. In a menu with one entry both arrows stay where
         // they are.
         m.view.move_entry(m.state.entry == 1 ? count : m.state.entry - 1);
     }},
    {kKeyDown,
     [](MenuKey& m, Key) {
         const int count = menu_def(m.state.menu).count;
         m.view.move_entry(m.state.entry == count ? 1 : m.state.entry + 1);
     }},
    {kKeyHome,
     [](MenuKey& m, Key) {
         if (m.state.menu != 1) m.view.show_menu(1);
     }},
    {kKeyEnd,
     [](MenuKey& m, Key) {
         if (m.state.menu != kMainMenuCount) m.view.show_menu(kMainMenuCount);
     }},
    {kKeyF1,
     [](MenuKey& m, Key) {
         // Unlike Home, which leaves an open File menu as it is, F1 also goes back to its first
         // entry.
         if (m.state.menu != 1)
             m.view.show_menu(1, 1);
         else
             m.view.move_entry(1);
     }},
    {kKeyF2,
     [](MenuKey& m, Key) {
         // The hook may be empty, and calling an empty function would throw, so it is tested
         // first.
         if (m.ui.hooks.calculator) {
             m.ui.hooks.calculator(m.ui);
             clear_status(m.ui, kStatusRow);
         } else {
             beep(m.ui);
         }
     }},
    {kKeyEsc, escape_key},
};

}  // namespace

const std::array<MainMenuDef, kMainMenuCount>& main_menus() { return kMenus; }

CommandId main_menu_command(int menu, int entry) {
    if (!valid_menu(menu) || entry < 1 || entry > menu_def(menu).count) return kCommandCount;
    int id = 0;
    // Ids run through the table from 0. Menu 3, entry 1 gives 6 + 6 from the menus before it, plus
    // 1 - 1, so 12.
    for (int m = 1; m < menu; ++m) id += menu_def(m).count;
    return static_cast<CommandId>(id + entry - 1);
}

std::array<int, kMainMenuMaxEntries> hot_letter_positions(const MainMenuDef& menu) {
    std::array<int, kMainMenuMaxEntries> pos;
    pos.fill(-1);
    // Holds the upper-case letters given out so far. Labels are served in order, so an earlier
    // entry keeps a letter that a later one would also want.
    std::string taken;
    auto is_taken = [&taken](char c) { return taken.find(c) != std::string::npos; };
    for (int e = 0; e < menu.count && e < kMainMenuMaxEntries; ++e) {
        std::string_view label = menu.entries[e];
        for (size_t i = 0; i < label.size() && pos[e] < 0; ++i) {
            if (label[i] >= 'A' && label[i] <= 'Z' && !is_taken(label[i])) pos[e] = static_cast<int>(i);
        }
        // Runs when no free capital was found. With "Save" followed by "Savings", S is taken, so
        // the second label gets its a at position 1, and A is then marked as taken.
        for (size_t i = 0; i < label.size() && pos[e] < 0; ++i) {
            if (label[i] != ' ' && !is_taken(upper(label[i]))) pos[e] = static_cast<int>(i);
        }
        if (pos[e] >= 0) taken.push_back(upper(label[pos[e]]));
    }
    return pos;
}

char main_menu_hot_letter(int menu, int entry) {
    if (!valid_menu(menu) || entry < 1 || entry > menu_def(menu).count) return 0;
    int pos = hot_letter_positions(menu_def(menu))[entry - 1];
    return pos < 0 ? 0 : upper(menu_def(menu).entries[entry - 1][pos]);
}

int pulldown_left(int menu) {
    if (!valid_menu(menu)) return 1;
    const MainMenuDef& d = menu_def(menu);
    int left = d.title_col + 1;
    // Setup is the menu this moves: it would start at 61 and end at 61 + 20 - 1 = 80, so it starts
    // at 79 - 20 + 1 = 60 instead.
    if (left + d.width - 1 > kPulldownLastCol) left = kPulldownLastCol - d.width + 1;
    return left;
}

MenuChoice run_main_menu(Ui& ui, MenuState& state) {
    clamp_state(state);
    MenuView view{ui, state, 0, {}};

    // The menu wants clicks itself; whatever was installed comes back afterwards.
    auto saved_click = ui.hooks.click;
    bool saved_click_mode = ui.keys.click_mode;
    bool saved_pointer = ui.keys.pointer_shown;
    // The hook refers to the local view, so it must be replaced before this function returns.
    ui.hooks.click = [&view](Ui&, int row, int col) { return view.take_click(row, col); };
    set_click_mode(ui, true);
    if (has_pointer(ui)) show_pointer(ui);

    view.show_menu(state.menu, state.entry);

    // Does for clicks what MenuKey::choose does for keys.
    auto choose = [&](int e) {
        if (e != state.entry) view.move_entry(e);
        return MenuChoice{state.menu, state.entry};
    };

    MenuChoice chosen;
    while (chosen.menu == 0) {
        Key k = get_key(ui, true);

        if (view.click.menu || view.click.entry) {
            PendingClick c = view.click;
            // Cleared before it is acted on, so one click is not handled again after the next key.
            view.click = {};
            if (c.menu) {
                if (c.menu != state.menu) view.show_menu(c.menu);
            } else if (c.entry == state.entry) {
                // A click on the current entry chooses it; on another entry it just moves the bar
                // there, so a second click is needed to choose.
                chosen = choose(c.entry);
            } else {
                view.move_entry(c.entry);
            }
            if (k.code == kKeyAlt && k.ch == 0) continue;  // the click's own key
            if (chosen.menu) break;
        }

        // Built anew for each key, so chosen starts at menu 0 and a key that merely moves keeps
        // the loop going.
        MenuKey key{ui, state, view, {}};
        key_handler(kMenuKeys, k.code, beep_key)(key, k);
        if (key.chosen.menu) chosen = key.chosen;
    }

    view.close_keeping_picture();
    // The pointer is hidden again only if it was hidden on entry; click mode and hook also go back
    // to what the caller had.
    if (has_pointer(ui) && !saved_pointer) hide_pointer(ui);
    set_click_mode(ui, saved_click_mode);
    ui.hooks.click = saved_click;
    return chosen;
}

void main_menu_loop(Ui& ui, MenuState& state, const DispatchTable& table,
                    const std::function<bool(Ui&)>& confirm_exit) {
    for (;;) {
        MenuChoice choice = run_main_menu(ui, state);
        CommandOutcome outcome = dispatch_command(ui, table, main_menu_command(choice.menu, choice.entry));
        // An empty confirm_exit is tested before it could be called. A refused exit goes round
        // again, and the menu opens at the remembered place.
        if (outcome == CommandOutcome::kLeave && (!confirm_exit || confirm_exit(ui))) return;
    }
}

}  // namespace orvek
