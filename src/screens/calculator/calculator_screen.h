// The calculator on row 25: the expression field, the result display, the
// Ctrl-L list of variables, numbers picked up from the screen with the
// mouse and "Paste result" into the field it was opened from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/ui.h"
#include "equations/calculator.h"

namespace orvek {

inline constexpr std::string_view kCalculatorHelp =
    "Type expression and hit <Enter> to calculate; <Esc> when finished; Double click on number to import it.";

struct PickedNumber {
    bool on = false;
    int row = 0, first = 0, end = 0;  // end: the column after its last character
    int length = 0;
    std::string text;  // at most 15 characters
    uint8_t attr = 0;  // to restore
};

// Everything the calculator keeps for the whole run.
struct CalculatorScreen {
    CalculatorState calc;
    bool active = false;
    std::string expression;
    int cursor = 1;  // 1-based, where editing the expression starts
    PickedNumber picked;
};

// F2 and the field editor's paste after it, for this run.
void install_calculator(Ui& ui, CalculatorScreen& cs);

// Runs until the user leaves; the last display stays on row 25.
void calculator(Ui& ui, CalculatorScreen& cs);
void clear_calculator_row(Ui& ui);

// Inserts a variable name or a picked number at the expression's cursor.
void paste_operand(Ui& ui, CalculatorScreen& cs, std::string_view text);
// Ctrl-L in the expression field.
void list_calc_variables(Ui& ui, CalculatorScreen& cs);
// The click area's callback: screen positions of press and release.
void pick_screen_number(Ui& ui, CalculatorScreen& cs, int press_row, int press_col, int release_row,
                        int release_col);

}  // namespace orvek
