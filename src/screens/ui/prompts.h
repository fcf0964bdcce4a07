// The one-line prompt ask_string and the lettered pop-up menu choice_menu.
#pragma once


#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace orvek {

struct AskString {
    int row = 23, col = 1;
    std::string prompt;
    uint8_t field_attr = 0;    // 0: the field colour
    std::string default_text;  // shown untouched when the text starts empty
    bool allow_empty = true;
    int max_length = 40;
    bool numeric = false;
    std::string help;          // shown on the help row while the field is edited
};

// Edits text in place. Returns false when the user pressed Esc (text unchanged).
bool ask_string(Ui& ui, const AskString& request, std::string& text);

struct ChoiceMenu {
    int row = -1, col = -1;  // inside top-left of the menu; -1 centres
    int initial = 1;         // entry highlighted first (1-based); 0 none
    int exits = 0;           // ExitCommand bits offered as extra rows
    std::string help;        // heads the menu; "X-text;" segments relabel rows
    std::string title;
    std::vector<std::string> entries;  // at most 100
    bool cancel_row = true;  // the "S-" row
};

struct ChoiceResult {
    int entry = 0;     // 1-based; 0 for none
    int exit = 0;      // ExitCommand bit that ended the menu, 0 for none
    int key = 0;       // key code standing for that command
    char letter = 0;   // letter typed or of the row picked
    bool cancelled() const { return entry == 0 && exit == 0; }
};

ChoiceResult choice_menu(Ui& ui, const ChoiceMenu& menu);

// The argument-list form: at most 10 choices are taken. Returns the chosen
// entry (1-based) or 0, with cancelled set on Esc or the cancel row.
int choice_menu(Ui& ui, int row, int col, std::string_view title, std::string_view text,
                std::initializer_list<std::string_view> choices, bool* cancelled = nullptr,
                int initial = 1);

// True while a lettered menu is on the screen.
bool choice_menu_open(Ui& ui);

// Letters and texts of the menu rows after layout, for callers and tests.
struct MenuRow {
    char letter = 0;
    std::string text;  // as shown, with the "=>" marker column
    int exit = 0;      // exit command for command rows
    int entry = 0;     // entry number for entry rows
    bool cancel = false;
};
std::vector<MenuRow> menu_rows(const ChoiceMenu& menu);

// The label for a command row: an "X-text;" segment of help replaces the default label.
std::string help_segment(std::string_view help, char letter, bool* found = nullptr);
// help with the "X-text;" segments removed, for the menu's heading.
std::string help_without_segments(std::string_view help);

}  // namespace orvek
