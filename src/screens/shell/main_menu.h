// The main menu: a bar of five pull-down menus on rows 1 to 4, driven by
// digits, hot letters, arrows and the mouse. Each choice runs one command and
// comes back to the menu.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "shell/commands.h"
#include "ui/ui.h"

namespace orvek {

constexpr int kMainMenuCount = 5;
constexpr int kMainMenuMaxEntries = 6;

struct MainMenuDef {
    std::string_view title;  // as shown, blanks included
    int title_col;
    int width;  // of the pull-down's inside
    int count;
    std::array<std::string_view, kMainMenuMaxEntries> entries;
};

// The five menus in bar order.
const std::array<MainMenuDef, kMainMenuCount>& main_menus();

// The command of entry (1-based) of menu (1-based); kCommandCount when there is none.
CommandId main_menu_command(int menu, int entry);

// Hot letters of a list of labels: the first capital A-Z not yet taken, else
// the first upper-cased character not yet taken (blanks never count).
// Returns each label's letter position, or -1 for a label left without one.
std::array<int, kMainMenuMaxEntries> hot_letter_positions(const MainMenuDef& menu);
// The hot letter (upper case) of an entry, or 0.
char main_menu_hot_letter(int menu, int entry);

// First column of the pull-down's inside: one right of the title, moved left
// so that it ends by column 79.
int pulldown_left(int menu);

// The remembered place in the menu, kept between visits.
struct MenuState {
    int menu = 2;   // Tax Forms
    int entry = 1;  // View/Edit Form
};

struct MenuChoice {
    int menu = 0;
    int entry = 0;
    bool operator==(const MenuChoice&) const = default;
};

// Clears the screen, draws the bar with the remembered menu open and reads
// keys until an entry is chosen. The chosen entry becomes the remembered one.
// Windows and saves are as they were on entry; the pull-down stays drawn for
// the command that follows.
MenuChoice run_main_menu(Ui& ui, MenuState& state);

// Menu, command, menu again, until a command asks to leave and confirm_exit
// (the exit question; empty means yes) agrees.
void main_menu_loop(Ui& ui, MenuState& state, const DispatchTable& table,
                    const std::function<bool(Ui&)>& confirm_exit);

}  // namespace orvek
