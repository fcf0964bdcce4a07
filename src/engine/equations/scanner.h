// Taking an equation apart: operands, operators, references and the
// arguments of @functions. Everything works on the text as it stands; there
// is no compiled form.
#pragma once

#include <string>
#include <string_view>

#include "equations/evaluation.h"

namespace orvek {

constexpr int kMaxOperands = 20;     // per expression level
constexpr int kMaxArgumentLength = 80;

// Operator codes: the character itself, or none.
constexpr char kNoOperator = 0;

struct ScannedOperand {
    std::string text;        // a group's inside, or a simple operand
    bool group = false;      // "(" ... ")" with its parentheses removed
    bool negate_group = false;  // "-(...)": the group's value is negated
    char op = kNoOperator;   // the operator that followed it
};

enum class SpecialFunction {
    None = 0,
    If = 1,
    Lookup = 2,
    Category = 3,
    Income = 4,
    Expense = 5,
    Balance = 6,
    PercentLookup = 7,
    LoanBalance = 8,
    LoanInterest = 9,
    SavingsBalance = 10,
    SavingsInterest = 11,
    // ORVEK's own: a file that uses them computes only in ORVEK.
    Min = 12,
    Max = 13,
    Round = 14,
};

// As many "(" as ")"; otherwise reports "Unmatched parentheses in expression".
bool check_parentheses(EvaluationContext& ctx, std::string_view content);

// Removes the next operand and its operator from the front of text; true
// while something was scanned and no two operators met.
bool scan_operand(EvaluationContext& ctx, std::string& text, ScannedOperand& out);
// Takes the operator off the front of text; false on two operators in a row.
bool scan_operator(EvaluationContext& ctx, std::string& text, char& op);

// Cell number (> 0); 0 when a named form has no such cell; -1 when the
// operand names no form and no cell of the current form. A form-qualified
// operand is shortened to its cell name when the form exists.
int resolve_cell_reference(EvaluationContext& ctx, std::string& operand);

// Recognises the @function and reduces the operand to its argument list;
// None (with the error flag set) when it is no function or lacks its ")".
SpecialFunction classify_special_function(EvaluationContext& ctx, std::string& operand);

// Removes the next argument from the front of the list; false when nothing
// was left. @text_cell(name) is replaced by the named Text cell's content.
bool scan_argument(EvaluationContext& ctx, std::string& list, std::string& argument);

}  // namespace orvek
