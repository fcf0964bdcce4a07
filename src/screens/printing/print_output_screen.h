// The print engine's waits, menus and screen output on the program's screen,
// and the print engine as the screen print (Ctrl+M) uses it.
#pragma once

#include "printing/print_output.h"
#include "ui/print_screen.h"
#include "ui/ui.h"

namespace orvek {

struct ScreenPrintConsole : PrintConsole {
    Ui& ui;
    explicit ScreenPrintConsole(Ui& u) : ui(u) {}
    bool key_waiting() override;
    void flush_keys() override;
    int choose(std::string_view text, const std::vector<std::string>& entries, std::string_view cancel_row) override;
    int message(std::string_view text, const std::vector<std::string>& buttons) override;
    void clear_screen() override;
    void show_text(int row, int col, std::string_view text, bool highlight) override;
    bool wait_for_space(std::string_view text) override;
};

// Fills the screen print's output with quiet jobs of this print job; the
// job must outlive the screen print's use of it.
void join_screen_print(ScreenPrint& state, PrintJob& job);

}  // namespace orvek
