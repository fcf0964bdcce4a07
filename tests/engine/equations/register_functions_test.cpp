// The register @functions evaluated through evaluate_cell against a
// TELMIR.REG built from a description and loaded by the register layer.
// Expected figures are worked out here from the description itself.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "equations/evaluation.h"
#include "equations/register_functions.h"
#include "support/register_fixture.h"
#include "support/tax_model.h"
#include "util/dates.h"

namespace orvek {
namespace {

using testing::TaxModel;

constexpr CellType D = CellType::DollarAmount;
constexpr float kUntouched = 777.0f;

int day(int y, int m, int d) { return to_day_number(y, m, d); }

BuiltCategory described(const std::string& name, const std::string& code, int32_t (*actual)(int),
                        int32_t (*budget)(int)) {
    BuiltCategory c;
    c.name = name;
    c.tax_code = code;
    for (int m = 1; m <= 12; ++m) {
        c.actual[m] = actual(m);
        c.budget[m] = budget(m);
    }
    return c;
}

// Sums of a described category over a set of months, in dollars.
enum class Pick { Actual, Budget, Difference, Mixed };
double month_sum(const BuiltCategory& c, const std::vector<int>& months, Pick pick,
                 const std::vector<int>& actual_months = {}) {
    long long cents = 0;
    for (int m : months) {
        bool actual_month = false;
        for (int a : actual_months) actual_month = actual_month || a == m;
        switch (pick) {
            case Pick::Actual: cents += c.actual[m]; break;
            case Pick::Budget: cents += c.budget[m]; break;
            case Pick::Difference: cents += static_cast<long long>(c.budget[m]) - c.actual[m]; break;
            case Pick::Mixed: cents += actual_month ? c.actual[m] : c.budget[m]; break;
        }
    }
    return cents / 100.0;
}

std::vector<int> months(int first, int last) {
    std::vector<int> list;
    for (int m = first; m <= last; ++m) list.push_back(m);
    return list;
}
const std::vector<int> kYear = months(1, 12);
const std::vector<int> kActualMonths = {1, 2};  // the choice loaded with every register below

// The tax-year amount: actual January and February, budget for the rest.
double tax_year(const BuiltCategory& c) { return month_sum(c, kYear, Pick::Mixed, kActualMonths); }

// Incomes and expenses listed by display position. The expenses are shown
// in an order other than their record order, so a position mistaken for a
// record number picks the wrong figures.
RegisterDescription standard_description() {
    RegisterDescription d;
    d.year = 1990;
    d.incomes = {
        described("Salary", "W2", [](int m) { return 300000 + m; }, [](int) { return 310000; }),
        described("Interest", "/E1", [](int m) { return 1000 * m; }, [](int) { return 1500; }),
        described("Bonus", "", [](int m) { return m == 12 ? 50000 : 0; }, [](int) { return 2000; }),
    };
    d.expenses = {
        described("Food", "", [](int m) { return 40000 + 100 * m; }, [](int) { return 45000; }),
        described("Rent", "E1", [](int) { return 90000; }, [](int m) { return 90000 + 500 * m; }),
        described("Medical", "/e1", [](int m) { return 2500 * (m % 3); }, [](int) { return 3000; }),
        described("Bonus", "", [](int) { return 700; }, [](int) { return 900; }),
    };
    d.expense_order = {3, 1, 4, 2, 5, 6};  // four used + two spare
    d.accounts = {test::account("Checking", 150000, 2500, 1000), test::account("Savings", 500000),
                  test::account("Twin", 100), test::account("Twin", 200), test::account("CASH", 7000)};
    // 1200.00 at no interest over 12 monthly payments of 100.00.
    d.loans[0] = {"Car", day(1990, 1, 1), 12, 120000, 0.0f, 10000, 12};
    // 10000.00 at 12 % over 6 monthly payments of 1725.48.
    d.loans[1] = {"Boat", day(1990, 1, 1), 6, 1000000, 12.0f, 172548, 12};
    d.savings[0] = {"College", day(1990, 1, 1), 0, 100000, 0.0f, 10000, 12};
    d.savings[1] = {"Fund", day(1990, 1, 1), 0, 100000, 12.0f, 0, 12};
    return d;
}

struct Result {
    bool error = false;
    double value = 0;
    std::vector<std::string> messages;  // without the cell description
};

class RegisterFunctions : public test::RegisterFileTest {
protected:
    void SetUp() override {
        RegisterFileTest::SetUp();
        form = m.add_form("F1040", false);  // cents kept
        subject = m.add_cell(form, "X", D);
        m.add_cell(form, "tcat", CellType::Text, "Salary");
        m.add_cell(form, "tdate", CellType::Text, "Apr 1 1990");
        m.cell(m.add_cell(form, "a", D)).value.amount = 5;
    }

    void load(const RegisterDescription& d, const char* actual_months = "Jan,Feb") {
        desc = d;
        write(d);
        reg.today = today;
        RegisterFileTest::load();
        ASSERT_TRUE(reg.register_loaded);
        load_loans_savings(reg);
        ASSERT_FALSE(parse_month_list(reg, actual_months, false));
        compute_tax_year_amounts(reg);
        m.ctx.reg = &reg;
        m.ctx.today = today;
    }

    Result run(const std::string& content, EvaluationMode mode = EvaluationMode::Plain, bool report = true) {
        Cell& x = m.cell(subject);
        x.rec.content = content;
        x.value.amount = kUntouched;
        x.pending = false;
        m.clear_log();
        Result r;
        r.error = evaluate_cell(m.ctx, subject, report, mode).error;
        r.value = m.cell(subject).value.amount;
        const std::string prefix = cell_description(m.tf, subject);
        for (const std::string& text : m.messages) {
            EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
            r.messages.push_back(text.substr(prefix.size()));
        }
        return r;
    }

    const BuiltCategory& income(int p) const { return desc.incomes[p - 1]; }
    const BuiltCategory& expense(int p) const { return desc.expenses[p - 1]; }

    TaxModel m;
    int form = 0, subject = 0;
    int today = day(1990, 7, 15);
    RegisterDescription desc;
};

struct ValueRow {
    std::string content;
    double expected;
    std::vector<std::string> messages;
};

void check_values(const std::vector<ValueRow>& rows, const std::function<Result(const std::string&)>& run,
                  double tolerance = 0.005) {
    for (const ValueRow& row : rows) {
        SCOPED_TRACE(row.content);
        Result r = run(row.content);
        EXPECT_FALSE(r.error);
        EXPECT_NEAR(r.value, row.expected, tolerance);
        EXPECT_EQ(r.messages, row.messages);
    }
}

struct FailRow {
    std::string content;
    std::vector<std::string> messages;
};

// value_untouched false: the value after a failure is left unchecked.
void check_failures(const std::vector<FailRow>& rows, const std::function<Result(const std::string&)>& run,
                    bool value_untouched = true) {
    for (const FailRow& row : rows) {
        SCOPED_TRACE(row.content);
        Result r = run(row.content);
        EXPECT_TRUE(r.error);
        if (value_untouched) {
            EXPECT_EQ(r.value, kUntouched);
        }
        EXPECT_EQ(r.messages, row.messages);
    }
}

TEST_F(RegisterFunctions, IncomeExpenseAndBareNames) {
    load(standard_description());
    const double salary = tax_year(income(1));
    const double food = tax_year(expense(1));
    // 12 x 3100.00 budget, with actual 3000.01 and 3000.02 for January and February.
    ASSERT_NEAR(salary, 10 * 3100.00 + 3000.01 + 3000.02, 1e-9);
    const std::string ambiguous = "'Bonus' is ambiguous - assumed to be expense category but could be income.";
    std::vector<ValueRow> rows = {
        {"@income(Salary)", salary, {}},
        {"Salary", salary, {}},  // only an income: the bare name finds it
        {"@income( salary  )", salary, {}},
        {"@income(@text_cell(tcat))", salary, {}},
        {"@expense(Food)", food, {}},
        {"FOOD", food, {}},
        {"F1040.Food", food, {}},  // a form without that cell goes on to the categories
        {"@expense(Medical)", tax_year(expense(3)), {}},
        {"@expense(Rent)", tax_year(expense(2)), {}},
        {"Food-Rent*2", food - 2 * tax_year(expense(2)), {}},
        // Both kinds: the bare name takes the expense and says so.
        {"Bonus", tax_year(expense(4)), {ambiguous}},
        {"@income(Bonus)", tax_year(income(3)), {}},
        {"@expense(Bonus)", tax_year(expense(4)), {}},
        {"@category(A, Jan:Dec, Bonus)", month_sum(income(3), kYear, Pick::Actual), {}},
    };
    check_values(rows, [&](const std::string& c) { return run(c); });

    // The ambiguity is only told when reporting.
    Result quiet = run("Bonus", EvaluationMode::Plain, false);
    EXPECT_FALSE(quiet.error);
    EXPECT_TRUE(quiet.messages.empty());

    std::vector<FailRow> failures = {
        {"@income(Food)", {"Could not find @income category: Food"}},
        {"@expense(Salary)", {"Could not find @expense category: Salary"}},
        {"@income()", {"Could not find @income category: "}},
        {"@expense(Foo)", {"Could not find @expense category: Foo"}},
        {"Groceries", {"Can't find: 'Groceries'."}},
        {"@income(Sal)", {"Could not find @income category: Sal"}},  // whole names only
    };
    check_failures(failures, [&](const std::string& c) { return run(c); });
}

// A tax-year amount past 131,072 reaches the equations in single precision,
// as the register's figures always have, and to the cent with exact cents:
// 12 x 16,329.17 is 195,950.04, whose nearest float is 195,950.046875.
TEST_F(RegisterFunctions, TaxYearAmountsToTheCentWithExactCents) {
    RegisterDescription d = standard_description();
    d.incomes.push_back(described("Wages", "W3", [](int) { return 1632917; }, [](int) { return 1632917; }));
    load(d);
    const struct {
        const char* content;
        double single, exact;
    } rows[] = {
        {"@income(Wages)", 195950.046875, 195950.04},
        {"Wages", 195950.046875, 195950.04},
        {"\\W3", 195950.046875, 195950.04},
        {"Wages-0.04", 195950.0, 195950.0},  // stored: the float nearest 195,950.006875
    };
    for (const auto& row : rows) {
        for (bool exact : {false, true}) {
            SCOPED_TRACE(std::string(row.content) + (exact ? " with exact cents" : ""));
            m.ctx.exact_cents = exact;
            const Result r = run(row.content);
            EXPECT_FALSE(r.error);
            EXPECT_EQ(r.value, exact ? row.exact : static_cast<double>(static_cast<float>(row.single)));
        }
    }
}

TEST_F(RegisterFunctions, CategoriesAreSearchedByDisplayPosition) {
    RegisterDescription d;
    d.expenses = {test::category("Food", 1000, 2000), test::category("Rent", 3000, 4000)};
    d.expense_order = {3, 2, 1, 4};  // Food is record 3, beyond the two in use; record 1 is blank
    d.accounts = {test::account("CASH", 0)};
    load(d);
    ASSERT_EQ(expense_at_position(reg, 1), 3);
    // Actual January and February, budget for the other ten months.
    check_values({{"Food", 2 * 10.00 + 10 * 20.00, {}},
                  {"@expense(Rent)", 2 * 30.00 + 10 * 40.00, {}},
                  {"@category(B, Jan, Food)", 20.00, {}}},
                 [&](const std::string& c) { return run(c); });
}

TEST_F(RegisterFunctions, CategorySums) {
    load(standard_description());
    const BuiltCategory& food = expense(1);
    const BuiltCategory& rent = expense(2);
    const BuiltCategory& medical = expense(3);
    const BuiltCategory& interest = income(2);
    const BuiltCategory& salary = income(1);
    const std::vector<int> jan = {1};
    const std::vector<int> q1 = months(1, 3);
    // Hand check of one figure: Food's actual January to March is 401.00 + 402.00 + 403.00.
    ASSERT_NEAR(month_sum(food, q1, Pick::Actual), 1206.00, 1e-9);
    std::vector<ValueRow> rows = {
        {"@category(Actual, Jan:Mar, Food+Rent)", month_sum(food, q1, Pick::Actual) + month_sum(rent, q1, Pick::Actual), {}},
        {"@category(B, 1+2+3, Food-Rent)", month_sum(food, q1, Pick::Budget) - month_sum(rent, q1, Pick::Budget), {}},
        {"@category(Dif, Jan, -Food)", -month_sum(food, jan, Pick::Difference), {}},
        {"@category(d, Jan:Mar, Rent)", month_sum(rent, q1, Pick::Difference), {}},
        {"@category(  a, jan, food)", month_sum(food, jan, Pick::Actual), {}},
        // Mixed follows the actual-month choice exactly as the tax-year amount does.
        {"@category(Mixed, Jan:Dec, Food)", tax_year(food), {}},
        {"@category(M, Feb:Mar, Food)", food.actual[2] / 100.0 + food.budget[3] / 100.0, {}},
        {"@category(A, Jun, Food)", month_sum(food, {6}, Pick::Actual), {}},
        {"@category(A, Jan:Dec, @inc(Salary)-@exp(Food))",
         month_sum(salary, kYear, Pick::Actual) - month_sum(food, kYear, Pick::Actual), {}},
        {"@category(B, Jan, -@expense( Rent ))", -month_sum(rent, jan, Pick::Budget), {}},
        {"@category(A, Jan, \\E1)",
         month_sum(rent, jan, Pick::Actual) + month_sum(medical, jan, Pick::Actual) +
             month_sum(interest, jan, Pick::Actual),
         {}},
        {"@category(A, Jan, Food-\\E1)",
         month_sum(food, jan, Pick::Actual) - month_sum(rent, jan, Pick::Actual) -
             month_sum(medical, jan, Pick::Actual) - month_sum(interest, jan, Pick::Actual),
         {}},
        {"@category(A, Jan, +Food+)", month_sum(food, jan, Pick::Actual), {}},  // empty items add nothing
        {"@category(A, Nov:Feb, Food)", month_sum(food, {2, 11}, Pick::Actual), {}},
        {"@category(A, , Food)", 0, {}},  // no months
        {"2*@category(A, Jan, Salary)+1", 2 * month_sum(salary, jan, Pick::Actual) + 1, {}},
    };
    check_values(rows, [&](const std::string& c) { return run(c); });
    // The private month flags leave the actual-month choice alone.
    for (int mo = 1; mo <= 12; ++mo) EXPECT_EQ(reg.months.actual[mo], mo <= 2) << mo;
}

TEST_F(RegisterFunctions, CategoryMessages) {
    load(standard_description());
    std::vector<FailRow> rows = {
        {"@category(X, Jan, Food)",
         {"First argument to @category must be 'Actual', 'Budget', 'Difference' or 'Mixed'."}},
        {"@category(, Jan, Food)",
         {"First argument to @category must be 'Actual', 'Budget', 'Difference' or 'Mixed'."}},
        {"@category()", {}},
        {"@category(A)", {"Second argument to @category must be month range."}},
        {"@category(A, Jam, Food)", {"Invalid month range to @category function: Jam"}},
        {"@category(A, Jan:13, Food)", {"Invalid month range to @category function: Jan:13"}},
        {"@category(A, Jan)", {"Third argument to @category must be category name(s)."}},
        {"@category(A, Jan, Groceries)", {"Third argument to @category: 'Groceries' must be a category name."}},
        {"@category(A, Jan, Food+Groceries)",
         {"Third argument to @category: 'Groceries' contains invalid category name: "}},
        {"@category(A, Jan, @inc(Food))", {"Third argument to @category: 'Food' must be a category name."}},
        {"@category(A, Jan, Food*2)",
         {"Third argument to @category: 'Food'contains operator other than '+' or '-'",
          "Third argument to @category: '2' contains invalid category name: "}},
        {"@category(A, Jan, @balance(Checking))",
         {"Third argument: '@balance(Checking)' to @category is too complex: ",
          "Third argument to @category: '' must be a category name."}},
        {"@category(A, Jan, Rent+(Food))",
         {"Third argument: 'Food' to @category is too complex.",
          "Third argument to @category: '' contains invalid category name: "}},
        {"@category(A, Jan, Food+-Rent)", {"Consecutive operators found - cannot evaluate expression."}},
    };
    check_failures(rows, [&](const std::string& c) { return run(c); });
}

TEST_F(RegisterFunctions, TaxCodeSums) {
    load(standard_description());
    const double e1 = tax_year(expense(2)) + tax_year(expense(3)) + tax_year(income(2));
    std::vector<ValueRow> rows = {
        {"\\E1", e1, {}},  // E1 and /E1, either case, incomes and expenses added alike
        {"\\e1", e1, {}},
        {"\\W2", tax_year(income(1)), {}},
        {"\\E1-Food", e1 - tax_year(expense(1)), {}},
        {"\\ZZ", 0, {}},  // no match: 0 without a message
        {"\\E", 0, {}},   // whole codes only
    };
    check_values(rows, [&](const std::string& c) { return run(c); });
    // A failing operand before it still fails the expression.
    Result r = run("Groceries+\\E1");
    EXPECT_TRUE(r.error);
}

TEST_F(RegisterFunctions, AtMostTwentyFiveCategoriesPerTaxCode) {
    RegisterDescription d;
    // 20 expenses and 6 incomes coded X, each with its own figure.
    for (int k = 1; k <= 20; ++k) {
        BuiltCategory c = test::category("E" + std::to_string(k), 100 * k, 100 * k, "X");
        d.expenses.push_back(c);
    }
    for (int k = 1; k <= 6; ++k) d.incomes.push_back(test::category("I" + std::to_string(k), 10000 * k, 10000 * k, "/X"));
    d.expenses.push_back(test::category("Plain", 1, 1));
    d.accounts = {test::account("CASH", 0)};
    load(d);
    // Expenses first: all 20, then the first 5 incomes; each counts 12 months.
    double first25 = 0;
    for (int k = 1; k <= 20; ++k) first25 += 12 * k;
    for (int k = 1; k <= 5; ++k) first25 += 12 * 100 * k;
    const std::string limit = "Too many categories match tax code \"x\". Maximum is 25.";
    Result r = run("\\x");
    EXPECT_FALSE(r.error);  // the sum goes on with the first 25
    EXPECT_NEAR(r.value, first25, 0.005);
    EXPECT_EQ(r.messages, std::vector<std::string>{limit});

    // In @category the 25 are shared with the names before the code.
    double plain_then_24 = 0.01;
    for (int k = 1; k <= 20; ++k) plain_then_24 += k;
    for (int k = 1; k <= 4; ++k) plain_then_24 += 100 * k;
    r = run("@category(A, Jan, Plain+\\x)");
    EXPECT_FALSE(r.error);
    EXPECT_NEAR(r.value, plain_then_24, 0.005);
    EXPECT_EQ(r.messages, std::vector<std::string>{limit});
    // Reading stops after 25 categories: what follows is not looked at.
    r = run("@category(A, Jan, \\x+Nowhere)");
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.messages, std::vector<std::string>{limit});
}

TEST_F(RegisterFunctions, AccountBalances) {
    load(standard_description());
    std::vector<ValueRow> rows = {
        {"@balance(Checking)", 1500.00 + 25.00 - 10.00, {}},  // confirmed + credits - debits
        {"@balance( checking )", 1515.00, {}},
        {"@balance(Savings)/2", 2500.00, {}},
    };
    check_values(rows, [&](const std::string& c) { return run(c); });
    std::vector<FailRow> failures = {
        {"@balance()", {"@balance function must have one argument - account name."}},
        {"@balance(CASH)", {"CASH account has no balance."}},
        {"@balance(Twin)", {"Non-unique account name: Twin"}},
        {"@balance(Nowhere)", {}},  // not found: no message
    };
    check_failures(failures, [&](const std::string& c) { return run(c); }, false);
}

TEST_F(RegisterFunctions, CashIsTheAccountShownLast) {
    RegisterDescription d;
    // Shown as Checking, Savings, Wallet; Wallet (the last shown) is record 1.
    d.accounts = {test::account("Checking", 1000), test::account("Savings", 2000), test::account("Wallet", 3000)};
    d.account_order = {2, 3, 1, 4};
    load(d);
    ASSERT_EQ(account_at_position(reg, 3), 1);
    Result r = run("@balance(Wallet)");
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.messages, std::vector<std::string>{"CASH account has no balance."});
    r = run("@balance(Savings)");
    EXPECT_FALSE(r.error);
    EXPECT_NEAR(r.value, 20.00, 1e-6);
}

TEST_F(RegisterFunctions, LoansAndSavings) {
    load(standard_description());
    // Payments by a date: whole periods of 365/12 days since 1 January 1990.
    // 15 July is 195 days: 6 payments; 1 April is 90 days: 2 payments.
    const double boat_payment = 1725.48;
    const double i = 0.01;  // 12 % a year, monthly
    const double exact = 10000.00 * i / (1 - std::pow(1 + i, -6));
    const double boat_left_after_5 = exact / (1 + i);  // one period's present value of the last payment
    std::vector<ValueRow> rows = {
        {"@loan_balance(Car)", 1200.00 - 6 * 100.00, {}},  // today from the program, not the clock
        {"@loan_balance( car , Apr 1 1990)", 1200.00 - 2 * 100.00, {}},
        {"@loan_balance(Car, 4/1/90)", 1000.00, {}},
        {"@loan_balance(Car, @text_cell(tdate))", 1000.00, {}},
        {"@loan_balance(Car, today)", 600.00, {}},
        {"@loan_balance(Car, 15)", 600.00, {}},  // a lone day is in today's month
        {"@loan_balance(Car, Dec 31 1991)", 0, {}},
        // Interest from the start of the register year: the whole loan.
        {"@loan_interest(Boat)", 6 * boat_payment - 10000.00, {}},
        {"@savings_balance(College)", 1000.00 + 6 * 100.00, {}},
        {"@savings_balance(College, Feb 1 1990)", 1000.00 + 100.00, {}},
        // 11 whole periods to 31 December at 1 % each on 1000.00.
        {"@savings_interest(Fund)", 1000.00 * (std::pow(1 + i, 11) - 1), {}},
    };
    check_values(rows, [&](const std::string& c) { return run(c); }, 0.011);
    // From 1 July: 5 payments made before it, the sixth inside the twelve months.
    check_values({{"@loan_interest(Boat, Jul 1 1990)", boat_payment - boat_left_after_5, {}}},
                 [&](const std::string& c) { return run(c); }, 0.011);

    std::vector<FailRow> failures = {
        {"@loan_balance()", {"First argument to loan/savings special function must be name."}},
        {"@loan_balance(Fund)", {"Could not find loan/savings: Fund"}},  // a savings plan, not a loan
        {"@savings_interest( Car )", {"Could not find loan/savings: Car"}},
        {"@loan_interest(Car, Smarch 3)", {"Invalid date in @(loan/savings function): Smarch 3"}},
        {"@savings_balance(College, 2/30/90)", {"Invalid date in @(loan/savings function): 2/30/90"}},
        {"@loan_balance(Car, 1/1/2050)", {"Invalid date in @(loan/savings function): 1/1/2050"}},
    };
    check_failures(failures, [&](const std::string& c) { return run(c); });
}

TEST_F(RegisterFunctions, FiscalYear) {
    // A fiscal year from July 1989 to June 1990.
    RegisterDescription d = standard_description();
    d.fiscal_last_month = 6;
    d.loans[1].original_date = day(1989, 7, 1);
    d.savings[0].original_date = day(1989, 7, 1);
    load(d, "Jul:Dec");
    // Interest from 1 July 1989, the start of the register year: the whole loan.
    Result r = run("@loan_interest(Boat)");
    EXPECT_FALSE(r.error);
    EXPECT_NEAR(r.value, 6 * 1725.48 - 10000.00, 0.011);
    // Months keep their calendar slots.
    const std::vector<int> second_half = months(7, 12);
    r = run("@category(A, Jul:Dec, Food)");
    EXPECT_NEAR(r.value, month_sum(expense(1), second_half, Pick::Actual), 0.005);
    r = run("@category(M, Jan:Dec, Food)");
    EXPECT_NEAR(r.value, month_sum(expense(1), kYear, Pick::Mixed, second_half), 0.005);
    r = run("@expense(Food)");
    EXPECT_NEAR(r.value, month_sum(expense(1), kYear, Pick::Mixed, second_half), 0.005);
    // A date without a year: August belongs to 1989 in this register year,
    // one deposit after the plan's start (1990 would give thirteen).
    r = run("@savings_balance(College, Aug 1)");
    EXPECT_FALSE(r.error);
    EXPECT_NEAR(r.value, 1000.00 + 100.00, 0.005);
}

TEST_F(RegisterFunctions, RegisterLinkedFollowsTheMode) {
    load(standard_description());
    using M = EvaluationMode;
    struct Row {
        const char* content;
        M mode;
        uint8_t before, after;
    } rows[] = {
        {"@income(Salary)", M::Register, 0, 1},
        {"@income(Salary)", M::Check, 0, 1},
        {"@income(Salary)", M::Plain, 0, 0},
        {"@income(Salary)", M::Plain, 1, 1},
        {"@income(Salary)", M::Unregister, 1, 0},
        {"@income(Nowhere)", M::Register, 0, 0},  // nothing found
        {"Food", M::Register, 0, 1},
        {"\\ZZ", M::Register, 0, 1},  // a tax-code lookup counts even without a match
        {"\\ZZ", M::Unregister, 1, 0},
        {"@category(A, Jan, Food)", M::Register, 0, 1},
        {"@balance(Checking)", M::Register, 0, 1},
        {"@balance(CASH)", M::Register, 0, 0},
        {"@balance(Nowhere)", M::Register, 0, 0},
        {"@loan_balance(Car)", M::Check, 0, 1},
        {"@loan_balance(Car)", M::Unregister, 1, 0},
        {"@loan_balance(Nowhere)", M::Register, 0, 0},
        {"a*2", M::Register, 0, 0},
        {"@if(a>1, 1, Salary)", M::Register, 0, 1},  // the branch not taken is met too
        {"@if(a>1, 1, Salary)", M::Plain, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.content) + " mode " + std::to_string(static_cast<int>(row.mode)));
        Cell& x = m.cell(subject);
        x.rec.register_linked = row.before;
        x.dirty = false;
        run(row.content, row.mode, false);
        EXPECT_EQ(m.cell(subject).rec.register_linked, row.after);
        EXPECT_EQ(m.cell(subject).dirty, row.before != row.after);
    }
}

TEST_F(RegisterFunctions, WithoutRegisterData) {
    // Both a context without register data and a register that was never read.
    RegisterData unread;
    for (RegisterData* data : {static_cast<RegisterData*>(nullptr), &unread}) {
        SCOPED_TRACE(data ? "unread register" : "no register");
        m.ctx.reg = data;
        m.ctx.today = today;
        std::vector<FailRow> failures = {
            {"@income(Salary)", {"Could not find @income category: Salary"}},
            {"@expense(Food)", {"Could not find @expense category: Food"}},
            {"Food", {"Can't find: 'Food'."}},
            {"@balance(Checking)", {}},
            {"@loan_balance(Car)", {"TELMIR.REG file must be read before referencing loans or savings accounts."}},
            {"@savings_interest(Fund, 1/1/90)",
             {"TELMIR.REG file must be read before referencing loans or savings accounts."}},
            {"@category(A, Jan, Food)", {"Third argument to @category: 'Food' must be a category name."}},
        };
        check_failures(failures, [&](const std::string& c) { return run(c); }, false);
        check_values({{"\\E1+a", 5, {}}, {"@category(B, Jan:Dec, \\E1)", 0, {}}},
                     [&](const std::string& c) { return run(c); });
    }
}

}  // namespace
}  // namespace orvek
