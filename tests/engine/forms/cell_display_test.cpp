// A Dollar amount shows rounded to cents, halves away from zero, with two
// decimals (none on a form that rounds off, where a half left in the
// amount goes to the even whole), right-aligned in the cell's width; a
// text longer than the width is that many "*", and no text is longer than
// 20 characters, so a field wider than 20 keeps its first 20.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "forms/cell_display.h"
#include "support/tax_model.h"

namespace orvek {
namespace {

using testing::TaxModel;

struct AmountCase {
    float amount;
    int width;
    bool whole;  // the form rounds off
    const char* shown;
};

constexpr float kInf = std::numeric_limits<float>::infinity();

const AmountCase kAmounts[] = {
    // Widths: none, too narrow, exact, wider; past 20 the text is cut.
    {1234.5f, 0, false, ""},
    {1234.5f, 1, false, "*"},
    {1234.5f, 6, false, "******"},
    {1234.5f, 7, false, "1234.50"},
    {1234.5f, 8, false, " 1234.50"},
    {1234.5f, 20, false, "             1234.50"},
    {1234.5f, 21, false, "               1234.5"},
    {1234.5f, 25, false, "                       12"},
    {1234.5f, 0, true, ""},
    {1234.5f, 3, true, "***"},
    {1234.5f, 4, true, "1234"},
    {1234.5f, 10, true, "      1234"},
    // Negatives need room for the sign.
    {-1234.5f, 7, false, "*******"},
    {-1234.5f, 8, false, "-1234.50"},
    {-1234.5f, 4, true, "****"},
    {-1234.5f, 5, true, "-1234"},
    // Zero, negative zero and amounts that round to zero show no sign.
    {0.0f, 10, false, "      0.00"},
    {-0.0f, 10, false, "      0.00"},
    {-0.0f, 3, true, "  0"},
    {0.004f, 6, false, "  0.00"},
    {-0.004f, 6, false, "  0.00"},
    {1e-30f, 6, false, "  0.00"},
    // Halves of a cent go away from zero; the single nearest 0.005 is below it.
    {0.125f, 6, false, "  0.13"},
    {-0.125f, 6, false, " -0.13"},
    {0.005f, 6, false, "  0.00"},
    {99.995f, 8, false, "  100.00"},
    {-99.995f, 8, false, " -100.00"},
    {99.995f, 6, false, "100.00"},
    // Whole dollars: a half goes to the even one.
    {2.5f, 3, true, "  2"},
    {3.5f, 3, true, "  4"},
    {-2.5f, 3, true, " -2"},
    {65535.5f, 6, true, " 65536"},
    // Not whole.
    {1.0f / 3, 6, false, "  0.33"},
    {-2.0f / 3, 6, false, " -0.67"},
    {-2.0f / 3, 3, true, " -1"},
    {123456.78f, 9, false, "123456.78"},
    {123456.78f, 10, false, " 123456.78"},
    // Overflow.
    {28000.0f, 5, true, "28000"},
    {28000.0f, 4, true, "****"},
    {1e12f, 10, false, "**********"},
    {1e12f, 20, false, "     999999995904.00"},
    {3.4e38f, 25, false, "     ********************"},
    {3.4e38f, 80, false, "                                                                                "},
    {-3.4e38f, 80, true, "                                                                                "},
    // Not finite.
    {kInf, 10, false, "       inf"},
    {-kInf, 10, true, "      -inf"},
    {kInf, 2, false, "**"},
};

TEST(CellDisplay, DollarAmounts) {
    for (const AmountCase& c : kAmounts) {
        TaxModel m;
        const int form = m.add_form("F", c.whole);
        const int n = m.add_cell(form, "AMT", CellType::DollarAmount, "1");
        Cell& cell = m.cell(n);
        cell.pending = false;
        cell.rec.column = 1;
        cell.rec.width = static_cast<uint8_t>(c.width);
        cell.value.amount = c.amount;
        DateContext dates;
        EXPECT_EQ(cell_display_text(m.tf, n, dates, 0), c.shown)
            << "amount " << c.amount << ", width " << c.width << (c.whole ? ", round off" : "");
    }
}

// A cell whose form is not found shows its cents, as the evaluator keeps them.
TEST(CellDisplay, AmountWithoutItsFormShowsCents) {
    TaxModel m;
    const int form = m.add_form("F", true);
    const int n = m.add_cell(form, "AMT", CellType::DollarAmount, "1");
    Cell& cell = m.cell(n);
    cell.pending = false;
    cell.rec.column = 1;
    cell.rec.width = 8;
    cell.value.amount = 12.25f;
    DateContext dates;
    EXPECT_EQ(cell_display_text(m.tf, n, dates, 0), "      12");
    cell.rec.form_id = 99;
    EXPECT_EQ(cell_display_text(m.tf, n, dates, 0), "   12.25");
}

// Amounts held to the cent (exact cents) show those cents over the whole
// range a cell can show: each is the double nearest its decimal.
TEST(CellDisplay, AmountsHeldToTheCent) {
    const struct {
        double amount;
        int width;
        const char* shown;
    } cases[] = {
        {721449.99, 12, "   721449.99"},
        {195949.99, 9, "195949.99"},
        {99999999.99, 11, "99999999.99"},
        {-99999999.99, 12, "-99999999.99"},
        {186601.5, 9, "186601.50"},
        {0.01, 4, "0.01"},
        {1234567890.12, 13, "1234567890.12"},
    };
    for (const auto& c : cases) {
        TaxModel m;
        const int form = m.add_form("F", false);
        const int n = m.add_cell(form, "AMT", CellType::DollarAmount, "1");
        Cell& cell = m.cell(n);
        cell.pending = false;
        cell.rec.column = 1;
        cell.rec.width = static_cast<uint8_t>(c.width);
        cell.value.amount = c.amount;
        DateContext dates;
        EXPECT_EQ(cell_display_text(m.tf, n, dates, 0), c.shown) << c.amount;
    }
}

}  // namespace
}  // namespace orvek
