#include "ui/pause.h"

#include "ui/field_editor.h"
#include "ui/key_table.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orvek {

namespace {

// Keys that end a pause with their command, when it is permitted.
constexpr KeyBinding<int> kPauseCommands[] = {
    {kKeyTab, kPauseBackup},
    {kKeyDel, kPauseDelete},
    {kKeyEsc, kPauseQuit},
    {kKeyIns, kPauseInsert},
};

int command_of(int code) { return key_handler(kPauseCommands, code, 0); }

void help_menu(Ui& ui, int commands) {
    ChoiceMenu menu;
    menu.exits = commands;
    menu.initial = 0;
    ChoiceResult r = choice_menu(ui, menu);
    // The pause reads the command next, as if the user had typed its key.
    if (r.exit && r.key) push_key_front(ui, r.key, 0);
}

}  // namespace

PauseResult pause_for_key(Ui& ui, std::string_view text, int commands) {
    for (;;) {
        pause_message(ui, text);
        Key k = get_key(ui, false);
        clear_status(ui, kPauseRow);
        PauseResult result{kPauseNone, k.ch};

        if (k.code == kKeyF1) {
            if (commands & kPauseHelp) {
                result.command = kPauseHelp;
                return result;
            }
            if (commands == 0)
                error_box(ui, "Sorry, no help available here.");
            else
                help_menu(ui, commands);
            continue;
        }
        if (int c = command_of(k.code)) {
            if (commands & c) {
                result.command = c;
                return result;
            }
            beep(ui);
            continue;
        }
        if (k.code == kKeyF2) {
            if (ui.hooks.calculator)
                ui.hooks.calculator(ui);
            else
                beep(ui);
            continue;
        }
        return result;  // Enter, a printable key or any other key
    }
}

PauseResult wait_for_space(Ui& ui) {
    return pause_for_key(ui, "Strike SPACE BAR to continue", kPauseQuit | kPauseCalculator);
}

}  // namespace orvek
