#include "calculator/calculator_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "support/headless_ui.h"
#include "ui/field_editor.h"
#include "ui/screen.h"

namespace orvek {
namespace {

using test::HeadlessSetup;
using test::HeadlessUi;

struct CalcRig {
    HeadlessUi h;
    CalculatorScreen cs;
    explicit CalcRig(std::string_view script) : h(script, mouse()) { install_calculator(h.ui, cs); }
    static HeadlessSetup mouse() {
        HeadlessSetup s;
        s.mouse = true;
        s.clear = true;
        return s;
    }
    std::string row(int r) const { return read_text(h.ui, r, 1, kScreenCols); }
};

TEST(CalculatorScreen, RowLayoutAndResult) {
    CalcRig rig("2+3*4<Enter><snap><Esc>");
    calculator(rig.h.ui, rig.cs);
    std::string row = rig.row(25);
    EXPECT_EQ(row.substr(0, 7), "EXPRSN:");
    EXPECT_EQ(row.substr(55, 5), "RSLT:");
    EXPECT_EQ(row.substr(60, 10), "     14.00");
    EXPECT_EQ(rig.cs.calc.last_result, 14);
    EXPECT_FALSE(rig.cs.active);
    EXPECT_EQ(rig.h.dev->beep_count(), 0);
}

TEST(CalculatorScreen, FailedEvaluationKeepsTheExpressionAtTheErrorColumn) {
    // After "(2 3)" the cursor is at column 4: a "+" typed there repairs it.
    CalcRig rig("(2 3)<Enter><snap><Enter><snap>+<Enter><Esc>");
    calculator(rig.h.ui, rig.cs);
    EXPECT_TRUE(rig.h.dumps_show("Unbalanced parentheses"));
    EXPECT_NE(rig.h.dev->dumps().at(1).find("**error**"), std::string::npos);
    EXPECT_EQ(rig.cs.calc.last_result, 5);
}

TEST(CalculatorScreen, BlankTextChangesNothingAndEmptyTextCloses) {
    // A result this near 0 opens the field on the expression, not the result.
    CalcRig rig("   <Enter><snap><Del><Del><Del><Enter>");
    rig.cs.calc.last_result = 0.004;
    calculator(rig.h.ui, rig.cs);
    EXPECT_EQ(rig.cs.calc.last_result, 0.004);
    EXPECT_EQ(rig.h.dev->dumps().at(0).find("0.00_"), std::string::npos);
    EXPECT_EQ(rig.cs.calc.error_code, kCalcOk);
    EXPECT_FALSE(rig.cs.active) << "the empty text ended the calculator";
}

TEST(CalculatorScreen, AResultTooLongForTheFieldIsNotItsText) {
    // About 1e40 printed fits the 46 characters and is offered; 1e52 does
    // not, and the field keeps the expression.
    CalcRig rig("x = 99999999999999999999*99999999999999999999<Enter><snap>x*1000000000000<Enter><snap><Esc>");
    calculator(rig.h.ui, rig.cs);
    ASSERT_EQ(rig.cs.calc.error_code, kCalcOk);
    EXPECT_GT(rig.cs.calc.last_result, 1e51);
    EXPECT_NE(rig.h.dev->dumps().at(0).find("EXPRSN: 1000000000000000"), std::string::npos);
    EXPECT_EQ(rig.row(25).substr(8, 16), "x*1000000000000 ");
    EXPECT_EQ(rig.row(25).substr(60, 10), "**********");
}

TEST(CalculatorScreen, SecondOpeningIsRefused) {
    CalcRig rig("<F2><snap><Enter><Esc>");
    calculator(rig.h.ui, rig.cs);
    EXPECT_TRUE(rig.h.dumps_show("Calculator already active - hit <Esc> to end."));
    EXPECT_FALSE(rig.cs.active);
}

TEST(CalculatorScreen, VariableListPastesTheName) {
    // The field opens on 100.00 untouched; the pasted name replaces it.
    CalcRig rig("tax = 100<Enter><C-L><snap>t*2<Enter><Esc>");
    calculator(rig.h.ui, rig.cs);
    EXPECT_TRUE(rig.h.dumps_show("Paste previously defined variables."));
    EXPECT_TRUE(rig.h.dumps_show("tax        =    100.00"));
    EXPECT_EQ(rig.cs.calc.last_result, 200);
}

TEST(CalculatorScreen, NumbersPickedFromTheScreen) {
    struct Case {
        const char* keys;
        double result;
        int beeps;
    } cases[] = {
        // A click at its "2" marks 250.00 (the comma ends it); a second click imports 250.
        {"<click:5,12><snap><click:5,12><Enter><Esc>", 250, 0},
        // With an operand to the left a "+" goes first.
        {"7<click:5,13><click:5,14><Enter><Esc>", 257, 0},
        // A click on nothing numeric beeps; on RSLT: it evaluates.
        {"<click:8,30>3*3<click:25,57><Esc>", 9, 1},
    };
    for (const auto& c : cases) {
        CalcRig rig(c.keys);
        put_str(rig.h.ui, 5, 3, 0x07, "Total: 1,250.00");
        put_str(rig.h.ui, 8, 25, 0x07, "no numbers");
        calculator(rig.h.ui, rig.cs);
        EXPECT_EQ(rig.cs.calc.last_result, c.result) << c.keys;
        EXPECT_EQ(rig.h.dev->beep_count(), c.beeps) << c.keys;
        EXPECT_EQ(read_attr(rig.h.ui, 5, 12), 0x07) << c.keys << ": the mark is taken away";
    }
}

TEST(CalculatorScreen, PastesIntoTheFieldUnderneath) {
    struct Case {
        const char* keys;
        int max_length;
        const char* text;
        const char* message;  // on a snapped screen, or nullptr
    } cases[] = {
        // "Paste result" cuts to whole cents and replaces a short field's text.
        {"<F2>1234.567<Enter><F1>p<Enter>", 10, "1234.56", nullptr},
        {"<F2>1234.567<F1>p<Enter>", 10, "1234.56", nullptr},  // before Enter
        {"<F2>.5<Enter><F1>p<Enter>", 10, ".50", nullptr},
        // A field of 15 or more takes it at its cursor.
        {"12<F2>3<Enter><F1>p<Enter>", 20, "123.00", nullptr},
        // Cut to fit it would be another number: refused, by the field editor too.
        {"<F2>1234567*2<Enter><F1>p<snap><Enter><Esc><Enter><Enter>", 8, "", "Too many characters."},
        // Beyond 32-bit cents there is no amount to paste; the field
        // editor's own paste after F2 still brings the result.
        {"<F2>123456789<Enter><F1>p<snap><Enter><Esc><Enter>", 20, "123456789.00", "Number too large"},
        // The field editor's own paste into an empty numeric field.
        {"<F2>12.5<Enter><Esc><Enter>", 10, "12.50", nullptr},
    };
    for (const auto& c : cases) {
        CalcRig rig(std::string(c.keys) + "<snap>");
        FieldEdit f;
        f.row = 10;
        f.col = 10;
        f.numeric = true;
        f.max_length = c.max_length;
        std::string text;
        edit_field(rig.h.ui, f, text);
        EXPECT_EQ(text, c.text) << c.keys;
        if (c.message) {
            EXPECT_TRUE(rig.h.dumps_show(c.message)) << c.keys;
        }
        EXPECT_FALSE(rig.h.dumps_show(c.message ? "Syntax error" : "Too many characters.")) << c.keys;
    }
}

}  // namespace
}  // namespace orvek
