#include "editing/cell_placement.h"

#include <algorithm>

namespace orvek {

namespace {

void fit_text(std::string& text) { text.resize(kFormTextColumns, ' '); }

}  // namespace

void insert_text_char(std::string& text, int column) {
    fit_text(text);
    if (column < 1 || column > kFormTextColumns) return;
    text.insert(static_cast<size_t>(column - 1), 1, ' ');
    fit_text(text);
}

void delete_text_char(std::string& text, int column) {
    fit_text(text);
    if (column < 1 || column > kFormTextColumns) return;
    text.erase(static_cast<size_t>(column - 1), 1);
    fit_text(text);
}

int used_slots(const EditorRow& row) {
    int k = 0;
    while (k < kCellsPerLine && row.slots[static_cast<size_t>(k)] > 0) ++k;
    return k;
}

bool take_cell_out(EditorRow& row, int slot) {
    const int used = used_slots(row);
    if (slot < 1 || slot > used) return false;
    for (int s = slot; s < kCellsPerLine; ++s) row.slots[static_cast<size_t>(s - 1)] = row.slots[static_cast<size_t>(s)];
    row.slots[kCellsPerLine - 1] = 0;
    for (int c = 1; c <= kFormTextColumns; ++c) {
        uint8_t& m = row.column_map[static_cast<size_t>(c)];
        if (m == slot)
            m = 0;
        else if (m > slot)
            --m;
    }
    row.changed = true;
    return true;
}

Placement put_cell_in(EditorRow& row, int n, int c0, int width, bool back_home) {
    const int used = used_slots(row);
    const Placement verdict = check_placement(row.column_map, used, c0, width);
    if (verdict != Placement::Ok && !(back_home && verdict != Placement::LineFull)) return verdict;
    c0 = std::clamp(c0, 1, kFormTextColumns);
    const int c1 = std::min(kFormTextColumns, c0 + covered_width(width) - 1);
    row.slots[static_cast<size_t>(used)] = static_cast<int16_t>(n);
    for (int c = c0; c <= c1; ++c) row.column_map[static_cast<size_t>(c)] = static_cast<uint8_t>(used + 1);
    row.changed = true;
    return Placement::Ok;
}

int covered_width(int width) { return std::clamp(width, 1, kFormTextColumns); }

int last_placeholder_column(int width) { return std::max(1, kFormTextColumns + 1 - covered_width(width)); }

std::string placeholder_text(int width) { return std::string(static_cast<size_t>(covered_width(width)), 'X'); }

int top_after_line_insert(int top, int r, int rows_shown, int line_count) {
    const int in_use = std::min(line_count + 1, rows_shown);
    const bool upper_half_of_long_form = r < rows_shown / 2 && line_count > rows_shown;
    return r > 1 && (upper_half_of_long_form || r > in_use) ? top + 1 : top;
}

int top_after_line_delete(int top, int rows_shown, int line_count) {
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
