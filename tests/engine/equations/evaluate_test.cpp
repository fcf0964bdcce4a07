/*
 * Evaluates contents typed into a cell and checks the stored value, the error and waiting flags,
 * and the messages. The fixture fills two forms, one rounding to whole dollars and one not, with
 * operand cells and tax tables; run() puts a content into the X cell of one form, resets what the
 * last run left and evaluates it, and stored() reads the result back. Large tables drive most
 * checks, one in plain mode and one with exact cents off and on. Further tests cover message
 * layout, the operand limit, how far the modes go and which references reach the hooks. The last
 * two call conversion and display functions directly, without a model.
 */
#include <gtest/gtest.h>

#include <string>

#include "equations/evaluation.h"
#include "equations/functions.h"
#include "support/tax_model.h"

namespace orvek {
namespace {

using testing::TaxModel;

// Put into X before a run, so that an evaluation which must keep the previous value can be told
// from one that stored 0. The whole part gets the same 777, and no row expects that number as a
// result.
constexpr float kUntouched = 777.0f;

// F1040 rounds Dollar amounts, NR does not; both hold a subject cell X that
// each row fills with its content and type.
class Evaluate : public ::testing::Test {
protected:
    // Builds the operands that the rows name. Changing a value here changes the results of many
    // rows: a is 5, b is 3, and a on NR is 7.
    void SetUp() override {
        f1040 = m.add_form("F1040", true);
        nr = m.add_form("NR", false);
        dollar("a", 5);
        dollar("b", 3);
        dollar("zero", 0);
        // With fm1 below, shows how @if reads a value without a comparison, by its whole part: 0.9
        // cuts to 0 and takes the last argument, while -1 is not 0 and takes the second.
        dollar("f09", 0.9f);
        dollar("f1", 1);
        dollar("fm1", -1);
        m.add_cell(f1040, "t", CellType::Text, "hello");
        // Holds the name of tax table T, so @text_cell(tname) can stand for that name in @lookup;
        // used with @income it gives a category that is not found.
        m.add_cell(f1040, "tname", CellType::Text, "T");
        m.add_cell(f1040, "tlong", CellType::Text, std::string(69, 'Q'));
        p = dollar("p", 42);
        // An expression that reads p has to wait whatever its value, so the 42 must not turn up in
        // a result.
        m.cell(p).pending = true;
        whole("yn", CellType::YesNo, 1);
        whole("n0", CellType::YesNo, 0);
        // The cell holds 1, but as a yes/no item its name begins with NO and is read as that word
        // first, so the row that uses it expects 0.
        whole("NOTAX", CellType::YesNo, 1);
        whole("cm", CellType::CheckMark, 1);
        ynp = whole("ynp", CellType::YesNo, 1);
        m.cell(ynp).pending = true;
        // Same name as on F1040 with another value: a plain a gives 7 when X of NR is evaluated,
        // and NR.a gives 7 from F1040.
        int other = m.add_cell(nr, "a", CellType::DollarAmount);
        m.cell(other).value.amount = 7;
        // Slot 0 is the X that rounds, slot 1 the one that does not; run() picks between them.
        x_on[0] = m.add_cell(f1040, "X", CellType::DollarAmount);
        x_on[1] = m.add_cell(nr, "X", CellType::DollarAmount);
        // Lookups interpolate between rows: 15000 lies halfway from 10000 to 20000, so the tax is
        // 1500 + 2500 / 2 = 2750. The percentage form gives the rate at that amount, 2500 / 10000
        // or 25 percent.
        m.add_table("T", {{0, 0}, {10000, 1500}, {20000, 4000}});
        // Halfway gives 0.125, which an exact half rounds away from zero to 0.13; the table after
        // it does the same below zero, giving -0.13.
        m.add_table("Cents", {{0, 0}, {1, 0.25f}});
        m.add_table("Minus", {{0, 0}, {1, -0.25f}});
        // The table starts at 100 instead of 0. @%lookup compares the tax with that of one dollar
        // less, so asking for 100 also needs 99, which is below the first row and fails with 99 in
        // the message.
        std::vector<std::pair<float, float>> from100(19, {100.0f, 10.0f});
        from100.push_back({200.0f, 30.0f});
        m.add_table("From100", from100);
        // A table without rows: looking up 0 gives 0, and 1 is already out of range.
        m.add_table("New", {}, false);
    }
    int dollar(const char* name, float v) {
        int n = m.add_cell(f1040, name, CellType::DollarAmount);
        m.cell(n).value.amount = v;
        return n;
    }
    // Yes/no and Check mark cells keep their 0 or 1 in the same whole field that a Number uses.
    int whole(const char* name, CellType type, int16_t v) {
        int n = m.add_cell(f1040, name, type);
        m.cell(n).value.whole = v;
        return n;
    }
    // Fills X of the chosen form and evaluates it.
    EvaluationOutcome run(const std::string& content, CellType type, bool round_off = true,
                          EvaluationMode mode = EvaluationMode::Plain, bool report = true) {
        // Remembered for stored() and for the checks after the run. The flag picks the form, and
        // with it the cells that unqualified names find.
        subject = x_on[round_off ? 0 : 1];
        Cell& x = m.cell(subject);
        x.rec.content = content;
        x.rec.type = static_cast<uint8_t>(type);
        x.value.amount = kUntouched;
        x.value.whole = 777;
        // Cleared so that a pending mark seen afterwards was set by this run.
        x.pending = false;
        // Drops the last run's messages. The reference test relies on it to empty cell_refs,
        // table_refs and register_items too, since it compares them afresh for each case.
        m.clear_log();
        return evaluate_cell(m.ctx, subject, report, mode);
    }
    // Goes by the type that run() gave the cell; a double holds both an amount and a whole number
    // without loss.
    double stored() {
        const Cell& x = m.cell(subject);
        if (cell_type(x) == CellType::DollarAmount) return x.value.amount;
        return x.value.whole;
    }

    TaxModel m;
    int f1040 = 0, nr = 0, p = 0, ynp = 0, subject = 0;
    int x_on[2] = {};
};

// One content with the cell it is put in and the outcome it must have. A message does not imply a
// flag: a division by zero and a Text operand are reported, yet the value is still stored.
struct Row {
    const char* content;
    CellType type;
    // True evaluates on F1040 and false on NR, so it also decides whether a means 5 or 7.
    bool round_off;
    double expected;  // the stored value when no flag is set
    bool error;
    bool waiting;
    const char* message;  // expected in the first message; "" for none at all
};

constexpr auto D = CellType::DollarAmount;
constexpr auto N = CellType::Number;
constexpr auto YN = CellType::YesNo;
constexpr auto CM = CellType::CheckMark;

// Rows run in plain mode with reporting on, and independently of each other, so new ones can go
// anywhere. Where a flag is set, the expected number is not looked at and is written as 0. A
// refused division counts as 0 and the rest goes on: a/zero+b is 0 + 3 = 3 with a message.
// Multiplication and division come before addition and subtraction, so 2*3+4*5 is 6 + 20 = 26, and
// equal ranks go from left to right, so 100/4/5 is 5.
const Row kRows[] = {
    // Numbers and the '=' prefix.
    {"=12.50", D, false, 12.5, false, false, ""},
    {"12.50", D, false, 12.5, false, false, ""},
    {"$1234", D, true, 1234, false, false, ""},
    {"1,234", D, true, 0, true, false, "Can't find: '1,234'."},
    {"", D, true, 0, false, false, ""},
    {"    ", D, true, 0, false, false, ""},
    {"=", D, true, 0, false, false, ""},
    // Rounding to whole dollars, halves away from zero, only with round-off on.
    {"12.345", D, true, 12, false, false, ""},
    {"12.345", D, false, 12.345f, false, false, ""},
    {"-2.5", D, true, -3, false, false, ""},
    {"2.5", D, true, 3, false, false, ""},
    // Precedence and left-to-right order.
    {"2+3*4", D, true, 14, false, false, ""},
    {"10-4-3", D, true, 3, false, false, ""},
    {"100/4/5", D, true, 5, false, false, ""},
    {"2*3+4*5", D, true, 26, false, false, ""},
    {"2*(3+4)", D, true, 14, false, false, ""},
    {" 2 * ( 3 + 4 ) ", D, true, 14, false, false, ""},
    // Minus signs: only in front of the first operand of a level.
    {"-a*b", D, true, -15, false, false, ""},
    {"-(a+b)", D, true, -8, false, false, ""},
    {"a*(-b+1)", D, true, -10, false, false, ""},
    {"a*-b", D, true, 0, true, false, "Consecutive operators found - cannot evaluate expression."},
    {"a - -b", D, true, 0, true, false, "Consecutive operators found"},
    {"a+ -b", D, true, 0, true, false, "Consecutive operators found"},
    // Parentheses are counted before anything is scanned.
    {"(3+4", D, true, 0, true, false, "Unmatched parentheses in expression"},
    {"3+4)", D, true, 0, true, false, "Unmatched parentheses in expression"},
    // An operand dropped after a group; a dangling operator after the last
    // value is ignored, but one with no value before it fails.
    {"(a)b", D, true, 5, false, false, ""},
    {"5+", D, true, 5, false, false, ""},
    {"5+@abc", D, true, 5, false, false, ""},  // the scan stops at the unknown name
    {"@", D, true, 0, true, false, "Internal error evaluating numeric expression."},
    // Division by a too small divisor: quotient 0, no flag.
    {"5/0", D, true, 0, false, false, "Illegal division by zero: 0"},
    {"5/0.0000001", D, true, 0, false, false, "Illegal division by zero: 0.0000001"},
    {"5/0.000001", D, false, 5000000, false, false, ""},
    {"a/zero+b", D, true, 3, false, false, "Illegal division by zero: b"},
    {"5/(a-a)", D, true, 0, false, false, "Illegal division by zero: 5/(a-a)"},
    // Number and Yes/no storage.
    // A Number holds -32768..32767 and never a wrapped value: outside, the
    // cell fails with the value named after its description.
    {"40000", N, true, 0, true, false,
     "Cell: 'X' of Form: 'F1040'     Value 40000 is outside the range of a Number cell, -32768 to 32767."},
    {"32767.9", N, true, 32767, false, false, ""},
    {"32768", N, true, 0, true, false, "Value 32768 is outside the range of a Number cell"},
    {"-32768.9", N, true, -32768, false, false, ""},
    {"-32769", N, true, 0, true, false, "Value -32769 is outside"},
    {"a*10000", N, true, 0, true, false, "Value 50000 is outside"},
    {"99999999*99999999", N, true, 0, true, false, "Value 9.9999998e+15 is outside"},
    {"0-40000.5", N, true, 0, true, false, "Value -40000.5 is outside"},
    {"7.9", N, true, 7, false, false, ""},
    {"-7.9", N, true, -7, false, false, ""},
    {"0.5", YN, true, 0, false, false, ""},
    {"1", YN, true, 1, false, false, ""},
    {"-3", YN, true, 1, false, false, ""},
    {"65536", YN, true, 0, false, false, ""},  // low 16 bits are 0
    // Cell references.
    {"a+b", D, true, 8, false, false, ""},
    {"yn+cm+n0", D, true, 2, false, false, ""},
    {"t+1", D, true, 1, false, false, " references a non-numeric cell Cell: 't'"},
    {"p+1", D, true, 0, false, true, ""},
    {"NR.a", D, true, 7, false, false, ""},
    {"a", D, false, 7, false, false, ""},  // X of NR reads NR's own a
    {"F1040.a*2", D, false, 10, false, false, ""},
    {"F1040.zz", D, true, 0, true, false, "Can't find: 'zz'."},
    {"Nowhere.a", D, true, 0, true, false, "Can't find: 'Nowhere.a'."},
    {"abcdefghi", D, true, 0, true, false, "Can't find: 'abcdefghi'."},
    // @functions recognised by their beginning, case ignored.
    {"@IF(a>b,1,2)", D, true, 1, false, false, ""},
    {"@today()", D, true, 0, true, false, "'@' expected to be followed by special function name."},
    {"@if(a>b,1,2", D, true, 0, true, false, "Unmatched parentheses"},
    {"@if(a>b, @lookup(T, x), 0)", D, true, 0, true, false, "Internal error evaluating numeric expression."},
    {"@income(Salary)x", D, true, 0, true, false, "Could not find @income category: Salary"},
    // @if conditions and branches.
    {"@if(a>b, a-b, 0)", D, true, 2, false, false, ""},
    {"@if(b>a, a-b, 0)", D, true, 0, false, false, ""},
    {"@if(a<>b,1,2)", D, true, 1, false, false, ""},
    {"@if(a><b,1,2)", D, true, 1, false, false, ""},
    {"@if(a=a,1,2)", D, true, 1, false, false, ""},
    {"@if(a>=a,1,2)", D, true, 1, false, false, ""},
    {"@if(a=>b,1,2)", D, true, 1, false, false, ""},
    {"@if(a<=b,1,2)", D, true, 2, false, false, ""},
    {"@if(0.1+0.2=0.3,1,2)", D, true, 2, false, false, ""},  // exact comparison
    {"@if(f09, 100, 200)", D, true, 200, false, false, ""},
    {"@if(f1, 100, 200)", D, true, 100, false, false, ""},
    {"@if(fm1, 100, 200)", D, true, 100, false, false, ""},
    {"@if(a>b, 1, 2, 3)", D, true, 1, false, false, ""},
    {"@if(a>b, 1)", D, true, 0, true, false, "@if() function requires three arguments separated by commmas."},
    {"@if(a>b, 1, )", D, true, 0, true, false, "@if() function requires three arguments"},
    {"@if(a>b, 1, zz)", D, true, 1, false, false, ""},  // plain: the other branch is not looked at
    {"@if(p>1, 1, 2)", D, true, 0, false, true, ""},
    {"2*@if(a>b,3,4)+1", D, true, 7, false, false, ""},
    // Yes/no items inside @if.
    {"@if(a>b, Yes, No)", YN, true, 1, false, false, ""},
    {"@if(a>b, Y, N)", YN, true, 1, false, false, ""},
    {"@if(b>a, Y, N)", YN, true, 0, false, false, ""},
    {"@if(a>b, yessir, no)", YN, true, 1, false, false, ""},
    {"@if(a>b, yn, No)", YN, true, 1, false, false, ""},
    {"@if(a>b, cm, No)", YN, true, 1, false, false, ""},
    {"@if(a>b, -yes, no)", YN, true, 1, false, false, ""},
    {"@if(a>b, NOTAX, yes)", YN, true, 0, false, false, ""},  // NOTAX agrees with NO first
    {"@if(a>1, 1, 0)", YN, true, 0, true, false, "Can't find yes/no value 1"},
    {"@if(a>b, a+b, No)", YN, true, 0, true, false, "Can't find yes/no value a+b"},
    {"@if(a>b, t, No)", YN, true, 0, true, false, "Contains item which is not valid yes/no item."},
    {"@if(a>b, @x(1), No)", YN, true, 0, true, false, "@function encountered where simple yes/no expected."},
    {"@if(a>b, ynp, No)", YN, true, 0, false, true, ""},
    // Check marks and Text are never evaluated.
    {"x", CM, true, 1, false, false, ""},
    {" x", CM, true, 0, false, false, ""},
    {"", CM, true, 0, false, false, ""},
    {"@if(((", CM, true, 1, false, false, ""},
    // Tax tables.
    {"@lookup(T, 15000)", D, true, 2750, false, false, ""},
    {"@lookup(T, 10000)", D, true, 1500, false, false, ""},
    {"@lookup(T, 20000)", D, true, 4000, false, false, ""},
    {"@lookup(t , 5000)", D, true, 750, false, false, ""},
    {"@lookup(T, 20001)", D, true, 0, true, false, "Tax table: T                   lookup out of range:    20001"},
    {"@lookup(T, -5)", D, true, 0, true, false, "lookup out of range:       -5"},
    {"@lookup(T, 1e9)", D, true, 0, true, false, "Can't find: '1e9'."},
    {"@lookup(T, 999999999)", D, true, 0, true, false, "lookup out of range: ********"},
    {"@%lookup(T, 15000)", D, true, 25, false, false, ""},
    {"@%lookup(T, 5000)", D, true, 15, false, false, ""},
    {"@%lookup(T, 0)", D, true, 0, false, false, ""},
    {"@%lookup(From100, 100)", D, true, 0, true, false, "lookup out of range:       99"},
    {"@lookup(Cents, 0.5)", D, false, 0.13f, false, false, ""},
    {"@lookup(Minus, 0.5)", D, false, -0.13f, false, false, ""},
    {"@lookup(New, 0)", D, true, 0, false, false, ""},
    {"@lookup(New, 1)", D, true, 0, true, false, "lookup out of range"},
    {"@lookup(T)", D, true, 0, true, false, "@[%]lookup function: 'T' requires two arguments."},
    {"@lookup(Q, 5)", D, true, 0, true, false, "Could not find tax table: Q"},
    {"@lookup(T, 5)", N, true, 0, true, false, "Table lookup permitted only in Dollar Amt fields"},
    {"@lookup(T, p)", D, true, 0, false, true, ""},
    // @text_cell as a whole argument.
    {"@lookup(@text_cell(tname), 15000)", D, true, 2750, false, false, ""},
    {"@lookup(@TEXT_CELL(F1040.tname), 15000)", D, true, 2750, false, false, ""},
    {"@lookup(@text_cell(a), 5)", D, true, 0, true, false, "Field referenced by @text_cell() must be of type TEXT."},
    {"@lookup(@text_cell(zz), 5)", D, true, 0, true, false, "Can't locate field referenced in @text_cell(): zz"},
    {"@income(@text_cell(tname))", D, true, 0, true, false, "Could not find @income category: T"},
    // Register functions without register data.
    {"@expense(Food)", D, true, 0, true, false, "Could not find @expense category: Food"},
    {"Salary", D, true, 0, true, false, "Can't find: 'Salary'."},
    {"\\E1+a", D, true, 5, false, false, ""},
    {"@balance()", D, true, 0, true, false, "@balance function must have one argument - account name."},
    {"@balance(CASH)", D, true, 0, true, false, ""},
    {"@loan_balance(Car)", D, true, 0, true, false,
     "TELMIR.REG file must be read before referencing loans or savings accounts."},
    {"@savings_interest(Plan, 1/1/89)", D, true, 0, true, false, "TELMIR.REG file must be read"},
    {"@category(X, Jan, Food)", D, true, 0, true, false,
     "First argument to @category must be 'Actual', 'Budget', 'Difference' or 'Mixed'."},
    {"@category(A)", D, true, 0, true, false, "Second argument to @category must be month range."},
    {"@category(A, Jan)", D, true, 0, true, false, "Third argument to @category must be category name(s)."},
    {"@category(A, Jan, Food)", D, true, 0, true, false, "Third argument to @category: 'Food' must be a category name."},
    {"@category(A, Jan, (Food))", D, true, 0, true, false, "Third argument: 'Food' to @category is too complex."},
    {"@category(B, 1+2+3, \\E1)", D, true, 0, false, false, ""},
    // @min, @max and @round: numeric arguments, each an expression.
    {"@min(a, b)", D, true, 3, false, false, ""},
    {"@MAX(a,b)", D, true, 5, false, false, ""},
    {"@min(a, b, zero, fm1)", D, true, -1, false, false, ""},
    {"@max(-a, -b, fm1*7)", D, true, -3, false, false, ""},
    {"@min(a+1, b*3)", D, true, 6, false, false, ""},
    {"2*@max(a,b)+1", D, true, 11, false, false, ""},
    {"@max(a, b,)", D, true, 5, false, false, ""},  // nothing after the last comma
    {"@min(a, , b)", D, true, 0, false, false, ""},  // an empty argument is 0, as in @if
    {"@max(@round(F1040.a/F1040.b), 1)", D, false, 2, false, false, ""},
    {"@min(yn, cm)", N, true, 1, false, false, ""},
    {"@max(a)", D, true, 0, true, false, "@max() function requires two or more arguments separated by commas."},
    {"@min()", D, true, 0, true, false, "@min() function requires two or more arguments separated by commas."},
    {"@min(a, zz)", D, true, 0, true, false, "Can't find: 'zz'."},
    {"@min(a, p)", D, true, 0, false, true, ""},
    {"@min(p, zz)", D, true, 0, false, true, ""},  // plain: stops at the first flag
    {"@max(a, t)", D, true, 5, false, false, " references a non-numeric cell Cell: 't'"},
    {"@max(@text_cell(zz), 1)", D, true, 0, true, false, "Can't locate field referenced in @text_cell(): zz"},
    {"@if(@max(a,b)>4, 1, 2)", D, true, 0, true, false, "Internal error"},  // the commas split @if's arguments
    {"@min(a,b", D, true, 0, true, false, "Unmatched parentheses"},
    {"@round(12.5)", D, false, 13, false, false, ""},
    {"@round(-12.5)", D, false, -13, false, false, ""},
    {"@round(F1040.a/F1040.b)", D, false, 2, false, false, ""},
    {"@round(F1040.a/F1040.b, 1)", D, false, 1.7f, false, false, ""},
    {"@round(F1040.a/F1040.b, 2)", D, false, 1.67f, false, false, ""},
    {"@round(-F1040.a/F1040.b, 2)", D, false, -1.67f, false, false, ""},
    {"@round(7.25, 1)", D, false, 7.3f, false, false, ""},
    {"@round(1234.5, 0)", D, false, 1235, false, false, ""},
    {"@round(a, 1+1)", D, false, 7, false, false, ""},
    {"@round(7.5)", N, true, 8, false, false, ""},
    {"@round(-0.4)", D, false, 0, false, false, ""},
    {"@round(a, 3)", D, true, 0, true, false, "@round() function: decimals must be 0, 1 or 2, not 3."},
    {"@round(a, 0.5)", D, true, 0, true, false, "decimals must be 0, 1 or 2, not 0.5."},
    {"@round(a, -1)", D, true, 0, true, false, "not -1."},
    {"@round()", D, true, 0, true, false,
     "@round() function requires one or two arguments: @round(amount) or @round(amount, decimals)."},
    {"@round(1, 2, 3)", D, true, 0, true, false, "@round() function requires one or two arguments"},
    {"@round(p)", D, true, 0, false, true, ""},
    {"@round(a, zz)", D, true, 0, true, false, "Can't find: 'zz'."},
    {"@ROUND(99999.5)", D, true, 100000, false, false, ""},
    {"@rounder(1)", D, true, 0, true, false, "'@' expected to be followed by special function name."},
    {"@mi(1,2)", D, true, 0, true, false, "'@' expected to be followed by special function name."},
    // Special function syntax.
    {"@if(a>b,1,2)x", D, true, 1, false, false, ""},
    {"@inc(a) ", D, true, 0, true, false, "Could not find @income category: a"},
};

TEST_F(Evaluate, ContentTable) {
    for (const Row& row : kRows) {
        // Names the content in a failure, since all rows share the same checks.
        SCOPED_TRACE(std::string("content: ") + row.content);
        EvaluationOutcome out = run(row.content, row.type, row.round_off);
        EXPECT_EQ(out.error, row.error);
        EXPECT_EQ(out.waiting, row.waiting);
        bool flagged = row.error || row.waiting;
        // A flag of either kind must leave the cell pending, and a finished value must not.
        EXPECT_EQ(m.cell(subject).pending, flagged);
        if (flagged) {
            EXPECT_EQ(stored(), row.type == D ? kUntouched : 777);  // the previous value stays
        } else if (row.type == D) {
            // Both sides are compared in single precision with googletest's small tolerance,
            // because results such as 1.67 have no exact binary form.
            EXPECT_FLOAT_EQ(m.cell(subject).value.amount, static_cast<float>(row.expected));
        } else {
            // Number, Yes/no and Check mark results are whole numbers and must match exactly.
            EXPECT_EQ(stored(), row.expected);
        }
        // An empty message demands silence even where an error is expected, as in the
        // @balance(CASH) row.
        if (*row.message == '\0') {
            // front() is safe to write here because the streamed text is evaluated only when the
            // check fails, and then there is a message.
            EXPECT_TRUE(m.messages.empty()) << m.messages.front();
        } else {
            // Has to be fatal: front() on an empty list is undefined. Only the first message is
            // compared, and only as a part of it, so the cell description before it does not
            // matter.
            ASSERT_FALSE(m.messages.empty());
            EXPECT_NE(m.messages.front().find(row.message), std::string::npos) << m.messages.front();
        }
    }
}

// The same contents with exact cents off and on. Off, a Dollar amount is
// the single-precision value and comparisons, whole parts and lookups see
// the doubles as they come; on, amounts are held to the cent and every
// figure looked at is the decimal it stands for.
TEST_F(Evaluate, ExactCents) {
    // For 44765.25 the tax is 5147 + 40.25 * 0.22 = 5155.855, a tie in the cents that shows the
    // difference: 5155.86 with exact cents and 5155.85 without.
    m.add_table("S2023", {{0, 0}, {44725, 5147}, {95375, 16290}});
    // The rate changes from 35 to 37 percent at 693750. For 2000000 the tax is 186601.5 + 1306250
    // * 0.37 = 669914 with either setting.
    m.add_table("J2023", {{0, 0}, {462500, 105664}, {693750, 186601.5f}, {10000000, 3629914}});
    struct Case {
        const char* content;
        CellType type;
        bool round_off;
        // In single precision, amounts from 131072 to 262144 are 1/64 apart, so 195949.99 becomes
        // 195949.984375; above 524288 the step is 1/16, and 721449.99 becomes 721450.
        double off, on;  // the stored value without and with exact cents
    } cases[] = {
        // Typed amounts past 131,072 keep their cents only with the option.
        {"721449.99", D, false, 721450, 721449.99},
        {"195949.99", D, false, 195949.984375, 195949.99},
        {"99999999.99", D, false, 100000000, 99999999.99},
        {"-99999999.99", D, false, -100000000, -99999999.99},
        {"$1234567.89", D, false, 1234567.875, 1234567.89},
        // Cents, halves away from zero, of the decimal typed or computed.
        {"0.1+0.2", D, false, 0.3f, 0.3},
        {"1.005", D, false, 1.005f, 1.01},
        {"-1.005", D, false, -1.005f, -1.01},
        {"12.345", D, false, 12.345f, 12.35},
        {"4.35*100+0.5", D, true, 435, 436},  // 435.49999999999994 as a double
        {"-(4.35*100+0.5)", D, true, -435, -436},
        {"2.5", D, true, 3, 3},
        // Comparisons and whole parts of the decimals.
        {"@if(0.1+0.2=0.3,1,2)", D, true, 2, 1},
        {"@if(0.1+0.2>0.3,1,2)", D, true, 1, 2},
        {"@if(4.35*100=435,1,2)", D, true, 2, 1},
        {"@if(4.35*100-434,1,2)", D, true, 2, 1},
        {"4.35*100", N, true, 434, 435},
        {"4.35*100-434", YN, true, 0, 1},
        {"@if(4.35*100<435,Yes,No)", YN, true, 1, 0},
        // Lookups interpolate on the exact amount and round once.
        {"@lookup(S2023, 44765.25)", D, false, 5155.85f, 5155.86},
        {"@lookup(J2023, 693749.99)", D, false, 186601.5f, 186601.5},
        {"@lookup(J2023, 693750.5)", D, false, 186601.6875, 186601.69},
        {"@lookup(J2023, 2000000)", D, false, 669914, 669914},
        {"@%lookup(J2023, 693750.5)", D, false, 36, 36},  // half a dollar at 35%, half at 37%
        // @round of the decimal.
        {"@round(1.005, 2)", D, false, 1, 1.01},      // 100.49999999999999 hundredths
        {"@round(0.285, 2)", D, false, 0.28f, 0.29},
        {"@round(4.35*100+0.5)", D, false, 435, 436},
        {"@round(-(4.35*100+0.5))", D, false, -435, -436},
        {"@round(2.5)", D, false, 3, 3},
    };
    for (const Case& c : cases) {
        for (bool exact : {false, true}) {
            SCOPED_TRACE(std::string(c.content) + (exact ? " with exact cents" : " without"));
            // Set before run(), which evaluates at once with whatever the context holds. The tests
            // after the loop set it again for themselves.
            m.ctx.exact_cents = exact;
            const EvaluationOutcome out = run(c.content, c.type, c.round_off);
            // These contents all evaluate cleanly under both settings, so a flag or message here
            // means that the option changed more than the figures.
            EXPECT_FALSE(out.error || out.waiting);
            EXPECT_TRUE(m.messages.empty()) << m.messages.front();
            // The off value is narrowed to single precision before the comparison, as the stored
            // amount is; the on value is compared as the double written in the table. Both must
            // match exactly, without tolerance.
            const double expected = exact ? c.on : c.off;
            if (c.type == D)
                EXPECT_EQ(m.cell(subject).value.amount, exact ? expected : static_cast<float>(expected));
            else
                EXPECT_EQ(stored(), expected);
        }
    }
    // A Number fits by the decimal its value stands for.
    m.ctx.exact_cents = false;
    // Cut toward zero, the double just below 32768 gives 32767 and fits.
    EXPECT_FALSE(run("32767.99999999999", N).error);
    EXPECT_EQ(stored(), 32767);
    m.ctx.exact_cents = true;
    // With exact cents the same content stands for 32768, one past the largest Number, so the cell
    // fails and the message names 32768.
    EXPECT_TRUE(run("32767.99999999999", N).error);
    ASSERT_FALSE(m.messages.empty());
    EXPECT_NE(m.messages.front().find("Value 32768 is outside the range of a Number cell"), std::string::npos);
}

// A cell whose form is not found (an orphan until validation deletes it)
// has no Round Off style to round it: its amount keeps its cents.
TEST_F(Evaluate, CellWithoutItsFormKeepsItsCents) {
    // Names are looked up on the cell's own form: only numbers here.
    const int orphan = m.add_cell(f1040, "ORPHAN", CellType::DollarAmount, "12.25*2");
    m.cell(orphan).rec.form_id = 99;
    // 0 means that no form has this id, so it cannot serve as the number of a real form.
    ASSERT_EQ(form_by_id(m.tf, 99), 0);
    EXPECT_FALSE(rounds_off(m.tf, 99));
    // rounds_off takes the form's id, not its position in forms, which is what f1040 and nr hold.
    EXPECT_TRUE(rounds_off(m.tf, m.tf.forms[f1040].form_id));
    EXPECT_FALSE(rounds_off(m.tf, m.tf.forms[nr].form_id));
    const EvaluationOutcome out = evaluate_cell(m.ctx, orphan, true, EvaluationMode::Plain);
    EXPECT_FALSE(out.error);
    // Rounding to whole dollars would have given 25, since halves go away from zero.
    EXPECT_EQ(m.cell(orphan).value.amount, 24.5f);
}

TEST_F(Evaluate, FlagsSetCalcAndTextKeepsContent) {
    // The flag is cleared before each step, because a run sets it but does not clear it. Only a
    // cell left with an error or waiting may set it.
    m.tf.calc = false;
    run("a+b", D);
    EXPECT_FALSE(m.tf.calc);
    run("zz", D);
    EXPECT_TRUE(m.tf.calc);
    m.tf.calc = false;
    // The parentheses do not match, which would be an error in a numeric cell; a Text cell is left
    // alone, with no flag and its content unchanged.
    EvaluationOutcome out = run("@if(((( anything", CellType::Text);
    EXPECT_FALSE(out.error || out.waiting || m.tf.calc);
    EXPECT_EQ(m.cell(subject).rec.content, "@if(((( anything");
}

TEST_F(Evaluate, MessagesOnlyWhenReporting) {
    // The last argument turns reporting off. The cell still fails and stays pending; only the
    // message is held back.
    run("zz+1", D, true, EvaluationMode::Plain, false);
    EXPECT_TRUE(m.cell(subject).pending);
    EXPECT_TRUE(m.messages.empty());
}

TEST_F(Evaluate, MessageStartsWithDescriptionAndIsCutAt160) {
    run("zz", D);
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_EQ(m.messages[0], "Cell: 'X' of Form: 'F1040'     Can't find: 'zz'.");
    // A 69-character name out of a Text cell makes the message too long.
    int form = m.add_form("LONGFORMXY");
    // tlong is on F1040, so the name needs its form in front. The full message would have 39
    // characters of description, 30 up to the quoted name, 69 for the name and 26 after it, 164 in
    // all, so the last 4 are cut.
    int n = m.add_cell(form, "ABCDEFGH", D, "@category(A, Jan, @text_cell(F1040.tlong))");
    m.clear_log();
    evaluate_cell(m.ctx, n, true, EvaluationMode::Plain);
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_EQ(m.messages[0].size(), 160u);
    // Finding the text at position 0 means that the message starts with it: the cut takes from the
    // end and leaves the description whole.
    EXPECT_EQ(m.messages[0].rfind("Cell: 'ABCDEFGH' of Form: 'LONGFORMXY' Third argument to @category: 'QQQ", 0), 0u);
}

// A short description is filled with blanks, here 26 characters and 5 blanks; with names of 8 and
// 10 characters one blank remains, so the message text never runs into the description.
TEST_F(Evaluate, CellDescriptionPadding) {
    EXPECT_EQ(cell_description(m.tf, x_on[0]), "Cell: 'X' of Form: 'F1040'     ");
    int form = m.add_form("LONGFORMXY");
    int n = m.add_cell(form, "ABCDEFGH", D);
    EXPECT_EQ(cell_description(m.tf, n), "Cell: 'ABCDEFGH' of Form: 'LONGFORMXY' ");
}

TEST_F(Evaluate, TwentyOperandsPerLevel) {
    // One operand and 19 more, exactly the limit for one level.
    std::string twenty = "1";
    for (int i = 1; i < 20; ++i) twenty += "+1";
    run(twenty, D);
    EXPECT_FLOAT_EQ(m.cell(subject).value.amount, 20.0f);
    EXPECT_TRUE(m.messages.empty());

    // Each level has its own room: 19 and a group of 20.
    run(twenty.substr(2) + "+(" + twenty + ")", D);
    EXPECT_FLOAT_EQ(m.cell(subject).value.amount, 39.0f);

    // 35 operands in 69 characters, 15 more than one level takes.
    std::string many = "1";
    for (int i = 1; i < 35; ++i) many += "+1";
    ASSERT_EQ(many.size(), 69u);
    EvaluationOutcome out = run(many, D);
    EXPECT_TRUE(out.error);
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_NE(m.messages[0].find("Too many operands in one expression (at most 20 between parentheses)."),
              std::string::npos);
    // Check mode scans on after the refusal and reports it once.
    out = run(many, D, true, EvaluationMode::Check);
    EXPECT_TRUE(out.error);
    // The operands past the limit do not repeat the message, although check mode still scans them.
    EXPECT_EQ(m.messages.size(), 1u);
}

TEST_F(Evaluate, ModesDecideHowFarEvaluationGoes) {
    // Plain stops at the first flag; check goes on after waiting and only
    // scans after an error.
    run("p+zz", D, true, EvaluationMode::Plain);
    // The unknown zz goes unreported because plain mode stops at p, which is pending.
    EXPECT_TRUE(m.messages.empty());
    EvaluationOutcome out = run("p+zz", D, true, EvaluationMode::Check);
    // Check mode carries on after the wait and reaches zz, so one evaluation sets both flags.
    EXPECT_TRUE(out.waiting && out.error);
    EXPECT_EQ(m.messages.size(), 1u);

    out = run("zz+yy+ww", D, true, EvaluationMode::Check);
    EXPECT_TRUE(out.error);
    // yy and ww are unknown as well, but after the error at zz they are scanned without being
    // looked up, so no further message follows.
    EXPECT_EQ(m.messages.size(), 1u);

    // Both @if branches in check mode, the chosen one only in plain mode.
    out = run("@if(a>b, 1, zz)", D, true, EvaluationMode::Check);
    // The condition is true and chooses 1, yet the other branch is evaluated too and its unknown
    // name makes the cell fail.
    EXPECT_TRUE(out.error);
    EXPECT_NE(m.messages.at(0).find("Can't find: 'zz'."), std::string::npos);

    // The arguments of @min, @max and @round go on as an expression's operands do.
    for (const char* content : {"@min(p, zz)", "@max(1, p, zz)", "@round(p, zz)"}) {
        SCOPED_TRACE(content);
        out = run(content, D, true, EvaluationMode::Plain);
        // Stopping at p means that zz is not looked up, so the outcome is a wait without an error.
        EXPECT_TRUE(out.waiting && !out.error);
        EXPECT_TRUE(m.messages.empty());
        out = run(content, D, true, EvaluationMode::Check);
        EXPECT_TRUE(out.waiting && out.error);
        ASSERT_EQ(m.messages.size(), 1u);
        EXPECT_NE(m.messages[0].find("Can't find: 'zz'."), std::string::npos);
    }
}

TEST_F(Evaluate, ReferencesReachTheHooksByMode) {
    // Looked up by name because SetUp keeps the numbers of only some cells.
    int a = cell_by_name(m.tf, "a", f1040), b = cell_by_name(m.tf, "b", f1040);
    int yn = cell_by_name(m.tf, "yn", f1040), n0 = cell_by_name(m.tf, "n0", f1040);
    int tname = cell_by_name(m.tf, "tname", f1040);
    struct Case {
        const char* content;
        CellType type;
        EvaluationMode mode;
        // Cells in the order in which the hook must receive them, from left to right through the
        // content.
        std::vector<int> cells;
        // Numbers of the tax tables reported; T was added first and is 1.
        std::vector<int> tables;
    };
    // Register and Unregister report the same references, so that what one adds the other can take
    // back. Check mode passes on yes/no items and @text_cell names but not numeric operands, and
    // plain mode passes on nothing. Both branches of @if are reported in Register mode, whichever
    // the condition chooses, because a later change may choose the other.
    const Case cases[] = {
        {"a+b", D, EvaluationMode::Register, {a, b}, {}},
        {"a+b", D, EvaluationMode::Unregister, {a, b}, {}},
        {"a+b", D, EvaluationMode::Check, {}, {}},  // numeric cell operands are not recorded in check mode
        {"a+b", D, EvaluationMode::Plain, {}, {}},
        {"p+a", D, EvaluationMode::Register, {p, a}, {}},  // waiting does not stop register mode
        {"zz+a", D, EvaluationMode::Register, {}, {}},     // after an error operands are only scanned
        {"@if(a>b, yn, n0)", YN, EvaluationMode::Register, {a, b, yn, n0}, {}},
        {"@if(a>b, yn, n0)", YN, EvaluationMode::Check, {yn, n0}, {}},
        {"@if(a>b, yn, n0)", YN, EvaluationMode::Plain, {}, {}},
        {"@lookup(@text_cell(tname), a)", D, EvaluationMode::Register, {tname, a}, {1}},
        {"@lookup(@text_cell(tname), a)", D, EvaluationMode::Check, {tname}, {}},
        {"@lookup(@text_cell(tname), a)", D, EvaluationMode::Unregister, {tname, a}, {1}},
        {"@min(a, b, yn)", D, EvaluationMode::Register, {a, b, yn}, {}},
        {"@max(p, a)", D, EvaluationMode::Register, {p, a}, {}},  // waiting goes on to a
        {"@round(a, b-1)", D, EvaluationMode::Unregister, {a, b}, {}},
        {"@round(a, b-1)", D, EvaluationMode::Plain, {}, {}},
        {"@min(a)", D, EvaluationMode::Register, {}, {}},  // refused before its argument is looked at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.content) + " mode " + std::to_string(static_cast<int>(c.mode)));
        // Reporting is off, as some of these contents fail on purpose and only the references are
        // of interest.
        run(c.content, c.type, true, c.mode, false);
        EXPECT_EQ(m.cell_refs, c.cells);
        EXPECT_EQ(m.table_refs, c.tables);
    }
    // A register item such as \E1 is counted apart from cells and tables, and only in Register
    // mode here; the plain run after it must leave the count at 0.
    run("\\E1", D, true, EvaluationMode::Register);
    EXPECT_EQ(m.register_items, 1);
    run("\\E1", D, true, EvaluationMode::Plain);
    EXPECT_EQ(m.register_items, 0);
}

TEST(TextCell, ShowsTodayByWidth) {
    // Stands in for the real date formatter with one fixed date, so the results do not depend on
    // the day. A style other than 20, 8 or 6 would show up as a question mark.
    auto format = [](int style) -> std::string {
        switch (style) {
            case 20: return "September 24, 1986";
            case 8: return "9/24/86 ";
            case 6: return "Sep 24";
            default: return "?";
        }
    };
    // The widest style that fits is taken: 30 uses the 20-character one, 7 falls back to 6, and 4
    // is too narrow for all of them and is filled with asterisks. Contents are shown as they are
    // unless they begin with @ and have @tod in them, in either case of letters; one leading blank
    // is enough to keep " @today()" as text.
    struct Case {
        const char* content;
        int width;
        const char* shown;
    } cases[] = {
        {"@today()", 20, "September 24, 1986"},
        {"@today()", 8, "9/24/86 "},
        {"@today()", 7, "Sep 24"},
        {"@today()", 6, "Sep 24"},
        {"@today()", 4, "****"},
        {"@Today is the day", 30, "September 24, 1986"},
        {"@x @TOD", 30, "September 24, 1986"},
        {"Today", 30, "Today"},
        {" @today()", 30, " @today()"},
        {"@income(x)", 30, "@income(x)"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_cell_display(c.content, c.width, format), c.shown) << c.content;
}

TEST(Conversions, WholeNumbersAndRounding) {
    struct Case {
        double v;
        int16_t whole;
    } cases[] = {{40000, -25536}, {7.9, 7}, {-7.9, -7}, {65536, 0}, {-32769, 32767}, {1e300, 0}, {-0.5, 0}};
    for (const Case& c : cases) EXPECT_EQ(to_int16_truncated(c.v), c.whole) << c.v;
    // Halves go away from zero on both sides, not to the nearest even number, which would give 2
    // and -2.
    EXPECT_EQ(round_to_dollars(2.5), 3);
    EXPECT_EQ(round_to_dollars(-2.5), -3);
    EXPECT_EQ(round_to_dollars(0.4999), 0);
    // An amount past the single-precision range is held at the largest finite value instead of
    // becoming infinite.
    EXPECT_EQ(to_stored_amount(1e300), FLT_MAX);
}

}  // namespace
}  // namespace orvek
