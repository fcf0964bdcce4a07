// The text that shows a cell's value on a form, on screen, in print and in
// the batch export.
#pragma once

#include <string>

#include "forms/tax_file.h"
#include "util/dates.h"

namespace orvek {

// The cell's width, cut so that the cell ends by column 81.
int displayed_width(const Cell& cell);

// Right-aligned values (left-aligned text) in displayed_width characters:
// "?" fill while pending, "*" fill when a number does not fit, today's date
// for an "@tod" text. Empty for a cell number with no live cell.
std::string cell_display_text(const TaxFile& tf, int n, DateContext& dates, DayNumber today);

}  // namespace orvek
