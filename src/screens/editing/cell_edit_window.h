// The cell edit window: one input form over a cell's name, protection,
// type, content and width, with the cells that reference it listed below;
// creating a cell with its name prompt, and the in-place value edit the form
// editor uses. Every change is one of the session's operations.
#pragma once


#include <string>
#include <string_view>
#include <vector>

#include "changes/cell_changes.h"
#include "equations/evaluation.h"
#include "forms/tax_file.h"
#include "session/session.h"
#include "ui/ui.h"

namespace orvek {

// What outlives one window: the type the last new cell got.
struct CellEditMemory {
    CellType last_created = CellType::DollarAmount;
};

// The type names shown in the Value Type field, and the width field's text
// for a type whose width is fixed (empty when it is editable).
std::string type_field_text(CellType type);
std::string fixed_width_text(CellType type);
// The typed Value Type text compared over the shorter length with YES,
// DOLLAR, NUMBER, TEXT and CHECK MARK in that order; false: no match.
bool type_from_text(std::string_view text, CellType& type);
// Rows of the window's field area: 5, and the dependents list below.
int cell_window_rows(int dependents);
// The dependents list as shown from form row 6: the heading, up to 30
// names three to a row, and the "Plus n others ..." line.
std::vector<std::string> dependents_lines(const std::vector<std::string>& names);

// Runs the window on cell n. 0 when the user cancelled (the cell is put back
// as it was), 1 when it ended with Ok.
int edit_cell(Ui& ui, Session& s, int n);

// The new-cell dialog on the current form: the name prompt, then the window.
// The new cell number (its column set from the cursor column), or 0 when the
// user gave up; a cancelled cell leaves no trace.
int create_cell(Ui& ui, Session& s, CellEditMemory& memory, int cursor_column, int template_cell);

// The question "There are N cells depending on <cell>. DELETE CELL?" (asked
// even when none do); true on Yes. Alone for callers that take the cell off
// its line between the answer and the deletion.
bool confirm_cell_delete(Ui& ui, const TaxFile& tf, int n);
// The question; on Yes cell n is deleted. true when it was.
bool delete_cell_after_question(Ui& ui, Session& s, int n);

// Edits cell n's content at a screen place, starting from an empty text.
// true when the content changed.
bool edit_cell_content_in_place(Ui& ui, Session& s, int n, int screen_row, int screen_col);

// What became of new content offered for a cell.
enum class ContentChoice { Recorded, Unchanged, EditAgain, Restored };

// Checks content and records it; after a failed check the lettered menu
// "There was an error in the new contents for this cell." decides.
ContentChoice offer_cell_content(Ui& ui, Session& s, int n, const std::string& content);

}  // namespace orvek
