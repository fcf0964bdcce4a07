// Contents of every kind of malformation, from a fixed seed: evaluation must
// end, keep the outcome and the stored value consistent, and keep messages
// within their limit.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "equations/evaluation.h"
#include "support/tax_model.h"

namespace orvek {
namespace {

const char* const kPieces[] = {
    "a", "b", "p", "t", "yn", "zz", "F1040.", "NR.", "F1040.a", "@if(", "@IF(", "@lookup(", "@%lookup(",
    "@text_cell(", "@text_cell(tn)", "@income(", "@category(", "@balance(", "@loan_b(", "@today()", "@", "(",
    ")", ",", "+", "-", "*", "/", "=", ">", "<", "<>", ">=", "\\", "\\E1", "$", ".", "0", "1", "12.5",
    "0.0000001", "40000", " ", "   ", "Yes", "No", "T", "ABCDEFGHI", "\x80", "\xff", "-(", "((((", "))))",
    "@min(", "@MAX(", "@round(", "@round(a, 2)", "@max(a, b, p)",
};

TEST(RandomContent, EveryTypeAndModeEndsConsistently) {
    testing::TaxModel m;
    int form = m.add_form("F1040");
    int other = m.add_form("NR", false);
    int a = m.add_cell(form, "a", CellType::DollarAmount);
    m.cell(a).value.amount = 5;
    m.add_cell(form, "b", CellType::Number);
    int p = m.add_cell(form, "p", CellType::DollarAmount);
    m.cell(p).pending = true;
    m.add_cell(form, "t", CellType::Text, "hello");
    m.add_cell(form, "tn", CellType::Text, "T");
    m.add_cell(form, "yn", CellType::YesNo);
    m.add_cell(other, "a", CellType::DollarAmount);
    int x = m.add_cell(form, "X", CellType::DollarAmount);
    m.add_table("T", {{0, 0}, {10000, 1500}, {20000, 4000}});
    const std::string description = cell_description(m.tf, x);

    const EvaluationMode modes[] = {EvaluationMode::Plain, EvaluationMode::Register, EvaluationMode::Unregister,
                                    EvaluationMode::Check};
    std::mt19937 random(20240611u);
    constexpr int kPieceCount = sizeof kPieces / sizeof kPieces[0];
    for (int round = 0; round < 20000; ++round) {
        size_t target = random() % 70;
        std::string content;
        while (content.size() < target) {
            if (random() % 8 == 0)
                content.push_back(static_cast<char>(1 + random() % 255));
            else
                content += kPieces[random() % kPieceCount];
        }
        if (content.size() > static_cast<size_t>(kContentMax)) content.resize(kContentMax);
        uint8_t type = static_cast<uint8_t>(random() % 7);  // 0 and 6 are damaged type bytes
        EvaluationMode mode = modes[random() % 4];

        Cell& cell = m.cell(x);
        cell.rec.content = content;
        cell.rec.type = type;
        cell.value.amount = 777.0f;
        cell.value.whole = 777;
        cell.pending = false;
        m.clear_log();
        EvaluationOutcome out = evaluate_cell(m.ctx, x, true, mode);

        SCOPED_TRACE("content [" + content + "] type " + std::to_string(type));
        bool flagged = out.error || out.waiting;
        ASSERT_EQ(m.cell(x).pending, flagged);
        if (flagged) {
            ASSERT_EQ(m.cell(x).value.amount, 777.0f);
            ASSERT_EQ(m.cell(x).value.whole, 777);
        }
        if (type == 3 || type == 5) {
            ASSERT_FALSE(flagged);
        }
        for (const std::string& message : m.messages) {
            ASSERT_LE(message.size(), 160u);
            ASSERT_TRUE(message.rfind(description, 0) == 0 || message.rfind("Tax table: ", 0) == 0) << message;
        }
    }
}

}  // namespace
}  // namespace orvek
