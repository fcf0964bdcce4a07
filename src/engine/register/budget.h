// The budget of one income category, expense category or account at a
// time: its monthly budget and actual amounts as shown, changes to the
// budget over a range of months (carried into the TOTAL record for a
// cash-flow item), undo to what was shown, and stepping through the items.
#pragma once

#include <cstdint>

namespace orvek {

struct RegisterData;

enum class BudgetKind { Income, Expense, Account };

struct BudgetItem {
    BudgetKind kind = BudgetKind::Income;
    int record = 0;  // 0: no item
    bool operator==(const BudgetItem&) const = default;
};

// Income categories are their record number, expenses 1000 + theirs.
int budget_item_code(const BudgetItem& item);

struct BudgetView {
    BudgetItem item;
    int32_t budget[13] = {};  // [1..12] months, [0] their total
    int32_t actual[13] = {};
    int32_t saved[13] = {};   // the budget as shown first, for Restore
    int16_t saved_changed = 0;
    bool edited = false;      // something changed since shown
};

// False when the item is not a defined record.
bool show_budget_item(const RegisterData& reg, const BudgetItem& item, BudgetView& view);
// Sets months first..last (1..12) to cents. False when no month changed.
bool set_budget_months(RegisterData& reg, BudgetView& view, int first, int last, int32_t cents);
// Back to the budget as shown, the changed flag included.
void restore_budget(RegisterData& reg, BudgetView& view);
// The item before or after in display order (incomes continue with the
// expenses); record 0 when there is none.
BudgetItem step_budget_item(const RegisterData& reg, const BudgetItem& item, int direction);
// Whether the item counts in the cash-flow totals.
bool budget_item_cash_flow(const RegisterData& reg, const BudgetItem& item);
// The overall summary of month m (0: the period) in cents.
int32_t summary_income(const RegisterData& reg, int m);
int32_t summary_expense(const RegisterData& reg, int m);
int32_t summary_account(const RegisterData& reg, int m);

}  // namespace orvek
