// Pieces the register editors share: editing one cell in place with its
// prompt on the box's help line, and the three buttons under the box.
#pragma once


#include <string>
#include <string_view>

#include "ui/keyboard.h"
#include "ui/scroll_box.h"

namespace orvek {

struct CellEditRequest {
    int row = 0, col = 0;     // screen position of the cell
    int max_length = 10;
    bool numeric = false;
    std::string initial;      // the cell's text when Enter started the edit
    std::string prompt;       // on the box's help line meanwhile
    int extra_exits = 0;      // exit commands beyond Esc that end the edit
};

// The key that started the edit is at the front of the queue. Enter starts
// from the initial text, a printable key from an empty field. Returns the
// exit command (0 for Enter, -1 when the edit was cancelled) and the text.
int edit_cell_in_place(Ui& ui, ScrollBox& box, const CellEditRequest& request, std::string& text,
                       std::string_view help_after);

struct EditorButtons {
    int del = 0, ins = 0, quit = 0;
    int saved_list = 0;
};
// "Delete", "Insert" and "Quit" at columns 17, 36 and 55 of the row; they
// push Del, Ins and Esc. Buttons of the screen underneath are set aside.
EditorButtons make_editor_buttons(Ui& ui, int row);
void free_editor_buttons(Ui& ui, EditorButtons& b);

// The rows an editor takes when the menu opens it: the screen above the
// key indicator row.
constexpr int kEditorRows = 24;

// Blanks rows top..top + rows - 1 in the background colour.
void clear_area(Ui& ui, int top, int rows);

// Runs an editor's box over rows top..top + rows - 1: the two status
// lines, the help line and the buttons, until stop or done; then puts back
// the screen save (or blanks the rows). false, with the internal error,
// when no scroll box was free.
struct EditorRun {
    std::string_view name;  // "account editor", for the internal error
    std::string_view status1, status2, help;
    int top = 1, rows = kEditorRows;
    int saved = 0;          // screen save under the editor, 0 when none
};
bool run_editor_box(Ui& ui, ScrollBox& box, const EditorRun& run, bool& stop, bool& done);

}  // namespace orvek
