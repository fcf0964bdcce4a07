#include "ui/print_screen.h"

#include <string>

#include "printing/print_output.h"
#include "ui/field_editor.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orvek {

namespace {

// The line-drawing question. False when the user aborted the print request.
bool ask_line_drawing(Ui& ui, ScreenPrint& state) {
    ChoiceMenu menu;
    menu.title = "Can your printer print line-drawing characters?";
    menu.entries = {"Yes", "No", "Maybe - try it"};
    menu.initial = 3;
    menu.exits = kExitQuit;
    menu.help = "Q-abort print request;";
    ChoiceResult r = choice_menu(ui, menu);
    switch (r.entry) {
    case 1: state.line_drawing = kLineDrawingYes; return true;
    case 2: state.line_drawing = kLineDrawingNo; return true;
    case 3: return true;  // asked again next time
    default: return false;
    }
}

}  // namespace

std::string printable_line(std::string_view row, int line_drawing) {
    return line_drawing == kLineDrawingNo ? without_line_drawing(row) : std::string(row);
}

void print_screen(Ui& ui, ScreenPrint& state) {
    // The question below would need a second lettered menu over the open one.
    if (state.running || (choice_menu_open(ui) && state.line_drawing == kLineDrawingUnknown)) {
        beep(ui);
        return;
    }
    state.running = true;
    // The image printed is the screen as it is now, before any dialog covers it.
    std::string image[kScreenRows];
    for (int row = 1; row <= kScreenRows; ++row)
        image[row - 1].assign(reinterpret_cast<const char*>(&ui.screen.chars[row][1]), kScreenCols);
    // Whatever the dialogs leave behind (the key indicator included), the
    // user's screen comes back as it was.
    const int whole = scr_save(ui, 1, kScreenRows, 1, kScreenCols);
    auto finish = [&] {
        if (whole) scr_restore(ui, whole, true);
        state.running = false;
    };

    if (!yes_no_box(ui, 0, "Print the current screen?", 0)) {
        finish();
        return;
    }

    ScreenPrintOutput& out = state.output;
    const bool engine = out.available();
    bool ok = true;
    if (engine) {
        ok = out.begin(ui);
        if (ok && out.destination(ui) == kPrintToScreen) {
            error_box(ui, "Printing screen image to screen not allowed.");
            out.end(ui, ok);
            finish();  // the whole-screen save puts back what the engine may have drawn
            return;
        }
    }
    if (ok && state.line_drawing == kLineDrawingUnknown && !ask_line_drawing(ui, state)) ok = false;

    if (!engine) {
        if (ok) note_box(ui, "Printing is not available yet.");
        finish();
        return;
    }
    for (int row = 0; row < kScreenRows && ok; ++row)
        out.print_text_line(ui, printable_line(image[row], state.line_drawing), ok);
    out.end(ui, ok);
    finish();
}

void install_print_screen(Ui& ui, ScreenPrint& state) {
    ui.hooks.print_screen = [&state](Ui& u) { print_screen(u, state); };
}

}  // namespace orvek
