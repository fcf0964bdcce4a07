// Next year's tax file from this one: orvek --new-year=NEW [--carry=FROM.CELL:TO.CELL ...]
// [--keep-answers] TAXFILE. The new file starts as TAXFILE's bytes, in
// memory: the figures typed into unprotected cells are cleared (and the
// answers, unless kept), the carried values are put in, every change
// through the session's cell-change operation; then it is recalculated,
// saved by the session, and written to NEW in one go, never over a file.
#pragma once

#include <string>

#include "batch/batch.h"
#include "util/text_sink.h"

namespace orvek {

// FROM.CELL:TO.CELL, both FORM.CELL (in UTF-8, as typed).
struct Carry {
    std::string from_form, from_cell, to_form, to_cell;
    std::string given;
};

// false with the reason when text is not of that shape.
bool parse_carry(const std::string& text, Carry& carry, std::string& error);

// 0 the file was made and every cell calculated; 1 made, some cells could
// not be calculated; 2 nothing made (the reason on err): bad usage, an
// unreadable TAXFILE, NEW exists, a carry refused.
int run_new_year(const BatchOptions& options, TextSink& out, TextSink& err);

}  // namespace orvek
