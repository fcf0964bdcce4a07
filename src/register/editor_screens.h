// Pieces the register editors share: editing one cell in place with its
// prompt on the box's help line, and the three buttons under the box.
#pragma once

#include "ui/screens_only.h"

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

// Blanks rows top..top + rows - 1 in the background colour.
void clear_area(Ui& ui, int top, int rows);

// The rows an editor takes when the menu opens it: the screen above the
// key indicator row.
constexpr int kEditorRows = 24;

}  // namespace orvek
