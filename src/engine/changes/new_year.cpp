/*
 * Scans a tax file's cells without changing them and returns the numbers of those to clear, each
 * having passed a content test chosen by cell type.
 */
#include "changes/new_year.h"

#include "equations/functions.h"
#include "forms/names.h"

namespace orvek {

bool holds_plain_value(const Cell& cell) {
    const std::string& content = cell.rec.content;
    switch (cell_type(cell)) {
        case CellType::DollarAmount:
        case CellType::Number:
        // A single letter or @ makes the content an equation; empty content passes, so the caller
        // has to rule out blanks itself.
        case CellType::YesNo: return content.find_first_not_of(" 0123456789$.-+*/()") == std::string::npos;
        case CellType::Text: return !shows_today(trim_left(content));
        case CellType::CheckMark: return true;
    }
    return false;
}

bool holds_answer(const Cell& cell) {
    const CellType type = cell_type(cell);
    return type == CellType::YesNo || type == CellType::CheckMark || type == CellType::Text;
}

std::vector<int> cells_to_clear_for_new_year(const TaxFile& tf, bool keep_answers) {
    std::vector<int> cells;
    for (int n = 1; n <= cell_count(tf); ++n) {
        const Cell* cell = cell_at(tf, n);
        if (cell == nullptr || !is_live(*cell) || cell->rec.protection != 0) continue;
        if (trim_blanks(cell->rec.content).empty() || !holds_plain_value(*cell)) continue;
        // With keep_answers set, only Dollar amount and Number cells can still be listed.
        if (keep_answers && holds_answer(*cell)) continue;
        cells.push_back(n);
    }
    return cells;
}

}  // namespace orvek
