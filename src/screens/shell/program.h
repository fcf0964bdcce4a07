// The program's spine: command line, program-wide state, start-up order,
// working cycle and the orderly end.
#pragma once

#include <string>
#include <vector>

#include "editing/form_editor.h"
#include "editing/paste_lists.h"
#include "equations/evaluation.h"
#include "forms/tax_file.h"
#include "platform/clock.h"
#include "register/register_file.h"
#include "shell/commands.h"
#include "shell/main_menu.h"
#include "shell/printing_setup.h"
#include "util/version.h"
#include "session/session.h"
#include "ui/print_screen.h"
#include "ui/screen_io.h"
#include "ui/ui.h"
#include "calculator/calculator_screen.h"
#include "util/dates.h"
#include "util/settings.h"

namespace orvek {


struct ProgramState {
    bool graphics_mode = false;
    int colour_set = 0;
    int today = 0;  // day number
    std::string today_text;
    bool register_loaded = false;
    int register_year = 0;
    std::string months_with_actual;
    std::string tax_file_argument;
    std::string blank_line = std::string(80, ' ');
    bool exit_confirmation = false;  // preference "Verify exit-to-system": ask before leaving
    Clock clock;
    Settings settings;  // ORVEK's own settings file, read once at start
};

// Everything one run owns. Later layers add their state here.
struct App {
    Ui ui;
    ScreenIo io{ui};  // what the engine asks or tells goes through the screen
    ProgramState state;
    MenuState menu;
    CommandEnv commands;  // the dispatch table refers to it: never moved
    DispatchTable dispatch;
    Session session;  // the tax file, the register data and the calculations
    ScreenPrint screen_print;
    PrintingParts printing;
    CalculatorScreen calculator;
    EditorMemory editor;  // the form editor's remembered mode and form
    PasteLists paste_lists;  // Ctrl-L; the entry last chosen is remembered
};


// The system date check: while the system year is before the register
// year less one, offer to continue or to set a new date. Esc ends the program.
void system_date_check(App& app);

// Arguments after the program name: the last one of 3 or more characters
// (trimmed) names the tax file; a short one containing G asks for graphics.
void parse_command_line(const std::vector<std::string>& args, ProgramState& state);

std::string sign_off_line();

// Sets today and today_text from the program's clock.
void refresh_today(App& app);

// Once at start-up: past 2028 the files cannot keep today's date.
std::string dates_past_storage_note();
void note_dates_past_storage(App& app);

// The start-up order through the working cycle; returns when the user leaves.
void run_program(App& app);

// "Do you want to exit to the system?" (always yes with the preference off).
bool exit_question(App& app);

// Ends the program from anywhere; never returns.
[[noreturn]] void exit_program(App& app);

}  // namespace orvek
