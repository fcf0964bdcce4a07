// The operations on whole forms: creating, deleting and cloning a form with
// its lines and cells, and its two print styles. Each keeps the forms
// table, the cells, the dependents lists and the free list consistent and
// writes what it changes; questions before a step are the screens'.
#pragma once

#include <string>
#include <string_view>

#include "equations/evaluation.h"

namespace orvek {

// Cells whose form_id is form p's.
int cells_on_form(const TaxFile& tf, int p);

// The new form at the last position, made current, with both styles on:
// its FormRecord, six line-index records, the directory and a save. 0 when
// 15 forms exist or no record could be had.
int create_form(EvaluationContext& ctx, std::string_view name);

// Deletes form p (made current first) with every line and cell: the cells
// through delete_cell, the records of its lines, FormRecord and line index
// back to the free list, the later forms moved down a position. No form is
// current afterwards. false when something could not be read or written.
bool delete_form(EvaluationContext& ctx, int p);

// The clone's estimated size in records: lines + 7, one per live cell and
// one more for each cell with a dependents chain.
int clone_budget(TaxFile& tf, int p);

enum class CloneStatus { Cloned, CopyFailed, CellsFailed, NoForm };

// Copies form p's lines under a new form of this name, then its cells under
// the same names (their contents registered once all exist). A failure
// copying the text leaves the source alone and creates nothing; a failure
// copying cells deletes those made and leaves an empty copy, with the
// warning. The copy is current afterwards.
CloneStatus clone_form(EvaluationContext& ctx, int p, std::string_view name);

// Column 2 (Round Off) or 3 (Underline Amounts) of form p: stored and
// written at once. A Round Off change marks every live Dollar amount cell
// of the file pending and sets CALC.
bool set_form_style(EvaluationContext& ctx, int column, int p, bool value);

}  // namespace orvek
