// The register screens on the headless device: the list window's layout
// and keys, the category and account editors, and the budget screen.
#include "register/account_editor_screen.h"
#include "register/budget_screen.h"
#include "register/category_editor_screen.h"
#include "register/list_window_screen.h"
#include "register/lookups.h"
#include "register/register_edits.h"
#include "util/text.h"

#include "platform/clock.h"
#include "support/register_fixture.h"
#include "support/headless_ui.h"
#include "util/dates.h"

namespace orvek::test {
namespace {

std::string row_of(const Ui& ui, int r) { return read_text(ui, r, 1, kScreenCols); }
bool screen_has(const Ui& ui, const std::string& text) {
    for (int r = 1; r <= kScreenRows; ++r)
        if (row_of(ui, r).find(text) != std::string::npos) return true;
    return false;
}

class ScreenTest : public RegisterFileTest {
protected:
    void load(const RegisterDescription& d) {
        write(d);
        RegisterFileTest::load();
        ASSERT_TRUE(reg.register_loaded);
    }
    static RegisterDescription four_three_five() {
        RegisterDescription d = sample_description();
        d.accounts = {account("Checking", 100), account("Savings", 200), account("Broker", 300), account("CASH", 400)};
        d.expenses = {category("Food", 0, 0), category("Rent", 0, 0), category("Misc", 0, 0),
                      category("Transfer", 0, 0), category("Unassigned", 0, 0)};
        return d;
    }
};

TEST_F(ScreenTest, ListWindowNumbersAcrossKindsAndShowsBalances) {
    load(four_three_five());
    HeadlessUi s;
    RegisterList list;
    ASSERT_TRUE(open_register_list(s.ui, list, reg, kKindAccount | kKindIncome | kKindExpense | kListContinued, 1, 20,
                                   1, 80, 0, " All "));
    // Incomes are numbered after the 4 accounts, expenses after the 3 incomes.
    EXPECT_TRUE(screen_has(s.ui, "  5 Salary"));
    EXPECT_TRUE(screen_has(s.ui, "  7 Other Inc"));
    EXPECT_TRUE(screen_has(s.ui, "  8 Food"));
    EXPECT_TRUE(screen_has(s.ui, " 12 Unassigned"));
    EXPECT_TRUE(screen_has(s.ui, "Accounts"));
    EXPECT_EQ(register_list_item(list, kKindExpense, 5), 12);
    int kind = 0, position = 0;
    ASSERT_TRUE(register_list_position(list, 6, kind, position));
    EXPECT_EQ(kind, kKindIncome);
    EXPECT_EQ(position, 2);
    close_list_window(s.ui, list.lw);

    HeadlessUi b;
    RegisterList balances;
    ASSERT_TRUE(open_register_list(b.ui, balances, reg, kKindBalance, 1, 20, 1, 80, 0, " Accounts "));
    EXPECT_TRUE(screen_has(b.ui, " Checking       $1.00"));
    // Three columns of two rows: CASH is under Broker.
    const std::string cash_row = row_of(b.ui, 3);
    const size_t at = cash_row.find("CASH");
    ASSERT_NE(at, std::string::npos) << cash_row;
    EXPECT_EQ(cash_row.substr(at + 10, 10), std::string(10, ' '));  // no balance for CASH
}

TEST_F(ScreenTest, ListWindowTypeAheadSelectAndQuitPasteMenu) {
    load(sample_description());
    // Typing "re" highlights Rent; Enter hands it over.
    HeadlessUi s("re<Enter>");
    RegisterList list;
    ASSERT_TRUE(open_register_list(s.ui, list, reg, kKindIncome | kKindExpense, 1, 20, 1, 80, 0, " Incomes / Expenses "));
    int chosen = 0;
    std::string name;
    ScreenIo io(s.ui);
    run_register_list(
        s.ui, list,
        [&](int item, const std::string& n) {
            chosen = item;
            name = n;
            return true;
        },
        [&](const std::string& typed) { return find_visible_category(s.ui, list, kKindExpense, typed); }, 10);
    EXPECT_EQ(name, "Rent");
    EXPECT_EQ(chosen, reg.header.incomes_used + 2);

    // F1 shows the paste prompt; Q closes the window without a choice.
    HeadlessUi q("<F1><snap>q");
    RegisterList again;
    ASSERT_TRUE(open_register_list(q.ui, again, reg, kKindAccount, 1, 20, 1, 80, 0, " Accounts "));
    bool selected = false;
    run_register_list(q.ui, again, [&](int, const std::string&) { return selected = true; }, nullptr, 10);
    EXPECT_FALSE(selected);
    EXPECT_TRUE(q.dumps_show("Q-quit paste"));
    EXPECT_TRUE(q.dumps_show("To paste an item highlight it and strike <Enter>."));
    // Without a select callback the row closes the list window instead.
    HeadlessUi v("<F1><snap>q");
    RegisterList shown;
    ASSERT_TRUE(open_register_list(v.ui, shown, reg, kKindAccount, 1, 20, 1, 80, 0, " Accounts "));
    run_register_list(v.ui, shown, nullptr, nullptr, 10);
    EXPECT_TRUE(v.dumps_show("Q-close list window"));
}

TEST_F(ScreenTest, CategoryEditorLayoutAndEdits) {
    RegisterDescription d = sample_description();
    d.incomes = {category("Salary", 0, 0), category("Interest", 0, 0), category("Bonus", 0, 0),
                 category("Gifts", 0, 0), category("Other Inc", 0, 0)};
    load(d);
    // Five incomes: three rows, position 4 beside position 1.
    int row = 0, column = 0;
    category_cell_of(reg, kKindIncome, 4, kCatName, row, column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 4 + kCatName);
    int kind = 0, position = 0;
    EXPECT_TRUE(category_cell_position(reg, 2, 6, kind, position));
    EXPECT_EQ(position, 4);
    EXPECT_FALSE(category_cell_position(reg, 4, 6, kind, position));  // position 6 is not in use
    EXPECT_FALSE(category_cell_position(reg, 1, 2, kind, position));   // the heading

    // Rename Interest (income 2), set Salary's tax code, insert before
    // Interest, then leave: the result is the position named last.
    HeadlessUi s("<Down>Wages<Enter><Up><Right>abcd<Enter><Down><Ins><Esc>");
    reg.io = &s.io;
    session.io = &s.io;
    EXPECT_EQ(edit_categories(s.ui, session, kKindIncome, 1, 24, false), 2);
    EXPECT_EQ(trim(name_at_position(reg, kKindIncome, 3)), "Wages");
    EXPECT_EQ(std::string(reg.incomes[income_at_position(reg, 1)].tax_code), "/abcd");
    EXPECT_EQ(reg.header.incomes_used, 6);
    EXPECT_FALSE(defined_at_position(reg, kKindIncome, 2));
    // Written back when it closed.
    for (int p = 1; p <= reg.header.income_limit; ++p) EXPECT_EQ(reg.incomes[p].changed, 0) << p;
}

TEST_F(ScreenTest, CategoryEditorRefusalsAreShown) {
    load(sample_description());
    // The first reserved expense: its name may not change. Every message box
    // is snapped and answered.
    HeadlessUi s("<Down><Down>x<snap><Enter><Esc>");
    reg.io = &s.io;
    session.io = &s.io;
    EXPECT_EQ(edit_categories(s.ui, session, kKindExpense, 1, 24, false), 0);
    EXPECT_TRUE(s.dumps_show("Changing name of special reserved category not allowed."));
    EXPECT_EQ(trim(name_at_position(reg, kKindExpense, 3)), "Misc");
}

TEST_F(ScreenTest, AccountEditorCashRowBalanceAndTheCurrentBalanceColumn) {
    load(sample_description());
    DateContext& dates = session.dates;
    dates.register_year = 1990;
    Clock clock;
    ASSERT_TRUE(clock_set_date(clock, {1990, 7, 3}));
    // Confirmed balance of Checking, then a try at CASH, then Right from
    // the check number onto the current balance.
    HeadlessUi s("<Right>2000<Enter><Down><Down><Enter><snap><Enter><Up><Up><Right><Right><Right><Right><Right>"
                 "<Right><snap><Enter><Esc>");
    reg.io = &s.io;
    session.io = &s.io;
    edit_accounts(s.ui, session, clock, 1, 24, false);
    EXPECT_EQ(reg.accounts[1].confirmed_balance, 200000);
    EXPECT_TRUE(s.dumps_show("CASH account may not be changed."));
    EXPECT_TRUE(s.dumps_show("You can not directly change an account's balance."));
    // 2,000.00 + 25.00 - 10.00 on the screen as it was left.
    ASSERT_FALSE(s.dev->dumps().empty());
    EXPECT_NE(s.dev->dumps()[0].find("$2015.00"), std::string::npos);
    EXPECT_NE(s.dev->dumps()[0].find(" Edit Accounts "), std::string::npos);
}

TEST_F(ScreenTest, BudgetAllMonthsRestoreAndTheQuoteOnJanuary) {
    RegisterDescription d = sample_description();
    d.expenses[0] = category("Food", 0, 0);
    load(d);
    Clock clock;
    BudgetPickMemory memory;
    BudgetEnv env{session, clock, memory};
    const BudgetItem food{BudgetKind::Expense, expense_at_position(reg, 1)};
    compute_period_totals_all(reg);
    const int32_t expense_june = summary_expense(reg, 6);
    // 100 on "All months:", then 7 in March, Restore (Alt+R); then 9 in
    // January, 5 in February, a quote in March (February's amount) and a
    // quote in January (an amount of 0: there is no month above).
    HeadlessUi s("<Up>100<Enter><snap><Down><Down><Down>7<Enter><A-R><snap>"
                 "<Up><Up>9<Enter><Down>5<Enter><Down>'<Enter><Up><Up>'<Enter><Esc>");
    reg.io = &s.io;
    session.io = &s.io;
    budget_screen(s.ui, env, false, food);
    ASSERT_GE(s.dev->dumps().size(), 2u);
    const std::string after_all = s.dev->dumps()[0];
    EXPECT_NE(after_all.find("Totals:    1200.00"), std::string::npos) << after_all;
    EXPECT_NE(after_all.find("Restore"), std::string::npos);
    EXPECT_NE(after_all.find(" Expense category: Food "), std::string::npos);
    EXPECT_EQ(summary_expense(reg, 6), expense_june);  // Restore took the 100.00 back out
    const std::string restored = s.dev->dumps()[1];
    EXPECT_EQ(restored.find("Restore"), std::string::npos);
    EXPECT_NE(restored.find("Totals:       0.00"), std::string::npos) << restored;
    const int32_t* budget = reg.expenses[food.record].budget;
    EXPECT_EQ(budget[1], 0);
    EXPECT_EQ(budget[2], 500);
    EXPECT_EQ(budget[3], 500);
    for (int m = 4; m <= 12; ++m) EXPECT_EQ(budget[m], 0) << m;
}

TEST_F(ScreenTest, NoCashFlowItemIsMarkedOnTheHelpLine) {
    load(sample_description());
    Clock clock;
    BudgetPickMemory memory;
    BudgetEnv env{session, clock, memory};
    HeadlessUi s("<snap><Esc>");
    session.io = &s.io;
    budget_screen(s.ui, env, false, {BudgetKind::Expense, expense_at_position(reg, 3)});
    EXPECT_TRUE(s.dumps_show(" (No-cash-flow Item) "));
}

TEST_F(ScreenTest, PickWindowTakesTheTypedCategory) {
    load(sample_description());
    Clock clock;
    BudgetPickMemory memory;
    BudgetEnv env{session, clock, memory};
    bool accounts = false;
    HeadlessUi s("<snap>ren<Enter>");
    session.io = &s.io;
    const BudgetItem item = pick_budget_item(s.ui, env, accounts);
    EXPECT_EQ(item, (BudgetItem{BudgetKind::Expense, expense_at_position(reg, 2)}));
    EXPECT_TRUE(s.dumps_show(" Pick Category to Budget "));
    // The highlight is remembered for the next opening.
    EXPECT_EQ(memory.item[0], reg.header.incomes_used + 2);
}

}  // namespace
}  // namespace orvek::test
