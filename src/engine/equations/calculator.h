// The desk calculator's engine: its expression language (numbers, six named
// variables, assignment, the four operators, a sign and parentheses), the
// variable table with "Previous", and the texts the screen pastes. Nothing
// here draws; messages go through the caller's UserIo.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "util/user_io.h"

namespace orvek {

constexpr int kCalcVariables = 6;
constexpr int kCalcNameLength = 10;
constexpr int kCalcExpressionLength = 46;

enum CalcError {
    kCalcOk = 0,
    kCalcUnbalanced = 1,
    kCalcSyntax = 2,
    kCalcUndefined = 3,
    kCalcDivision = 4,
    kCalcTooLarge = 5,  // a value beyond the range of a double
};

struct CalcVariable {
    std::string name;  // empty: a free slot
    double value = 0.0;
};

// Lives for the whole run; nothing of it is stored on disk.
struct CalculatorState {
    std::array<CalcVariable, kCalcVariables> variables{CalcVariable{"Previous", 0.0}};
    double last_result = 0.0;
    int error_code = kCalcOk;  // of the last evaluation
    int error_column = 0;      // 1-based, of the last recorded error; 0 before any
};

// The message of an error code; empty for kCalcOk.
std::string_view calc_error_message(int code);

struct CalcOutcome {
    bool evaluated = false;  // false for a blank text: nothing changed
    int error = kCalcOk;
    double value = 0.0;
};

// Evaluates one expression: on success the last result and "Previous"
// become its value; on failure the error box is shown, the last result is
// 0 (unchanged for unbalanced parentheses) and error_column says where.
// Assignments in the text take place even when it fails.
CalcOutcome evaluate_calc_expression(CalculatorState& st, std::string_view text, UserIo& io);

// Slot whose name agrees with name over the shorter length (case ignored),
// -1 when none; with several, the warning and the highest slot.
int find_calc_variable(const CalculatorState& st, std::string_view name, UserIo& io);
// An existing variable keeps its name; a new one takes the first free slot,
// or slot 5 after the others move down (slot 0 stays "Previous").
void assign_calc_variable(CalculatorState& st, std::string_view name, double value, UserIo& io);

// The Ctrl-L entries: name padded to 11, "=", value "%10.2f".
std::vector<std::string> calc_variable_entries(const CalculatorState& st);

// The result as row 25 shows it: "%10.2f", ten "*" when it needs more room.
std::string format_calc_result(double value);
// Whether the field opens on the result rather than the expression.
bool calc_result_is_default(const CalculatorState& st);

// What paste_operand inserts at cursor (0-based) into expression: the
// trimmed operand, a point followed only by zeros dropped, with "+" before
// and after where operands would otherwise meet.
std::string calc_operand_insert(std::string_view expression, int cursor, std::string_view operand);

// "Paste result": whole cents cut towards zero, printed as format_cents
// does with no picture (12.5 gives 12.50, 0.05 gives .05). False when the
// cents do not fit in 32 bits.
bool calc_paste_text(double value, std::string& text);

}  // namespace orvek
