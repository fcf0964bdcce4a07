// The operations that change a cell: its content, its name, its creation
// and its deletion. Each keeps the dependents lists, the pending marks, the
// CALC flag, the name index and the tax file consistent, so that screens,
// batch mode, the builder and tests never repeat the steps themselves.
// Messages go where the evaluation context sends them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "equations/evaluation.h"

namespace orvek {

enum class ChangeStatus {
    Changed,       // recorded and written
    CheckFailed,   // the check reported an error; nothing changed
    TooLong,       // more than 69 characters; nothing changed
    NoCell,        // no live cell with that number
    WriteFailed,   // recorded in memory; a write failed (the record layer said so)
};

struct ChangeResult {
    ChangeStatus status = ChangeStatus::NoCell;
    bool pending = false;  // the cell's own value could not be computed
    bool error = false;    // ... because its content failed
    bool waiting = false;  // ... because it reads a pending cell
    bool marked = false;   // dependents were marked pending (CALC is set)
    bool cycle = false;    // the cycle test refused a reference (the cell stays pending)
};

// Tries content on cell n in check mode with messages, as the cell edit
// window does when a content is left. The cell, its value and the
// dependents lists come back as they were. The outcome's error flag is the
// check's verdict.
EvaluationOutcome check_cell_content(EvaluationContext& ctx, int n, std::string_view content);

// Records content that was accepted: the old content's references are taken
// back, the new content (leading blanks removed) is registered with the
// cycle test and evaluated, the cell is written and its dependents are
// marked pending. check_failed: the user chose to keep content whose check
// failed; the cell stays pending and the file is marked as needing
// validation. The dependents keep their old values until recalculate_all.
// mark_dependents false leaves them alone: a file being built, whose
// pending flags go nowhere, need not walk every list again for each cell.
ChangeResult record_cell_content(EvaluationContext& ctx, int n, std::string_view content, bool check_failed = false,
                                 bool mark_dependents = true);

// check_cell_content, then record_cell_content. A failed check refuses the
// content unless accept_errors is set.
ChangeResult change_cell_content(EvaluationContext& ctx, int n, std::string_view content, bool accept_errors = false);

// The name rules for a new cell name on form_id: the warning for a name that
// breaks them, the error for a name another cell of the form has; empty
// when the name may be used. except: a cell number that may hold it already.
std::string cell_name_problem(const TaxFile& tf, std::string_view name, int form_id, int except = 0);

enum class RenameReferences { Change, Keep };

struct RenameResult {
    bool renamed = false;
    // Dependents whose contents kept the old name because the new one would
    // make them too long (each was warned about).
    std::vector<int> not_changed;
    bool write_failed = false;
};

// Renames cell n. A name that breaks the rules or is taken on the form is
// refused with its message. With dependents, Change rewrites the old name in
// their contents; Keep marks them pending instead.
RenameResult rename_cell(EvaluationContext& ctx, int n, std::string_view name, RenameReferences references);

// One dependent's content with the references to a renamed cell rewritten.
// A reference after a "." is rewritten only when the text before it names
// the renamed cell's form; a bare one only when the dependent is on that
// form. Parts of longer names are left alone. false with content unchanged
// when the result would exceed 69 characters.
bool replace_cell_name(std::string& content, std::string_view old_name, std::string_view new_name,
                       std::string_view renamed_form, bool same_form);

// A new live cell on form_id: the lowest free cell number, a fresh record,
// the name (trimmed) in the name index. From a template: its type, content,
// value, width and column, with the content registered. Otherwise empty, of
// type, with that type's default width. Written with the cell index and
// the header, in one transaction. 0 when no number, memory or record can
// be had (told through the context) or the name is refused.
int create_cell(EvaluationContext& ctx, int form_id, std::string_view name, CellType type, const Cell* from = nullptr);

// Removes cell n: its dependents are marked pending, its dependents chain
// and record go back to the free list, its references are taken back and
// its number becomes free; the index, header and free list are written
// with it, in one transaction. false when a write failed.
bool delete_cell(EvaluationContext& ctx, int n);

// The width a cell of this type gets when it is created or its type changes.
int default_width(CellType type);

// How many characters a content may have: the cell edit window takes no
// more (a Text cell's width, 1 for a Check mark, 69 for the others).
int content_input_length(CellType type, int width);

// ---- a cell's properties, as the cell edit window and the form editor
// change them; each is written at once ----

enum class CellEdit {
    Changed,      // stored and written
    Unchanged,    // it was so already; nothing written
    Protected,    // a protected cell takes no other change until its protection is off
    FixedWidth,   // the type fixes the width
    BadWidth,     // outside the type's limits (warned about)
    NoCell,       // no live cell with that number
    WriteFailed,  // stored in memory; the write failed (the record layer said so)
};

// Number, Yes/no and Check mark cells have the width of their type.
bool fixed_width(CellType type);
// The warning for a width the type does not accept, empty when it is fine.
std::string width_problem(CellType type, int width);

// Turns cell n's protection on or off.
CellEdit set_cell_protection(EvaluationContext& ctx, int n, bool on);

// A new type for cell n: it takes the type's default width, and its content
// is evaluated again under the new type (the value stored belongs to the old
// one), recorded as record_cell_content records it, so that its dependents
// become pending. The question about the cells that reference it is the
// caller's.
CellEdit set_cell_type(EvaluationContext& ctx, int n, CellType type);

// A new width for cell n, within its type's limits: a Dollar amount takes 3
// to 15, Text 1 to 80; a width outside them is refused with its warning.
CellEdit set_cell_width(EvaluationContext& ctx, int n, int width);

// Moves cell n to a column (1..78) of its line. A protected cell moves too:
// protection guards its definition, not its place.
CellEdit set_cell_column(EvaluationContext& ctx, int n, int column);

// A new cell the user kept after its edit window: the cell index and the
// header are marked changed, and its column becomes the cursor column when
// the cell fits before column 82 from there, else 81 minus its width.
CellEdit keep_new_cell(EvaluationContext& ctx, int n, int cursor_column);

// Cancel in the cell edit window: cell n gets back the name (its references
// changed back), the protection, type, width and column it had as kept.
// content_changed: its content or its type changed since, and the kept
// content is recorded again (pending as it was); otherwise, when anything
// else changed, the record is written.
CellEdit restore_cell(EvaluationContext& ctx, int n, const Cell& kept, bool content_changed, bool changed);

}  // namespace orvek
