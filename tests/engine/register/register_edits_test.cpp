// The category, account and budget changes on a loaded register, and what
// reaches the file when the editors write them back.
#include "register/budget.h"
#include "register/register_edits.h"

#include "platform/clock.h"
#include "support/register_fixture.h"
#include "util/dates.h"
#include "util/user_io.h"

namespace orvek::test {
namespace {

// Each test writes a described register to a file, loads it and edits the tables in memory, while
// io keeps the messages so that they can be checked by kind. The edit functions take display
// positions, but reg.incomes, reg.expenses and reg.accounts are indexed by record number. A check
// on a record's own fields therefore goes through expense_at_position and its like wherever the
// two may differ.
class EditTest : public RegisterFileTest {
protected:
    void load(const RegisterDescription& d) {
        write(d);
        // Qualified because the overloads here hide the base's load.
        RegisterFileTest::load();
        ASSERT_TRUE(reg.register_loaded);
    }
    void load() { load(sample_description()); }
    // Names come back padded to ten characters; trimming lets the tests compare with plain
    // literals, and an undefined entry reads as "".
    std::string name(int kind, int p) { return trim_right(name_at_position(reg, kind, p)); }
    std::vector<std::string> names(int kind) {
        std::vector<std::string> out;
        for (int p = 1; p <= used_count(reg, kind); ++p) out.push_back(name(kind, p));
        return out;
    }
    static std::string trim_right(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // The display order stays a permutation with its inverse.
    template <class T>
    void expect_consistent_order(const RecordTable<T>& t) {
        // One counter for each record, with slot 0 left unused: record 0 is the total and has no
        // place in the display order.
        std::vector<int> seen(t.count, 0);
        for (int p = 1; p < t.count; ++p) {
            // display_order and display_position sit in the same records but are indexed
            // differently: slot p names the record shown at p, and slot r the position of record
            // r. With Rent and Food swapped, t[1].display_order is 2 and t[2].display_position is
            // 1.
            int r = t[p].display_order;
            // This has to stop the helper, since r is used as an index just below.
            ASSERT_TRUE(r >= 1 && r < t.count) << p;
            EXPECT_EQ(t[r].display_position, p);
            // The counter is read before it is raised, so the first visit to a record gives 0 and
            // a second one gives 1 and fails.
            EXPECT_EQ(seen[r]++, 0) << r;
        }
    }
    RecordingIo io;
};

TEST_F(EditTest, NamingRenamingAndBlanking) {
    RegisterDescription d = sample_description();
    d.expenses[1].use_count = 2;  // Rent is in use
    load(d);
    int result = -1;
    // The surrounding blanks are dropped before the name is stored.
    EXPECT_TRUE(name_category(reg, io, kKindExpense, 1, "  Groceries ", &result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(name(kKindExpense, 1), "Groceries");
    EXPECT_EQ(reg.expenses[expense_at_position(reg, 1)].changed, 1);

    // Another record's name, whatever the case: refused, nothing changes.
    EXPECT_FALSE(name_category(reg, io, kKindExpense, 1, "rent", &result));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(io.of(MessageKind::Warning).size(), 1u);
    EXPECT_EQ(io.of(MessageKind::Warning)[0],
              "A category named \"rent\" has already been defined. Names must be unique.");
    EXPECT_EQ(name(kKindExpense, 1), "Groceries");
    // Its own name in other letters is a rename.
    EXPECT_TRUE(name_category(reg, io, kKindExpense, 1, "GROCERIES", &result));

    // Blanking would undefine a record that is still referred to, so the use count of 2 blocks it.
    // This refusal is an Error, where the duplicate name was a Warning.
    EXPECT_FALSE(name_category(reg, io, kKindExpense, 2, "", &result));
    EXPECT_EQ(io.of(MessageKind::Error).back(), "Blanking the name of a category which is in use is not permitted.");
    EXPECT_EQ(name(kKindExpense, 2), "Rent");

    // Text of blanks only counts as blanking. It succeeds, yet result is 0 because no named entry
    // is left at the position.
    EXPECT_TRUE(name_category(reg, io, kKindExpense, 1, "   ", &result));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(defined_at_position(reg, kKindExpense, 1));
    // A blank position gets a record and becomes defined again.
    EXPECT_TRUE(name_category(reg, io, kKindExpense, 1, "Books", &result));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(defined_at_position(reg, kKindExpense, 1));
    expect_consistent_order(reg.expenses);
}

TEST_F(EditTest, ReservedCategoriesRefuseEdits) {
    load();
    // Five expenses, the last three reserved; three incomes, the last reserved.
    struct Case {
        int kind, column, position;
        bool allowed;
        const char* message;
    } cases[] = {
        {kKindExpense, kCatNumber, 2, true, ""},
        {kKindExpense, kCatNumber, 3, false, "You cannot change the order of a special reserved category."},
        {kKindExpense, kCatName, 5, false, "Changing name of special reserved category not allowed."},
        {kKindIncome, kCatName, 3, false, "Changing name of special reserved category not allowed."},
        {kKindIncome, kCatName, 2, true, ""},
        {kKindExpense, kCatCashFlow, 4, false, "Total cash category is always \"No Cash Flow\""},
        {kKindExpense, kCatCashFlow, 5, true, ""},
        {kKindExpense, kCatTaxCode, 3, true, ""},
    };
    // The reserved entries are not locked as a whole. Position 4 has its cash flow fixed while
    // position 5 does not, and the tax code of position 3 stays open. Each refusal must give
    // exactly one message, and an allowed edit is not checked for any.
    for (const Case& c : cases) {
        io.messages.clear();
        EXPECT_EQ(category_edit_allowed(reg, io, c.kind, c.column, c.position), c.allowed) << c.message;
        if (!c.allowed) {
            ASSERT_EQ(io.messages.size(), 1u) << c.message;
            EXPECT_EQ(io.messages[0].second, c.message);
        }
    }
    // Only the defined flag is cleared, which is enough for the edit check to ask for a name
    // first. This is a Note, not a Warning or an Error.
    reg.expenses[expense_at_position(reg, 1)].defined = 0;
    io.messages.clear();
    EXPECT_FALSE(category_edit_allowed(reg, io, kKindExpense, kCatTaxCode, 1));
    EXPECT_EQ(io.of(MessageKind::Note), std::vector<std::string>{"Please name this category before changing its tax code."});
}

TEST_F(EditTest, TaxCodesAndCashFlow) {
    load();
    struct Case {
        const char* typed;
        const char* stored;
        const char* shown;
    } cases[] = {
        {"ABCD", "/ABCD", "ABCD "}, {"ABCDE", "ABCDE", "ABCDE"}, {"  \\W2  ", "/W2  ", "W2   "}, {"", "     ", "     "},
    };
    // The stored code has five characters. A shorter one gets a slash in front, which the cell
    // leaves out: "ABCD" is stored as "/ABCD" and shown as "ABCD ". Five characters leave no room
    // for the slash and are stored as typed. A typed backslash becomes that slash, and an empty
    // code stays blank without one.
    for (const Case& c : cases) {
        ASSERT_TRUE(set_category_tax_code(reg, kKindIncome, 1, c.typed));
        EXPECT_EQ(std::string(reg.incomes[income_at_position(reg, 1)].tax_code), c.stored) << c.typed;
        EXPECT_EQ(category_cell_text(reg, kKindIncome, kCatTaxCode, 1), c.shown) << c.typed;
    }
    // Salary has amounts in December: changing its flag asks for validation.
    EXPECT_TRUE(set_category_cash_flow(reg, io, kKindIncome, 1, "no"));
    EXPECT_EQ(category_cell_text(reg, kKindIncome, kCatCashFlow, 1), "No ");
    EXPECT_EQ(io.of(MessageKind::Warning).size(), 1u);
    // The flag is compared as a value, so "No" after "no" is no change and the warning count stays
    // at 1.
    EXPECT_TRUE(set_category_cash_flow(reg, io, kKindIncome, 1, "No"));  // unchanged: no warning
    EXPECT_EQ(io.of(MessageKind::Warning).size(), 1u);
    EXPECT_FALSE(set_category_cash_flow(reg, io, kKindIncome, 1, "maybe"));
    EXPECT_EQ(io.of(MessageKind::Error), std::vector<std::string>{"This must be either \"Yes\" or \"No\"."});
}

TEST_F(EditTest, SwapInsertAndDelete) {
    load();
    // Position 3 is Misc, the first reserved entry, so an ordinary category can only be swapped
    // with positions 1 and 2 here.
    EXPECT_FALSE(swap_category(reg, io, kKindExpense, 1, "3"));
    EXPECT_EQ(io.of(MessageKind::Error).back(), "New index out of range for swapping.");
    EXPECT_TRUE(swap_category(reg, io, kKindExpense, 1, "2"));
    EXPECT_EQ(names(kKindExpense), (std::vector<std::string>{"Rent", "Food", "Misc", "Transfer", "Unassigned"}));
    expect_consistent_order(reg.expenses);

    // Inserting at the first reserved position is allowed, one further is not.
    EXPECT_FALSE(insert_category(reg, io, kKindExpense, 4));
    EXPECT_EQ(io.of(MessageKind::Error).back(),
              "Inserting new category within special reserved categories is not allowed.");
    // The new entry takes position 3 and pushes the reserved ones to 4..6, so they stay together
    // at the end.
    EXPECT_TRUE(insert_category(reg, io, kKindExpense, 3));
    EXPECT_EQ(names(kKindExpense), (std::vector<std::string>{"Rent", "Food", "", "Misc", "Transfer", "Unassigned"}));
    EXPECT_TRUE(insert_category(reg, io, kKindExpense, 1));  // fills the last spare slot
    EXPECT_EQ(reg.header.expenses_used, reg.header.expense_limit);
    expect_consistent_order(reg.expenses);
    // Full, and no blank entry after a defined one beyond the cursor.
    EXPECT_FALSE(insert_category(reg, io, kKindExpense, 4));
    EXPECT_EQ(io.of(MessageKind::Error).back(), "Maximum number of categories already used - \"Change Limits\" first.");
    // A blank entry further on is taken.
    EXPECT_TRUE(insert_category(reg, io, kKindExpense, 1));
    EXPECT_EQ(names(kKindExpense),
              (std::vector<std::string>{"", "", "Rent", "Food", "Misc", "Transfer", "Unassigned"}));

    // Deleting every ordinary category leaves the reserved ones at 1..3.
    while (reg.header.expenses_used > 3) ASSERT_TRUE(delete_category(reg, io, kKindExpense, 1));
    EXPECT_EQ(names(kKindExpense), (std::vector<std::string>{"Misc", "Transfer", "Unassigned"}));
    // Misc has moved up to position 1 and is still refused: what is reserved follows from the
    // distance to the end of the list, not from a fixed position.
    EXPECT_FALSE(delete_category(reg, io, kKindExpense, 1));
    EXPECT_EQ(io.of(MessageKind::Error).back(), "Deleting special reserved category is not allowed.");
    expect_consistent_order(reg.expenses);
}

TEST_F(EditTest, CategoryInUseIsNotDeleted) {
    RegisterDescription d = sample_description();
    d.incomes[0].use_count = 1;
    load(d);
    // A use count of 1 is enough to keep the entry; the unused one at position 2 goes, and the
    // reserved last income closes up behind Salary.
    EXPECT_FALSE(delete_category(reg, io, kKindIncome, 1));
    EXPECT_EQ(io.of(MessageKind::Error).back(), "Deleting category which is in use is not allowed.");
    EXPECT_TRUE(delete_category(reg, io, kKindIncome, 2));
    EXPECT_EQ(names(kKindIncome), (std::vector<std::string>{"Salary", "Other Inc"}));
}

TEST_F(EditTest, CashAccountAndTheAccountColumns) {
    load();
    DateContext dates;
    dates.register_year = 1990;
    // The CASH account: its name, "No " and "Yes", blanks elsewhere; no edit.
    EXPECT_EQ(account_cell_text(reg, dates, kAccName, 3), "CASH      ");
    EXPECT_EQ(account_cell_text(reg, dates, kAccCashFlow, 3), "No ");
    EXPECT_EQ(account_cell_text(reg, dates, kAccAutoConfirm, 3), "Yes");
    // Looking for a character other than a blank leaves the width of each column out of the check.
    for (int col : {kAccConfirmedBalance, kAccConfirmedDate, kAccLastCheck, kAccCurrentBalance})
        EXPECT_EQ(account_cell_text(reg, dates, col, 3).find_first_not_of(' '), std::string::npos) << col;
    // Walks the columns by number, so it relies on the column constants from kAccNumber to
    // kAccLastCheck being consecutive.
    for (int col = kAccNumber; col <= kAccLastCheck; ++col) {
        io.messages.clear();
        EXPECT_FALSE(account_edit_allowed(reg, io, col, 3));
        EXPECT_EQ(io.of(MessageKind::Warning), std::vector<std::string>{"CASH account may not be changed."});
    }
    // 1,500.00 + 25.00 - 10.00
    EXPECT_EQ(account_cell_text(reg, dates, kAccCurrentBalance, 1), "  $1515.00");
    // Only the confirmed balance is typed. The current balance is derived from it, so it moves
    // along: 2,000.00 + 25.00 - 10.00 = 2,015.00.
    EXPECT_TRUE(set_account_balance(reg, io, 1, "2000"));
    EXPECT_EQ(account_cell_text(reg, dates, kAccConfirmedBalance, 1), "  $2000.00");
    EXPECT_EQ(account_cell_text(reg, dates, kAccCurrentBalance, 1), "  $2015.00");
    EXPECT_TRUE(set_account_check_number(reg, 1, "1234"));
    // The number is kept as text, right-aligned in six characters.
    EXPECT_EQ(std::string(reg.accounts[1].check_text), "  1234");
    EXPECT_EQ(account_cell_text(reg, dates, kAccLastCheck, 1), "  1234");
    Clock clock;
    ASSERT_TRUE(clock_set_date(clock, {1990, 7, 3}));
    // A stored date of 0 means no date, and the cell shows a dash for it instead of a day.
    ASSERT_EQ(reg.accounts[1].confirmed_date, 0);
    EXPECT_EQ(account_cell_text(reg, dates, kAccConfirmedDate, 1), "    -   ") << "no date yet";
    EXPECT_TRUE(set_account_date(reg, io, dates, clock, 1, "3/15/90"));
    EXPECT_EQ(reg.accounts[1].confirmed_date, to_day_number(1990, 3, 15));
    EXPECT_EQ(account_cell_text(reg, dates, kAccConfirmedDate, 1), "3/15/90 ");
    // February has no 30th: the text is refused and the date accepted before stays.
    EXPECT_FALSE(set_account_date(reg, io, dates, clock, 1, "2/30/90"));
    EXPECT_EQ(reg.accounts[1].confirmed_date, to_day_number(1990, 3, 15));
}

TEST_F(EditTest, AccountDatesPast2028StayOutOfTheFile) {
    RegisterDescription d = sample_description();
    d.year = 2029;
    // Room for the two insertions at the end of this test.
    d.spare_accounts = 2;
    load(d);
    DateContext dates;
    dates.register_year = 2029;
    Clock clock;
    ASSERT_TRUE(clock_set_date(clock, {2029, 11, 20}));  // past what a 16-bit word holds
    // Inserting an account takes its dates from reg.today, while a typed "today" is read from the
    // clock, so both have to be set.
    reg.today = today(clock);
    // "TODAY" is the one way a typed date gets past 2028: refused, unchanged.
    const int16_t before = reg.accounts[1].confirmed_date;
    // Cleared so that a refused edit which still marked the record would show.
    reg.accounts[1].changed = 0;
    EXPECT_FALSE(set_account_date(reg, io, dates, clock, 1, "today"));
    EXPECT_EQ(io.of(MessageKind::Error),
              std::vector<std::string>{"Dates after 2028 cannot be stored in TELMIR.REG: the date of the confirmed "
                                       "balance was not changed."});
    EXPECT_EQ(reg.accounts[1].confirmed_date, before);
    EXPECT_EQ(reg.accounts[1].changed, 0);
    // The last day that is accepted, typed with a two-digit year under a register year of 2029.
    EXPECT_TRUE(set_account_date(reg, io, dates, clock, 1, "12/31/28"));
    EXPECT_EQ(reg.accounts[1].confirmed_date, to_day_number(2028, 12, 31));

    // A new account takes today's dates only where they fit: here none.
    ASSERT_TRUE(insert_account(reg, io, 1));
    const AccountRecord& fresh = reg.accounts[account_at_position(reg, 1)];
    EXPECT_EQ(fresh.date130, 0);
    EXPECT_EQ(fresh.date132, 0);
    EXPECT_EQ(fresh.confirmed_date, 0);
    // Only reg.today moves back; the clock stays in 2029. The second new account therefore gets a
    // date where the first got 0.
    reg.today = to_day_number(2028, 6, 1);
    ASSERT_TRUE(insert_account(reg, io, 1));
    // The record is looked up again because this insertion pushed the earlier new account to
    // position 2.
    EXPECT_EQ(reg.accounts[account_at_position(reg, 1)].date130, to_day_number(2028, 6, 1));
}

TEST_F(EditTest, AccountInsertDeleteAndLimits) {
    RegisterDescription d = sample_description();
    // Without spare slots the table is full from the start, so the first insertion runs into the
    // limit.
    d.spare_accounts = 0;
    load(d);
    reg.today = to_day_number(1990, 7, 3);
    EXPECT_FALSE(insert_account(reg, io, 1));
    EXPECT_EQ(io.of(MessageKind::Error).back(), "Maximum number of accounts already used - \"Change Limits\" first.");
    // The table is still full here, yet the message is about the position: a place beyond CASH at
    // 3 is refused before the limit matters.
    EXPECT_FALSE(insert_account(reg, io, 4));
    EXPECT_EQ(io.of(MessageKind::Error).back(), "Inserting new account within special reserved accounts is not allowed.");
    EXPECT_FALSE(delete_account(reg, io, 3));
    EXPECT_EQ(io.of(MessageKind::Error).back(), "Deleting special reserved account is not allowed.");
    EXPECT_TRUE(delete_account(reg, io, 1));
    EXPECT_EQ(names(kKindAccount), (std::vector<std::string>{"Savings", "CASH"}));
    // The freed slot comes back before CASH, cleared and dated today.
    EXPECT_TRUE(insert_account(reg, io, 2));
    EXPECT_EQ(names(kKindAccount), (std::vector<std::string>{"Savings", "", "CASH"}));
    const AccountRecord& fresh = reg.accounts[account_at_position(reg, 2)];
    EXPECT_EQ(fresh.confirmed_date, reg.today);
    // The slot may have held the deleted account, so its old balance and check number must not
    // show up in the new one.
    EXPECT_EQ(fresh.confirmed_balance, 0);
    EXPECT_EQ(std::string(fresh.check_text), "      ");
    int result = 0;
    // Names are compared without regard to case for accounts too.
    EXPECT_FALSE(name_account(reg, io, 2, "savings", &result));
    EXPECT_EQ(io.of(MessageKind::Warning).back(),
              "An account named \"savings\" has already been defined. Names must be unique.");
    EXPECT_TRUE(name_account(reg, io, 2, "Brokerage", &result));
    EXPECT_EQ(result, 2);
}

TEST_F(EditTest, WrittenBackInPlaceAndOnlyTheChangedRecords) {
    RegisterDescription d = sample_description();
    load(d);
    // The whole file is compared, so a stray write outside the two edited records shows up as
    // well.
    const std::vector<uint8_t> before = file_bytes();
    int result = 0;
    ASSERT_TRUE(name_category(reg, io, kKindExpense, 1, "Groceries", &result));
    ASSERT_TRUE(set_account_check_number(reg, 2, "77"));
    save_changed_categories(reg);
    save_changed_accounts(reg);
    // The header is written although no count or limit has changed. Its bytes lie outside both
    // ranges below, so the test also demands that they come out as they were read.
    write_register_header(reg);
    const std::vector<uint8_t> after = file_bytes();
    ASSERT_EQ(after.size(), before.size());
    const RegisterHeader& h = reg.header;
    // The offsets are computed from the limits in the header, not from the used counts, because
    // spare slots take up room in the file. The last argument is a record number.
    const size_t food = expense_offset(h.month_index_count, h.account_limit, h.income_limit, 1);
    const size_t savings = account_offset(h.month_index_count, 2);
    for (size_t at : differences(before, after)) {
        const bool in_food = at >= food && at < food + kCategoryRecordSize;
        const bool in_savings = at >= savings && at < savings + kAccountRecordSize;
        EXPECT_TRUE(in_food || in_savings) << "byte " << at << " changed";
    }
    // Without this the loop above would pass on a file that was not written at all.
    EXPECT_FALSE(differences(before, after).empty());
}

TEST_F(EditTest, BudgetOverAllMonthsReachesTheSummary) {
    RegisterDescription d = sample_description();
    // Food starts from zero so that the change in the summary equals the full new budget.
    d.expenses[0] = category("Food", 0, 0);
    load(d);
    // The summary is read from totals, which have to be computed once before there is anything to
    // compare with.
    compute_period_totals_all(reg);
    int32_t summary_before[13];
    for (int m = 0; m <= 12; ++m) summary_before[m] = summary_expense(reg, m);
    BudgetView v;
    ASSERT_TRUE(show_budget_item(reg, {BudgetKind::Expense, expense_at_position(reg, 1)}, v));
    // Amounts are in cents: 100.00 in each of twelve months gives 120000 in slot 0, which holds
    // the year. The return value says whether anything changed, hence false for the same call
    // further down.
    EXPECT_TRUE(set_budget_months(reg, v, 1, 12, 10000));
    EXPECT_EQ(v.budget[0], 120000);
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(summary_expense(reg, m), summary_before[m] + 10000) << m;
    EXPECT_EQ(summary_expense(reg, 0), summary_before[0] + 120000);
    EXPECT_FALSE(set_budget_months(reg, v, 1, 12, 10000));  // nothing changes
}

TEST_F(EditTest, NoCashFlowBudgetLeavesTheSummaryAndRestoreUndoes) {
    load();
    compute_period_totals_all(reg);
    const BudgetItem misc{BudgetKind::Expense, expense_at_position(reg, 3)};  // no cash flow
    ASSERT_FALSE(budget_item_cash_flow(reg, misc));
    const int32_t before = summary_expense(reg, 5);
    BudgetView v;
    ASSERT_TRUE(show_budget_item(reg, misc, v));
    // The edit itself takes effect and returns true; only the summary leaves out an entry without
    // cash flow.
    EXPECT_TRUE(set_budget_months(reg, v, 5, 5, 99900));
    EXPECT_EQ(summary_expense(reg, 5), before);

    const BudgetItem food{BudgetKind::Expense, expense_at_position(reg, 1)};
    const int32_t food_total = summary_expense(reg, 0);
    // Showing an item is what fixes the state to go back to, so the values and the changed flag
    // that restore_budget brings back are those from here.
    ASSERT_TRUE(show_budget_item(reg, food, v));
    const int16_t changed_before = reg.expenses[food.record].changed;
    EXPECT_TRUE(set_budget_months(reg, v, 1, 12, 1));
    // Two edits in a row, leaving 1 in eleven months and 777 in March. Restoring must undo both
    // and return to 45000 a month, not just to the state before the last edit.
    EXPECT_TRUE(set_budget_months(reg, v, 3, 3, 777));
    EXPECT_EQ(reg.expenses[food.record].changed, 1);
    restore_budget(reg, v);
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(reg.expenses[food.record].budget[m], 45000) << m;
    EXPECT_EQ(v.budget[0], 12 * 45000);
    EXPECT_EQ(summary_expense(reg, 0), food_total);
    // The flag goes back too, so an undone edit does not leave the record marked as changed.
    EXPECT_EQ(reg.expenses[food.record].changed, changed_before);
}

TEST_F(EditTest, BudgetItemsStepFromIncomesIntoExpenses) {
    load();
    BudgetItem last_income{BudgetKind::Income, income_at_position(reg, 3)};
    // Stepping goes by display position and runs from the last income straight to the first
    // expense; the step back returns to the same income.
    BudgetItem next = step_budget_item(reg, last_income, 1);
    EXPECT_EQ(next, (BudgetItem{BudgetKind::Expense, expense_at_position(reg, 1)}));
    EXPECT_EQ(step_budget_item(reg, next, -1), last_income);
    // Record 0 stands for no further item. Before the first income and after the last account the
    // walk ends and does not wrap round.
    EXPECT_EQ(step_budget_item(reg, {BudgetKind::Income, income_at_position(reg, 1)}, -1).record, 0);
    EXPECT_EQ(step_budget_item(reg, {BudgetKind::Account, account_at_position(reg, 3)}, 1).record, 0);
    // An expense's code is its record number plus 1000.
    EXPECT_EQ(budget_item_code({BudgetKind::Expense, 4}), 1004);
}

}  // namespace
}  // namespace orvek::test

namespace orvek::test {
namespace {

// Any sequence of edits keeps each display order a permutation with its
// inverse, the used counts within the limits, the reserved entries last
// and untouched, and the defined entries at positions 1..used.
TEST_F(EditTest, RandomEditSequencesKeepTheTablesConsistent) {
    RegisterDescription d = sample_description();
    d.spare_expenses = 4;
    d.spare_accounts = 3;
    load(d);
    // A fixed seed repeats the same sequence, so the step number in a failure message is enough to
    // find it again.
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        // Gives 0..n-1 from the upper half of the seed, as the low bits of such a generator repeat
        // after short cycles. The multiplication wraps, which is well defined for unsigned values.
        // n must not be 0, which holds while the reserved entries keep the used counts above zero.
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
    };
    const std::vector<std::string> reserved_expenses = {"Misc", "Transfer", "Unassigned"};
    for (int step = 0; step < 3000; ++step) {
        const int used = reg.header.expenses_used;
        // Ranges one past the last used entry, so that positions the edits must refuse come up
        // too. The return values are ignored below: a refused edit has to leave the tables
        // consistent just as an accepted one does.
        const int p = 1 + next(used + 1);
        switch (next(5)) {
        case 0: insert_category(reg, io, kKindExpense, p); break;
        case 1: delete_category(reg, io, kKindExpense, p); break;
        case 2: swap_category(reg, io, kKindExpense, p, std::to_string(1 + next(used))); break;
        // One name in four is empty and the others come from only thirty, so blanking and
        // duplicates occur often. The result pointer may be null.
        case 3: name_category(reg, io, kKindExpense, p, next(4) ? "N" + std::to_string(next(30)) : "", nullptr); break;
        default: {
            const int a = 1 + next(reg.header.accounts_used + 1);
            switch (next(4)) {
            case 0: insert_account(reg, io, a); break;
            case 1: delete_account(reg, io, a); break;
            case 2: swap_account(reg, io, a, std::to_string(1 + next(reg.header.accounts_used))); break;
            default: name_account(reg, io, a, next(4) ? "A" + std::to_string(next(30)) : "", nullptr); break;
            }
        }
        }
        expect_consistent_order(reg.expenses);
        expect_consistent_order(reg.accounts);
        ASSERT_LE(reg.header.expenses_used, reg.header.expense_limit);
        ASSERT_LE(reg.header.accounts_used, reg.header.account_limit);
        const int u = reg.header.expenses_used;
        // With 5 used entries this reads positions 3, 4 and 5: the reserved ones must be last, in
        // their old order.
        for (int k = 0; k < 3; ++k) ASSERT_EQ(name(kKindExpense, u - 2 + k), reserved_expenses[k]) << "step " << step;
        ASSERT_EQ(name(kKindAccount, reg.header.accounts_used), "CASH") << "step " << step;
        // Slots beyond the used count still have a place in the display order, but the records
        // they point to must be undefined.
        for (int q = u + 1; q <= reg.header.expense_limit; ++q)
            ASSERT_FALSE(reg.expenses[reg.expenses[q].display_order].defined) << "defined beyond used, step " << step;
    }
}

}  // namespace
}  // namespace orvek::test

namespace orvek::test {
namespace {

// Whatever is set and restored, each TOTAL budget month stays the sum of
// the cash-flow records' months, and slot 0 the sum of the twelve.
TEST_F(EditTest, RandomBudgetChangesKeepTheTotalRecords) {
    load();
    // Called once only. From here on the totals have to be kept right by the edits and restores
    // themselves.
    compute_period_totals_all(reg);
    uint32_t seed = 777;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
    };
    // Adds up the records afresh and compares with record 0, which holds the total. Entries that
    // are undefined or have no cash flow are left out of the sum.
    auto check = [&](const RecordTable<CategoryRecord>& t, int limit, int step) {
        int64_t all = 0;
        for (int m = 1; m <= 12; ++m) {
            int64_t sum = 0;
            for (int r = 1; r <= limit; ++r)
                if (t[r].defined && t[r].cash_flow) sum += t[r].budget[m];
            ASSERT_EQ(t[0].budget[m], sum) << "month " << m << " step " << step;
            all += sum;
        }
        ASSERT_EQ(t[0].budget[0], all) << "step " << step;
    };
    BudgetView v;
    for (int step = 0; step < 500; ++step) {
        // True at step 0, so the view is filled before anything is set or restored; later each
        // item stays for seven steps, enough for several edits before a restore.
        if (step % 7 == 0) {
            const bool income = next(2) != 0;
            const int kind = income ? kKindIncome : kKindExpense;
            const int p = 1 + next(used_count(reg, kind));
            ASSERT_TRUE(show_budget_item(
                reg, {income ? BudgetKind::Income : BudgetKind::Expense, record_at_position(reg, kind, p)}, v));
        }
        if (next(5) == 0) {
            restore_budget(reg, v);
        } else {
            const int first = 1 + next(12);
            // The last month never passes December: for a first month of 12, next(1) is 0. The
            // generator yields at most 65535, so the amounts run from -20000 to 45535 and include
            // negative ones.
            set_budget_months(reg, v, first, first + next(13 - first), next(100000) - 20000);
        }
        int64_t shown = 0;
        for (int m = 1; m <= 12; ++m) shown += v.budget[m];
        // The view keeps its own year total in slot 0, which must follow its months after a
        // restore as well as after an edit.
        ASSERT_EQ(v.budget[0], shown) << "step " << step;
        check(reg.incomes, reg.header.income_limit, step);
        check(reg.expenses, reg.header.expense_limit, step);
    }
}

}  // namespace
}  // namespace orvek::test
