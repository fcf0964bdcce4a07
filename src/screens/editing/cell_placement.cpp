/*
 * Works out, from plain numbers and text, how the window's top line moves, how a placeholder looks
 * and how far right it may start, and what to ask or offer.
 */
#include "editing/cell_placement.h"

#include <algorithm>

namespace orvek {

int last_placeholder_column(int width) { return std::max(1, kFormTextColumns + 1 - covered_width(width)); }

std::string placeholder_text(int width) { return std::string(static_cast<size_t>(covered_width(width)), 'X'); }

int top_after_line_insert(int top, int r, int rows_shown, int line_count) {
    // The extra one is the end-of-form row. At r = 1 there is no row above to scroll, so the top
    // stays.
    const int in_use = std::min(line_count + 1, rows_shown);
    const bool upper_half_of_long_form = r < rows_shown / 2 && line_count > rows_shown;
    return r > 1 && (upper_half_of_long_form || r > in_use) ? top + 1 : top;
}

int top_after_line_delete(int top, int rows_shown, int line_count) {
    // With 20 rows shown and top 10, 27 lines give 28 < 29 and the top moves to 9; 28 lines leave
    // it.
    return top > 1 && line_count + 1 < top + rows_shown - 1 ? top - 1 : top;
}

std::string delete_line_question(int dependents, bool has_cells, std::string_view text) {
    if (dependents > 0)
        return "There are " + std::to_string(dependents) + " cells depending on cells in this line. DELETE LINE?";
    if (has_cells) return "There are no cells referencing the cell(s) in this line. DELETE LINE?";
    if (text.find_first_not_of(' ') != std::string_view::npos) return "This line is not blank. DELETE LINE?";
    return {};
}

std::vector<EditorButton> positioning_buttons(bool existing) {
    if (existing) return {EditorButton::LockPosition, EditorButton::Quit};
    return {EditorButton::LockPosition};
}

}  // namespace orvek
