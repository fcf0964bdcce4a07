// Structural edits of the current form's lines: inserting and deleting
// lines, and the placement rules for cells on a line. The form editor's
// keys call these; each writes what it changes before it returns.
#pragma once

#include <array>
#include <cstdint>

#include "equations/evaluation.h"

namespace orvek {

constexpr int kMaxFormLines = kMaxLines;  // 300

enum class LineChange { Done, FormFull, NoRecord, WriteFailed, OnlyLine, NoLine };

// A blank "P" line that becomes line k (1..line count + 1) of the current
// form, on a fresh record; the line list is written. A failed write undoes
// the insert in the line list (the record stays taken until validation).
// FormFull reports "Form has reached maximum length. No line-insert allowed.".
LineChange insert_form_line(TaxFile& tf, UserIo& io, int k);

// Deletes line k of the current form with its cells (through delete_cell),
// gives its record back and writes the line list. The only line of a form
// is kept (OnlyLine, with its warning).
LineChange delete_form_line(EvaluationContext& ctx, int k);

// The dependents counts of the cells on a line, added up: what the delete
// question tells.
int line_dependents(const TaxFile& tf, const FormLine& line);

// Text columns 1..78 of a line, each the slot (1..8) whose cell shows there
// or 0, the later slot winning where cells overlap.
using ColumnMap = std::array<uint8_t, kLineTextWidth + 1>;

enum class Placement {
    Ok,
    LineFull,    // "Only eight cells allowed on a line."
    Covered,     // "New cells cannot be completely overlapped by old cells."
    Swallows,    // "New cells cannot completely overlap previous cells."
};

// May a cell of this width go at column c0 of a line with used slots and
// this column map? Neighbours at c0 - 1 and c0 + width may be cut into; no
// other cell may be covered, and the new one may not be covered whole.
Placement check_placement(const ColumnMap& map, int used_slots, int c0, int width);

// The warning for a refused placement, empty for Ok.
const char* placement_message(Placement p);

}  // namespace orvek
