// The form editor: one form of the tax file as a scrolling page of text
// lines with its cells laid over the text, in six edit modes, over a
// scroll box. Cell contents are edited through the cell edit window.
#pragma once


#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "changes/line_changes.h"
#include "editing/cell_edit_window.h"
#include "editing/form_chooser_screen.h"
#include "forms/tax_file.h"
#include "session/session.h"
#include "ui/ui.h"

namespace orvek {

enum class EditMode : int {
    Protected = 0,
    LineInsDel = 1,
    CellInsDel = 2,
    PrintingFmt = 3,
    Browse = 4,
    CharInsDel = 5,
    Previous = 6,  // a request only: the remembered mode
};

constexpr int kFormTextColumns = kLineTextWidth;  // 78
// Status line 1 with exact cents on: the cent sign, code page 437.
constexpr const char* kExactCentsMark = "\x9B";

// The 12-character name on status line 1 and the entry of the mode menu.
std::string_view mode_status_name(EditMode mode);
std::string_view mode_menu_entry(EditMode mode);
// The modes in the order of the "Select new edit mode." menu.
const std::array<EditMode, 6>& mode_menu_order();
bool is_insert_delete_mode(EditMode mode);

// The value a typed letter sets (-1: not one of PHFNCO in either case); the
// letter shown for a value is print_format_letter's.
int print_format_of_letter(int ch);

// Status line 1 (screen row 2, from column 1, 79 characters) and status line
// 2 (78 characters: the cell's name padded to 8, a colon and its content).
// exact_cents: a "¢" after CALC's place says that Dollar amounts are held
// to the cent; without it the line is the same as ever.
std::string status_line_1(bool calc, EditMode mode, int cursor_line, int cursor_column, int line_count,
                          bool exact_cents = false);
std::string status_line_2(std::string_view name, std::string_view content);
// The row after the last line, 78 columns.
std::string end_of_form_row();

// The buttons shown in a situation, and where they go on the screen.
enum class EditorButton { Form, Mode, Recalc, EditCell, Object, Insert, Delete, Position, LockPosition, Quit };
struct PlacedButton {
    EditorButton button;
    std::string label;
    int column = 1;  // first screen column
    int width = 0;   // label length + 2, or + 4 when drawn wider
};
std::vector<EditorButton> editor_buttons(EditMode mode);
std::string object_button_label(EditMode mode);
std::vector<PlacedButton> place_buttons(const std::vector<std::string>& labels, int screen_width = 80);

// Tab stops and word moves of the insert/delete modes, on a 78-column text.
int next_tab_stop(int column);
int previous_tab_stop(int column);
int word_right(std::string_view text, int column);
int word_left(std::string_view text, int column);

// One window row as the editor holds it: the buffer of the line it shows.
struct EditorRow : LineBuffer {
    int line = 0;  // form line shown, 0: none
    bool readable = true;  // false when the line could not be read: never written back
};

// What lives while the program runs: the remembered mode, the type of the
// last new cell, the chooser's remembered form.
struct EditorMemory {
    EditMode remembered = EditMode::Browse;
    CellEditMemory cells;
    FormChooserMemory chooser;
};

// The editor works on the session's tax file, reads its dates and today,
// keeps its cursors in the session's file and changes the file only through
// the session's operations. memory may be null: nothing is remembered.
struct FormEditorEnv {
    Session* session = nullptr;
    EditorMemory* memory = nullptr;
};

// Builds a row from its line record (lay_out_line): cells reaching column 79
// or beyond are moved left (and marked dirty), slots are packed, the column
// map is made.
void build_editor_row(Session& s, const FormLine& line, int line_number, EditorRow& row);
// The line record to write back from a row: its text, format and cells in
// column order.
FormLine line_of_row(const EditorRow& row);

// Runs the editor on the current form until the user leaves.
void open_form_editor(Ui& ui, FormEditorEnv& env, EditMode mode);

// Main menu: "View/Edit Form": the chooser, then the editor in the previous mode.
void view_edit_form(Ui& ui, FormEditorEnv& env);

}  // namespace orvek
