// A change of register data reaching the tax file's cells, through the real
// pieces: TELMIR.REG and TELMIR.TAX built on disk, both loaded as the
// program loads them, the loan analysis screen driven by keys (or the
// actual-month choice changed), then the marking the main menu does after
// such a command and the recalculation.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/load_rig.h"
#include "equations/dependents.h"
#include "equations/recalc.h"
#include "platform/clock.h"
#include "register/budget_screen.h"
#include "register/category_editor_screen.h"
#include "register/loan_screens.h"
#include "register/lookups.h"
#include "changes/register_changes.h"
#include "register/loans.h"
#include "register/months.h"
#include "register/register_builder.h"
#include "register/register_file.h"
#include "util/dates.h"

namespace orvek::testing {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

constexpr int kYear = 1990;
const year_month_day kToday{year{1990}, month{7}, day{3}};
const year_month_day kCarStart{year{1989}, month{9}, day{15}};

// The Car loan as built: 14,000.00 over 48 monthly payments at 6.9 %.
constexpr int32_t kCarPrincipal = 1400000;
constexpr int kCarTerm = 48;
constexpr int kCarPerYear = 12;
constexpr float kCarRate = 6.9f;
constexpr float kNewCarRate = 9.5f;

int day_number(const year_month_day& d) {
    return to_day_number(int(d.year()), int(unsigned(d.month())), int(unsigned(d.day())));
}

// Salary varies by month, with actual and budget apart, so that every month
// the choice moves changes the tax-year amount by a different sum.
int32_t salary_actual(int m) { return 300000 + 1234 * m; }
int32_t salary_budget(int m) { return 310000 - 517 * m; }

BuiltCategory monthly(const std::string& name, int32_t (*actual)(int), int32_t (*budget)(int)) {
    BuiltCategory c;
    c.name = name;
    for (int m = 1; m <= 12; ++m) {
        c.actual[m] = actual(m);
        c.budget[m] = budget(m);
    }
    return c;
}

BuiltCategory flat(const std::string& name, int32_t actual_each, int32_t budget_each) {
    BuiltCategory c;
    c.name = name;
    for (int m = 1; m <= 12; ++m) {
        c.actual[m] = actual_each;
        c.budget[m] = budget_each;
    }
    return c;
}

RegisterDescription register_description() {
    RegisterDescription r;
    r.year = kYear;
    // The last income is reserved, so Salary's name may be changed on screen.
    r.incomes = {flat("Interest", 2600, 2500), monthly("Salary", salary_actual, salary_budget), flat("Other", 0, 0)};
    r.expenses = {flat("Rent", 90000, 90000), flat("Medical", 34000, 30000)};
    r.accounts = {BuiltAccount{"Checking", 215000, 0, 0, 0, {}, {}, true, 0},
                  BuiltAccount{"CASH", 8000, 0, 0, 0, {}, {}, true, 0}};
    // House first, so the screen has to move to the second column for Car.
    r.loans[0] = BuiltLoan{"House", to_day_number(1984, 4, 1), 360, 18500000, 8.25f, 0, 12};
    r.loans[1] = BuiltLoan{"Car", day_number(kCarStart), kCarTerm, kCarPrincipal, kCarRate, 0, kCarPerYear};
    r.savings[0] = BuiltLoan{"College", to_day_number(1987, 1, 1), 120, 500000, 5.0f, 15000, 12};
    return r;
}

BuiltCell amount(const std::string& name, int column, const std::string& content) {
    return BuiltCell{name, CellType::DollarAmount, column, 12, content, false};
}

// TWICE comes first so that the chain from the register runs against the
// cell numbering and needs more than one pass.
TaxFileDescription tax_description(RegisterData& reg) {
    BuiltForm f;
    f.name = "Loans";
    f.round_off = false;  // cents are kept, so the balance can be compared to the cent
    f.lines = {
        {"Twice the sum", kFormatPrinting, {amount("TWICE", 40, "BOTH*2")}},
        {"Car loan balance", kFormatPrinting, {amount("CAR", 40, "@loan_balance(Car)")}},
        {"Wages", kFormatPrinting, {amount("WAGES", 40, "@income(Salary)")}},
        {"Car and wages", kFormatPrinting, {amount("BOTH", 40, "CAR+WAGES")}},
        {"College fund", kFormatPrinting, {amount("SAVED", 40, "@savings_balance(College)")}},
        {"Fixed figure", kFormatPrinting, {amount("PLAIN", 40, "1234.56")}},
        {"Three times it", kFormatPrinting, {amount("OTHER", 40, "PLAIN*3")}},
    };
    TaxFileDescription d;
    d.forms = {f};
    d.reg = &reg;
    d.today = reg.today;
    return d;
}

const char* const kAllCells[] = {"TWICE", "CAR", "WAGES", "BOTH", "SAVED", "PLAIN", "OTHER"};
// Cells reading register data, and those plus everything reading them.
const std::set<std::string> kLinked = {"CAR", "WAGES", "SAVED"};
const std::set<std::string> kMarked = {"CAR", "WAGES", "SAVED", "BOTH", "TWICE"};

// The balance of a loan after the payments made by a date, in dollars, by
// the usual amortisation formula: the principal grown by n periods less the
// payments grown to the same point. Payments made count whole periods of
// 365 days / payments per year since the start.
double expected_loan_balance(int32_t principal_cents, float rate, int term, int per_year,
                             const year_month_day& start, const year_month_day& at) {
    const long days = (sys_days(at) - sys_days(start)).count();
    long n = days * per_year / (per_year <= 12 ? 365 : 364);
    if (n > term) n = term;
    if (n >= term) return 0.0;
    if (n <= 0) return principal_cents / 100.0;
    const double i = static_cast<double>(rate) / 100.0 / per_year;
    const double p = principal_cents;
    const double payment = p * i / (1.0 - std::pow(1.0 + i, -term));
    const double grown = std::pow(1.0 + i, static_cast<double>(n));
    const double balance = p * grown - payment * (grown - 1.0) / i;
    return std::trunc(balance) / 100.0;
}

long expected_payments_made(const year_month_day& start, const year_month_day& at, int per_year) {
    return (sys_days(at) - sys_days(start)).count() * per_year / 365;
}

// Salary's tax-year amount for a set of actual months.
float expected_salary(const std::set<int>& actual_months) {
    int64_t cents = 0;
    for (int m = 1; m <= 12; ++m) cents += actual_months.count(m) ? salary_actual(m) : salary_budget(m);
    return static_cast<float>(cents / 100.0);
}

class RegisterRecalcTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(clock_set_date(clock, {kYear, 7, 3}));
        dates.register_year = kYear;
        ASSERT_TRUE(write_bytes_file(dir.file(kRegisterFileName), build_register(register_description())));

        reg.io = &reg_log;
        reg.directory = dir.path;
        reg.today = day_number(kToday);
        load_register_data(reg);
        ASSERT_TRUE(reg.register_loaded) << reg_log.joined();
        compute_tax_year_amounts(reg);
        load_loans_savings(reg);

        std::string error;
        ASSERT_TRUE(build_tax_file(dir.file(), tax_description(reg), error)) << error;

        ctx.today = reg.today;
        ctx.reg = &reg;
        ctx.dates = &dates;
        ctx.references = dependents_hooks();
        ctx.io = &log;
        rig.s.eval = &ctx;
        ASSERT_TRUE(rig.open_and_load(dir.file()));
        ASSERT_EQ(rig.exits, 0);
    }
    void TearDown() override {
        if (reg.disk.handle.is_open()) close_register_file(reg);
    }

    int cell(const std::string& name) const { return cell_by_name(rig.tf, name, 0); }
    const Cell& at(const std::string& name) const {
        const Cell* c = cell_at(rig.tf, cell(name));
        EXPECT_NE(c, nullptr) << name;
        static const Cell none;
        return c ? *c : none;
    }
    float value(const std::string& name) const { return at(name).value.amount; }

    void expect_pending_exactly(const std::set<std::string>& pending) const {
        for (const char* name : kAllCells) EXPECT_EQ(at(name).pending, pending.count(name) == 1) << name;
    }
    void expect_nothing_pending() const { expect_pending_exactly({}); }

    RecalcResult recalc() {
        return recalculate_all(ctx);
    }

    LoanEntry& loan(int index) { return reg.loans.entries[loan_entry_number(LoanKind::Loan, index)]; }

    TempDir dir;
    Clock clock;
    LoadRig rig;
    // The screens work on the rig's session: its register data and dates.
    DateContext& dates = rig.session.dates;
    RegisterData& reg = rig.session.reg;
    EvaluationContext ctx;
    RecordingIo reg_log;  // the register layer's messages
    std::vector<std::string> eval_messages, warnings;
    // Evaluation errors and recalculation warnings, each in its own list.
    struct SplitIo : RecordingIo {
        std::vector<std::string>* errors = nullptr;
        std::vector<std::string>* warns = nullptr;
        void error(std::string_view text) override { errors->emplace_back(text); }
        void warning(std::string_view text) override { warns->emplace_back(text); }
    } log = [this] {
        SplitIo io;
        io.errors = &eval_messages;
        io.warns = &warnings;
        return io;
    }();
};

TEST_F(RegisterRecalcTest, LoadedCellsReadTheRegisterAndOnlyTheyAreLinked) {
    const float car = static_cast<float>(
        expected_loan_balance(kCarPrincipal, kCarRate, kCarTerm, kCarPerYear, kCarStart, kToday));
    const float wages = expected_salary({});  // no actual months yet: all budget
    EXPECT_NEAR(value("CAR"), car, 0.011);
    EXPECT_FLOAT_EQ(value("WAGES"), wages);
    EXPECT_NEAR(value("BOTH"), double(car) + wages, 0.02);
    EXPECT_NEAR(value("TWICE"), 2 * (double(car) + wages), 0.04);
    EXPECT_FLOAT_EQ(value("OTHER"), 3 * 1234.56f);
    for (const char* name : kAllCells) EXPECT_EQ(at(name).rec.register_linked != 0, kLinked.count(name) == 1) << name;
    expect_nothing_pending();
    EXPECT_FALSE(rig.tf.calc);
    EXPECT_TRUE(eval_messages.empty()) << eval_messages.front();
}

TEST_F(RegisterRecalcTest, LoanRateChangedOnTheScreenReachesTheBalanceCellAndItsDependents) {
    const float old_car = value("CAR");
    const float wages = value("WAGES");
    const float saved = value("SAVED");
    const float plain = value("PLAIN");
    const float other = value("OTHER");

    // Second column (Car), the rate row, a new rate, then leave the screen.
    rig.answers = {"<Right><Down><Down><Down><Down>9.5<Enter>", "<Esc>"};
    EXPECT_TRUE(loan_analysis(rig.ui, rig.session, AnalysisEnv{clock, reg.today}));
    EXPECT_TRUE(rig.saw(" Loan Analysis "));
    EXPECT_TRUE(reg_log.messages.empty()) << reg_log.joined();
    EXPECT_EQ(static_cast<float>(loan(2).rate), kNewCarRate);
    EXPECT_EQ(static_cast<float>(loan(1).rate), 8.25f);  // House untouched
    EXPECT_EQ(loan(2).payments_made, expected_payments_made(kCarStart, kToday, kCarPerYear));

    // The screen itself marks nothing: the cells keep their old values.
    expect_nothing_pending();
    EXPECT_FLOAT_EQ(value("CAR"), old_car);

    mark_register_linked_pending(rig.tf, rig.io);
    EXPECT_TRUE(rig.tf.calc);
    expect_pending_exactly(kMarked);

    RecalcResult result = recalc();
    EXPECT_EQ(result.left, 0);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(eval_messages.empty()) << eval_messages.front();
    expect_nothing_pending();
    EXPECT_FALSE(rig.tf.calc);

    const double car = expected_loan_balance(kCarPrincipal, kNewCarRate, kCarTerm, kCarPerYear, kCarStart, kToday);
    EXPECT_NEAR(value("CAR"), car, 0.011);
    // A higher rate leaves more owed after the same payments.
    EXPECT_GT(value("CAR"), old_car + 10);
    EXPECT_NEAR(value("BOTH"), car + wages, 0.02);
    EXPECT_NEAR(value("TWICE"), 2 * (car + wages), 0.04);
    EXPECT_FLOAT_EQ(value("WAGES"), wages);
    EXPECT_FLOAT_EQ(value("SAVED"), saved);
    EXPECT_FLOAT_EQ(value("PLAIN"), plain);
    EXPECT_FLOAT_EQ(value("OTHER"), other);

    // The new rate went back to TELMIR.REG, only for Car.
    ASSERT_TRUE(close_register_file(reg));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(read_bytes_file(dir.file(kRegisterFileName), bytes));
    LoanEntry car_on_file, house_on_file;
    const size_t car_at = static_cast<size_t>(loan_record_offset(LoanKind::Loan, 2));
    const size_t house_at = static_cast<size_t>(loan_record_offset(LoanKind::Loan, 1));
    ASSERT_GE(bytes.size(), car_at + kLoanRecordSize);
    decode_loan(bytes.data() + car_at, car_on_file);
    decode_loan(bytes.data() + house_at, house_on_file);
    EXPECT_EQ(static_cast<float>(car_on_file.rate), kNewCarRate);
    EXPECT_EQ(static_cast<float>(house_on_file.rate), 8.25f);
}

TEST_F(RegisterRecalcTest, ActualMonthChoiceReachesTheIncomeCellAndItsDependents) {
    const float car = value("CAR");
    const float plain = value("PLAIN");
    struct Step {
        const char* months;
        std::set<int> actual;
    } steps[] = {
        {"Jan:Mar,Jun", {1, 2, 3, 6}},
        {"1+12", {1, 12}},
        {"", {}},  // back to budget for every month
    };
    float before = value("WAGES");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.months);
        warnings.clear();
        ASSERT_FALSE(parse_month_list(reg, step.months, true));
        for (int m = 1; m <= 12; ++m) EXPECT_EQ(reg.months.actual[m], step.actual.count(m) == 1) << m;
        compute_tax_year_amounts(reg);

        // The choice alone changes no cell until the menu marks them.
        expect_nothing_pending();
        EXPECT_FLOAT_EQ(value("WAGES"), before);

        mark_register_linked_pending(rig.tf, rig.io);
        EXPECT_TRUE(rig.tf.calc);
        expect_pending_exactly(kMarked);

        RecalcResult result = recalc();
        EXPECT_EQ(result.left, 0);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        expect_nothing_pending();
        EXPECT_FALSE(rig.tf.calc);

        const float wages = expected_salary(step.actual);
        EXPECT_NE(wages, before);  // every step moves the amount
        EXPECT_FLOAT_EQ(value("WAGES"), wages);
        EXPECT_NEAR(value("BOTH"), double(car) + wages, 0.02);
        EXPECT_NEAR(value("TWICE"), 2 * (double(car) + wages), 0.04);
        EXPECT_FLOAT_EQ(value("CAR"), car);
        EXPECT_FLOAT_EQ(value("PLAIN"), plain);
        before = wages;
    }
    EXPECT_TRUE(eval_messages.empty()) << eval_messages.front();
    EXPECT_TRUE(reg_log.messages.empty()) << reg_log.joined();
}

}  // namespace
}  // namespace orvek::testing

namespace orvek::testing {
namespace {

// The category editor and the budget screen driven by keys, then what the
// menu does after a register command: the linked cells become pending and
// keep their values until the next recalculation.
TEST_F(RegisterRecalcTest, RenameAndBudgetOnTheScreensReachTheCellsAtTheNextRecalculation) {
    const float car = value("CAR");
    // The editor starts on Interest's name, Salary's is below it.
    rig.answers = {"<Down>Pay<Enter><Esc>"};
    EXPECT_EQ(edit_categories(rig.ui, rig.session, kKindIncome, 1, 24, false), 2);
    const float wages_before = value("WAGES");
    register_data_changed(reg, ctx);
    EXPECT_TRUE(rig.tf.calc);
    EXPECT_TRUE(at("WAGES").pending);
    EXPECT_FLOAT_EQ(value("WAGES"), wages_before);
    EXPECT_TRUE(eval_messages.empty()) << eval_messages.front();
    EXPECT_EQ(recalculate_all(ctx).left, 3);  // WAGES, BOTH, TWICE
    ASSERT_FALSE(eval_messages.empty());
    EXPECT_NE(eval_messages.front().find("Salary"), std::string::npos) << eval_messages.front();
    EXPECT_TRUE(at("WAGES").pending);
    EXPECT_FALSE(at("CAR").pending);

    // The old name back, then December's budget from the budget screen.
    eval_messages.clear();
    warnings.clear();
    rig.answers = {"<Down>Salary<Enter><Esc>"};
    edit_categories(rig.ui, rig.session, kKindIncome, 1, 24, false);
    BudgetPickMemory memory;
    BudgetEnv env{rig.session, clock, memory};
    rig.answers = {"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>5000<Enter><Esc>"};
    budget_screen(rig.ui, env, false, {BudgetKind::Income, income_at_position(reg, 2)});
    EXPECT_TRUE(rig.saw(" Income category: Salary "));
    register_data_changed(reg, ctx);
    EXPECT_TRUE(at("WAGES").pending);
    EXPECT_EQ(recalculate_all(ctx).left, 0);
    EXPECT_TRUE(eval_messages.empty()) << eval_messages.front();
    // No actual months chosen: every month is budget, December now 5,000.00.
    const float wages = static_cast<float>((expected_salary({}) * 100.0 - salary_budget(12) + 500000) / 100.0);
    EXPECT_FLOAT_EQ(value("WAGES"), wages);
    EXPECT_NEAR(value("BOTH"), double(car) + wages, 0.02);
    expect_nothing_pending();
}

}  // namespace
}  // namespace orvek::testing
