/*
 * Runs the full-screen form editor on the session's current form. A scroll box shows a window of
 * the form's lines, and its callbacks come back here for drawing, for the rules on where the
 * cursor may stand and for a first look at the keys. Keys go through handler tables, and a handler
 * either does the work or passes the key on to the box. Lines are kept in a small ring of row
 * buffers, and changes go to the file through the session's record operations. The edit mode
 * decides the cursor's steps, the drawing, the buttons and what typing does; a cell being
 * positioned overrides it.
 */
#include "editing/form_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "editing/cell_placement.h"
#include "editing/trace_window.h"
#include "forms/cell_display.h"
#include "ui/field_editor.h"
#include "ui/gadgets.h"
#include "ui/key_table.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/scroll_box.h"

namespace orvek {

namespace {

// Shown both as the help of the command menu and as the error for a wrong letter, so the initials
// named here have to agree with the letters that print_format_of_letter accepts.
constexpr const char* kFormatHelp =
    "Enter first letter of either Printing, Hidden, Footnote, Centered, Newpage or Overprint.";
// Describes the bindings in kStructuralKeys; a change to that table needs the same change here.
constexpr const char* kInsertDeleteHelp =
    "INSERT:F3-Character F5-Cell F7-Line  DELETE:F4-Character F6-Cell F8-Line";
constexpr int kButtonRow = kScreenRows - 2;  // the bar's middle row
constexpr int kStatusColumn = 2;              // status lines start here on screen
// The in-place edit takes over the content part of the second status line. That line starts at
// screen column 2 with eight characters of name and a colon, which fill columns 2 to 10, so the
// content starts at 11.
constexpr int kInPlaceRow = 3, kInPlaceColumn = 11;
constexpr int kCursorRole = 2;

// The stretch of a line that one live cell covers, worked out afresh by spans_of whenever it is
// needed. Both ends are included: column 10 with width 5 gives start 10 and end 14.
struct CellSpan {
    // Counted from 1, as in a row's column_map, where 0 stands for a column without a cell.
    int slot = 0;
    int n = 0;
    int start = 0, end = 0;  // text columns covered
};

// The state of one run of the editor. It is a local of open_form_editor, and the box callbacks and
// button handlers keep its plain address, so it must neither be copied elsewhere nor go away while
// the box or a button still exists.
struct Editor {
    Ui& ui;
    FormEditorEnv& env;
    Session& s;  // every change goes through its operations
    TaxFile& tf;  // read for drawing
    ScrollBox box;
    EditMode mode = EditMode::Browse;
    std::vector<EditorRow> rows;  // a line's buffer is rows[(line - 1) % rows_shown]
    int rows_shown = 16;
    bool stop = false, done = false;
    // A pressed button just records itself here and in pending. The action runs later from
    // pressed_button, outside the button's own callback, because many actions free and rebuild the
    // whole button bar.
    bool has_pending = false;
    bool paging = false;  // a page key runs: the cursor may land anywhere, then goes to a cell
    EditorButton pending = EditorButton::Quit;
    std::vector<int> gadgets;
    CellPositioning placing;      // a cell on the move takes the keys
    CellEditMemory scratch_cells;  // when the program keeps no memory
    int trace_target = 0;          // a cell chosen in the trace window from a field

    Editor(Ui& u, FormEditorEnv& e) : ui(u), env(e), s(*e.session), tf(e.session->tax) {}
    int line_count() const { return tf.current.line_count; }
    // With 20 lines, first_row 11 and 16 rows this is 20, not 26. If the window starts beyond the
    // form's end the result is below first_row, and loops up to it do not run.
    int last_shown() const { return std::min(line_count(), box.first_row + rows_shown - 1); }
};

// interior_row is the row just above the text, so the window's first line comes out at
// interior_row + 1.
int screen_row_of_line(const Editor& e, int line) { return e.box.interior_row + line - e.box.first_row + 1; }

uint8_t normal_colour(const Ui& ui) { return role_attr(ui, kRoleNormal); }
uint8_t cell_colour(const Ui& ui) { return role_attr(ui, kRoleHighlight); }
uint8_t cursor_colour(const Ui& ui) { return role_attr(ui, kCursorRole); }

// The two modes in which cells show their values and the cursor steps from cell to cell. The other
// modes show the form's own text and let the cursor step by columns or lines.
bool shows_values(EditMode m) { return m == EditMode::Browse || m == EditMode::Protected; }

// --- Row buffers -----------------------------------------------------------

EditorRow& buffer_of(Editor& e, int line) {
    return e.rows[static_cast<size_t>((line - 1) % e.rows_shown)];
}

// The row of a line, read from the tax file unless its buffer holds it.
EditorRow* row_of(Editor& e, int line) {
    // The End Of Form row and anything beyond it have no record, so callers that can be given such
    // a line must expect a null pointer.
    if (line < 1 || line > e.line_count()) return nullptr;
    EditorRow& r = buffer_of(e, line);
    if (r.line == line) return &r;
    FormLine fl;
    if (!read_line(e.s, line, fl)) {
        r = EditorRow{};
        r.line = line;  // shown blank, and never written back over the line
        r.readable = false;
        return &r;
    }
    // This overwrites whatever line the buffer held without writing it, so changed rows must reach
    // the file before the window moves, as the top_changed callback sees to.
    build_editor_row(e.s, fl, line, r);
    return &r;
}

// Drops the buffers without writing them. Call write_back_all first wherever a changed row may
// still be waiting.
void forget_rows(Editor& e) {
    for (auto& r : e.rows) r = EditorRow{};
}

// Each change writes its row at once; a row whose write failed is written
// again here.
bool write_back_row(Editor& e, EditorRow& r) {
    // A row that is unchanged, unreadable or no longer within the form has nothing to write and
    // counts as success.
    if (!r.changed || !r.readable || r.line < 1 || r.line > e.line_count()) return true;
    // Only the format can change in Printing Fmt mode: the rest of the record stays as it is.
    const LineChange written = e.mode == EditMode::PrintingFmt ? set_line_format(e.s, r.line, r, r.print_format)
                                                               : set_line_text(e.s, r.line, r, r.text);
    return written == LineChange::Done;
}

void write_back_all(Editor& e) {
    for (auto& r : e.rows) write_back_row(e, r);
}

// The live cells of a row from left to right. A cell whose record is missing or no longer live is
// left out, so the list can be shorter than the row's filled slots.
std::vector<CellSpan> spans_of(const Editor& e, const EditorRow& r) {
    std::vector<CellSpan> spans;
    for (int s = 0; s < kCellsPerLine; ++s) {
        const int n = r.slots[static_cast<size_t>(s)];
        // Slots are filled from the front: the first empty one ends the list.
        if (n <= 0) break;
        const Cell* c = cell_at(e.tf, n);
        if (c == nullptr || !is_live(*c)) continue;
        CellSpan span;
        span.slot = s + 1;
        span.n = n;
        span.start = std::clamp<int>(c->rec.column, 1, kFormTextColumns);
        // A width of 0 still covers one column, so that the cell can be seen and reached, and a
        // cell that runs past the right edge is cut off there.
        span.end = std::min(kFormTextColumns, span.start + std::max<int>(1, c->rec.width) - 1);
        spans.push_back(span);
    }
    // The cell movement relies on this order: the first start beyond the cursor is the next cell,
    // and the list's front and back are the outermost cells of the line.
    std::sort(spans.begin(), spans.end(), [](const CellSpan& a, const CellSpan& b) { return a.start < b.start; });
    return spans;
}

// The cell covering a column of a line, 0 when none.
int cell_at_column(Editor& e, int line, int column) {
    EditorRow* r = row_of(e, line);
    if (r == nullptr || column < 1 || column > kFormTextColumns) return 0;
    // The map is indexed by the text column counted from 1 and holds slot numbers counted from 1,
    // hence the subtraction when the slot is looked up.
    const int slot = r->column_map[static_cast<size_t>(column)];
    return slot > 0 ? r->slots[static_cast<size_t>(slot - 1)] : 0;
}

int cursor_cell(Editor& e) {
    // In this mode the box has a single column and cursor_col stays at 1, so a lookup would report
    // whatever cell happens to cover text column 1.
    if (e.mode == EditMode::PrintingFmt) return 0;
    return cell_at_column(e, e.box.cursor_row, e.box.cursor_col);
}

// --- Drawing ---------------------------------------------------------------

std::string cell_face(Editor& e, const CellSpan& span, const EditorRow& r) {
    // With values shown, the text is cut or padded to the cell's width and its outer blanks become
    // underscores, which makes the extent of the cell visible. In a cell of width 8, "  12.50"
    // becomes "__12.50_". Blanks inside the value stay, and an empty value gives a full row of
    // underscores.
    const int width = span.end - span.start + 1;
    if (!shows_values(e.mode)) return r.text.substr(static_cast<size_t>(span.start - 1), static_cast<size_t>(width));
    std::string text = cell_display_text(e.tf, span.n, e.s.dates, static_cast<DayNumber>(e.s.today));
    text.resize(static_cast<size_t>(width), ' ');
    for (size_t i = 0; i < text.size() && text[i] == ' '; ++i) text[i] = '_';
    for (size_t i = text.size(); i > 0 && text[i - 1] == ' '; --i) text[i - 1] = '_';
    return text;
}

// Paints one row in layers: the form's text, then the cells over it, and in Printing Fmt mode the
// format letter in the column after the text. The row just below the last line shows the end
// marker and rows further down are blank. The line number must be at least 1, since the row is
// used without a null check.
void draw_line(Editor& e, int line, int sr, int sc) {
    Ui& ui = e.ui;
    if (line > e.line_count()) {
        std::string blank(kFormTextColumns, ' ');
        put_str(ui, sr, sc, normal_colour(ui), line == e.line_count() + 1 ? end_of_form_row() : blank);
        return;
    }
    EditorRow* r = row_of(e, line);
    put_str(ui, sr, sc, normal_colour(ui), r->text);
    for (const CellSpan& span : spans_of(e, *r)) put_str(ui, sr, sc + span.start - 1, cell_colour(ui), cell_face(e, span, *r));
    if (e.mode == EditMode::PrintingFmt)
        put_str(ui, sr, sc + kFormTextColumns, normal_colour(ui), std::string(1, print_format_letter(r->print_format)));
}

void draw_status(Editor& e) {
    Ui& ui = e.ui;
    // status_line_1 counts its columns from the screen's first one, while drawing starts at
    // kStatusColumn. Cutting off the characters before that keeps the fields in the columns named
    // there.
    put_str(ui, 2, kStatusColumn, normal_colour(ui),
            status_line_1(e.tf.calc, e.mode, e.box.cursor_row, e.box.cursor_col, e.line_count(),
                          e.s.eval.exact_cents)
                .substr(kStatusColumn - 1, kFormTextColumns));
    std::string second(kFormTextColumns, ' ');
    if (e.mode != EditMode::PrintingFmt) {
        // A cell on the move is on no line, so it is named from the positioning state instead of
        // being looked up under the cursor.
        if (const int n = e.placing.active ? e.placing.cell : cursor_cell(e)) {
            const Cell* c = cell_at(e.tf, n);
            if (c != nullptr) second = status_line_2(c->rec.name, c->rec.content);
        }
    }
    put_str(ui, 3, kStatusColumn, normal_colour(ui), second);
}

void draw_format_letters(Editor& e) {
    const int column = e.box.interior_col + 1 + kFormTextColumns;
    for (int line = e.box.first_row; line <= e.last_shown(); ++line) {
        EditorRow* r = row_of(e, line);
        put_str(e.ui, screen_row_of_line(e, line), column, normal_colour(e.ui), std::string(1, print_format_letter(r->print_format)));
    }
}

// Called by the scroll box to put the highlight on and to take it away, and by the typing
// functions with on false to repaint a single changed character. What is highlighted depends on
// the state: the placeholder, a format letter, a whole cell or one character. Putting it on also
// refreshes the status lines, so they follow the cursor without a call from the movement code.
void draw_cursor(Editor& e, int line, int col, int sr, int sc, bool on) {
    Ui& ui = e.ui;
    const uint8_t hot = cursor_colour(ui);
    if (e.placing.active) {
        // The placeholder at the cursor; taking it away redraws what it covered.
        if (on)
            put_str(ui, sr, sc, hot, placeholder_text(e.placing.width));
        else
            draw_line(e, line, sr, e.box.interior_col + 1);
    } else if (e.mode == EditMode::PrintingFmt) {
        // The letters lie on the frame's column, which every frame redraw
        // paints over: they are put back with the cursor.
        if (on) draw_format_letters(e);
        EditorRow* r = row_of(e, line);
        const char letter = r ? print_format_letter(r->print_format) : ' ';
        // The box's only column in this mode is set to the last text column, so the letter lies
        // one further right than sc.
        put_str(ui, sr, sc + 1, on ? hot : normal_colour(ui), std::string(1, letter));
    } else if (shows_values(e.mode) && cell_at_column(e, line, col) != 0) {
        EditorRow* r = row_of(e, line);
        const int slot = r->column_map[static_cast<size_t>(col)];
        for (const CellSpan& span : spans_of(e, *r)) {
            if (span.slot != slot) continue;
            // The whole cell is lit wherever in it the cursor stands. With the cell at column 10
            // and the cursor at 13, drawing starts three columns to the left of sc.
            put_str(ui, sr, sc - (col - span.start), on ? hot : cell_colour(ui), cell_face(e, span, *r));
        }
    } else {
        EditorRow* r = row_of(e, line);
        // The End Of Form row has no buffer, so its character is taken from the screen.
        uint8_t ch = r ? static_cast<uint8_t>(r->text[static_cast<size_t>(col - 1)]) : read_char(ui, sr, sc);
        // A blank under the highlight is drawn as kFillChar. When such a character is read back
        // from the screen it has to become a blank again, or it would stay behind after the cursor
        // has gone.
        if (r == nullptr && ch == kFillChar) ch = ' ';
        const bool covered = r && r->column_map[static_cast<size_t>(col)] != 0;
        if (on && ch == ' ') ch = kFillChar;
        put_char(ui, sr, sc, on ? hot : (covered ? cell_colour(ui) : normal_colour(ui)), ch);
    }
    if (on) draw_status(e);
}

// --- Buttons ---------------------------------------------------------------

std::string button_label(Editor& e, EditorButton b) {
    switch (b) {
    case EditorButton::Form: return "Form";
    case EditorButton::Mode: return "Mode";
    case EditorButton::Recalc: return "Recalc";
    case EditorButton::EditCell: return "Edit Cell";
    case EditorButton::Object: return object_button_label(e.mode);
    case EditorButton::Insert: return "Insert";
    case EditorButton::Delete: return "Delete";
    case EditorButton::Position: return "Position";
    case EditorButton::LockPosition: return "Lock Position";
    case EditorButton::Quit: return e.placing.active ? "Cancel move" : "Quit";
    }
    return "";
}

// Also empties the list, so a second call frees nothing twice. That happens regularly: the bar is
// removed before a pop-up, and make_buttons removes it again before building the new one.
void remove_buttons(Editor& e) {
    for (int g : e.gadgets) free_gadget(e.ui, g, true);
    e.gadgets.clear();
    for (int row = kButtonRow - 1; row <= kButtonRow + 1; ++row)
        put_str(e.ui, row, 1, role_attr(e.ui, kRoleBackground), std::string(kScreenCols, ' '));
}

// Builds the bar anew from the mode, or from the positioning state while a cell is on the move;
// both must be up to date before the call. The gadgets are listed in the order shown, which
// cycle_object depends on.
void make_buttons(Editor& e) {
    remove_buttons(e);
    const std::vector<EditorButton> shown =
        e.placing.active ? positioning_buttons(e.placing.existing) : editor_buttons(e.mode);
    std::vector<std::string> labels;
    for (EditorButton b : shown) labels.push_back(button_label(e, b));
    const std::vector<PlacedButton> placed = place_buttons(labels);
    for (size_t i = 0; i < placed.size(); ++i) {
        // place_buttons keeps the order of its labels, so the index is what ties a place to its
        // button.
        const EditorButton b = shown[i];
        // The default button is the one that does what Enter does in the same state: placing the
        // cell, or opening the cell edit window in Browse mode.
        const bool is_default = e.placing.active ? b == EditorButton::LockPosition
                                                 : b == EditorButton::EditCell && e.mode == EditMode::Browse;
        const int flags = is_default ? kGadgetDefault : 0;
        Editor* ep = &e;
        int g = create_button(e.ui, kButtonRow - 1, placed[i].column, flags, placed[i].label, placed[i].width,
                              [ep, b](Ui&, int, int, int, int, int, int) {
                                  ep->pending = b;
                                  ep->has_pending = true;
                              });
        if (g) e.gadgets.push_back(g);
    }
}

// --- Modes -----------------------------------------------------------------

bool next_cell(Editor& e, int key);

// Gives the scroll box the column layout and the field step of the current mode. Outside Printing
// Fmt mode there is one box column for each text column, so cursor_col can be used directly as a
// text column. In Printing Fmt mode it is just 1, and code that needs a text column must get it
// elsewhere.
void apply_mode_settings(Editor& e) {
    ScrollBox& b = e.box;
    if (e.mode == EditMode::PrintingFmt) {
        b.columns = 1;
        b.col_starts = {kFormTextColumns};
        b.col_widths = {1};
        b.cursor_col = 1;
    } else {
        b.columns = kFormTextColumns;
        b.col_starts.resize(kFormTextColumns);
        b.col_widths.assign(kFormTextColumns, 1);
        for (int c = 1; c <= kFormTextColumns; ++c) b.col_starts[static_cast<size_t>(c - 1)] = c;
    }
    // Positioning sets mouse columns of its own. Clearing them here brings the mode's normal
    // columns back into force.
    b.mouse_starts.clear();
    b.mouse_widths.clear();
    b.cb.next_field = nullptr;
    if (shows_values(e.mode)) {
        Editor* ep = &e;
        // next_cell sets the cursor fields itself, so its result is not needed here.
        b.cb.next_field = [ep](Ui&, ScrollBox&, int key) {
            next_cell(*ep, key);
            return false;
        };
    }
}

void show_help(Editor& e) {
    show_help_line(e.ui, e.box, is_insert_delete_mode(e.mode) ? kInsertDeleteHelp : "");
}

// Decides whether the cursor is bound to cells at all: with none in the window, cell_allowed lets
// it stand anywhere.
bool any_visible_cells(Editor& e) {
    for (int line = e.box.first_row; line <= e.last_shown(); ++line) {
        EditorRow* r = row_of(e, line);
        if (r && !spans_of(e, *r).empty()) return true;
    }
    return false;
}

void ensure_on_cell(Editor& e);

void redraw_all(Editor& e) {
    redraw_scroll_box(e.ui, e.box, -1);
    // After a recalculation, an edit or a change of form, the place under the cursor may no longer
    // belong to a cell.
    if (shows_values(e.mode)) ensure_on_cell(e);
    draw_status(e);
}

void remember_cursor(Editor& e) {
    const int p = e.tf.current.position;
    if (p < 1 || p > kMaxForms) return;
    EditorPosition& pos = e.s.file.editor_positions[static_cast<size_t>(p)];
    pos.top_line = e.box.first_row;
    pos.cursor_line = e.box.cursor_row;
    // In Printing Fmt mode cursor_col is the box's single column, so the text column saved earlier
    // is kept for the return to another mode.
    pos.cursor_column = e.mode == EditMode::PrintingFmt ? pos.cursor_column : e.box.cursor_col;
}

// Sets only the fields of the box and leaves the drawing to the caller. The mode has to be set
// beforehand, as it decides what the column means.
void restore_cursor(Editor& e) {
    const int p = e.tf.current.position;
    EditorPosition pos;
    if (p >= 1 && p <= kMaxForms) pos = e.s.file.editor_positions[static_cast<size_t>(p)];
    e.box.first_row = std::max(1, pos.top_line);
    e.box.cursor_row = std::max(1, pos.cursor_line);
    e.box.cursor_col = e.mode == EditMode::PrintingFmt ? 1 : std::clamp(pos.cursor_column, 1, kFormTextColumns);
}

void set_mode(Editor& e, EditMode m) {
    // This must come before the mode changes. write_back_row chooses by the mode whether the
    // format or the text is written, so after the switch a changed format would go out by the
    // wrong operation.
    write_back_all(e);
    const int column = e.box.cursor_col;
    const bool from_format = e.mode == EditMode::PrintingFmt;
    e.mode = m;
    if (e.env.memory) e.env.memory->remembered = m;
    apply_mode_settings(e);
    // On leaving Printing Fmt mode the old cursor_col of 1 says nothing about the text. The column
    // comes from the form's saved position, which change_mode has brought up to date through
    // remember_cursor.
    if (from_format && m != EditMode::PrintingFmt) {
        const int p = e.tf.current.position;
        e.box.cursor_col = (p >= 1 && p <= kMaxForms)
                               ? std::clamp(e.s.file.editor_positions[static_cast<size_t>(p)].cursor_column, 1,
                                            kFormTextColumns)
                               : 1;
    } else if (m != EditMode::PrintingFmt) {
        e.box.cursor_col = column;
    }
    make_buttons(e);
    set_scroll_title(e.ui, e.box, e.box.title);
    redraw_all(e);
    show_help(e);
}

void change_mode(Editor& e) {
    remember_cursor(e);
    if (e.s.file.read_only) {
        error_box(e.ui, "Tax file is read-only. Edit mode must be PROTECTED.");
        return;
    }
    ChoiceMenu menu;
    menu.title = "Select new edit mode.";
    menu.help = "S-no change;";
    menu.exits = kExitQuit;
    for (EditMode m : mode_menu_order()) menu.entries.emplace_back(mode_menu_entry(m));
    menu.initial = 1;
    // Menu entries count from 1 and the mode list from 0, so the mode at index 2 is entry 3.
    for (size_t i = 0; i < mode_menu_order().size(); ++i)
        if (mode_menu_order()[i] == e.mode) menu.initial = static_cast<int>(i) + 1;
    const ChoiceResult r = choice_menu(e.ui, menu);
    // Six is the length of mode_menu_order. An entry outside that range leaves the mode as it was.
    if (r.entry < 1 || r.entry > 6) return;
    const EditMode target = mode_menu_order()[static_cast<size_t>(r.entry - 1)];
    if (e.mode == EditMode::Protected && target != EditMode::Protected &&
        !caution_box(e.ui, "You've requested that editing be allowed."))
        return;
    set_mode(e, target);
}

// Steps from line to character to cell and back to line. The three modes have the same columns,
// buttons and text display and the same way of writing rows, so the mode can be set directly: the
// button's label and the status line are all that has to be redrawn.
void cycle_object(Editor& e) {
    EditMode next = e.mode;
    switch (e.mode) {
    case EditMode::LineInsDel: next = EditMode::CharInsDel; break;
    case EditMode::CharInsDel: next = EditMode::CellInsDel; break;
    case EditMode::CellInsDel: next = EditMode::LineInsDel; break;
    default: return;
    }
    e.mode = next;
    if (e.env.memory) e.env.memory->remembered = next;
    if (e.gadgets.size() >= 3) {
        // Form, Mode, Object: relabel in place.
        relabel_button(e.ui, e.gadgets[2], object_button_label(next));
    }
    draw_status(e);
}

// --- Cursor movement in Browse and Protected mode ----------------------------

void go_to(Editor& e, int line, int column) {
    // Changes just the fields. The highlight does not move until the box or the caller draws it.
    e.box.cursor_row = line;
    e.box.cursor_col = column;
}

// Looks for the next cell on the cursor's line and then down to the last line shown, and does not
// scroll. With cells at columns 5 to 10 and 20 to 25, the cursor at 7 goes to 20, and from there
// to the first cell of a later line.
bool next_cell_right(Editor& e) {
    const int line = e.box.cursor_row, col = e.box.cursor_col;
    if (EditorRow* r = row_of(e, line)) {
        const int here = cell_at_column(e, line, col);
        for (const CellSpan& s : spans_of(e, *r)) {
            if (s.n != here && s.start > col) {
                go_to(e, line, s.start);
                return true;
            }
        }
    }
    for (int l = line + 1; l <= e.last_shown(); ++l) {
        EditorRow* r = row_of(e, l);
        const auto spans = spans_of(e, *r);
        if (!spans.empty()) {
            go_to(e, l, spans.front().start);
            return true;
        }
    }
    return false;
}

// The mirror of next_cell_right, except that it measures from the start of the cell under the
// cursor and not from the cursor itself. With cells at columns 5 and 20 and the cursor at 23, it
// goes to 5 and not to 20.
bool next_cell_left(Editor& e) {
    const int line = e.box.cursor_row, col = e.box.cursor_col;
    if (EditorRow* r = row_of(e, line)) {
        const int here = cell_at_column(e, line, col);
        const auto spans = spans_of(e, *r);
        int start_here = col;
        for (const CellSpan& s : spans)
            if (s.n == here) start_here = s.start;
        for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
            if (it->n != here && it->start < start_here) {
                go_to(e, line, it->start);
                return true;
            }
        }
    }
    // The cursor may stand below the form's last line, so the search starts no lower than the last
    // line shown.
    for (int l = std::min(line - 1, e.last_shown()); l >= e.box.first_row; --l) {
        EditorRow* r = row_of(e, l);
        const auto spans = spans_of(e, *r);
        if (!spans.empty()) {
            go_to(e, l, spans.back().start);
            return true;
        }
    }
    return false;
}

// On line l: the cell covering the column or the nearest one left of it, else the first.
void land_on_line(Editor& e, int l, int column) {
    EditorRow* r = row_of(e, l);
    const auto spans = spans_of(e, *r);
    // The line must hold at least one cell, which find_vertical checks before it calls.
    int target = spans.front().start;
    // With cells at 5, 20 and 40, column 30 lands on 20 and column 3 on 5.
    for (const CellSpan& s : spans)
        if (s.start <= column) target = s.start;
    go_to(e, l, target);
}

bool find_vertical(Editor& e, int dir) {
    // No wanted column is kept between steps: the start of the cell landed on becomes the column
    // for the next step, so moving up and down can drift to the left.
    const int column = e.box.cursor_col;
    for (int l = e.box.cursor_row + dir; l >= e.box.first_row && l <= e.last_shown(); l += dir) {
        EditorRow* r = row_of(e, l);
        if (!spans_of(e, *r).empty()) {
            land_on_line(e, l, column);
            return true;
        }
    }
    return false;
}

void no_cell_visible(Editor& e, bool forward) {
    // With no cell in the window the cursor goes to the corner in the direction of travel.
    // total_rows limits the row where the window reaches beyond the list.
    const int last = e.box.first_row + e.rows_shown - 1;
    if (forward)
        go_to(e, std::min(last, e.box.total_rows), kFormTextColumns);
    else
        go_to(e, e.box.first_row, 1);
}

// Returns whether the cursor moved (false: it beeped).
bool next_cell(Editor& e, int key) {
    // Any key not named here counts as a step backward.
    const bool forward = key == kKeyRight || key == kKeyTab || key == kKeyCtrlRight;
    if (!any_visible_cells(e)) {
        no_cell_visible(e, forward);
        return true;
    }
    if (forward ? next_cell_right(e) : next_cell_left(e)) return true;
    beep(e.ui);
    return false;
}

void vertical_cell(Editor& e, int dir) {
    // Nothing is in view and there is nothing left to scroll to in this direction, so the cursor
    // just goes to the corner of the window.
    if (!any_visible_cells(e) && !(dir > 0 ? e.box.first_row + e.rows_shown - 1 < e.line_count() : e.box.first_row > 1)) {
        no_cell_visible(e, dir > 0);
        move_cursor(e.ui, e.box, e.box.cursor_row, e.box.cursor_col);
        return;
    }
    if (find_vertical(e, dir)) {
        move_cursor(e.ui, e.box, e.box.cursor_row, e.box.cursor_col);
        return;
    }
    // At the window's edge: scroll one line and look at the line that came in.
    const int edge = dir > 0 ? e.box.first_row + e.rows_shown - 1 : e.box.first_row;
    // Downward, the form's last line is the limit, so the End Of Form row is not scrolled in from
    // here.
    const bool can_scroll = dir > 0 ? edge < e.line_count() : edge > 1;
    if (can_scroll) {
        set_first_row(e.ui, e.box, e.box.first_row + dir);
        e.box.cursor_row = std::clamp(e.box.cursor_row, e.box.first_row, e.box.first_row + e.rows_shown - 1);
        if (find_vertical(e, dir) || any_visible_cells(e)) {
            // If the line that came in has no cell, the cursor stays where it was, unless the
            // scroll has pushed it off its cell; then another cell in view is taken.
            if (cell_at_column(e, e.box.cursor_row, e.box.cursor_col) == 0) ensure_on_cell(e);
            move_cursor(e.ui, e.box, e.box.cursor_row, e.box.cursor_col);
            return;
        }
        no_cell_visible(e, dir > 0);
        move_cursor(e.ui, e.box, e.box.cursor_row, e.box.cursor_col);
        return;
    }
    beep(e.ui);
}

void ensure_on_cell(Editor& e) {
    if (!shows_values(e.mode)) return;
    if (cell_at_column(e, e.box.cursor_row, e.box.cursor_col) != 0) return;
    if (!any_visible_cells(e)) return;
    // Cells to the right and below are preferred, and those to the left and above are tried after
    // that.
    if (!next_cell_right(e)) next_cell_left(e);
    move_cursor(e.ui, e.box, e.box.cursor_row, e.box.cursor_col);
}

// --- Commands --------------------------------------------------------------

void recalc(Editor& e) {
    // Changed rows go out first, because the buffers are dropped below.
    write_back_all(e);
    recalculate(e.s);
    forget_rows(e);
    redraw_all(e);
}

void go_to_cell(Editor& e, int n);

// The cell edit window or the in-place edit on the cell under the cursor.
void edit_cursor_cell(Editor& e, bool in_place, Key typed = {}) {
    if (e.mode == EditMode::Protected) {
        error_box(e.ui, "Editting cells is not permited in PROTECTED edit mode.");
        return;
    }
    // The cell number is fixed before the edit starts, because the trace hook and the edit both
    // need it while the cursor's surroundings are being redrawn.
    const int n = cursor_cell(e);
    if (n == 0) return;
    // Taking the buttons away, deactivating the box and setting the bare flag belong together: the
    // pop-up gets the keys and the screen to itself. They are undone after the edit, and
    // insert_cell and trace_cursor_cell frame their windows in the same way.
    remove_buttons(e);
    deactivate_scroll_box(e.ui);
    // Boxes under a pop-up redraw their frames when it goes: not over the window.
    e.box.flags |= kBoxBare;
    bool changed = false;
    // F9 in the cell edit window or the in-place edit: the trace of this
    // cell; a cell chosen there is gone to once the edit is left.
    auto outer_trace = std::exchange(e.ui.hooks.trace, [&e, n](Ui& u) {
        if (const int target = open_trace_window(u, e.s.eval, e.s.dates, n)) {
            e.trace_target = target;
            // The Esc is the next key that the open edit reads, so the edit closes by itself after
            // a cell was chosen.
            push_key_front(u, kKeyEsc, 0);
        }
    });
    if (in_place) {
        // The character that started the edit is put back into the input so that the edit receives
        // it as its first key. Otherwise the user's first keystroke would be lost.
        push_key_front(e.ui, typed.code, typed.ch);
        put_str(e.ui, kInPlaceRow, kInPlaceColumn, normal_colour(e.ui), std::string(kScreenCols - kInPlaceColumn, ' '));
        changed = edit_cell_content_in_place(e.ui, e.s, n, kInPlaceRow, kInPlaceColumn);
    } else {
        // Enter, the button and the menu call this with an empty key, and then nothing is put into
        // the input.
        if (typed.code == kKeyChar && typed.ch != 0) push_key_front(e.ui, typed.code, typed.ch);
        changed = edit_cell(e.ui, e.s, n) != 0;
        // buffer_of and not row_of: the row is written as it stands in its buffer, and that has to
        // happen before forget_rows drops it.
        if (changed) write_back_row(e, buffer_of(e, e.box.cursor_row));
    }
    // The temporary hook is tied to this one cell and to this Editor, so the former hook must be
    // back before the function returns.
    e.ui.hooks.trace = std::move(outer_trace);
    e.box.flags &= ~kBoxBare;
    activate_scroll_box(e.ui, e.box.slot);
    make_buttons(e);
    if (changed) forget_rows(e);
    redraw_all(e);
    // This comes last because it may make another form current. The target is cleared as it is
    // taken, so that a later edit does not jump there again.
    if (const int target = std::exchange(e.trace_target, 0)) go_to_cell(e, target);
}

bool add_first_line(Editor& e);

void go_to_other_form(Editor& e) {
    // Rows, line list and cursor position are saved while the old form is still current. Once the
    // chooser has run, the same calls could apply to another form.
    write_back_all(e);
    write_pending_line_list(e.s);
    remember_cursor(e);
    FormChooserMemory scratch;
    FormChooserMemory& memory = e.env.memory ? e.env.memory->chooser : scratch;
    remove_buttons(e);
    const FormChoice choice = choose_form(e.ui, e.s, memory, false, "Go to which form?");
    make_buttons(e);
    if (choice.cancelled) {
        // Cancelling the choice also leaves the editor: the Esc comes back through the key table
        // and sets stop.
        push_key_front(e.ui, kKeyEsc, 0);
        return;
    }
    forget_rows(e);
    if (e.line_count() == 0 && !e.s.file.read_only) add_first_line(e);
    restore_cursor(e);
    // One row more than the lines, for the End Of Form marker, and at least a full window. With 16
    // rows, 3 lines give 16 and 20 lines give 21.
    e.box.total_rows = std::max(e.line_count() + 1, e.rows_shown);
    set_scroll_title(e.ui, e.box, " " + e.tf.forms[e.tf.current.position].name + " ");
    set_total_rows(e.ui, e.box, e.box.total_rows);
    set_first_row(e.ui, e.box, e.box.first_row);
    redraw_all(e);
}

// Makes the form of cell n current and puts the cursor on the cell.
void go_to_cell(Editor& e, int n) {
    const Cell* c = cell_at(e.tf, n);
    // A cell that is gone, or whose form cannot be found, gives position 0, and the editor stays
    // as it is.
    const int position = c != nullptr && is_live(*c) ? form_by_id(e.tf, c->rec.form_id) : 0;
    if (position == 0) return;
    write_back_all(e);
    write_pending_line_list(e.s);
    remember_cursor(e);
    if (position != e.tf.current.position) {
        if (!make_form_current(e.s, position)) return;
        forget_rows(e);
        restore_cursor(e);
    }
    // The lines are read directly and not through row_of, because a search through the whole form
    // would push the visible lines out of their buffers. If no line holds the cell, the cursor
    // stays at its present position.
    for (int k = 1; k <= e.line_count(); ++k) {
        FormLine line;
        if (!read_line(e.s, k, line)) continue;
        const int count = line_cell_count(line);
        // Only the first count entries of the line are in use, so the search must end there.
        if (std::find(line.cells.begin(), line.cells.begin() + count, n) == line.cells.begin() + count) continue;
        e.box.cursor_row = k;
        e.box.cursor_col = std::clamp<int>(c->rec.column, 1, kFormTextColumns);
        break;
    }
    e.box.total_rows = std::max(e.line_count() + 1, e.rows_shown);
    set_scroll_title(e.ui, e.box, " " + e.tf.forms[e.tf.current.position].name + " ");
    set_total_rows(e.ui, e.box, e.box.total_rows);
    move_cursor(e.ui, e.box, e.box.cursor_row, e.box.cursor_col);
    redraw_all(e);
}

// The trace window on the cell under the cursor; Enter there goes to the cell chosen.
void trace_cursor_cell(Editor& e) {
    const int n = cursor_cell(e);
    if (n == 0) {
        beep(e.ui);
        return;
    }
    // The button bar would take Enter and the clicks: it goes while the window is open.
    remove_buttons(e);
    deactivate_scroll_box(e.ui);
    e.box.flags |= kBoxBare;
    const int target = open_trace_window(e.ui, e.s.eval, e.s.dates, n);
    e.box.flags &= ~kBoxBare;
    activate_scroll_box(e.ui, e.box.slot);
    make_buttons(e);
    redraw_all(e);
    if (target != 0) go_to_cell(e, target);
}

void run_button(Editor& e, EditorButton b);

// --- Structural edits: characters, lines, cells ------------------------------

int window_row_of(const Editor& e, int line) { return line - e.box.first_row + 1; }

// Once the record layer has stopped writing, a structural change would live
// in memory only and part from the file: it is refused.
bool writes_refused(Editor& e) {
    // When this returns true the user has already been told, so callers simply return.
    if (!e.tf.file.writes_disabled) return false;
    error_box(e.ui, "Changes not allowed on write-protected file.");
    return true;
}

// After lines came or went every buffer may hold another line's number: all
// are read again, and the scroll box learns the new length.
void reread_all_rows(Editor& e) {
    forget_rows(e);
    e.box.total_rows = std::max(e.line_count() + 1, e.rows_shown);
    set_total_rows(e.ui, e.box, e.box.total_rows);
}

// A row written back is drawn again from its record, so that the slots come
// back in column order and a neighbour shows its whole extent again.
void reread_row(Editor& e, EditorRow& r) {
    if (!r.changed) r.line = 0;
    redraw_all(e);
}

void shift_text(Editor& e, bool insert) {
    if (writes_refused(e)) return;
    const int line = e.box.cursor_row, col = e.box.cursor_col;
    EditorRow* r = row_of(e, line);
    if (r == nullptr || !r->readable) {
        beep(e.ui);
        return;
    }
    // The edit is made on a copy, so that set_line_text receives the row as it was together with
    // the new text.
    std::string text = r->text;
    if (insert)
        insert_text_char(text, col);
    else
        delete_text_char(text, col);
    set_line_text(e.s, line, *r, text);  // each change reaches the file at once
    draw_line(e, line, screen_row_of_line(e, line), e.box.interior_col + 1);
    e.box.drawn_row = 0;  // the cursor is drawn again over the new text
}

// A new line that shows at window row r, taking the line number of that row.
void insert_line(Editor& e, int r, int column) {
    if (e.mode == EditMode::PrintingFmt || writes_refused(e)) return;
    write_back_all(e);
    const int top = e.box.first_row;
    const int k = std::clamp(top + r - 1, 1, e.line_count() + 1);
    // Worked out before the insertion, because it is given the old number of lines.
    const int new_top = top_after_line_insert(top, r, e.rows_shown, e.line_count());
    // The qualified name is needed: without it the compiler would find this function, which hides
    // the record operation of the same name.
    const LineChange done = orvek::insert_line(e.s, k);
    if (done == LineChange::NoRecord) beep(e.ui);  // the file holds no more records
    reread_all_rows(e);
    if (done == LineChange::Done) {
        set_first_row(e.ui, e.box, new_top);
        e.box.cursor_row = k;
        e.box.cursor_col = column;
    }
    redraw_all(e);
    move_cursor(e.ui, e.box, e.box.cursor_row, e.box.cursor_col);
}

void delete_line(Editor& e) {
    const int k = e.box.cursor_row;
    if (k < 1 || k > e.line_count()) {
        beep(e.ui);
        return;
    }
    if (e.line_count() < 2) {
        orvek::delete_line(e.s, k);  // refuses the only line with its warning
        return;
    }
    if (writes_refused(e)) return;
    write_back_all(e);
    EditorRow* r = row_of(e, k);
    if (r == nullptr || !r->readable) {
        beep(e.ui);
        return;
    }
    const FormLine line = line_of_row(*r);
    // The question depends on what the line holds and on what depends on it. An empty question
    // means that the line is deleted without asking.
    const std::string question = delete_line_question(line_dependents(e.tf, line), line_cell_count(line) > 0, r->text);
    if (!question.empty() && !yes_no_box(e.ui, 0, question, 0)) return;
    orvek::delete_line(e.s, k);
    reread_all_rows(e);
    set_first_row(e.ui, e.box, top_after_line_delete(e.box.first_row, e.rows_shown, e.line_count()));
    e.box.cursor_row = std::min(k, e.line_count());
    redraw_all(e);
    move_cursor(e.ui, e.box, e.box.cursor_row, e.box.cursor_col);
}

// While a cell is positioned the cursor is the placeholder's first column:
// the box offers only the columns at which the whole cell fits, and a click
// beyond them lands on the last one.
void apply_positioning_settings(Editor& e) {
    ScrollBox& b = e.box;
    const int last = e.placing.last_column;
    b.columns = last;
    b.col_starts.resize(static_cast<size_t>(last));
    b.col_widths.assign(static_cast<size_t>(last), 1);
    for (int c = 1; c <= last; ++c) b.col_starts[static_cast<size_t>(c - 1)] = c;
    b.mouse_starts = b.col_starts;
    b.mouse_widths = b.col_widths;
    // The last mouse column is widened to the right edge of the text: with the last start at 70,
    // it takes the clicks from column 70 up to kFormTextColumns.
    b.mouse_widths.back() = kFormTextColumns - last + 1;
    b.cb.next_field = nullptr;
}

// Puts the editor into positioning for a cell that is on no line at the moment. The starting line,
// column and window top are kept so that abort_move can take an existing cell back.
void start_positioning(Editor& e, int n, bool existing) {
    const Cell* c = cell_at(e.tf, n);
    if (c == nullptr || e.line_count() < 1) return;
    CellPositioning& p = e.placing;
    p = CellPositioning{};
    // This has to be set before the buttons are built and the cursor is moved, since both go by it
    // to decide what to show.
    p.active = true;
    p.cell = n;
    p.existing = existing;
    p.from_line = e.box.cursor_row;
    p.from_column = c->rec.column;
    p.top_line = e.box.first_row;
    p.width = covered_width(c->rec.width);
    p.last_column = last_placeholder_column(p.width);
    apply_positioning_settings(e);
    make_buttons(e);
    // The cursor may come from the End Of Form row, where a cell cannot be placed, and the cell's
    // column may lie beyond the last one at which its whole width fits.
    move_cursor(e.ui, e.box, std::clamp(e.box.cursor_row, 1, e.line_count()),
                std::clamp<int>(c->rec.column, 1, p.last_column));
    draw_status(e);
}

void end_positioning(Editor& e) {
    // The state is cleared first, because make_buttons would otherwise build the positioning bar
    // again.
    e.placing = CellPositioning{};
    apply_mode_settings(e);
    make_buttons(e);
}

// The placement check at a line and column; on success the cell is on the
// line, its record and the line's are written, and positioning ends. A cell
// put back where it came from is not refused for the overlaps it had there.
bool place_cell(Editor& e, int line, int column, bool back_home = false) {
    CellPositioning& p = e.placing;
    line = std::clamp(line, 1, e.line_count());
    column = std::clamp(column, 1, kFormTextColumns);
    EditorRow* r = row_of(e, line);
    const Cell* c = cell_at(e.tf, p.cell);
    if (r == nullptr || !r->readable || c == nullptr) {
        beep(e.ui);
        return false;
    }
    // A refusal is warned about and leaves the cell in positioning.
    if (place_cell_on_line(e.s, line, *r, p.cell, column, back_home) != Placement::Ok) return false;
    // p refers to the state that is cleared here, so the cell number must not be read from it
    // afterwards.
    end_positioning(e);
    e.box.cursor_row = line;
    e.box.cursor_col = column;
    reread_row(e, *r);
    return true;
}

void abort_move(Editor& e) {
    CellPositioning& p = e.placing;
    if (!p.existing) {
        beep(e.ui);  // a new cell must be placed
        return;
    }
    if (!yes_no_box(e.ui, 0, "Abort cell move?", 0)) return;
    // The old line may have been scrolled out of view during the move. The window then returns to
    // where it was when the move began.
    if (p.from_line < e.box.first_row || p.from_line > e.box.first_row + e.rows_shown - 1)
        set_first_row(e.ui, e.box, p.top_line);
    move_cursor(e.ui, e.box, std::clamp(p.from_line, 1, e.line_count()), std::clamp(p.from_column, 1, p.last_column));
    // The cursor is already at the old place, so if the placement is refused, positioning goes on
    // from there.
    place_cell(e, p.from_line, p.from_column, true);
}

// Position: the cell under the cursor leaves its line and follows the keys.
void start_move(Editor& e) {
    // The number is taken before the cell leaves the line, since after that nothing under the
    // cursor leads back to it.
    const int n = cursor_cell(e);
    EditorRow* r = row_of(e, e.box.cursor_row);
    if (n == 0 || r == nullptr) {
        error_box(e.ui, "Place cursor on a cell before requesting move.");
        return;
    }
    if (writes_refused(e)) return;
    take_cell_off_line(e.s, r->line, *r, r->column_map[static_cast<size_t>(e.box.cursor_col)]);
    reread_row(e, *r);
    start_positioning(e, n, true);
}

// F5 and Duplicate: the new-cell dialog, then the new cell is positioned.
void insert_cell(Editor& e, int template_cell) {
    if (writes_refused(e)) return;
    write_back_all(e);
    remove_buttons(e);
    deactivate_scroll_box(e.ui);
    e.box.flags |= kBoxBare;
    // If the program keeps no memory, the editor's own copy serves, and the dialog's settings then
    // last until the editor is left.
    CellEditMemory& memory = e.env.memory ? e.env.memory->cells : e.scratch_cells;
    const int n = create_cell(e.ui, e.s, memory, e.box.cursor_col, template_cell);
    e.box.flags &= ~kBoxBare;
    activate_scroll_box(e.ui, e.box.slot);
    make_buttons(e);
    redraw_all(e);
    const Cell* c = n ? cell_at(e.tf, n) : nullptr;
    if (c == nullptr) return;
    const int width = covered_width(c->rec.width);
    // A cell that would run over the right edge is moved left until it just fits. With a covered
    // width of 10, the furthest column it may start in is kFormTextColumns - 9.
    if (c->rec.column + width > kFormTextColumns + 1) set_cell_column(e.s, n, kFormTextColumns + 1 - width);
    start_positioning(e, n, false);
}

// F6 and Del in Cell ins/del mode; nothing without a cell under the cursor.
void delete_cursor_cell(Editor& e) {
    const int n = cursor_cell(e);
    // A write-protected file is refused before the user is asked to confirm.
    if (n == 0 || writes_refused(e) || !confirm_cell_delete(e.ui, e.tf, n)) return;
    EditorRow* r = row_of(e, e.box.cursor_row);
    if (r == nullptr) return;
    delete_cell_from_line(e.s, r->line, *r, r->column_map[static_cast<size_t>(e.box.cursor_col)]);
    reread_row(e, *r);
}

// The keys of the editor are tables of {key code, handler}; a handler
// returns true to let the scroll box handle the key.
using EditorKey = bool (*)(Editor&, Key);

// Alt with no character: a button was pressed (the mouse or its letter).
bool pressed_button(Editor& e, Key key) {
    if (key.ch != 0 || !e.has_pending) return true;
    // Cleared before the action runs, so that one press is not carried out twice.
    e.has_pending = false;
    run_button(e, e.pending);
    return false;
}

bool to_scroll_box(Editor&, Key) { return true; }

// Keys while a cell is positioned: the moves go to the scroll box, which
// keeps the placeholder on the lines and within its columns; any other key
// beeps.
constexpr KeyBinding<EditorKey> kPositioningKeys[] = {
    {kKeyAlt, pressed_button},
    {kKeyEnter,
     [](Editor& e, Key) {
         place_cell(e, e.box.cursor_row, e.box.cursor_col);
         return false;
     }},
    {kKeyEsc,
     [](Editor& e, Key) {
         abort_move(e);
         return false;
     }},
    {kKeyUp, to_scroll_box},
    {kKeyDown, to_scroll_box},
    {kKeyLeft, to_scroll_box},
    {kKeyRight, to_scroll_box},
    {kKeyPgUp, to_scroll_box},
    {kKeyPgDn, to_scroll_box},
    {kKeyHome, to_scroll_box},
    {kKeyEnd, to_scroll_box},
    {kKeyF1, to_scroll_box},
};

// Unlike editor_key, this does not pass unknown keys on to the box, so nothing but the listed keys
// has an effect during a move.
bool positioning_key(Editor& e, Key key) {
    const EditorKey handler = key_handler(kPositioningKeys, key.code);
    if (handler != nullptr) return handler(e, key);
    beep(e.ui);
    return false;
}

void run_button(Editor& e, EditorButton b) {
    switch (b) {
    case EditorButton::Form: go_to_other_form(e); break;
    case EditorButton::Mode: change_mode(e); break;
    case EditorButton::Recalc: recalc(e); break;
    case EditorButton::EditCell:
        // Checked here because edit_cursor_cell returns without a word when there is no cell.
        if (cursor_cell(e) == 0)
            error_box(e.ui, "Place cursor on a cell before requesting edit.");
        else
            edit_cursor_cell(e, false);
        break;
    case EditorButton::Object: cycle_object(e); break;
    // Insert, Delete and Quit are turned into their keys, so that button and keyboard take the
    // same way through the key table and its checks by mode.
    case EditorButton::Insert: push_key_front(e.ui, kKeyIns, 0); break;
    case EditorButton::Delete: push_key_front(e.ui, kKeyDel, 0); break;
    case EditorButton::Position: start_move(e); break;
    case EditorButton::LockPosition:
        if (e.placing.active) place_cell(e, e.box.cursor_row, e.box.cursor_col);
        break;
    case EditorButton::Quit:
        if (e.placing.active)
            abort_move(e);  // shown as "Cancel move"
        else
            push_key_front(e.ui, kKeyEsc, 0);
        break;
    }
}

void command_menu(Editor& e, int live) {
    ChoiceMenu menu;
    std::vector<std::string> entries;
    if (e.placing.active) {
        menu.help = "Q-abort move;";
        menu.exits = kExitQuit;
        const ChoiceResult r = choice_menu(e.ui, menu);
        // The key that left the menu is put back into the input, where the editor's own key
        // handling deals with it.
        if (r.exit && r.key) push_key_front(e.ui, r.key, 0);
        return;
    }
    switch (e.mode) {
    case EditMode::Protected: entries = {"Change edit mode", "Re-calculate cells"}; break;
    case EditMode::Browse:
        entries = {"Change edit mode", "Edit cell <Enter>", "Re-calculate cells", "Go to other form"};
        break;
    case EditMode::LineInsDel:
        entries = {"Change edit mode", "Edit cell", "Go to other form"};
        menu.help = "D-delete line;I-insert line;";
        break;
    case EditMode::CellInsDel:
        entries = {"Change edit mode", "Duplicate cell", "Edit cell", "Go to other form"};
        menu.help = "D-delete cell;I-insert cell;";
        break;
    case EditMode::CharInsDel:
        entries = {"Change edit mode", "Edit cell", "Go to other form"};
        menu.help = "D-delete char;I-insert char;";
        break;
    case EditMode::PrintingFmt:
        entries = {"Change edit mode", "Go to other form"};
        menu.help = kFormatHelp;
        break;
    default: break;
    }
    menu.entries = entries;
    // The insert/delete modes add Ins and Del as ways out of the menu. They come back as keys
    // below, so insert_delete_key carries them out.
    menu.exits = live | (is_insert_delete_mode(e.mode) ? (kExitDelete | kExitInsert) : 0);
    const ChoiceResult r = choice_menu(e.ui, menu);
    if (r.entry < 1 || r.entry > static_cast<int>(entries.size())) {
        if (r.exit && r.key) push_key_front(e.ui, r.key, 0);
        return;
    }
    const std::string& chosen = entries[static_cast<size_t>(r.entry - 1)];
    // The choice is recognised by its text, so a reworded entry must be changed here as well.
    // Whatever is not matched ends in the last branch, which serves both "Edit cell" and "Edit
    // cell <Enter>".
    if (chosen == "Change edit mode") {
        change_mode(e);
    } else if (chosen == "Re-calculate cells") {
        recalc(e);
    } else if (chosen == "Go to other form") {
        go_to_other_form(e);
    } else if (chosen == "Duplicate cell") {
        if (const int n = cursor_cell(e); n == 0)
            warning_box(e.ui, "Place cursor within a cell then request to duplicate it.");
        else
            insert_cell(e, n);
    } else {  // Edit cell
        if (cursor_cell(e) == 0)
            warning_box(e.ui, "Place cursor within a cell then request to edit cell.");
        else
            edit_cursor_cell(e, false);
    }
}

// --- Typing ----------------------------------------------------------------

void type_over(Editor& e, int ch) {
    const int line = e.box.cursor_row, col = e.box.cursor_col;
    EditorRow* r = row_of(e, line);
    if (r == nullptr || !r->readable) {
        beep(e.ui);
        return;
    }
    std::string text = r->text;
    text[static_cast<size_t>(col - 1)] = static_cast<char>(ch);
    set_line_text(e.s, line, *r, text);  // each change reaches the file at once
    if (col < kFormTextColumns) {
        // Paints the new character without the highlight before the cursor moves on.
        draw_cursor(e, line, col, screen_row_of_line(e, line), e.box.interior_col + col, false);
        move_cursor(e.ui, e.box, line, col + 1);
    } else {
        e.box.drawn_row = 0;  // the highlight is drawn again over the new character
    }
}

// Blanks the character to the left and steps onto it; the rest of the line is not pulled in. In
// "ABC" with the cursor at column 3 the text becomes "A C" and the cursor goes to column 2.
void backspace(Editor& e) {
    const int line = e.box.cursor_row, col = e.box.cursor_col;
    EditorRow* r = row_of(e, line);
    if (r == nullptr || !r->readable || col <= 1) {
        beep(e.ui);
        return;
    }
    std::string text = r->text;
    text[static_cast<size_t>(col - 2)] = ' ';
    set_line_text(e.s, line, *r, text);  // each change reaches the file at once
    draw_cursor(e, line, col - 1, screen_row_of_line(e, line), e.box.interior_col + col - 1, false);
    move_cursor(e.ui, e.box, line, col - 1);
}

void type_format(Editor& e, int ch) {
    const int value = print_format_of_letter(ch);
    if (value < 0) {
        error_box(e.ui, kFormatHelp);
        return;
    }
    EditorRow* r = row_of(e, e.box.cursor_row);
    if (r == nullptr || !r->readable) {
        beep(e.ui);
        return;
    }
    set_line_format(e.s, e.box.cursor_row, *r, static_cast<uint8_t>(value));  // each change reaches the file at once
    e.box.drawn_row = 0;
    // Going on to the next line lets a run of formats be typed down the form. On the last line the
    // cursor stays, and the reset of drawn_row above gets the new letter drawn.
    if (e.box.cursor_row < e.line_count()) move_cursor(e.ui, e.box, e.box.cursor_row + 1, 1);
}

void typed_character(Editor& e, Key key) {
    switch (e.mode) {
    case EditMode::Protected: error_box(e.ui, "Edit not allowed in PROTECTED mode."); return;
    case EditMode::Browse: {
        const int n = cursor_cell(e);
        if (n == 0) {
            warning_box(e.ui, "Place cursor within a cell to edit before typing.");
            return;
        }
        const Cell* c = cell_at(e.tf, n);
        // A protected cell needs the user's consent and is then edited in the window, whereas
        // typing on any other cell starts the in-place edit.
        if (c && c->rec.protection) {
            if (caution_box(e.ui, "You have attempted to edit a protected cell.")) edit_cursor_cell(e, false, key);
            return;
        }
        edit_cursor_cell(e, true, key);
        return;
    }
    case EditMode::PrintingFmt: type_format(e, key.ch); return;
    // In the insert/delete modes typing replaces the form's text under the cursor, whichever
    // object the mode inserts and deletes.
    default: type_over(e, key.ch); return;
    }
}

void enter_key(Editor& e) {
    switch (e.mode) {
    case EditMode::Browse:
        if (cursor_cell(e) == 0)
            warning_box(e.ui, "Place cursor within a cell to edit before striking <Enter>.");
        else
            edit_cursor_cell(e, false);
        return;
    case EditMode::Protected: error_box(e.ui, "Editing cell contents not permitted in protected mode."); return;
    case EditMode::PrintingFmt:
        if (e.box.cursor_row < e.line_count()) move_cursor(e.ui, e.box, e.box.cursor_row + 1, 1);
        return;
    default: {
        // On the last line a new one is made below it to go to (from the
        // end-of-form row, in that row's place).
        const int line = e.box.cursor_row;
        if (line >= e.line_count()) {
            insert_line(e, window_row_of(e, std::min(line, e.line_count())) + 1, 1);
            return;
        }
        move_cursor(e.ui, e.box, line + 1, 1);
        return;
    }
    }
}

// What Ins and Del act on follows from the mode. The keys F3 to F8 name their object themselves
// and reach the same functions through kStructuralKeys.
void insert_delete_key(Editor& e, int code) {
    const bool insert = code == kKeyIns;
    switch (e.mode) {
    case EditMode::Browse:
        error_box(e.ui, insert ? "To insert a cell or line, set edit mode to CELL or LINE ins/del mode."
                               : "To delete a cell or line, set edit mode to CELL or LINE ins/del mode.");
        return;
    case EditMode::Protected:
        error_box(e.ui, insert ? "Insertion not allowed in protected mode." : "Deletions not allowed in PROTECTED mode.");
        return;
    case EditMode::PrintingFmt: beep(e.ui); return;
    case EditMode::LineInsDel:
        if (insert)
            insert_line(e, window_row_of(e, e.box.cursor_row), e.box.cursor_col);
        else
            delete_line(e);
        return;
    case EditMode::CellInsDel:
        if (insert)
            insert_cell(e, 0);
        else
            delete_cursor_cell(e);
        return;
    default: shift_text(e, insert); return;
    }
}

// F3 to F8 in the insert/delete modes, whatever the mode's own object.
using EditorAction = void (*)(Editor&);
constexpr KeyBinding<EditorAction> kStructuralKeys[] = {
    {kKeyF3, [](Editor& e) { shift_text(e, true); }},
    {kKeyF4, [](Editor& e) { shift_text(e, false); }},
    {kKeyF5, [](Editor& e) { insert_cell(e, 0); }},
    {kKeyF6, [](Editor& e) { delete_cursor_cell(e); }},
    {kKeyF7, [](Editor& e) { insert_line(e, window_row_of(e, e.box.cursor_row), e.box.cursor_col); }},
    {kKeyF8, [](Editor& e) { delete_line(e); }},
};

bool structural_key(Editor& e, Key key) {
    const EditorAction action = key_handler(kStructuralKeys, key.code);
    if (is_insert_delete_mode(e.mode) && action != nullptr)
        action(e);
    else
        beep(e.ui);
    return false;
}

bool backspace_key(Editor& e, Key) {
    if (is_insert_delete_mode(e.mode))
        backspace(e);
    else
        beep(e.ui);
    return false;
}

// Outside a field the lists are only shown.
bool lists_key(Editor& e, Key) {
    if (e.ui.hooks.show_lists)
        e.ui.hooks.show_lists(e.ui);
    else
        note_box(e.ui, kNotAvailableYet);
    return false;
}

bool typed_key(Editor& e, Key key) {
    // Characters below 32 are not text for the form and are left to the scroll box.
    if (key.ch < 32) return true;
    typed_character(e, key);
    return false;
}

bool vertical_key(Editor& e, Key key) {
    if (!shows_values(e.mode)) return true;
    vertical_cell(e, key.code == kKeyDown ? 1 : -1);
    return false;
}

// Ctrl-Left and Ctrl-Right: the next cell with values shown, the next word
// in the insert/delete modes.
bool word_key(Editor& e, Key key) {
    if (shows_values(e.mode)) {
        // On success next_cell has only set the fields, so the highlight still has to be moved; on
        // failure it has already beeped.
        if (next_cell(e, key.code)) move_cursor(e.ui, e.box, e.box.cursor_row, e.box.cursor_col);
    } else if (is_insert_delete_mode(e.mode)) {
        EditorRow* r = row_of(e, e.box.cursor_row);
        // The End Of Form row has no text and is treated as blank, so the jump goes to the last
        // column or to the first.
        const std::string text = r ? r->text : std::string(kFormTextColumns, ' ');
        const int c = key.code == kKeyCtrlRight ? word_right(text, e.box.cursor_col) : word_left(text, e.box.cursor_col);
        move_cursor(e.ui, e.box, e.box.cursor_row, c);
    } else {
        beep(e.ui);
    }
    return false;
}

bool tab_key(Editor& e, Key key) {
    // Outside the insert/delete modes the box handles Tab, and in Browse and Protected mode its
    // next_field callback turns that into a step to the next cell.
    if (!is_insert_delete_mode(e.mode)) return true;
    move_cursor(e.ui, e.box, e.box.cursor_row,
                key.code == kKeyTab ? next_tab_stop(e.box.cursor_col) : previous_tab_stop(e.box.cursor_col));
    return false;
}

bool page_key(Editor& e, Key key) {
    e.paging = true;
    // The box is called directly instead of returning true, because the paging flag has to end,
    // and the cursor has to be put on a cell, right after the box has handled the key.
    scroll_box_key(e.ui, e.box, key, e.stop);
    e.paging = false;
    if (shows_values(e.mode)) ensure_on_cell(e);
    return false;
}

constexpr KeyBinding<EditorKey> kEditorKeys[] = {
    {kKeyAlt, pressed_button},
    {kKeyEsc,
     [](Editor& e, Key) {
         // run_scroll_box was given a reference to this flag, and setting it ends the editor's
         // loop.
         e.stop = true;
         return false;
     }},
    {kKeyEnter,
     [](Editor& e, Key) {
         enter_key(e);
         return false;
     }},
    {kTraceKey,
     [](Editor& e, Key) {
         trace_cursor_cell(e);
         return false;
     }},
    {kKeyIns,
     [](Editor& e, Key key) {
         insert_delete_key(e, key.code);
         return false;
     }},
    {kKeyDel,
     [](Editor& e, Key key) {
         insert_delete_key(e, key.code);
         return false;
     }},
    {kKeyF3, structural_key},
    {kKeyF4, structural_key},
    {kKeyF5, structural_key},
    {kKeyF6, structural_key},
    {kKeyF7, structural_key},
    {kKeyF8, structural_key},
    {kKeyBackspace, backspace_key},
    {kKeyCtrlBackspace, backspace_key},
    {kKeyCtrlL, lists_key},
    {kKeyChar, typed_key},
    {kKeyUp, vertical_key},
    {kKeyDown, vertical_key},
    {kKeyCtrlLeft, word_key},
    {kKeyCtrlRight, word_key},
    {kKeyTab, tab_key},
    {kKeyShiftTab, tab_key},
    {kKeyPgUp, page_key},
    {kKeyPgDn, page_key},
    {kKeyHome, page_key},
    {kKeyEnd, page_key},
};

// true: let the scroll box handle the key.
bool editor_key(Editor& e, Key key) {
    // This test comes first, so the ordinary editing keys cannot touch the rows while a cell
    // belongs to no line.
    if (e.placing.active) return positioning_key(e, key);
    const EditorKey handler = key_handler(kEditorKeys, key.code);
    return handler != nullptr ? handler(e, key) : true;
}

// An empty form gets one blank line so that there is always a line to edit.
bool add_first_line(Editor& e) { return orvek::insert_line(e.s, 1) == LineChange::Done; }

}  // namespace

// --- Pure helpers ------------------------------------------------------------

std::string_view mode_status_name(EditMode mode) {
    // The names are padded to one length of 12 characters, so that in the status line a shorter
    // name fully covers a longer one.
    switch (mode) {
    case EditMode::Browse: return "Browse      ";
    case EditMode::Protected: return "Protected   ";
    case EditMode::LineInsDel: return "Line ins/del";
    case EditMode::CellInsDel: return "Cell ins/del";
    case EditMode::CharInsDel: return "Char ins/del";
    case EditMode::PrintingFmt: return "Printing Fmt";
    default: return "            ";
    }
}

std::string_view mode_menu_entry(EditMode mode) {
    // The capital letters B, P, L, C, H and F differ from entry to entry, which is why "cHar" is
    // written that way beside "Cell".
    switch (mode) {
    case EditMode::Browse: return "Browse through cells";
    case EditMode::Protected: return "Protected mode";
    case EditMode::LineInsDel: return "Line ins/del mode";
    case EditMode::CellInsDel: return "Cell ins/del mode";
    case EditMode::CharInsDel: return "cHar ins/del mode";
    case EditMode::PrintingFmt: return "Format for printing";
    default: return "";
    }
}

// change_mode uses a mode's index plus one as its menu entry and checks for six entries, so a
// change in length has to be made there too.
const std::array<EditMode, 6>& mode_menu_order() {
    static const std::array<EditMode, 6> order = {EditMode::Browse,     EditMode::Protected,  EditMode::LineInsDel,
                                                  EditMode::CellInsDel, EditMode::CharInsDel, EditMode::PrintingFmt};
    return order;
}

bool is_insert_delete_mode(EditMode mode) {
    return mode == EditMode::LineInsDel || mode == EditMode::CellInsDel || mode == EditMode::CharInsDel;
}

int print_format_of_letter(int ch) {
    // The range is checked before the narrowing to char, so that a larger code cannot turn into
    // one of the letters. Both cases are accepted, and -1 makes type_format show its help.
    if (ch <= 0 || ch > 127 || std::string_view("PHFNCOphfnco").find(static_cast<char>(ch)) == std::string_view::npos)
        return -1;
    return print_format_from_letter(static_cast<char>(ch));
}

std::string status_line_1(bool calc, EditMode mode, int cursor_line, int cursor_column, int line_count,
                          bool exact_cents) {
    std::string s(79, ' ');
    auto put = [&s](int column, std::string_view text) {
        // Columns count from 1, and as many characters are replaced as are put in, so the line
        // keeps its length and later fields keep their places.
        s.replace(static_cast<size_t>(column - 1), text.size(), text);
    };
    auto right3 = [](int v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3d", v);
        return std::string(buf);
    };
    put(2, calc ? "CALC" : "    ");
    if (exact_cents) put(7, kExactCentsMark);
    put(10, "Edit mode: ");
    put(21, mode_status_name(mode));
    // The numbers below fill the gaps in this label. "Cursor line:" covers columns 38 to 49, so
    // the line number starts at 50; "col:" ends at 57 and "Total lines:" at 73.
    put(38, "Cursor line:    col:    Total lines:     ");
    put(50, right3(cursor_line));
    put(58, right3(cursor_column));
    put(75, right3(line_count));
    return s;
}

std::string status_line_2(std::string_view name, std::string_view content) {
    // A longer name is cut to eight characters and a shorter one padded, so the content starts at
    // the tenth character. kInPlaceColumn is built on this.
    std::string s(name.substr(0, 8));
    s.resize(8, ' ');
    s += ':';
    s += content;
    s.resize(kFormTextColumns, ' ');
    return s;
}

std::string end_of_form_row() {
    std::string s(kFormTextColumns, ' ');
    const std::string marker = "-------------------- End Of Form --------------------";
    s.replace(12, marker.size(), marker);
    return s;
}

std::vector<EditorButton> editor_buttons(EditMode mode) {
    using B = EditorButton;
    switch (mode) {
    case EditMode::Protected: return {B::Form, B::Mode, B::Recalc, B::Quit};
    case EditMode::PrintingFmt: return {B::Form, B::Mode, B::Quit};
    case EditMode::Browse: return {B::Form, B::Mode, B::Recalc, B::EditCell, B::Quit};
    // Serves the three insert/delete modes. Object has to stay third, since cycle_object relabels
    // the gadget at index 2.
    default: return {B::Form, B::Mode, B::Object, B::Insert, B::Delete, B::Position, B::Quit};
    }
}

std::string object_button_label(EditMode mode) {
    switch (mode) {
    case EditMode::LineInsDel: return "Object (line)";
    case EditMode::CharInsDel: return "Object (char)";
    default: return "Object (cell)";
    }
}

// Centres a row of buttons. For a width of 80 and the labels Form, Mode, Recalc and Quit, 26
// columns are needed and 54 are left. Wider buttons take 8 of these and three gaps of 3 take 9,
// leaving 37, so the first button starts at column 19 and the others at 30, 41 and 54.
std::vector<PlacedButton> place_buttons(const std::vector<std::string>& labels, int screen_width) {
    std::vector<PlacedButton> placed;
    const int n = static_cast<int>(labels.size());
    if (n == 0) return placed;
    int e = screen_width;
    for (const auto& l : labels) e -= static_cast<int>(l.size()) + 2;
    bool wider = false;
    // Each button gets two more columns if that still leaves some free space.
    if (2 * n < e) {
        wider = true;
        e -= 2 * n;
    }
    int gap = 0;
    // A single button has no gap, and the check also keeps the division below from dividing by
    // zero.
    if (n >= 2) {
        gap = std::min(3, e / (n - 1));
        e -= (n - 1) * gap;
    }
    int column = e / 2 + 1;
    for (int i = 0; i < n; ++i) {
        PlacedButton b;
        // The labels do not tell which button is meant, so this value is the same throughout and
        // callers go by the index.
        b.button = EditorButton::Quit;
        b.label = labels[static_cast<size_t>(i)];
        b.column = column;
        b.width = static_cast<int>(b.label.size()) + (wider ? 4 : 2);
        placed.push_back(b);
        column += b.width + gap;
    }
    return placed;
}

// The stops are the multiples of 8: column 1 goes to 8 and column 8 to 16, with the last text
// column as the limit.
int next_tab_stop(int column) { return std::min(kFormTextColumns, column / 8 * 8 + 8); }

int previous_tab_stop(int column) { return std::max(1, column / 8 * 8 - 8); }

int word_right(std::string_view text, int column) {
    // Columns beyond the end of the text count as blank, so a short text needs no padding.
    auto blank = [&text](int c) { return c > static_cast<int>(text.size()) || text[static_cast<size_t>(c - 1)] == ' '; };
    bool seen_word = false;
    // Stops on the blank after the next word. In "AB CD E", column 1 goes to 3 and column 3 to 6;
    // with no such blank left, the result is the last text column.
    for (int c = column + 1; c <= kFormTextColumns; ++c) {
        if (!blank(c))
            seen_word = true;
        else if (seen_word)
            return c;
    }
    return kFormTextColumns;
}

int word_left(std::string_view text, int column) {
    auto blank = [&text](int c) { return c > static_cast<int>(text.size()) || text[static_cast<size_t>(c - 1)] == ' '; };
    // Stops on the blank just before a word, the same kind of place that word_right stops on. In
    // "AB CD E", column 7 goes to 6, 6 to 3, and 3 to column 1, since no blank precedes the first
    // word.
    for (int c = column - 1; c >= 2; --c)
        if (blank(c) && !blank(c + 1)) return c;
    return 1;
}

void build_editor_row(Session& s, const FormLine& line, int line_number, EditorRow& row) {
    // Cleared first, so that nothing of the line that had this buffer before remains. The number
    // set at the end is what row_of goes by when it decides whether to read again.
    row = EditorRow{};
    lay_out_line(s, line, row);
    row.line = line_number;
}

FormLine line_of_row(const EditorRow& row) { return line_of_buffer(row); }

// Runs the editor on the form that is current in the session and returns when the user leaves it.
// Without a session, its io or a current form it returns at once.
void open_form_editor(Ui& ui, FormEditorEnv& env, EditMode mode) {
    if (env.session == nullptr || env.session->io == nullptr) return;
    Session& s = *env.session;
    TaxFile& tf = s.tax;
    if (tf.current.position < 1 || tf.current.position > form_count(tf)) return;
    Editor e(ui, env);
    if (mode == EditMode::Previous) mode = env.memory ? env.memory->remembered : EditMode::Browse;
    // Comes after the wish for the previous mode has been settled, so that a read-only file
    // overrides any mode. The forced mode is then also the one remembered.
    if (s.file.read_only) mode = EditMode::Protected;
    e.mode = mode;
    if (env.memory) env.memory->remembered = mode;
    e.rows_shown = kScreenRows - 9;
    // There must be exactly rows_shown buffers, because buffer_of takes the line number modulo
    // that count.
    e.rows.assign(static_cast<size_t>(e.rows_shown), EditorRow{});
    if (tf.current.line_count == 0 && !s.file.read_only) add_first_line(e);

    ScrollBox& b = e.box;
    b.flags = kBoxIsCurrent | kBoxSaveScreen | kBoxCloseAtEnd | kBoxAlwaysHighlight;
    b.top = 1;
    b.left = -1;
    b.width = kFormTextColumns;
    b.framed = 1;
    b.status_above = 2;
    b.scroll_bar = kBarNever;
    b.rows_shown = e.rows_shown;
    b.total_rows = std::max(e.line_count() + 1, e.rows_shown);
    b.title = " " + tf.forms[tf.current.position].name + " ";
    // Depends on the mode set above, and must run before the box is opened with these values.
    restore_cursor(e);
    apply_mode_settings(e);
    Editor* ep = &e;
    b.cb.row_draw = [ep](Ui&, ScrollBox&, int row, int sr, int sc, uint8_t) { draw_line(*ep, row, sr, sc); };
    b.cb.cursor_draw = [ep](Ui&, ScrollBox&, int row, int col, int sr, int sc, bool on) {
        draw_cursor(*ep, row, col, sr, sc, on);
    };
    // Tells the box where the cursor may stand. The insert/delete modes include the End Of Form
    // row, from which a line can be appended, while positioning and Printing Fmt mode need a real
    // line. With values shown, a column must belong to a cell, unless a page key is running or no
    // cell is in view.
    b.cb.cell_allowed = [ep](Ui&, ScrollBox&, int row, int col) {
        Editor& ed = *ep;
        if (ed.placing.active) return row >= 1 && row <= ed.line_count();
        if (ed.mode == EditMode::PrintingFmt) return row <= ed.line_count();
        if (ed.paging) return true;
        if (!shows_values(ed.mode)) return row <= ed.line_count() + 1;
        if (cell_at_column(ed, row, col) != 0) return true;
        return !any_visible_cells(ed);
    };
    b.cb.command_menu = [ep](Ui&, ScrollBox&, int live) { command_menu(*ep, live); };
    b.cb.key_filter = [ep](Ui&, ScrollBox&, Key key) { return editor_key(*ep, key); };
    // A line that scrolls in takes over the buffer of one that scrolls out, so changed rows are
    // written before the window moves. The new top is accepted as it is.
    b.cb.top_changed = [ep](Ui&, ScrollBox&, int, int next) {
        write_back_all(*ep);
        return next;
    };

    const int slot = open_scroll_box(ui, b);
    if (slot == 0) {
        internal_error(ui, "No scroll box free for the form editor.");
        return;
    }
    // Clicks place the cursor and press the buttons (not Enter).
    const int prev_pointer = pointer_state(ui, 4 | 8);
    make_buttons(e);
    show_help(e);
    if (shows_values(e.mode)) ensure_on_cell(e);
    draw_status(e);
    run_scroll_box(ui, slot, e.stop, e.done);
    pointer_state(ui, prev_pointer);
    // The box may have been closed when its loop ended, and its slot may hold another one by now,
    // so it is closed here only if the slot still holds this box.
    if (scroll_box_in_slot(ui, slot) == &b) close_scroll_box(ui, slot);
    remove_buttons(e);
    // The form and the mode are still those in which the changes were made, which the saving below
    // depends on.
    write_pending_line_list(s);
    remember_cursor(e);
    write_back_all(e);
}

void view_edit_form(Ui& ui, FormEditorEnv& env) {
    // Memory is required here, unlike in open_form_editor, because the form chooser uses it
    // directly.
    if (env.session == nullptr || env.memory == nullptr || env.session->io == nullptr) return;
    const FormChoice choice = choose_form(ui, *env.session, env.memory->chooser, false, "View/Edit which form?");
    if (choice.cancelled || choice.position == 0) return;
    // The chosen position is not passed on. The editor works on the session's current form and so
    // relies on choose_form having made the chosen one current.
    open_form_editor(ui, env, EditMode::Previous);
}

}  // namespace orvek
