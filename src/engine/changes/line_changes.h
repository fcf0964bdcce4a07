// Structural edits of the current form's lines: inserting and deleting
// lines, a line's text and print format, and cells taken off a line and
// placed on one under the placement rules. The form editor's keys call
// these; each writes what it changes before it returns.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "equations/evaluation.h"

namespace orvek {

constexpr int kMaxFormLines = kMaxLines;  // 300

enum class LineChange { Done, FormFull, NoRecord, WriteFailed, OnlyLine, NoLine, NoCell };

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
    NoCell,      // no live cell to place
};

// May a cell of this width go at column c0 of a line with used slots and
// this column map? Neighbours at c0 - 1 and c0 + width may be cut into; no
// other cell may be covered, and the new one may not be covered whole.
Placement check_placement(const ColumnMap& map, int used_slots, int c0, int width);

// The warning for a refused placement, empty for Ok.
const char* placement_message(Placement p);

// ---- a line laid out on its text columns ----

// The fill character a blank text column may hold on screen or on file.
constexpr uint8_t kFillChar = 0xB1;

// A line of the current form as the form editor holds it between reading
// and writing: the text, the cells in slots packed from slot 1, the column
// map and the print format. changed: it differs from its record (a write
// failed, or none was made yet).
struct LineBuffer {
    std::string text = std::string(kLineTextWidth, ' ');
    std::array<int16_t, kCellsPerLine> slots{};
    ColumnMap column_map{};
    uint8_t print_format = kFormatPrinting;
    bool changed = false;
};

// The buffer of a line record: the text at 78 columns with fill characters
// and NULs as blanks, the cells in the record's order, the column map. A
// cell reaching column 79 or beyond is moved left (and marked for the next
// save).
void lay_out_line(TaxFile& tf, const FormLine& line, LineBuffer& out);
// The record to write from a buffer: its text, format and cells in column
// order; a cell hidden under another one keeps its place after them.
FormLine line_of_buffer(const LineBuffer& line);

// F3: from the column on, the text moves one column right (column 78 is
// lost) and a blank comes in at the column.
void insert_text_char(std::string& text, int column);
// F4: the text right of the column moves one left onto it; column 78 blanks.
void delete_text_char(std::string& text, int column);

// Slots in use: the packed cell numbers from slot 1.
int used_slots(const LineBuffer& line);
// The columns a cell covers on a line: its width, within 1 to 78.
int covered_width(int width);

// Takes the cell in slot (1..8) out of the buffer: the later slots move
// down, its columns in the map become 0 and higher slot numbers drop by one.
// The buffer is marked changed. false when the slot holds no cell.
bool take_cell_out(LineBuffer& line, int slot);

// The placement check, and on Ok cell n goes into the first free slot and
// takes columns c0 to c0 + width - 1 in the map (the buffer is marked
// changed). A cell going back to the place it was moved from skips the
// overlap rules (only a full line refuses it): that place held it before,
// and the rules can refuse it there once a neighbour shows its full width
// again.
Placement put_cell_in(LineBuffer& line, int n, int c0, int width, bool back_home = false);

// ---- the changes the form editor makes to line k of the current form
// through its buffer; a failed write leaves the buffer changed ----

// The line's text becomes text, and the line is written as the buffer holds
// it (its cells in column order).
LineChange set_line_text(TaxFile& tf, UserIo& io, int k, LineBuffer& line, std::string_view text);
// The line's print format; only the format is written, the rest of the
// record stays as it is.
LineChange set_line_format(TaxFile& tf, UserIo& io, int k, LineBuffer& line, uint8_t format);
// The cell in slot (1..8) leaves the line (it is not deleted), which is
// written. NoCell when the slot is empty.
LineChange take_cell_off_line(TaxFile& tf, UserIo& io, int k, LineBuffer& line, int slot);
// F6: the cell in slot (1..8) leaves the line, which is written, and is
// deleted as delete_cell deletes it. NoCell when the slot is empty.
LineChange delete_cell_from_line(EvaluationContext& ctx, int k, LineBuffer& line, int slot);
// Cell n goes onto the line at column (1..78) under the placement rules (a
// refusal is warned about and changes nothing); its column is set and
// written, then the line.
Placement place_cell_on_line(TaxFile& tf, UserIo& io, int k, LineBuffer& line, int n, int column,
                             bool back_home = false);
// The current form's line list, when a change to it is still unwritten
// (a write failed): written now. True when nothing is left unwritten.
bool write_pending_line_list(TaxFile& tf, UserIo& io);

}  // namespace orvek
