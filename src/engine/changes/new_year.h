// What next year's tax file starts without. It keeps every form, line,
// style, table, equation and protected cell of the year it is made from;
// the figures and answers typed into the other cells are that year's and
// are cleared (through the cell-change operation, by the caller).
#pragma once

#include <vector>

#include "forms/tax_file.h"

namespace orvek {

// Content typed in as a value rather than an equation: nothing in it names
// a cell, a table, a function or a register figure. For Dollar amount,
// Number and Yes/No cells: digits, blanks and "$ . - + * / ( )" only, so a
// figure worked out by hand ("1080*0.6") counts; for Text cells anything
// but a date of today; every Check mark.
bool holds_plain_value(const Cell& cell);

// Yes/No, Check mark and Text cells hold answers; the others figures.
bool holds_answer(const Cell& cell);

// The live, unprotected cells whose content is a plain value that is not
// empty, in cell order: every figure, and the answers unless they are kept.
std::vector<int> cells_to_clear_for_new_year(const TaxFile& tf, bool keep_answers);

}  // namespace orvek
