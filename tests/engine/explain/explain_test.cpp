// Explanations of demo figures, each checked against what the test works
// out itself from the model, the tax table and the register: the main
// form's tax through the joint table's bracket, the mortgage interest
// through the loan, the wages through the register's months, a failing and
// a pending cell, the depth limit, and that nothing is written.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "explain/explain.h"
#include "register/loans.h"
#include "support/demo_session.h"

namespace orvek {
namespace {

using testing::DemoSession;
using testing::kDemoMonth;

// The first node of a kind below `from` (reading order) that passes the test.
template <class Test>
int find(const ExplainTree& tree, int from, Test test) {
    for (const auto& [at, level] : reading_order(tree, from))
        if (test(tree.nodes[static_cast<size_t>(at)])) return at;
    return -1;
}

int cell_node(const ExplainTree& tree, int from, const std::string& qualified) {
    return find(tree, from, [&](const ExplainNode& n) {
        return n.kind == SourceKind::Cell && qualified_name(n) == qualified && n.same_as < 0;
    });
}

const ExplainNode& at(const ExplainTree& tree, int i) {
    EXPECT_GE(i, 0);
    return tree.nodes[static_cast<size_t>(std::max(i, 0))];
}

TEST(ExplainDemo, TaxComesFromTheJointTablesBracket) {
    DemoSession demo(true);
    ASSERT_TRUE(demo.opened);
    const int tax = demo.cell("Main", "TAX");
    const ExplainTree tree = explain(*demo.s, tax);
    ASSERT_GE(tree.comes_from, 0);
    const ExplainNode& root = at(tree, tree.comes_from);
    EXPECT_EQ(root.status, CellStatus::Calculated);
    EXPECT_EQ(root.value, demo.value("Main", "TAX"));

    // @if(MARRIED,TAXJ,TAXS): married, so the joint figure.
    const ExplainNode& choice = at(tree, find(tree, tree.comes_from, [](const ExplainNode& n) {
        return n.kind == SourceKind::Function && n.function == TraceFunction::If;
    }));
    EXPECT_EQ(choice.condition, demo.value("Main", "MARRIED") != 0 ? 1 : 0);
    EXPECT_EQ(choice.value, demo.value("Main", "TAXJ"));

    // The taxable income the table is read at, worked out here.
    const double income = demo.value("Main", "INCOME"), deduct = demo.value("Main", "DEDUCT"),
                 exempt = demo.value("Main", "EXEMPT");
    const double taxable = std::max(income - deduct - exempt, 0.0);
    EXPECT_EQ(taxable, demo.value("Main", "TAXABLE"));

    const int joint = cell_node(tree, tree.comes_from, "Main.TAXJ");
    const ExplainNode& lookup = at(tree, find(tree, joint, [](const ExplainNode& n) { return n.kind == SourceKind::Lookup; }));
    EXPECT_EQ(lookup.lookup.table, "Joint");
    EXPECT_EQ(lookup.lookup.amount, taxable);
    // The bracket: the last row at or below the amount and the next one up.
    const TaxTable& table = demo.s->tax.tables[static_cast<size_t>(lookup.lookup.table_number)];
    int below = 0;
    for (int r = 1; r <= table.rows; ++r)
        if (table.taxable[r - 1] <= taxable) below = r;
    ASSERT_GT(below, 0);
    const int above = table.taxable[below - 1] == taxable ? below : below + 1;
    EXPECT_EQ(lookup.lookup.row_below, below);
    EXPECT_EQ(lookup.lookup.row_above, above);
    EXPECT_EQ(lookup.lookup.taxable_below, table.taxable[below - 1]);
    EXPECT_EQ(lookup.lookup.taxes_above, table.taxes[above - 1]);
    const double a = table.taxable[below - 1], b = table.taxable[above - 1];
    const double ta = table.taxes[below - 1], tb = table.taxes[above - 1];
    const double expected = a == b ? ta : ta + (tb - ta) * (taxable - a) / (b - a);
    EXPECT_NEAR(lookup.value, expected, 1e-9);
    // Rounded to whole dollars on the form.
    EXPECT_EQ(at(tree, joint).value, std::round(expected));
    EXPECT_EQ(at(tree, joint).value, demo.value("Main", "TAXJ"));
}

TEST(ExplainDemo, MortgageInterestComesFromTheLoan) {
    DemoSession demo(true);
    ASSERT_TRUE(demo.opened);
    const LoanBook loans_before = demo.s->reg.loans;
    const ExplainTree tree = explain(*demo.s, demo.cell("Loans", "HOUSEINT"));
    const ExplainNode& loan = at(tree, find(tree, tree.comes_from, [](const ExplainNode& n) { return n.kind == SourceKind::Loan; }));
    const LoanFacts& f = loan.loan;
    EXPECT_EQ(f.name, "House");
    EXPECT_FALSE(f.savings);
    EXPECT_EQ(f.principal, 185000.0);
    EXPECT_NEAR(f.rate, 8.25, 1e-6);
    EXPECT_EQ(f.term, 360);
    EXPECT_EQ(f.payments_per_year, 12);
    EXPECT_EQ(f.original_date, to_day_number(2020, 4, 1));
    EXPECT_EQ(f.date, to_day_number(2026, 1, 1));  // the interest is the year's

    // The payment and the interest over the year, from the loan's terms.
    const double i = 0.0825 / 12;
    const double payment = std::round(185000.0 * i / (1 - std::pow(1 + i, -360.0)) * 100) / 100;
    EXPECT_NEAR(f.payment, payment, 0.005);
    const long days_before = to_day_number(2025, 12, 31) - f.original_date;
    const int made = static_cast<int>(days_before * 12 / 365);
    const int by_end = static_cast<int>((to_day_number(2026, 12, 31) - f.original_date) * 12 / 365);
    EXPECT_EQ(f.payments_before, made);
    EXPECT_EQ(f.payments_by_year_end, by_end);
    const double exact = 185000.0 * i / (1 - std::pow(1 + i, -360.0));
    auto balance = [&](int n) { return exact / i * (1 - std::pow(1 + i, n - 360.0)); };
    const double interest = balance(by_end) + payment * (by_end - made) - balance(made);
    const ExplainNode& function = at(tree, loan.parent);
    EXPECT_EQ(function.function, TraceFunction::LoanInterest);
    EXPECT_NEAR(function.value, interest, 0.02);
    EXPECT_EQ(at(tree, tree.comes_from).value, std::round(function.value));
    // Its dates are sources too.
    std::set<std::string> dates;
    for (int c : loan.children) dates.insert(at(tree, c).text + " " + iso_date(at(tree, c).date));
    EXPECT_TRUE(dates.count("original date 2020-04-01")) << *dates.begin();
    EXPECT_TRUE(dates.count("date 2026-01-01"));
    // The explanation moved no loan's status date.
    for (int e = 1; e <= kLoanEntries; ++e) EXPECT_EQ(demo.s->reg.loans.entries[e].status_date, loans_before.entries[e].status_date);
}

TEST(ExplainDemo, WagesComeFromTheRegistersMonths) {
    DemoSession demo(true);
    ASSERT_TRUE(demo.opened);
    const ExplainTree tree = explain(*demo.s, demo.cell("Income", "WAGES"));
    const ExplainNode& salary = at(tree, find(tree, tree.comes_from, [](const ExplainNode& n) { return n.kind == SourceKind::Category; }));
    EXPECT_EQ(salary.category.name, "Salary");
    EXPECT_TRUE(salary.category.income);
    const CategoryRecord& rec = demo.s->reg.incomes[salary.category.record];
    ASSERT_EQ(salary.category.months.size(), 12u);
    double sum = 0;
    for (const MonthFigure& m : salary.category.months) {
        // Before December (today's month) the actual amounts count, then the budget.
        const bool actual = m.month < kDemoMonth;
        EXPECT_EQ(m.actual, actual) << m.month;
        EXPECT_EQ(m.amount, (actual ? rec.actual[m.month] : rec.budget[m.month]) / 100.0) << m.month;
        sum += m.amount;
    }
    EXPECT_NEAR(salary.value, sum, 1e-9);
    EXPECT_EQ(at(tree, tree.comes_from).value, std::round(sum));
}

TEST(ExplainDemo, FailingAndPendingCellsSayWhy) {
    DemoSession demo(false);  // no register: the register functions fail
    ASSERT_TRUE(demo.opened);
    const ExplainTree wages = explain(*demo.s, demo.cell("Income", "WAGES"));
    const ExplainNode& failed = at(wages, wages.comes_from);
    EXPECT_EQ(failed.status, CellStatus::Failed);
    EXPECT_FALSE(failed.valued);
    EXPECT_NE(failed.message.find("Could not find @income category: Salary"), std::string::npos) << failed.message;

    const ExplainTree total = explain(*demo.s, demo.cell("Income", "TOTAL"));
    const ExplainNode& pending = at(total, total.comes_from);
    EXPECT_EQ(pending.status, CellStatus::Pending);
    EXPECT_EQ(pending.message, "waits for Income.WAGES");
    // Every source is met, also those after the one it waits for.
    std::map<std::string, const ExplainNode*> sources;
    for (int c : pending.children) sources[qualified_name(at(total, c))] = &at(total, c);
    ASSERT_EQ(sources.size(), 5u);
    EXPECT_EQ(sources["Income.WAGES"]->status, CellStatus::Failed);
    EXPECT_EQ(sources["Income.BUSINESS"]->value, 2400.0);
    EXPECT_TRUE(sources["Income.BUSINESS"]->valued);
    // What waits on it says so too.
    const int main_income = cell_node(total, total.goes_into, "Main.INCOME");
    EXPECT_EQ(at(total, main_income).status, CellStatus::Pending);
    EXPECT_EQ(at(total, main_income).message, "waits for Income.TOTAL");
}

TEST(ExplainDemo, EachCellIsExpandedOnceAndTheDepthLimitCuts) {
    DemoSession demo(true);
    ASSERT_TRUE(demo.opened);
    const std::string before = demo.bytes("TELMIR.TAX");
    const ExplainTree tree = explain(*demo.s, demo.cell("Summary", "DUE"));
    std::map<int, int> expanded;
    for (const ExplainNode& n : tree.nodes)
        if (n.kind == SourceKind::Cell && n.same_as < 0 && !n.children.empty()) ++expanded[n.cell];
    for (const auto& [cell, times] : expanded) EXPECT_EQ(times, 1) << cell;
    // Income.TOTAL is read along several paths: one expansion, the rest refer to it.
    int references = 0;
    for (const ExplainNode& n : tree.nodes)
        if (n.kind == SourceKind::Cell && qualified_name(n) == "Income.TOTAL" && n.same_as >= 0) {
            ++references;
            EXPECT_EQ(qualified_name(at(tree, n.same_as)), "Income.TOTAL");
        }
    EXPECT_GT(references, 0);

    ExplainOptions one;
    one.depth = 1;
    const ExplainTree cut = explain(*demo.s, demo.cell("Summary", "DUE"), one);
    for (const ExplainNode& n : cut.nodes) {
        if (n.kind != SourceKind::Cell) continue;
        EXPECT_LE(n.depth, 1);
        if (n.depth == 1 && n.parent >= 0 && n.same_as < 0) {
            EXPECT_TRUE(n.children.empty());
        }
    }
    EXPECT_TRUE(at(cut, cell_node(cut, cut.comes_from, "Summary.TOTALTAX")).cut);
    EXPECT_EQ(demo.bytes("TELMIR.TAX"), before);
}

}  // namespace
}  // namespace orvek
