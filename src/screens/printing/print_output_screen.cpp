#include "printing/print_output_screen.h"

#include <algorithm>

#include "ui/field_editor.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/pause.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orvek {

bool ScreenPrintConsole::key_waiting() { return orvek::key_waiting(ui); }

void ScreenPrintConsole::flush_keys() { orvek::flush_keys(ui); }

int ScreenPrintConsole::choose(std::string_view text, const std::vector<std::string>& entries,
                               std::string_view cancel_row) {
    ChoiceMenu menu;
    menu.title = std::string(text);
    menu.entries = entries;
    menu.initial = 1;
    if (!cancel_row.empty()) {
        menu.exits = kExitQuit;
        menu.help = std::string(cancel_row) + ";";
    } else {
        menu.cancel_row = false;
    }
    return choice_menu(ui, menu).entry;
}

int ScreenPrintConsole::message(std::string_view text, const std::vector<std::string>& buttons) {
    return message_box(ui, 0, "", text, buttons);
}

void ScreenPrintConsole::clear_screen() { orvek::clear_screen(ui); }

void ScreenPrintConsole::show_text(int row, int col, std::string_view text, bool highlight) {
    if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return;
    text = text.substr(0, std::min<size_t>(text.size(), size_t(kScreenCols - col + 1)));
    put_str(ui, row, col, role_attr(ui, highlight ? kRoleHighlight : kRoleNormal), text);
}

bool ScreenPrintConsole::wait_for_space(std::string_view text) {
    return pause_for_key(ui, text, kPauseQuit).command != kPauseQuit;
}

void join_screen_print(ScreenPrint& state, PrintJob& job) {
    PrintJob* j = &job;
    state.output.begin = [j](Ui&) {
        quiet_print(*j);
        return begin_print(*j);
    };
    state.output.destination = [j](Ui&) { return j->destination; };
    state.output.print_text_line = [j](Ui&, std::string_view line, bool& ok) { print_text_line(*j, line, ok); };
    state.output.end = [j](Ui&, bool ok) { end_print(*j, ok); };
}

}  // namespace orvek
