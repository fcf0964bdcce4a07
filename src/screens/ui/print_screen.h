// Ctrl+M: an image of the whole screen to the printer or the print file.
#pragma once


#include <functional>
#include <string>
#include <string_view>

#include "ui/ui.h"

namespace orvek {

enum PrintDestination { kPrintToPrinter = 1, kPrintToFile = 2, kPrintToScreen = 3 };

// The print engine as the screen print uses it. Until the engine joins in,
// the callbacks stay empty and the command says printing is not available.
struct ScreenPrintOutput {
    // Opens a job without the progress message, at the user's choice of
    // destination; false when printing may not go on.
    std::function<bool(Ui&)> begin;
    // The open job's destination (PrintDestination).
    std::function<int(Ui&)> destination;
    // One line plus a line end; ok turns false when the user aborts or the printer fails.
    std::function<void(Ui&, std::string_view line, bool& ok)> print_text_line;
    std::function<void(Ui&, bool ok)> end;

    bool available() const { return begin && destination && print_text_line && end; }
};

enum LineDrawingAnswer { kLineDrawingUnknown = -1, kLineDrawingNo = 0, kLineDrawingYes = 1 };

struct ScreenPrint {
    // Whether the printer prints line-drawing characters; kept for the whole run.
    int line_drawing = kLineDrawingUnknown;
    ScreenPrintOutput output;
    bool running = false;  // a Ctrl+M inside the command's own dialogs is refused
};

// Makes Ctrl+M run print_screen with this state; the state must outlive the Ui's use of it.
void install_print_screen(Ui& ui, ScreenPrint& state);

void print_screen(Ui& ui, ScreenPrint& state);

// A screen row as the printer gets it: with answer No, every character
// below 32 or above 122 becomes "*".
std::string printable_line(std::string_view row, int line_drawing);

}  // namespace orvek
