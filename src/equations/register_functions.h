// The parts of the equation language that read register data: @category,
// @income, @expense, @balance, the loan and savings functions, tax-code sums
// and bare category names.
//
// Register data are not wired into evaluation yet, so every search here
// behaves as when TELMIR.REG was not read: no category, tax code or account
// is found, and the loan and savings functions say the file must be read.
#pragma once

#include <string>
#include <string_view>

#include "equations/evaluation.h"
#include "equations/scanner.h"

namespace orvek {

// code is one of Category, Income, Expense, Balance and the four loan and
// savings functions; arguments is the function's argument list.
double evaluate_register_function(EvaluationContext& ctx, SpecialFunction code, std::string arguments);

// "\" + code: the sum of the tax-year amounts of the categories with that tax code.
double tax_code_sum(EvaluationContext& ctx, std::string_view code);

// A bare category name: expense first, then income. False when neither exists.
bool bare_category_value(EvaluationContext& ctx, std::string_view name, double& value);

}  // namespace orvek
