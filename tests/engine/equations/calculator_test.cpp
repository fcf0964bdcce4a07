/*
 * Runs typed calculator lines through evaluate_calc_expression and checks the outcome, the state
 * it leaves and the messages it records. A CalculatorState carries the last result, the error code
 * and column, and the variables from one line to the next, so within a test the order of the calls
 * matters. Slot 0 of the variables is "Previous", which takes the result of a successful line;
 * named variables fill the slots after it. The last tests cover what surrounds the evaluation:
 * showing the result, and pasting operands in and results out.
 */
#include "equations/calculator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvek {
namespace {

// Keeps one state and one recorder over several lines, as in a session at the calculator; a test
// that needs a clean start makes a new one.
struct Calc {
    CalculatorState st;
    RecordingIo io;
    CalcOutcome go(std::string_view text) { return evaluate_calc_expression(st, text, io); }
    std::vector<std::string> errors() const { return io.of(MessageKind::Error); }
};

TEST(CalcExpression, ValuesAndErrors) {
    // Columns count from 1 and mark where the trouble lies: in "7/ 0.0000001" the divisor starts
    // at column 4, and in "2/" the missing one is at column 3, just past the end. A divisor that
    // small already counts as zero.
    struct Case {
        const char* text;
        int error;
        double value;  // when no error
        int column;    // error column when an error is recorded
    } cases[] = {
        {"2+3*4", kCalcOk, 14, 0},
        {"(2+3)*4", kCalcOk, 20, 0},
        {"-2*3", kCalcOk, -6, 0},
        {"2*-3", kCalcOk, -6, 0},
        {"2--3", kCalcOk, 5, 0},
        {"10/4", kCalcOk, 2.5, 0},
        {"8/2*2", kCalcOk, 8, 0},    // one level, left to right
        {"5-2+1", kCalcOk, 4, 0},
        {"-(2+3)", kCalcOk, -5, 0},
        {"2+", kCalcOk, 2, 0},       // the missing operand reads as 0
        {"2*", kCalcOk, 0, 0},
        {"2 3", kCalcOk, 2, 0},      // what is left after the statement is ignored
        {"5 = 3", kCalcOk, 5, 0},
        {"1,234.5", kCalcOk, 1234.5, 0},
        {"1.2.3", kCalcOk, 1.2, 0},
        {".", kCalcOk, 0, 0},
        {"0.5*0.5", kCalcOk, 0.25, 0},
        // More operands than the evaluator takes in one level.
        {"1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", kCalcOk, 23, 0},
        {"--3", kCalcSyntax, 0, 2},
        {"2*)(", kCalcSyntax, 0, 3},
        {"5/0", kCalcDivision, 0, 3},
        {"2/", kCalcDivision, 0, 3},   // the empty operand at the end is 0
        {"7/ 0.0000001", kCalcDivision, 0, 4},
        {"(2 3)", kCalcUnbalanced, 0, 4},
        {"q+1", kCalcUndefined, 0, 1},
        {"1+12a", kCalcUndefined, 0, 3},  // digits and letters make a name
        {"1/0+q", kCalcDivision, 0, 3},   // only the first error counts
        {"99999999999999999999*99999999999999999999*99999999999999999999", kCalcOk, 1e60, 0},
    };
    for (const auto& c : cases) {
        Calc r;
        // A value other than 0 tells a Previous that was left alone from one that was reset.
        r.st.variables[0].value = 42;  // "Previous" before the evaluation
        CalcOutcome out = r.go(c.text);
        ASSERT_TRUE(out.evaluated) << c.text;
        EXPECT_EQ(out.error, c.error) << c.text;
        EXPECT_EQ(r.st.error_code, c.error) << c.text;
        if (c.error == kCalcOk) {
            // The tolerance is relative, so that 1e60 can be compared as well as 14; for an
            // expected 0 it is 0 and the match must be exact.
            EXPECT_NEAR(out.value, c.value, std::fabs(c.value) * 1e-12) << c.text;
            EXPECT_DOUBLE_EQ(r.st.last_result, out.value) << c.text;
            EXPECT_DOUBLE_EQ(r.st.variables[0].value, out.value) << c.text;
            EXPECT_TRUE(r.errors().empty()) << c.text;
        } else {
            EXPECT_EQ(r.st.error_column, c.column) << c.text;
            EXPECT_EQ(r.st.last_result, 0.0) << c.text;
            EXPECT_EQ(r.st.variables[0].value, 42) << c.text << ": Previous keeps its value";
            ASSERT_EQ(r.errors().size(), 1u) << c.text;
            EXPECT_EQ(r.errors()[0], calc_error_message(c.error)) << c.text;
        }
    }
}

TEST(CalcExpression, OverflowFailsInsteadOfKeepingInfinity) {
    Calc r;
    ASSERT_EQ(r.go("x = 99999999999999999999*99999999999999999999").error, kCalcOk);
    // x starts at 1e40. The third and fourth squares both fail, as x stays at 1e160 and would
    // reach 1e320 each time.
    for (int i = 0; i < 4; ++i) r.go("x = x*x");  // 1e80, 1e160, then past 1e308
    EXPECT_EQ(r.st.error_code, kCalcTooLarge);
    EXPECT_EQ(r.errors().back(), "Number too large");
    EXPECT_EQ(r.st.variables[1].value, 1e160) << "x keeps its last value";
    EXPECT_TRUE(std::isfinite(r.st.variables[0].value));
}

TEST(CalcExpression, UnbalancedParenthesesStopBeforeParsing) {
    Calc r;
    ASSERT_EQ(r.go("3*3").error, kCalcOk);
    // Set to 0 by hand, so that a column recorded by the next call would show.
    r.st.error_column = 0;
    CalcOutcome out = r.go("(2");
    EXPECT_EQ(out.error, kCalcUnbalanced);
    EXPECT_EQ(r.errors(), std::vector<std::string>{"Unbalanced parentheses"});
    EXPECT_EQ(r.st.last_result, 9) << "the last result stays";
    EXPECT_EQ(r.st.error_column, 0) << "no column recorded";
    // Nothing in it is evaluated: the assignment does not happen.
    r.go("(y = 4");
    // The first slot after Previous is still free, so y was not created.
    EXPECT_EQ(r.st.variables[1].name, "");
}

// A blank line is reported as not evaluated, which is different from an error: nothing is recorded
// and the last result stays.
TEST(CalcExpression, BlankTextChangesNothing) {
    Calc r;
    r.go("5");
    CalcOutcome out = r.go("    ");
    EXPECT_FALSE(out.evaluated);
    EXPECT_EQ(r.st.last_result, 5);
    EXPECT_TRUE(r.io.messages.empty());
}

// The failed division leaves its dividend, so x becomes 5, while Previous stays 0. Only slots in
// use are listed, each as a name padded to ten characters, " =" and a ten-wide number: 22
// characters.
TEST(CalcVariables, AssignmentHappensEvenWhenTheStatementFails) {
    Calc r;
    EXPECT_EQ(r.go("x = 5/0").error, kCalcDivision);
    EXPECT_EQ(r.errors(), std::vector<std::string>{"Division by zero"});
    std::vector<std::string> entries = calc_variable_entries(r.st);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "Previous   =      0.00");
    EXPECT_EQ(entries[1], "x          =      5.00");
    EXPECT_EQ(entries[1].size(), 22u);
}

// A name matches any variable it begins. With tax alone, "t" means tax; once total exists, both
// match and a warning is given. "to" fits only total, so it assigns to that instead of making a
// new variable.
TEST(CalcVariables, PrefixMatchingAndAmbiguity) {
    Calc r;
    r.go("tax = 100");
    EXPECT_EQ(r.go("t*2").value, 200);
    r.go("total = 5");
    EXPECT_EQ(r.go("t").value, 5) << "the higher slot wins";
    EXPECT_EQ(r.io.of(MessageKind::Warning), std::vector<std::string>{"There is more than one match for: 't'"});
    // An existing variable keeps its name when assigned through a prefix.
    r.go("to = 3");
    EXPECT_EQ(r.st.variables[2].name, "total");
    EXPECT_EQ(r.st.variables[2].value, 3);
    // "p" is Previous, and assigning it sets the result too.
    r.go("12");
    EXPECT_EQ(r.go("p+1").value, 13);
    EXPECT_EQ(r.go("p = 7").value, 7);
    EXPECT_EQ(r.st.variables[0].value, 7);
    // Names are cut to ten characters.
    r.go("abcdefghijklmnop = 1");
    EXPECT_EQ(r.st.variables[3].name, "abcdefghij");
}

// There are six slots. The sixth new name pushes out a1, the others move down one, and f1 takes
// slot 5; Previous keeps slot 0.
TEST(CalcVariables, SixthNameDropsTheOldestButNeverPrevious) {
    Calc r;
    for (const char* s : {"a1 = 1", "b1 = 2", "c1 = 3", "d1 = 4", "e1 = 5", "f1 = 6"}) r.go(s);
    std::vector<std::string> names;
    for (const auto& v : r.st.variables) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Previous", "b1", "c1", "d1", "e1", "f1"}));
    EXPECT_EQ(r.st.variables[5].value, 6);
    EXPECT_EQ(r.go("a1").error, kCalcUndefined);
}

// A result has ten columns with two decimals. 12345678.90 and -1234567.50 both need eleven, so
// they turn into asterisks, as infinity does.
TEST(CalcDisplay, ResultFormatAndDefault) {
    EXPECT_EQ(format_calc_result(14), "     14.00");
    EXPECT_EQ(format_calc_result(12345678.9), "**********");
    EXPECT_EQ(format_calc_result(-1234567.5), "**********");
    EXPECT_EQ(format_calc_result(INFINITY), "**********");
    CalculatorState st;
    // A result is offered as the default only if it is more than 0.005 away from zero, in either
    // direction; smaller ones are as good as 0.00. An error withholds it whatever the value.
    for (auto [v, shown] : {std::pair{0.004, false}, {-0.005, false}, {0.0051, true}, {-2.0, true}}) {
        st.last_result = v;
        EXPECT_EQ(calc_result_is_default(st), shown) << v;
    }
    st.last_result = 3;
    st.error_code = kCalcSyntax;
    EXPECT_FALSE(calc_result_is_default(st));
}

// Returns just the text to insert at the cursor. A "+" is added on each side where an operand
// would otherwise touch, looking past blanks, as in "12 ". The pasted figure loses its blanks and
// an empty fraction: "250.00" becomes "250", but "12.50" stays.
TEST(CalcPaste, OperandInsertion) {
    struct Case {
        const char* expression;
        int cursor;
        const char* operand;
        const char* inserted;
    } cases[] = {
        {"", 0, "250.00", "250"},
        {"12", 2, "250.00", "+250"},       // an operand to the left
        {"12 ", 3, " 12. ", "+12"},
        {"12*", 3, "12.50", "12.50"},
        {"12*", 3, ".00", ".00"},          // a point first stays
        {"(", 1, "x", "x"},
        {"a b", 1, "x", "+x+"},            // operands on both sides
        {"+5", 0, "x", "x"},
        {"5", 0, "x", "x+"},
        {"5", 1, "-3", "-3"},              // an operator first needs no "+"
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc_operand_insert(c.expression, c.cursor, c.operand), c.inserted)
            << c.expression << " / " << c.operand;
}

// Cents are cut, not rounded: 1234.567 gives 1234.56 and -3.999 gives -3.99. Still, 1234.56 must
// not lose a cent to its binary form. A zero before the point is left out.
TEST(CalcPaste, ResultAsCents) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1234.567, "1234.56"}, {0.5, ".50"}, {12.5, "12.50"}, {0.05, ".05"}, {1234.56, "1234.56"},
        {-3.999, "-3.99"},     {21474836.47, "21474836.47"},
    };
    for (const auto& c : cases) {
        std::string text;
        ASSERT_TRUE(calc_paste_text(c.value, text)) << c.value;
        EXPECT_EQ(text, c.text) << c.value;
    }
    // The largest amount is 2147483647 cents, the limit of a 32-bit integer; one cent more is
    // refused. The text starts filled to show that a refusal leaves it alone.
    std::string text = "unchanged";
    EXPECT_FALSE(calc_paste_text(21474836.48, text));
    EXPECT_FALSE(calc_paste_text(-1e12, text));
    EXPECT_EQ(text, "unchanged");
}

}  // namespace
}  // namespace orvek
