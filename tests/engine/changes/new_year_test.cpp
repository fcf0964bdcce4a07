#include "changes/new_year.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tax_model.h"

namespace orvek {
namespace {

using testing::TaxModel;

TEST(NewYear, PlainValuesAndEquations) {
    struct Row {
        CellType type;
        std::string content;
        bool plain;
    } rows[] = {
        {CellType::DollarAmount, "", true},
        {CellType::DollarAmount, "  1234.50", true},
        {CellType::DollarAmount, "-$12", true},
        {CellType::DollarAmount, "1080*0.6", true},       // worked out by hand: still typed in
        {CellType::DollarAmount, "(100+20)/2", true},
        {CellType::DollarAmount, "WAGES+TIPS", false},
        {CellType::DollarAmount, "Income.TOTAL", false},  // another form's cell
        {CellType::DollarAmount, "@income(Salary)", false},
        {CellType::DollarAmount, "\\DIV", false},          // the register's tax code
        {CellType::DollarAmount, "2*E", false},            // a name, though it looks like a number
        {CellType::Number, "2", true},
        {CellType::Number, "KIDS+1", false},
        {CellType::YesNo, "1", true},
        {CellType::YesNo, "@if(BASE>400,YES,NO)", false},
        {CellType::Text, "Pat and Lee Sample", true},
        {CellType::Text, "@today()", false},
        {CellType::Text, "  @Today is the day", false},  // shown as today's date too
        {CellType::Text, "@home", true},                   // any other text beginning with "@" is a text
        {CellType::CheckMark, "X", true},
        {CellType::CheckMark, "", true},
    };
    for (const Row& r : rows) {
        Cell cell;
        cell.rec.type = static_cast<uint8_t>(r.type);
        cell.rec.content = r.content;
        EXPECT_EQ(holds_plain_value(cell), r.plain) << r.content;
    }
}

// What a new year clears: typed figures always, answers unless kept; never
// an equation, a protected cell, an empty cell or a deleted one.
TEST(NewYear, CellsToClear) {
    TaxModel m;
    const int f = m.add_form("F");
    const int amount = m.add_cell(f, "AMOUNT", CellType::DollarAmount, "120");
    const int number = m.add_cell(f, "NUMBER", CellType::Number, "3");
    m.add_cell(f, "EMPTY", CellType::DollarAmount, "");
    m.add_cell(f, "SUM", CellType::DollarAmount, "AMOUNT*NUMBER");
    const int kept = m.add_cell(f, "RATE", CellType::DollarAmount, "0.25");
    m.cell(kept).rec.protection = 1;
    const int yes_no = m.add_cell(f, "MARRIED", CellType::YesNo, "1");
    const int mark = m.add_cell(f, "SIGNED", CellType::CheckMark, "X");
    const int text = m.add_cell(f, "NAME", CellType::Text, "Pat");
    m.add_cell(f, "DATE", CellType::Text, "@today()");
    const int gone = m.add_cell(f, "GONE", CellType::DollarAmount, "5");
    m.cell(gone).record = 0;  // deleted

    EXPECT_EQ(cells_to_clear_for_new_year(m.tf, false), (std::vector<int>{amount, number, yes_no, mark, text}));
    EXPECT_EQ(cells_to_clear_for_new_year(m.tf, true), (std::vector<int>{amount, number}));
}

}  // namespace
}  // namespace orvek
