// The parts of the equation language that read register data: @category,
// @income, @expense, @balance, the loan and savings functions, tax-code sums
// and bare category names.
//
// Every search goes through ctx.reg; without it (or before TELMIR.REG was
// loaded) no category, tax code or account is found and the loan and
// savings functions say the file must be read. A register item that is
// found sets the current cell's register_linked in register and check mode
// and clears it in unregister mode, so that a change of register data can
// recalculate exactly the cells that read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "equations/evaluation.h"
#include "equations/scanner.h"

namespace orvek {

struct CategoryRecord;

constexpr int kMaxListedCategories = 25;  // per @category list and per tax code

enum class CategoryKind { Income, Expense };

// code is one of Category, Income, Expense, Balance and the four loan and
// savings functions; arguments is the function's argument list.
double evaluate_register_function(EvaluationContext& ctx, SpecialFunction code, std::string arguments);

// Record number of the defined category of that name among those shown at
// display positions 1..used, or 0.
int category_by_name(EvaluationContext& ctx, CategoryKind kind, std::string_view name);

// Appends the categories whose tax code (a leading "/" ignored) is code:
// expenses as -(record number) first, then incomes as +(record number),
// while the list holds fewer than 25. More matches report the limit.
void find_tax_code_categories(EvaluationContext& ctx, std::string_view code, std::vector<int>& list);

// What month m of a category adds, in cents, on a basis of @category's
// first argument ('A', 'B', 'D', else mixed: the actual amount in a month
// whose actual amounts count, the budget in the others).
double category_month_cents(const RegisterData& reg, const CategoryRecord& rec, char basis, int m);

// "\" + code: the sum of the tax-year amounts of the categories with that tax code.
double tax_code_sum(EvaluationContext& ctx, std::string_view code);

// A bare category name: expense first, then income. False when neither exists.
bool bare_category_value(EvaluationContext& ctx, std::string_view name, double& value);

}  // namespace orvek
