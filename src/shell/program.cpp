/*
 * Handles the program's start and end: reading the command line, preparing the screen and clock,
 * asking before exit, and leaving the terminal tidy. The parser's graphics request passes through
 * the shared state to run_program, which replaces it with what screen_setup returns, so arguments
 * must be parsed first.
 */
#include "shell/program.h"

#include <cctype>
#include <cstdlib>

#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"

namespace orvek {

namespace {

std::string trim_spaces(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

}  // namespace

void parse_command_line(const std::vector<std::string>& args, ProgramState& state) {
    state.tax_file_argument.clear();
    for (const std::string& raw : args) {
        std::string arg = trim_spaces(raw);
        // Length alone decides: three or more characters after trimming are the tax file, and a
        // later one replaces an earlier. Shorter arguments are scanned for G in either case, so
        // "/g" turns graphics on.
        if (arg.size() >= 3) {
            state.tax_file_argument = arg;
            continue;
        }
        for (char c : arg) {
            if (std::toupper(static_cast<unsigned char>(c)) == 'G') state.graphics_mode = true;
        }
    }
}

std::string version_text() {
    // Two decimals are kept: 205 would give "2.05".
    return std::to_string(kVersion / 100) + "." + std::to_string(kVersion / 10 % 10) + std::to_string(kVersion % 10);
}

std::string sign_off_line() {
    return "ORVEK tax forms calculator, v" + version_text();
}

bool exit_question(App& app) {
    // With confirmation off, the answer is yes and the screen is left untouched.
    if (!app.state.exit_confirmation) return true;
    clear_screen(app.ui);
    return message_box(app.ui, 0, "", "Do you want to exit to the system?", {"%DYes", "No"}) == 0;
}

void exit_program(App& app) {
    Ui& ui = app.ui;
    if (app.state.graphics_mode) {
        app.state.graphics_mode = false;
        ui.screen.graphics_mode = false;
    }
    ui.screen.windows.clear();
    ui.screen.saves.clear();
    ui.screen.roles[kRoleBackground] = 0x07;
    clear_screen(ui);
    put_str(ui, 1, 1, 0x07, sign_off_line());
    set_cursor(ui, 3, 1);
    set_cursor_shape(ui, 6, 7);
    if (ui.device) {
        ui.device->flush();
        ui.device->shutdown();
    }
    // Does not return to the caller, so the device is flushed and shut down first.
    std::exit(0);
}

void run_program(App& app) {
    Ui& ui = app.ui;
    app.state.colour_set = 0;
    apply_colour_set(ui, 0);
    app.state.blank_line = std::string(80, ' ');
    app.state.graphics_mode = screen_setup(ui, app.state.graphics_mode);
    clock_init(app.state.clock);
    clear_screen(ui);
}

}  // namespace orvek
