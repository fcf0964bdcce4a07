// " Edit Income / Expense Categories ": the income section above the
// expense section, two categories side by side per row, each with its
// number, name, tax code and cash-flow flag.
#pragma once

#include <string>

#include "register/lookups.h"

namespace orvek {

struct Ui;
struct RegisterData;
struct Session;

// Box layout within a row (first half; the second half is 31 further right).
constexpr int kCategoryBoxWidth = 62;
constexpr int kCategoryHalfOffset = 31;
constexpr int kCategoryColStarts[4] = {2, 6, 18, 26};
constexpr int kCategoryColWidths[4] = {3, 10, 5, 5};

// kind 1 starts in the expense section, 2 in the income section. The edits
// are the session's; changed categories and the header are written when it
// closes. Returns the display position of the category whose name was
// edited last, when it is defined afterwards (0 otherwise).
int edit_categories(Ui& ui, Session& s, int kind, int top, int rows, bool save_screen);

// A content row's section and position for a box column 1..8; false on
// headings and positions beyond the used count.
bool category_cell_position(const RegisterData& reg, int row, int column, int& kind, int& position);
// The content row and box column of a section's position.
void category_cell_of(const RegisterData& reg, int kind, int position, int field, int& row, int& column);

}  // namespace orvek
