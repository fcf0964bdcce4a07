/*
 * Edits the lines of the current form at two levels: the form's list of line records, and the
 * content of one line held in a LineBuffer. lay_out_line turns a line record into a buffer with a
 * map from text columns to cell slots, the editing functions change the buffer, and line_of_buffer
 * turns it back into a record to write. Lines, columns and slots count from 1, while the arrays of
 * line records and slots count from 0, hence the many k - 1 and slot - 1. The buffer's changed
 * flag is cleared only after a successful write.
 */
#include "changes/line_changes.h"

#include <algorithm>

#include "changes/cell_changes.h"
#include "records/free_list.h"
#include "records/record_io.h"
#include "forms/model_io.h"
#include "util/user_io.h"

namespace orvek {

LineChange insert_form_line(TaxFile& tf, UserIo& io, int k) {
    CurrentForm& form = tf.current;
    if (form.position == 0) return LineChange::NoLine;
    if (form.line_count >= kMaxFormLines) {
        io.error("Form has reached maximum length. No line-insert allowed.");
        return LineChange::FormFull;
    }
    // Line count + 1 is allowed and appends; anything beyond the ends is pulled to the nearest
    // valid line.
    k = std::clamp(k, 1, form.line_count + 1);
    RecordTransaction transaction(tf.file, io);
    const int16_t record = allocate(tf.file, io, 1);
    if (record == kNoRecord) return LineChange::NoRecord;
    // The ranges overlap and move right, so the copy has to run from the back. With 5 lines and k
    // = 3, indexes 2 to 4 move to 3 to 5 and index 2 is free for the new record.
    std::copy_backward(form.line_records.begin() + (k - 1), form.line_records.begin() + form.line_count,
                       form.line_records.begin() + form.line_count + 1);
    form.line_records[static_cast<size_t>(k - 1)] = record;
    ++form.line_count;
    tf.changed.line_index = true;
    FormLine blank;
    blank.text = std::string(kLineTextWidth, ' ');
    if (!write_form_line(tf, io, k, blank)) {
        // Closes the gap again: in the example above, indexes 3 to 5 return to 2 to 4 and the
        // count drops back to 5.
        std::copy(form.line_records.begin() + k, form.line_records.begin() + form.line_count,
                  form.line_records.begin() + (k - 1));
        --form.line_count;
        return LineChange::WriteFailed;
    }
    const bool written = write_current_form(tf, io);
    return transaction.commit() && written ? LineChange::Done : LineChange::WriteFailed;
}

int line_dependents(const TaxFile& tf, const FormLine& line) {
    int sum = 0;
    for (int16_t n : line.cells) {
        // Cell numbers are packed at the front of the line, so the first one that is not positive
        // ends the list.
        if (n <= 0) break;
        if (const Cell* c = cell_at(tf, n); c != nullptr && is_live(*c)) sum += std::max<int>(0, c->rec.dependents_count);
    }
    return sum;
}

LineChange delete_form_line(EvaluationContext& ctx, int k) {
    TaxFile& tf = *ctx.tax;
    SilentIo silent;
    UserIo& io = ctx.io != nullptr ? *ctx.io : silent;
    CurrentForm& form = tf.current;
    if (form.position == 0 || k < 1 || k > form.line_count) return LineChange::NoLine;
    if (form.line_count < 2) {
        io.warning("To completely remove a form choose \"Forms / Delete\" from main menu.");
        return LineChange::OnlyLine;
    }
    RecordTransaction transaction(tf.file, io);
    FormLine line;
    bool ok = read_form_line(tf, io, k, line);
    if (ok) {
        for (int16_t n : line.cells) {
            if (n <= 0) break;
            // A cell number on the line is not enough: the cell must be live and belong to this
            // form, or it is left alone.
            if (const Cell* c = cell_at(tf, n); c != nullptr && is_live(*c) && c->rec.form_id == form.form_id)
                ok = delete_cell(ctx, n) && ok;
        }
    }
    // The line is removed even when it could not be read or a cell could not be deleted; ok
    // carries that failure into the result.
    free_record(tf.file, io, form.line_records[static_cast<size_t>(k - 1)]);
    std::copy(form.line_records.begin() + k, form.line_records.begin() + form.line_count,
              form.line_records.begin() + (k - 1));
    --form.line_count;
    tf.changed.line_index = true;
    ok = write_current_form(tf, io) && ok;
    ok = transaction.commit() && ok;
    return ok ? LineChange::Done : LineChange::WriteFailed;
}

Placement check_placement(const ColumnMap& map, int used_slots, int c0, int width) {
    if (used_slots >= kCellsPerLine) return Placement::LineFull;
    c0 = std::clamp(c0, 1, kLineTextWidth);
    // The span is cut at the last text column: width 10 at column 75 covers 75 to 78.
    const int c1 = std::min(kLineTextWidth, c0 + std::max(width, 1) - 1);
    bool all_covered = true;
    for (int c = c0; c <= c1; ++c)
        if (map[static_cast<size_t>(c)] == 0) all_covered = false;
    // With a cell in columns 10 to 19, a new one at 12 to 15 finds no free column and is refused
    // here.
    if (all_covered) return Placement::Covered;
    // The slots just outside the span show which cells reach past it; 0 stands for a blank column
    // or the edge of the line.
    const int left = c0 > 1 ? map[static_cast<size_t>(c0 - 1)] : 0;
    const int right = c1 + 1 <= kLineTextWidth ? map[static_cast<size_t>(c1 + 1)] : 0;
    for (int c = c0; c <= c1; ++c) {
        const int slot = map[static_cast<size_t>(c)];
        // A cell met inside the span must also show just outside it, so that part of it stays
        // visible. With a cell in columns 10 to 19, a new one at 15 to 24 is accepted because
        // column 14 still shows the old cell, while one at 8 to 22 would hide it entirely.
        if (slot != 0 && slot != left && slot != right) return Placement::Swallows;
    }
    return Placement::Ok;
}

const char* placement_message(Placement p) {
    switch (p) {
        case Placement::Ok: return "";
        case Placement::LineFull: return "Only eight cells allowed on a line.";
        case Placement::Covered: return "New cells cannot be completely overlapped by old cells.";
        case Placement::Swallows: return "New cells cannot completely overlap previous cells.";
        case Placement::NoCell: return "";
    }
    return "";
}

namespace {

// Cuts or pads to the full line width, so that column - 1 is a valid index for each text column
// afterwards.
void fit_text(std::string& text) { text.resize(kLineTextWidth, ' '); }

}  // namespace

void lay_out_line(TaxFile& tf, const FormLine& line, LineBuffer& out) {
    out = LineBuffer{};
    out.text = line.text.substr(0, kLineTextWidth);
    fit_text(out.text);
    // The cast matters: where char is signed, the fill character would be a negative value and
    // would not equal kFillChar.
    for (char& c : out.text)
        if (static_cast<uint8_t>(c) == kFillChar || c == '\0') c = ' ';
    out.print_format = line.print_format;
    int s = 0;
    for (int16_t n : line.cells) {
        if (n <= 0) break;
        out.slots[static_cast<size_t>(s++)] = n;
    }
    // Slots are drawn in rising order, which is what lets the later one win where two cells
    // overlap.
    for (int slot = 1; slot <= s; ++slot) {
        Cell* c = cell_at(tf, out.slots[static_cast<size_t>(slot - 1)]);
        if (c == nullptr || !is_live(*c)) continue;
        const int width = std::clamp<int>(c->rec.width, 1, kLineTextWidth);
        // A cell at column 75 with width 10 would end at 84, so it moves to 79 - 10 = 69 and
        // covers 69 to 78. Since the width is held to 78, the new column is at least 1.
        if (c->rec.column + width > kLineTextWidth + 1) {
            c->rec.column = static_cast<uint8_t>(kLineTextWidth + 1 - width);
            c->dirty = true;
        }
        const int start = std::max<int>(1, c->rec.column);
        for (int col = start; col <= std::min(kLineTextWidth, start + width - 1); ++col)
            out.column_map[static_cast<size_t>(col)] = static_cast<uint8_t>(slot);
    }
}

FormLine line_of_buffer(const LineBuffer& buffer) {
    FormLine line;
    line.text = buffer.text;
    for (char& c : line.text)
        if (static_cast<uint8_t>(c) == kFillChar) c = ' ';
    line.print_format = buffer.print_format;
    std::array<bool, kCellsPerLine + 1> taken{};
    int k = 0;
    // Cells are collected in the order in which their first visible column appears. If slot 1
    // shows at column 40 and slot 2 at column 10, the record lists the cell of slot 2 first.
    for (int col = 1; col <= kLineTextWidth && k < kCellsPerLine; ++col) {
        const int slot = buffer.column_map[static_cast<size_t>(col)];
        if (slot <= 0 || taken[static_cast<size_t>(slot)]) continue;
        taken[static_cast<size_t>(slot)] = true;
        line.cells[static_cast<size_t>(k++)] = buffer.slots[static_cast<size_t>(slot - 1)];
    }
    // A fully covered cell has no column in the map, so the scan above misses it. Without this
    // second pass it would drop off the line when the line is written.
    for (int slot = 1; slot <= kCellsPerLine && k < kCellsPerLine; ++slot) {
        const int16_t n = buffer.slots[static_cast<size_t>(slot - 1)];
        if (n <= 0) break;
        if (!taken[static_cast<size_t>(slot)]) line.cells[static_cast<size_t>(k++)] = n;
    }
    return line;
}

void insert_text_char(std::string& text, int column) {
    fit_text(text);
    if (column < 1 || column > kLineTextWidth) return;
    // The text is briefly one character too long; the second fit_text cuts off the last column.
    // Only the text moves, the cells keep their columns.
    text.insert(static_cast<size_t>(column - 1), 1, ' ');
    fit_text(text);
}

void delete_text_char(std::string& text, int column) {
    fit_text(text);
    if (column < 1 || column > kLineTextWidth) return;
    // The erase leaves the text one short, and the second fit_text supplies the blank at the end.
    text.erase(static_cast<size_t>(column - 1), 1);
    fit_text(text);
}

int used_slots(const LineBuffer& line) {
    int k = 0;
    while (k < kCellsPerLine && line.slots[static_cast<size_t>(k)] > 0) ++k;
    return k;
}

int covered_width(int width) { return std::clamp(width, 1, kLineTextWidth); }

bool take_cell_out(LineBuffer& line, int slot) {
    const int used = used_slots(line);
    if (slot < 1 || slot > used) return false;
    // The map has to follow the slots. With cells 5, 8 and 9 and slot 2 taken out, the slots
    // become 5 and 9, map entries of 2 turn to 0 and those of 3 turn to 2.
    for (int s = slot; s < kCellsPerLine; ++s) line.slots[static_cast<size_t>(s - 1)] = line.slots[static_cast<size_t>(s)];
    line.slots[kCellsPerLine - 1] = 0;
    for (int c = 1; c <= kLineTextWidth; ++c) {
        uint8_t& m = line.column_map[static_cast<size_t>(c)];
        if (m == slot)
            m = 0;
        else if (m > slot)
            --m;
    }
    line.changed = true;
    return true;
}

Placement put_cell_in(LineBuffer& line, int n, int c0, int width, bool back_home) {
    const int used = used_slots(line);
    const Placement verdict = check_placement(line.column_map, used, c0, width);
    // back_home sets aside Covered and Swallows but not LineFull, because a full line has no free
    // slot to write to; used is therefore below kCellsPerLine from here on.
    if (verdict != Placement::Ok && !(back_home && verdict != Placement::LineFull)) return verdict;
    c0 = std::clamp(c0, 1, kLineTextWidth);
    const int c1 = std::min(kLineTextWidth, c0 + covered_width(width) - 1);
    line.slots[static_cast<size_t>(used)] = static_cast<int16_t>(n);
    // The new cell takes over columns that a neighbour showed, just as lay_out_line would draw it,
    // since it has the highest slot number.
    for (int c = c0; c <= c1; ++c) line.column_map[static_cast<size_t>(c)] = static_cast<uint8_t>(used + 1);
    line.changed = true;
    return Placement::Ok;
}

namespace {

LineChange write_line(TaxFile& tf, UserIo& io, int k, LineBuffer& line) {
    if (k < 1 || k > tf.current.line_count) return LineChange::NoLine;
    // The record gets its cells in column order, but the buffer's own slots stay as they are, so
    // slot numbers held by a caller remain valid after the write.
    if (!write_form_line(tf, io, k, line_of_buffer(line))) return LineChange::WriteFailed;
    line.changed = false;
    return LineChange::Done;
}

}  // namespace

LineChange set_line_text(TaxFile& tf, UserIo& io, int k, LineBuffer& line, std::string_view text) {
    // The buffer takes the text before the write, so after a failure it still holds the edit and
    // is marked changed.
    line.text = std::string(text);
    fit_text(line.text);
    line.changed = true;
    return write_line(tf, io, k, line);
}

LineChange set_line_format(TaxFile& tf, UserIo& io, int k, LineBuffer& line, uint8_t format) {
    line.print_format = format;
    line.changed = true;
    if (k < 1 || k > tf.current.line_count) return LineChange::NoLine;
    if (!write_form_line_format(tf, io, k, format)) return LineChange::WriteFailed;
    line.changed = false;
    return LineChange::Done;
}

LineChange take_cell_off_line(TaxFile& tf, UserIo& io, int k, LineBuffer& line, int slot) {
    if (!take_cell_out(line, slot)) return LineChange::NoCell;
    return write_line(tf, io, k, line);
}

LineChange delete_cell_from_line(EvaluationContext& ctx, int k, LineBuffer& line, int slot) {
    // The cell number has to be read first, because take_cell_out moves the later slots down over
    // it.
    const int n = slot >= 1 && slot <= kCellsPerLine ? line.slots[static_cast<size_t>(slot - 1)] : 0;
    if (ctx.io == nullptr || !take_cell_out(line, slot)) return LineChange::NoCell;
    const LineChange written = write_line(*ctx.tax, *ctx.io, k, line);
    // The cell is deleted whether or not the line could be written; when both steps fail, the
    // result reports the line's failure.
    const bool deleted = delete_cell(ctx, n);
    if (written != LineChange::Done) return written;
    return deleted ? LineChange::Done : LineChange::WriteFailed;
}

Placement place_cell_on_line(TaxFile& tf, UserIo& io, int k, LineBuffer& line, int n, int column, bool back_home) {
    Cell* cell = cell_at(tf, n);
    if (cell == nullptr || !is_live(*cell)) return Placement::NoCell;
    column = std::clamp(column, 1, kLineTextWidth);
    // The buffer is changed only if the placement is accepted, and the cell's own column is set
    // after that, so a refusal leaves both as they were.
    const Placement verdict = put_cell_in(line, n, column, covered_width(cell->rec.width), back_home);
    if (verdict != Placement::Ok) {
        io.warning(placement_message(verdict));
        return verdict;
    }
    cell->rec.column = static_cast<uint8_t>(column);
    cell->dirty = true;
    write_cell(tf, io, n);
    // The return value gives the placement verdict alone; a line that could not be written shows
    // in line.changed, which then stays set.
    write_line(tf, io, k, line);
    return Placement::Ok;
}

bool write_pending_line_list(TaxFile& tf, UserIo& io) {
    // insert_form_line and delete_form_line raise this flag when they change the list; while it is
    // down there is nothing to write and the call succeeds at once.
    if (!tf.changed.line_index) return true;
    return write_current_form(tf, io);
}

}  // namespace orvek
