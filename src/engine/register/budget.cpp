/*
 * Shows and edits the budget of one item through a BudgetView, a working copy that is kept in step
 * with the register's own records. show_budget_item fills the view and takes the snapshot that
 * restore_budget returns to, so it has to run before the editing calls. Edits and restores both go
 * through add_month, which applies a difference to the record, the view and, for a cash-flow item,
 * the table's TOTAL record 0. Lookups go through slots_of, which hides which of the three tables
 * holds the item.
 */
#include "register/budget.h"

#include <type_traits>

#include "register/lookups.h"
#include "register/register_file.h"

namespace orvek {

namespace {

// Keeps the low 32 bits, so 2147483647 + 1 becomes -2147483648. Sums are made in 64 bits and
// wrapped here, which avoids signed overflow and lets a later opposite difference bring back the
// exact old value.
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The item's fields; pointers to const for a const RegisterData.
template <class Reg>
struct SlotsOf {
    static constexpr bool kConst = std::is_const_v<Reg>;
    using Long = std::conditional_t<kConst, const int32_t, int32_t>;
    using Word = std::conditional_t<kConst, const int16_t, int16_t>;
    // Null when the item has no record; callers test this before using the other pointers.
    Long* budget = nullptr;
    const int32_t* actual = nullptr;
    Word* changed = nullptr;
    int16_t cash_flow = 0;
    int16_t defined = 0;
    Long* total_budget = nullptr;  // the TOTAL record of the table
};
using Slots = SlotsOf<RegisterData>;

template <class Reg>
SlotsOf<Reg> slots_of(Reg& reg, const BudgetItem& item) {
    // The pointers lead into reg's own tables, so writes through them change the register
    // directly.
    SlotsOf<Reg> s;
    const int r = item.record;
    auto fill = [&](auto& table) {
        // Record 0 is refused along with numbers past the end: it holds the table's TOTAL and is
        // not an item.
        if (r < 1 || r >= table.count) return;
        auto& rec = table[r];
        s.budget = rec.budget;
        s.actual = rec.actual;
        s.changed = &rec.changed;
        s.cash_flow = rec.cash_flow;
        s.defined = rec.defined;
        s.total_budget = table[0].budget;
    };
    switch (item.kind) {
    case BudgetKind::Income: fill(reg.incomes); break;
    case BudgetKind::Expense: fill(reg.expenses); break;
    case BudgetKind::Account: fill(reg.accounts); break;
    }
    return s;
}

int kind_code(BudgetKind k) {
    return k == BudgetKind::Income ? kKindIncome : k == BudgetKind::Expense ? kKindExpense : kKindAccount;
}

// Finds the display position by search, from 1; 0 means the record is not in the display order.
int position_of(const RegisterData& reg, const BudgetItem& item) {
    const int kind = kind_code(item.kind);
    for (int p = 1; p <= used_count(reg, kind); ++p)
        if (record_at_position(reg, kind, p) == item.record) return p;
    return 0;
}

// Adds the difference d, not a new amount, so the TOTAL keeps the other items' shares. Raising a
// month from 5000 to 8000 passes 3000, which also goes into both period totals, the view's [0] and
// the TOTAL record's [0].
void add_month(Slots& s, BudgetView& view, int m, int64_t d) {
    s.budget[m] = wrap32(s.budget[m] + d);
    view.budget[m] = wrap32(view.budget[m] + d);
    view.budget[0] = wrap32(view.budget[0] + d);
    if (s.cash_flow && s.total_budget) {
        s.total_budget[m] = wrap32(s.total_budget[m] + d);
        s.total_budget[0] = wrap32(s.total_budget[0] + d);
    }
}

int32_t summary(const RecordTable<CategoryRecord>& t, int m) { return t.count > 0 ? t[0].budget[m] : 0; }

}  // namespace

// Expense 12 gives 1012. An account gives its bare record number, just as an income does.
int budget_item_code(const BudgetItem& item) {
    return item.kind == BudgetKind::Expense ? 1000 + item.record : item.record;
}

bool show_budget_item(const RegisterData& creg, const BudgetItem& item, BudgetView& view) {
    const auto s = slots_of(creg, item);
    view = BudgetView{};
    view.item = item;
    if (!s.budget || !s.defined) return false;
    int64_t budget = 0, actual = 0;
    for (int m = 1; m <= 12; ++m) {
        view.budget[m] = s.budget[m];
        view.actual[m] = s.actual[m];
        budget += s.budget[m];
        actual += s.actual[m];
    }
    view.budget[0] = wrap32(budget);
    view.actual[0] = wrap32(actual);
    // Starts at 0 so that the period total is part of the snapshot too.
    for (int m = 0; m <= 12; ++m) view.saved[m] = view.budget[m];
    view.saved_changed = *s.changed;
    return true;
}

bool set_budget_months(RegisterData& reg, BudgetView& view, int first, int last, int32_t cents) {
    Slots s = slots_of(reg, view.item);
    if (!s.budget || first < 1 || last > 12 || first > last) return false;
    bool any = false;
    for (int m = first; m <= last; ++m) any = any || view.budget[m] != cents;
    // Setting months to what they already hold must not raise the changed flag.
    if (!any) return false;
    *s.changed = 1;
    // With 100, 200 and 300 in the range and cents at 200, the differences are 100, 0 and -100,
    // and the totals end where they were. They are taken from the view, which must therefore still
    // match the record.
    for (int m = first; m <= last; ++m) add_month(s, view, m, static_cast<int64_t>(cents) - view.budget[m]);
    view.edited = true;
    return true;
}

void restore_budget(RegisterData& reg, BudgetView& view) {
    Slots s = slots_of(reg, view.item);
    if (!s.budget) return;
    for (int m = 1; m <= 12; ++m)
        if (view.budget[m] != view.saved[m]) add_month(s, view, m, static_cast<int64_t>(view.saved[m]) - view.budget[m]);
    // The snapshot itself is kept, so the same view can be edited and restored again.
    for (int m = 0; m <= 12; ++m) view.budget[m] = view.saved[m];
    *s.changed = view.saved_changed;
    view.edited = false;
}

BudgetItem step_budget_item(const RegisterData& reg, const BudgetItem& item, int direction) {
    // Positions in one sequence: incomes 1..I then expenses I+1..I+E (accounts alone).
    auto item_at = [&](int seq) -> BudgetItem {
        if (item.kind == BudgetKind::Account) {
            if (seq < 1 || seq > reg.header.accounts_used) return {BudgetKind::Account, 0};
            return {BudgetKind::Account, account_at_position(reg, seq)};
        }
        const int incomes = reg.header.incomes_used;
        if (seq >= 1 && seq <= incomes) return {BudgetKind::Income, income_at_position(reg, seq)};
        if (seq > incomes && seq <= incomes + reg.header.expenses_used)
            return {BudgetKind::Expense, expense_at_position(reg, seq - incomes)};
        // Past either end the record is 0, which is what stops the stepping loop.
        return {item.kind, 0};
    };
    int seq = position_of(reg, item);
    if (seq == 0) return {item.kind, 0};
    // Moves an expense behind the incomes: with 5 incomes the first expense is 6, and a step back
    // from it reaches income 5.
    if (item.kind == BudgetKind::Expense) seq += reg.header.incomes_used;
    for (int k = seq + direction;; k += direction) {
        BudgetItem next = item_at(k);
        if (next.record == 0) return next;
        // Undefined records keep their position but are stepped over.
        if (slots_of(reg, next).defined) return next;
    }
}

bool budget_item_cash_flow(const RegisterData& reg, const BudgetItem& item) {
    return slots_of(reg, item).cash_flow != 0;
}

// Record 0 of the table is the TOTAL; an empty table gives 0.
int32_t summary_income(const RegisterData& reg, int m) { return summary(reg.incomes, m); }
int32_t summary_expense(const RegisterData& reg, int m) { return summary(reg.expenses, m); }
int32_t summary_account(const RegisterData& reg, int m) {
    return reg.accounts.count > 0 ? reg.accounts[0].budget[m] : 0;
}

}  // namespace orvek
