// The screen's side of the form editor's structural keys: where the
// window's top line goes when a line is inserted or deleted, the
// delete-line question, and the state of a cell being positioned with its
// placeholder. The edits of a row's text and cells, and their writing, are
// the engine's (changes/line_changes.h). All of it works on plain values, so
// that the editor's keys stay thin and each rule can be tried on its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editing/form_editor.h"
#include "changes/line_changes.h"

namespace orvek {

// The last text column at which the placeholder of a cell may start so that
// the whole cell still fits (79 minus its width, at least 1).
int last_placeholder_column(int width);
// The placeholder: an X for every column the cell covers.
std::string placeholder_text(int width);

// The top line after a new line is inserted so that it shows at window row
// r (1-based), with line_count the count before the insert: rows 1 to r - 1
// scroll up (top + 1) when r is in the upper half of a window over a longer
// form, or when r lies beyond the rows in use; otherwise the rows from r are
// pushed down and the top stays. Either way the new line is top + r - 1.
int top_after_line_insert(int top, int r, int rows_shown, int line_count);
// The top line after a delete left line_count lines: one line back when the
// window would otherwise show blank rows below the end-of-form row.
int top_after_line_delete(int top, int rows_shown, int line_count);

// The Yes/No question before a line is deleted, empty when a blank line
// without cells goes without asking.
std::string delete_line_question(int dependents, bool has_cells, std::string_view text);

// A cell being positioned: a new one (it must be placed) or an existing one
// being moved (it can go back where it came from).
struct CellPositioning {
    bool active = false;
    int cell = 0;
    bool existing = false;
    int from_line = 0, from_column = 0;  // where an existing cell came from
    int top_line = 1;                    // the window's top line when it began
    int width = 1;                       // columns covered
    int last_column = 78;                // the placeholder starts at 1..last_column
};

// The buttons shown while a cell is positioned: Lock Position, and Quit (shown
// as "Cancel move") for an existing cell.
std::vector<EditorButton> positioning_buttons(bool existing);

}  // namespace orvek
