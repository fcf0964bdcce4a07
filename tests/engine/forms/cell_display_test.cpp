// A Dollar amount shows as the amount formats through format_double with
// "%<width>.2f" (or ".0f" on a form that rounds off), right-aligned in the
// cell's width: checked over every width a cell can have and values that
// meet printf's corners (ties, negative zero, overflowing widths, huge
// and non-finite amounts).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "forms/cell_display.h"
#include "support/tax_model.h"
#include "util/amounts.h"

namespace orvek {
namespace {

using testing::TaxModel;

// The display as printf gives it.
std::string printf_display(float amount, int w, bool whole) {
    const double cents = std::round(static_cast<double>(amount) * 100.0) + 0.0;
    char format[16];
    std::snprintf(format, sizeof format, whole ? "%%%d.0f" : "%%%d.2f", w);
    const std::string text = format_double(cents / 100.0, "", format, "");
    if (static_cast<int>(text.size()) >= w) return text.substr(text.size() - static_cast<size_t>(w));
    return std::string(static_cast<size_t>(w) - text.size(), ' ') + text;
}

TEST(CellDisplay, DollarAmountsShowAsPrintfWouldFormatThem) {
    const float values[] = {0.0f,       -0.0f,      0.004f,     -0.004f,   0.005f,     0.125f,   2.5f,
                            3.5f,       -2.5f,      1.0f,       -1.0f,     12.345f,    99.995f,  -99.995f,
                            1234.5f,    28000.0f,   -28000.0f,  1e7f,      123456.78f, 1e12f,    -3.4e38f,
                            3.4e38f,    1.0f / 3,   -2.0f / 3,  0.0049f,   4.04f,      1e-30f,   65535.5f,
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (bool whole : {false, true}) {
        TaxModel m;
        const int form = m.add_form("F", whole);
        const int n = m.add_cell(form, "AMT", CellType::DollarAmount, "1");
        Cell& cell = m.cell(n);
        cell.pending = false;
        cell.rec.column = 1;
        for (int w = 0; w <= 80; ++w) {
            cell.rec.width = static_cast<uint8_t>(w);
            for (float v : values) {
                cell.value.amount = v;
                DateContext dates;
                EXPECT_EQ(cell_display_text(m.tf, n, dates, 0), printf_display(v, w, whole))
                    << "amount " << v << ", width " << w << (whole ? ", round off" : "");
            }
        }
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

}  // namespace
}  // namespace orvek
