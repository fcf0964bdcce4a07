// Compiled evaluation against evaluate_cell in plain mode: whenever a
// program is taken it must store the same value bits, set the same flags,
// report the same pending cell and leave no message behind it; what it
// declines must be exactly what the general evaluator has to handle.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "equations/compiled.h"
#include "equations/evaluation.h"
#include "equations/recalc.h"
#include "support/tax_model.h"

namespace orvek {
namespace {

struct Fixture {
    testing::TaxModel m;
    int form = 0, unrounded = 0, x = 0, y = 0;
    std::vector<int> pending_reads;

    Fixture() {
        form = m.add_form("F1040");
        unrounded = m.add_form("NR", false);
        set("a", CellType::DollarAmount, 5.5f, 0);
        set("b", CellType::Number, 0, -7);
        set("c", CellType::DollarAmount, 0.0000001f, 0);  // a divisor too close to 0
        set("big", CellType::DollarAmount, 3.0e38f, 0);
        set("yn", CellType::YesNo, 0, 1);
        set("ck", CellType::CheckMark, 0, 1);
        int p = set("p", CellType::DollarAmount, 0, 0);
        m.cell(p).pending = true;
        m.add_cell(form, "t", CellType::Text, "hello");
        m.add_cell(form, "two w", CellType::Number);  // a name with a blank inside
        int other = m.add_cell(unrounded, "a", CellType::DollarAmount);
        m.cell(other).value.amount = 0.25f;
        x = m.add_cell(form, "X", CellType::DollarAmount);
        y = m.add_cell(unrounded, "Y", CellType::DollarAmount);
        m.ctx.references.pending_read = [this](EvaluationContext&, int c) { pending_reads.push_back(c); };
    }
    int set(const char* name, CellType type, float amount, int16_t whole) {
        int n = m.add_cell(form, name, type);
        m.cell(n).value.amount = amount;
        m.cell(n).value.whole = whole;
        return n;
    }

    struct Result {
        bool taken = false;
        EvaluationOutcome outcome;
        CellValue value;
        bool pending = false, calc = false;
        std::vector<int> reads;
        size_t messages = 0;
    };
    // Cell n with this content and type, evaluated by one of the two.
    Result run(int n, const std::string& content, CellType type, bool compiled) {
        Cell& cell = m.cell(n);
        cell.rec.content = content;
        cell.rec.type = static_cast<uint8_t>(type);
        cell.value.amount = 777.0f;
        cell.value.whole = 777;
        cell.pending = false;
        m.tf.calc = false;
        m.clear_log();
        pending_reads.clear();
        Result r;
        if (compiled) {
            CompiledEquations programs;  // fresh: contents change between runs
            r.taken = evaluate_compiled(programs, m.ctx, n, true, r.outcome);
        } else {
            r.outcome = evaluate_cell(m.ctx, n, true, EvaluationMode::Plain);
        }
        r.value = m.cell(n).value;
        r.pending = m.cell(n).pending;
        r.calc = m.tf.calc;
        r.reads = pending_reads;
        r.messages = m.messages.size();
        return r;
    }
    // The compiled result where one is taken; whether it was taken.
    bool agrees(int n, const std::string& content, CellType type) {
        Result fast = run(n, content, type, true);
        Result general = run(n, content, type, false);
        SCOPED_TRACE("content [" + content + "] type " + std::to_string(static_cast<int>(type)));
        if (!fast.taken) {
            EXPECT_EQ(fast.value.amount, 777.0f);  // nothing changed before declining
            EXPECT_FALSE(fast.pending);
            EXPECT_TRUE(fast.reads.empty());
            return false;
        }
        EXPECT_EQ(general.messages, 0u) << "the general evaluator showed a message";
        EXPECT_EQ(fast.outcome.error, general.outcome.error);
        EXPECT_EQ(fast.outcome.waiting, general.outcome.waiting);
        EXPECT_EQ(std::memcmp(&fast.value.amount, &general.value.amount, sizeof fast.value.amount), 0)
            << fast.value.amount << " vs " << general.value.amount;
        EXPECT_EQ(fast.value.whole, general.value.whole);
        EXPECT_EQ(fast.pending, general.pending);
        EXPECT_EQ(fast.calc, general.calc);
        EXPECT_EQ(fast.reads, general.reads);
        return true;
    }
};

// The shortcuts in the number reader give the bits the library's parser
// gives, and the rounding the bits written out below.
TEST(NumberShortcuts, SameBitsAsTheLibrary) {
    auto bits = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    struct Case {
        const char* text;
        double value;
    } numbers[] = {
        {"0", 0.0}, {"007", 7.0}, {"123456789012345", 123456789012345.0},
        {"12345678901234567", 12345678901234567.0},  // past 15 digits: the parser
        {"12.5", 12.5}, {"$1$2", 12.0}, {"1.2.3", 1.2}, {".", 0.0}, {"$", 0.0}, {"", 0.0},
    };
    for (const Case& c : numbers) EXPECT_EQ(bits(read_number(c.text)), bits(c.value)) << c.text;
    // Decimals of up to 15 digits against the parser, digit by digit.
    std::mt19937 random(811u);
    for (int round = 0; round < 200000; ++round) {
        std::string text;
        const int digits = 1 + static_cast<int>(random() % 16);
        const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: none
        for (int d = 0; d < digits; ++d) {
            if (d == point) text.push_back('.');
            text.push_back(static_cast<char>('0' + random() % 10));
        }
        if (point == digits) text.push_back('.');
        double parsed = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), parsed);
        ASSERT_EQ(bits(read_number(text)), bits(parsed)) << text;
    }
    // Whole dollars, halves away from zero: 0.5 is added (taken below zero)
    // and the sum cut toward zero. What cuts to zero keeps the sum's sign,
    // so 0 itself gives -0; the sum is rounded before it is cut, so 2^52 + 1
    // gives 2^52 + 2; past 2^53 every double is whole already.
    const struct {
        double value, rounded;
    } rounding[] = {
        {-0.3, -0.0}, {0.3, 0.0}, {-0.0, -0.0}, {0.0, -0.0}, {0.4999, 0.0}, {-0.5, -1.0},
        {2.5, 3.0}, {-2.5, -3.0}, {1e15 + 0.5, 1000000000000001.0}, {-8.9e15, -8900000000000000.0},
        {9.5e15, 9500000000000000.0}, {1e300, 1e300}, {-1e300, -1e300},
        {4503599627370497.0, 4503599627370498.0},
    };
    for (const auto& r : rounding) EXPECT_EQ(bits(round_to_dollars(r.value)), bits(r.rounded)) << r.value;
    EXPECT_TRUE(std::isnan(round_to_dollars(std::nan(""))));
}

TEST(CompiledEvaluation, TakesPlainArithmeticAndDeclinesTheRest) {
    Fixture f;
    struct Case {
        const char* content;
        bool taken;
    } cases[] = {
        {"a+b*2", true},
        {"  = a - b / 4 ", true},         // the leading "=" and blanks go
        {"-(a-b)/4", true},               // a negated group
        {"(((a)))*(b+1.5)-$12.25", true},
        {"a*b/3+yn-ck", true},            // Yes/no and Check mark read as 0 or 1
        {"NR.a*4+a", true},               // another form's cell of the same name
        {"two w + 1", true},
        {"", true},
        {"()", true},
        {"a-b-1-2*3*4/5", true},          // left to right in both passes
        {"big*big", true},                // past the float range
        {"a+p", true},                    // waits for p
        {"p+a/c", true},                  // waits before the division is reached
        {"a/c", false},                   // division by zero: its message
        {"a/(b+7)", false},
        {"t+1", false},                   // a Text cell: its message
        {"a*-b", false},                  // consecutive operators
        {"a+", false},                    // dangling operator
        {"(a)b", false},                  // the general scanner drops the b
        {"- a", false},
        {"a+(b", false},
        {"nosuch+1", false},
        {"NOFORM.a", false},
        {"NR.b", false},
        {"@if(a>1,2,3)", true},
        {"= @IF( a >= b , a*2, b-1 ) ", true},  // any case, blanks, an "=" first
        {"@if(a<>b,1,2)", true},                 // either way round
        {"@if(b=<a=,1,2)", true},                // each comparison character takes one off the front
        {"@if(a,b,c)", true},                    // no comparison: the whole part of a
        {"@if(a<1,t,2/c)", false},               // the chosen branch divides by zero
        {"@if(a>1,t,2/c)", false},               // the chosen branch reads a Text cell
        {"@if(a<1,2/c,t)", false},
        {"@if(a>1,2,t)", true},                  // the other branch is never evaluated
        {"@if(p>1,2,3)", false},                 // waits: the general evaluator goes on through each part
        {"@if(a>1,p,3)", false},
        {"@if(a>1,nosuch,3)", false},
        {"@if(a>1,2)", false},
        {"@if(a>1,2,3,4)", false},
        {"@if(a>1,,3)", false},
        {"@if(a>(1),2,3)", false},
        {"@if(a>1,2,3)+1", false},
        {"-@if(a>1,2,3)", false},
        {"@ifx(a>1,2,3)", false},
        {"\\E1+1", false},
        {"1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20+21", false},  // 21 operands
        {"@min(a,b)", false},  // @min, @max and @round: the general evaluator's
        {"1+@max(a,b)", false},
        {"@round(a/3, 2)", false},
        {"@if(a>1,@round(a),3)", false},
    };
    for (bool exact : {false, true}) {
        f.m.ctx.exact_cents = exact;  // what is taken does not depend on it
        for (const Case& c : cases) {
            EXPECT_EQ(f.agrees(f.x, c.content, CellType::DollarAmount), c.taken) << c.content;
            f.agrees(f.y, c.content, CellType::DollarAmount);  // no rounding on that form
            f.agrees(f.x, c.content, CellType::Number);
            f.agrees(f.x, c.content, CellType::YesNo);
        }
    }
    // Text and Check mark cells are never compiled.
    EXPECT_FALSE(f.agrees(f.x, "a+1", CellType::Text));
    EXPECT_FALSE(f.agrees(f.x, "a+1", CellType::CheckMark));
}

// A Number that cannot hold its value is declined before anything changes,
// so that the general evaluator fails it with its message; one that fits
// is taken, up to the last whole number either way.
TEST(CompiledEvaluation, NumberOutOfRangeIsLeftToTheGeneralEvaluator) {
    Fixture f;
    const struct {
        const char* content;
        bool fits;
    } cases[] = {
        {"40000", false}, {"a*10000", false}, {"-a*6000", false}, {"@if(a>1,40000,0)", false},
        {"big", false},   {"32767.5", true},  {"-32768.5", true}, {"@if(a>1,0,40000)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const Fixture::Result fast = f.run(f.x, c.content, CellType::Number, true);
        EXPECT_EQ(fast.taken, c.fits);
        EXPECT_TRUE(f.agrees(f.x, c.content, CellType::Number) || !c.fits);
        const Fixture::Result general = f.run(f.x, c.content, CellType::Number, false);
        EXPECT_EQ(general.outcome.error, !c.fits);
        EXPECT_EQ(general.pending, !c.fits);
        if (!c.fits) {
            EXPECT_EQ(general.value.whole, 777);  // never a wrapped value
            ASSERT_EQ(f.m.messages.size(), 1u);
            EXPECT_NE(f.m.messages[0].find("is outside the range of a Number cell"), std::string::npos);
        }
    }
}

// A cell whose form is not found rounds in neither evaluator.
TEST(CompiledEvaluation, CellWithoutItsFormKeepsItsCents) {
    Fixture f;
    const int orphan = f.m.add_cell(f.form, "ORPHAN", CellType::DollarAmount);
    f.m.cell(orphan).rec.form_id = 99;
    // Names are looked up on the cell's own form: only numbers here.
    for (bool compiled : {true, false}) {
        const Fixture::Result r = f.run(orphan, "12.25*2-0.25", CellType::DollarAmount, compiled);
        EXPECT_TRUE(r.taken || !compiled);
        EXPECT_EQ(r.value.amount, 24.25f) << (compiled ? "compiled" : "general");
    }
}

// Runs of pieces, and @if conditions mostly well formed, from a fixed seed.
// With exact cents the pieces take decimals whose doubles are not what
// they say (4.35 * 100 is 434.99999999999994), so that the rounding to the
// cent, the comparisons and the whole parts of both evaluators are met.
void random_contents(bool exact, unsigned seed, std::vector<const char*> pieces) {
    Fixture f;
    f.m.ctx.exact_cents = exact;
    std::mt19937 random(seed);
    const CellType types[] = {CellType::DollarAmount, CellType::Number, CellType::YesNo};
    int taken = 0;
    for (int round = 0; round < 30000; ++round) {
        std::string content;
        const size_t target = random() % 30;
        while (content.size() < target) content += pieces[random() % pieces.size()];
        if (f.agrees(random() % 2 ? f.x : f.y, content, types[random() % 3])) ++taken;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(taken, 1500);  // the comparison must not be vacuous
}

const std::vector<const char*> kContentPieces = {
    "a", "b", "c", "p", "t", "yn", "ck", "big", "two w", "NR.", "NR.a", "F1040.b", "(", ")", "-(", "+", "-", "*",
    "/", " ", "=", "$", ".", "0", "1", "2.5", "40000", "0.0000001", "nosuch", "@if(", "\\E1",
    "@min(", "@max(", "@round(", ","};

TEST(CompiledEvaluation, RandomContentsAgreeWithTheGeneralEvaluator) {
    random_contents(false, 7031u, kContentPieces);
}

TEST(CompiledEvaluation, RandomContentsAgreeWithExactCents) {
    std::vector<const char*> pieces = kContentPieces;
    pieces.insert(pieces.end(), {"0.1", "0.2", "4.35", "100", "1.005", "0.3", "32767.99999999999", "0.5"});
    random_contents(true, 9173u, pieces);
}

void random_conditions(bool exact, unsigned seed, std::vector<const char*> operands) {
    Fixture f;
    f.m.ctx.exact_cents = exact;
    const char* const pieces[] = {"a", "b", "c", "p", "t", "yn", "big", "NR.a", "nosuch", "+", "-", "*", "/", " ",
                                  ">", "<", "=", ">=", "<>", "=<", "$", "0", "1", "2.5", "40000", "0.0000001", ","};
    constexpr int kPieces = sizeof pieces / sizeof pieces[0];
    std::mt19937 random(seed);
    const char* const operators[] = {"+", "-", "*", "/", " + "};
    const char* const comparisons[] = {">", "<", "=", ">=", "<>", "=<", " > ", "><", ">=>"};
    auto expression = [&] {
        std::string text = random() % 6 ? "" : "-";
        for (int k = static_cast<int>(random() % 3); k >= 0; --k)
            text += std::string(operands[random() % operands.size()]) + (k ? operators[random() % 5] : "");
        return text;
    };
    // Mostly well formed, sometimes any run of pieces.
    auto part = [&](bool condition) {
        if (random() % 5 == 0) {
            std::string text;
            const size_t target = random() % 12;
            while (text.size() < target) text += pieces[random() % kPieces];
            return text;
        }
        std::string text = expression();
        if (condition && random() % 4) text += comparisons[random() % 9] + expression();
        return text;
    };
    const char* const heads[] = {"@if(", "@IF(", " = @if(", "@If( "};
    const CellType types[] = {CellType::DollarAmount, CellType::Number, CellType::YesNo};
    int taken = 0;
    for (int round = 0; round < 40000; ++round) {
        const std::string content = heads[random() % 4] + part(true) + "," + part(false) + "," + part(false) +
                                    (random() % 8 ? ")" : ") ");
        if (f.agrees(random() % 2 ? f.x : f.y, content, types[random() % 3])) ++taken;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(taken, 1500);  // the comparison must not be vacuous
}

const std::vector<const char*> kConditionOperands = {"a",      "b", "c", "p",   "t",  "yn", "big",
                                                     "NR.a",   "nosuch", "0", "1", "2.5", "$3", " b "};

TEST(CompiledEvaluation, RandomConditionsAgreeWithTheGeneralEvaluator) {
    random_conditions(false, 4099u, kConditionOperands);
}

TEST(CompiledEvaluation, RandomConditionsAgreeWithExactCents) {
    std::vector<const char*> operands = kConditionOperands;
    operands.insert(operands.end(), {"0.1", "0.2", "0.3", "4.35", "100", "435", "1.005", "0.7", "@round(a)"});
    random_conditions(true, 5519u, operands);
}

// The programs and what they remember outlive one recalculation: a form
// qualifier must name the form it names now, not the one it named before.
TEST(CompiledEvaluation, QualifiedReferencesFollowRenamedForms) {
    testing::TaxModel m;
    const int one = m.add_form("ONE"), two = m.add_form("TWO");
    m.cell(m.add_cell(one, "V", CellType::DollarAmount, "10")).pending = true;
    m.cell(m.add_cell(two, "V", CellType::DollarAmount, "20")).pending = true;
    const int sum = m.add_cell(one, "S", CellType::DollarAmount, "TWO.V*2+V");
    m.cell(sum).pending = true;
    recalculate_all(m.ctx);
    EXPECT_EQ(m.cell(sum).value.amount, 50.0f);

    m.tf.forms[1].name = "TWO";
    m.tf.forms[2].name = "ONE";
    m.cell(sum).pending = true;
    recalculate_all(m.ctx);
    EXPECT_EQ(m.cell(sum).value.amount, 30.0f);
}

}  // namespace
}  // namespace orvek
