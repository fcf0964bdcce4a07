// The @functions: the dispatcher, @if with its conditions and yes/no items,
// the table lookups, and what a Text cell shows.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "equations/evaluation.h"

namespace orvek {

// operand begins with "@"; on return it holds the function's argument list.
// handled is false only for a table lookup outside a Dollar amount cell,
// which the caller goes on to treat as a plain operand.
double evaluate_special_function(EvaluationContext& ctx, std::string& operand, bool& handled);

// @if(condition, value if true, value if false).
double evaluate_if(EvaluationContext& ctx, std::string arguments);
bool evaluate_condition(EvaluationContext& ctx, std::string_view text);
// 1.0 Yes, 0.0 No, -1.0 a negated Yes.
double evaluate_yes_no_item(EvaluationContext& ctx, std::string item);

// @min(a, b, ...) (maximum false) and @max(a, b, ...): two or more numeric
// arguments, each evaluated as an expression.
double evaluate_min_max(EvaluationContext& ctx, const std::string& arguments, bool maximum);
// @round(x): x to whole dollars, halves away from zero, as Round Off rounds;
// @round(x, n): to n decimals, n 0, 1 or 2.
double evaluate_round(EvaluationContext& ctx, const std::string& arguments);
// v to decimals (0 to 2) places, halves away from zero: of the decimal v
// stands for when exact (exact cents), else of v as it is.
double round_to_places(double v, int decimals, bool exact);

// @lookup (percent false) and @%lookup (percent true).
double evaluate_table_function(EvaluationContext& ctx, const std::string& arguments, bool percent, bool& handled);

// A Text content that begins with "@" and contains "@tod" (any case).
bool shows_today(std::string_view content);
// What a Text cell of this width shows. format_today(style) formats today's
// date in a date style: 20 (long written), 8 or 6 characters.
std::string text_cell_display(std::string_view content, int width,
                              const std::function<std::string(int style)>& format_today);

}  // namespace orvek
