/*
 * Creates, deletes and clones whole forms and sets their styles, changing the TaxFile in memory
 * and writing the result to its file. Forms sit in a table by position from 1, while cells name
 * their form by form_id, so a form can move in the table without its cells changing. tf.current
 * holds one form's line records and line index; deleting and cloning read them there, so they make
 * form p current first. Cloning copies the line records, calls create_form, then makes the cells
 * and evaluates them in Register mode.
 */
#include "changes/form_changes.h"

#include <vector>

#include "changes/cell_changes.h"
#include "equations/dependents.h"
#include "forms/names.h"
#include "records/free_list.h"
#include "records/record_io.h"
#include "forms/model_io.h"
#include "util/user_io.h"

namespace orvek {

namespace {

// A context always has somewhere to report; a silent one stands in.
struct Reporter {
    // Must stay declared before io: members are initialised in declaration order, and io may refer
    // to this one. The functions below declare the Reporter ahead of the RecordTransaction that is
    // given its io, so it is also destroyed later.
    SilentIo silent;
    UserIo& io;
    explicit Reporter(EvaluationContext& ctx) : io(ctx.io != nullptr ? *ctx.io : silent) {}
};

}  // namespace

int cells_on_form(const TaxFile& tf, int p) {
    // A position outside the table gives 0, the same answer as a form without cells, so 0 alone
    // does not prove that the form exists.
    if (p < 1 || p > form_count(tf)) return 0;
    const int form_id = tf.forms[p].form_id;
    int n = 0;
    for (int c = 1; c <= cell_count(tf); ++c)
        if (const Cell* cell = cell_at(tf, c); cell != nullptr && is_live(*cell) && cell->rec.form_id == form_id) ++n;
    return n;
}

int create_form(EvaluationContext& ctx, std::string_view name) {
    TaxFile& tf = *ctx.tax;
    Reporter r(ctx);
    // The full table and the missing records are both refused before the header or the forms table
    // is touched, so a return of 0 leaves the forms as they were.
    if (form_count(tf) >= kMaxForms) return 0;
    RecordTransaction transaction(tf.file, r.io);
    const int16_t form_record = allocate(tf.file, r.io, 1);
    if (form_record == kNoRecord) return 0;
    const int16_t line_index = allocate(tf.file, r.io, kLineIndexRecords);
    if (line_index == kNoRecord) {
        // No form refers to this record yet, so it has to go back here or it would stay taken.
        free_record(tf.file, r.io, form_record);
        return 0;
    }
    tf.file.header_changed = true;
    const int p = ++tf.file.header.form_count;
    Form& form = tf.forms[p];
    form = Form{};
    form.name = std::string(trim_blanks(name));
    // The id comes from a counter and not from the position. With ids 1, 2 and 3, deleting the
    // second form and creating another gives the new one position 3 but id 4, so it cannot be
    // confused with the cells of an older form.
    form.form_id = ++tf.file.header.form_id_counter;
    form.form_record = form_record;
    form.round_off = true;
    form.underline_amounts = true;
    // Starting from a fresh CurrentForm keeps the line records of the form that was current out of
    // the new one.
    tf.current = CurrentForm{};
    tf.current.position = p;
    tf.current.form_id = form.form_id;
    tf.current.line_index_record = line_index;
    tf.changed.line_index = true;
    bool ok = write_current_form(tf, r.io);
    tf.changed.form_directory = true;
    ok = save_all(tf, r.io) && ok;
    transaction.commit();
    return p;
}

bool delete_form(EvaluationContext& ctx, int p) {
    TaxFile& tf = *ctx.tax;
    Reporter r(ctx);
    if (p < 1 || p > form_count(tf)) return false;
    // The line records and the line index freed below are read from tf.current, so form p has to
    // be loaded before any deletion starts.
    if (tf.current.position != p && !make_form_current(tf, r.io, p)) return false;
    RecordTransaction transaction(tf.file, r.io);
    bool ok = true;
    const int form_id = tf.forms[p].form_id;
    for (int c = 1; c <= cell_count(tf); ++c) {
        const Cell* cell = cell_at(tf, c);
        // delete_cell stands left of && so that it runs for the remaining cells even after one has
        // failed; ok only remembers the failure.
        if (cell != nullptr && is_live(*cell) && cell->rec.form_id == form_id) ok = delete_cell(ctx, c) && ok;
    }
    for (int k = 0; k < tf.current.line_count; ++k) free_record(tf.file, r.io, tf.current.line_records[k]);
    // Both values are saved now because the shift below overwrites tf.forms[p] and the reset of
    // tf.current drops the line index number.
    const Form gone = tf.forms[p];
    const int16_t line_index = tf.current.line_index_record;
    tf.file.header_changed = true;
    // With four forms and p = 2, form 3 moves to 2 and form 4 to 3, then position 4 is blanked.
    // The count is lowered only afterwards, since these lines still need the old one.
    for (int q = p; q < form_count(tf); ++q) tf.forms[q] = tf.forms[q + 1];
    tf.forms[form_count(tf)] = Form{};
    free_record(tf.file, r.io, gone.form_record);
    // The line index is a run of consecutive records, given back one by one, and only when
    // allocated_records accepts the whole run.
    if (allocated_records(tf, line_index, kLineIndexRecords))
        for (int k = 0; k < kLineIndexRecords; ++k) free_record(tf.file, r.io, line_index + k);
    --tf.file.header.form_count;
    tf.current = CurrentForm{};
    tf.changed.form_directory = true;
    ok = save_all(tf, r.io) && ok;
    return transaction.commit() && ok;
}

int clone_budget(TaxFile& tf, int p) {
    if (p < 1 || p > form_count(tf)) return 0;
    int lines = 0;
    if (tf.current.position == p) lines = tf.current.line_count;
    // For a current form of 10 lines this starts at 10 + 1 + 6 = 17. Three live cells, one of them
    // with a dependents record, add 1 + 1 + 2, which gives 21.
    int budget = lines + 1 + kLineIndexRecords;
    const int form_id = tf.forms[p].form_id;
    for (int c = 1; c <= cell_count(tf); ++c) {
        const Cell* cell = cell_at(tf, c);
        if (cell == nullptr || !is_live(*cell) || cell->rec.form_id != form_id) continue;
        budget += cell->rec.dependents_record > 0 ? 2 : 1;
    }
    return budget;
}

CloneStatus clone_form(EvaluationContext& ctx, int p, std::string_view name) {
    TaxFile& tf = *ctx.tax;
    Reporter r(ctx);
    if (p < 1 || p > form_count(tf) || form_count(tf) >= kMaxForms) return CloneStatus::NoForm;
    if (tf.current.position != p && !make_form_current(tf, r.io, p)) return CloneStatus::NoForm;
    // The copy reaches the file whole, or not at all.
    RecordTransaction transaction(tf.file, r.io);

    // The text first: a failure here leaves nothing but stray records,
    // which validation gives back.
    const int lines = tf.current.line_count;
    std::vector<int16_t> copies;
    r.io.progress_begin(ProgressKind::CopyingFormText);
    for (int i = 1; i <= lines; ++i) {
        r.io.progress_count(ProgressKind::CopyingFormText, 0, lines - i);
        RecordBytes bytes;
        // The record is copied as raw bytes, so each copied line still holds the cell numbers of
        // the source until the cell loop below replaces them.
        if (!read_record(tf.file, r.io, tf.current.line_records[i - 1], bytes)) break;
        const int16_t record = allocate(tf.file, r.io, 1);
        if (record <= 0 || !write_record(tf.file, r.io, record, bytes)) break;
        copies.push_back(record);
    }
    r.io.progress_end(ProgressKind::CopyingFormText);
    // Each break above leaves the list short: if the third of five lines fails, it holds 2 records
    // and the clone stops before a form is created.
    if (static_cast<int>(copies.size()) != lines) return CloneStatus::CopyFailed;

    // Taken by value before create_form changes the table and makes the new form current.
    const Form source = tf.forms[p];
    const int copy = create_form(ctx, name);
    if (copy == 0) return CloneStatus::CopyFailed;
    // create_form left the copy current with its own line index, so filling in the list here gives
    // the copied records to the new form.
    tf.current.line_count = lines;
    for (int i = 0; i < lines; ++i) tf.current.line_records[i] = copies[i];
    tf.changed.line_index = true;
    tf.forms[copy].round_off = source.round_off;
    tf.forms[copy].underline_amounts = source.underline_amounts;
    bool ok = write_current_form(tf, r.io);

    // The cells: copies under the same names, registered once all exist so
    // that references without a form name find the copy's own cells.
    long to_go = 0;
    for (int c = 1; c <= cell_count(tf); ++c)
        if (const Cell* cell = cell_at(tf, c); cell && is_live(*cell) && cell->rec.form_id == source.form_id) ++to_go;
    r.io.progress_begin(ProgressKind::CloningCells);
    const int copy_id = tf.forms[copy].form_id;
    // Cells are found through the lines of the copy, which is now the current form; the numbers
    // read from them are still those of the source cells.
    for (int k = 1; ok && k <= lines; ++k) {
        FormLine line;
        if (!read_form_line(tf, r.io, k, line)) {
            ok = false;
            break;
        }
        // slot is a reference, so storing the new number changes the line in memory; the line is
        // written once its cells have been gone through.
        for (int16_t& slot : line.cells) {
            if (slot <= 0) break;
            const Cell* from = cell_at(tf, slot);
            if (from == nullptr || !is_live(*from)) continue;
            Cell kept = *from;
            kept.rec.content.clear();  // registered below, with every copy present
            const int made = create_cell(ctx, copy_id, kept.rec.name, cell_type(kept), &kept);
            if (made == 0) {
                ok = false;
                break;
            }
            Cell& cell = *cell_at(tf, made);
            cell.rec.content = from->rec.content;
            cell.rec.protection = from->rec.protection;
            cell.dirty = true;
            slot = static_cast<int16_t>(made);
            if (!write_cell(tf, r.io, made)) ok = false;
            r.io.progress_count(ProgressKind::CloningCells, 0, --to_go);
            if (!ok) break;
        }
        if (ok && !write_form_line(tf, r.io, k, line)) ok = false;
    }
    r.io.progress_end(ProgressKind::CloningCells);

    if (ok) {
        r.io.progress_begin(ProgressKind::UpdatingDependents);
        // This pass covers every live cell of the file, not just the copies. Only the copies get
        // their pending mark from the outcome: set when evaluation ended in an error or is
        // waiting.
        for (int c = 1; c <= cell_count(tf); ++c) {
            Cell* cell = cell_at(tf, c);
            if (cell != nullptr && is_live(*cell)) {
                const EvaluationOutcome out = evaluate_cell(ctx, c, false, EvaluationMode::Register);
                if (cell->rec.form_id == copy_id) cell_at(tf, c)->pending = out.error || out.waiting;
            }
            r.io.progress_count(ProgressKind::UpdatingDependents, 0, cell_count(tf) - c);
        }
        r.io.progress_end(ProgressKind::UpdatingDependents);
        tf.file.header_changed = true;
        // The new cells' index and the header go with them.
        save_all(tf, r.io);
        return CloneStatus::Cloned;
    }

    // The copies are recognised by copy_id and not through the lines, because a cell made just
    // before the failure may not have reached its line record yet.
    for (int c = 1; c <= cell_count(tf); ++c)
        if (const Cell* cell = cell_at(tf, c); cell && is_live(*cell) && cell->rec.form_id == copy_id) delete_cell(ctx, c);
    r.io.warning("Failure creating copy of form. Recommend using backup copy of tax file.");
    // The new form stays in the table, but with its line list emptied it no longer refers to the
    // copied lines.
    tf.current.line_count = 0;
    write_current_form(tf, r.io);
    save_all(tf, r.io);
    return CloneStatus::CellsFailed;
}

bool set_form_style(EvaluationContext& ctx, int column, int p, bool value) {
    TaxFile& tf = *ctx.tax;
    Reporter r(ctx);
    if (p < 1 || p > form_count(tf)) return false;
    // A column other than 2 or 3 returns before the transaction opens. Only Round Off marks cells
    // for recalculation; underlining leaves them as they are.
    if (column == 2) {
        tf.forms[p].round_off = value;
        for (int c = 1; c <= cell_count(tf); ++c) {
            Cell* cell = cell_at(tf, c);
            if (cell != nullptr && is_live(*cell) && cell_type(*cell) == CellType::DollarAmount) cell->pending = true;
        }
        tf.calc = true;
    } else if (column == 3) {
        tf.forms[p].underline_amounts = value;
    } else {
        return false;
    }
    RecordTransaction transaction(tf.file, r.io);
    const bool written = write_form_styles(tf, r.io, p);
    return transaction.commit() && written;
}

}  // namespace orvek
