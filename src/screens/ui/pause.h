// The pause on the bottom rows: a message on the pause row, then one key.
// F1 lists the commands the caller permits; a command picked there is typed
// for the user.
#pragma once


#include <string_view>

#include "ui/ui.h"

namespace orvek {

// Commands a pause may permit (the exit-command bits of the field editor).
enum PauseCommand {
    kPauseNone = 0,
    kPauseBackup = 1,   // Tab
    kPauseDelete = 2,   // Del
    kPauseQuit = 4,     // Esc
    kPauseHelp = 8,     // F1 handed to the caller
    kPauseInsert = 16,  // Ins
    kPauseCalculator = 512,  // only listed in the F1 menu; F2 always opens it
};

struct PauseResult {
    int command = kPauseNone;  // 0 for Enter, a printable key or any other key
    int ch = 0;                // character of the last key
};

// An empty text shows "Strike SPACE BAR to continue".
PauseResult pause_for_key(Ui& ui, std::string_view text, int commands);

// "Strike SPACE BAR to continue", Esc and the calculator permitted.
PauseResult wait_for_space(Ui& ui);

}  // namespace orvek
