/*
 * Turns a cell's stored value into the fixed-width text that stands for it on a form. The cell's
 * usable width is settled first, then its type picks the formatting, and a padding helper brings
 * the result to exactly that width. Amounts and whole numbers too long for the field become
 * asterisks, so a figure is never shown with digits missing. Nothing is kept between calls.
 */
#include "forms/cell_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "util/amounts.h"
#include "util/text.h"

namespace orvek {

namespace {

std::string right_aligned(std::string text, int w) {
    // Keeps the last w characters; at width 0, where fixed_text does not check the fit, this
    // leaves an empty string.
    if (static_cast<int>(text.size()) >= w) return text.substr(text.size() - static_cast<size_t>(w));
    return std::string(static_cast<size_t>(w) - text.size(), ' ') + text;
}

std::string left_aligned(std::string text, int w) {
    text.resize(static_cast<size_t>(w), ' ');
    return text;
}

// What format_double(value, "", "%<w>.<decimals>f", "") gives, without
// parsing a format: a width of 0 is printf's zero flag there, so no width
// at all; the text is cut at 20.
std::string fixed_text(double value, int w, int decimals) {
    std::string text;
    if (!fixed_point_text(value, w, decimals, text)) {
        char format[16];
        // A width of 8 with 2 decimals builds "%8.2f".
        std::snprintf(format, sizeof format, decimals == 0 ? "%%%d.0f" : "%%%d.2f", w);
        return format_double(value, "", format, "");
    }
    const size_t width = static_cast<size_t>(std::max(w, 0));
    // 1234.5 gives "1234.50", 7 characters: it fits a width of 8, but a width of 6 shows "******".
    if (width > 0 && text.size() > width) return std::string(std::min<size_t>(width, 20), '*');
    if (text.size() > 20) text.resize(20);
    return text;
}

bool contains_today(std::string_view content) {
    if (content.empty() || content[0] != '@') return false;
    // Found in either case and anywhere in the content, as long as the content begins with '@'.
    return to_upper(content).find("@TOD") != std::string::npos;
}

std::string today_text(DateContext& dates, DayNumber today, int w) {
    std::string full = format_date(dates, today, 20);
    if (static_cast<int>(full.size()) <= w) return full;
    if (w >= 8) return format_date(dates, today, 8);
    if (w >= 6) return format_date(dates, today, 6);
    return std::string(static_cast<size_t>(w), '*');
}

}  // namespace

int displayed_width(const Cell& cell) {
    int w = cell.rec.width;
    // Column 75 with width 10 reaches 85, so the width becomes 6; a column past 81 gives a
    // negative width, raised to 0 because callers cast it to size_t.
    if (cell.rec.column + w > 82) w = 81 - cell.rec.column;
    return std::max(w, 0);
}

std::string cell_display_text(const TaxFile& tf, int n, DateContext& dates, DayNumber today) {
    const Cell* cell = cell_at(tf, n);
    if (cell == nullptr || !is_live(*cell)) return "";
    const int w = displayed_width(*cell);
    const std::string unknown(static_cast<size_t>(w), '?');
    switch (cell_type(*cell)) {
        case CellType::DollarAmount: {
            if (cell->pending) return unknown;
            // + 0.0 turns a negative zero into zero, which would show as "-0".
            const double cents = std::round(static_cast<double>(cell->value.amount) * 100.0) + 0.0;
            return right_aligned(fixed_text(cents / 100.0, w, rounds_off(tf, cell->rec.form_id) ? 0 : 2), w);
        }
        case CellType::Number: {
            if (cell->pending) return unknown;
            std::string text = std::to_string(cell->value.whole);
            if (static_cast<int>(text.size()) > w) return std::string(static_cast<size_t>(w), '*');
            return right_aligned(text, w);
        }
        case CellType::Text:
            if (contains_today(cell->rec.content)) return left_aligned(today_text(dates, today, w), w);
            return left_aligned(cell->rec.content, w);
        case CellType::YesNo:
            if (cell->pending) return unknown;
            // The blank after "No" makes both answers three characters, so their first letters
            // line up.
            return right_aligned(cell->value.whole != 0 ? "Yes" : "No ", w);
        case CellType::CheckMark:
            return right_aligned(cell->value.whole != 0 ? "X" : " ", w);
    }
    return "";
}

}  // namespace orvek
