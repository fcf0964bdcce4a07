/*
 * Turns a description of tables, forms and cells into a finished tax file, and can rewrite such a
 * file into the older version "A". The build checks limits first, then sizes the cell store, adds
 * tables and forms, frees deleted cells and only then records contents, so an equation is
 * evaluated when every form and table already exists. Cell numbers tie these stages together: they
 * are handed out in description order and later index the same order again. Both entry points work
 * in one transaction on a private model, and messages gathered by the recording io count as
 * failures.
 */
#include "taxfile/tax_builder.h"

#include <algorithm>
#include <array>
#include <set>

#include "changes/cell_changes.h"
#include "equations/dependents.h"
#include "equations/evaluation.h"
#include "tables/tax_table.h"
#include "records/free_list.h"
#include "records/record_io.h"
#include "taxfile/tax_file_io.h"
#include "util/user_io.h"

namespace orvek {

namespace {

// Returns false so that callers can write either "return fail(...)" or "ok = fail(...)". It
// overwrites any earlier text, which is why the closing steps of a build test ok before calling
// it: the first reason must survive.
bool fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

// Runs before the file is created, so a description refused here leaves a file already at the path
// untouched. Line text is not checked, because add_form cuts it to width.
bool check_limits(const TaxFileDescription& d, std::string& error) {
    if (d.forms.size() > static_cast<size_t>(kMaxForms)) return fail(error, "more than 15 forms");
    if (d.tables.size() > static_cast<size_t>(kMaxTables)) return fail(error, "more than 10 tables");
    for (const BuiltTable& t : d.tables) {
        if (t.name.size() > static_cast<size_t>(kTableNameMax)) return fail(error, "table name too long: " + t.name);
        if (t.rows.size() > static_cast<size_t>(kTableRows)) return fail(error, "more than 20 rows: " + t.name);
    }
    long cells = 0;
    for (const BuiltForm& f : d.forms) {
        if (f.name.size() > static_cast<size_t>(kFormNameMax)) return fail(error, "form name too long: " + f.name);
        if (f.lines.size() > static_cast<size_t>(kMaxLines)) return fail(error, "more than 300 lines: " + f.name);
        for (const BuiltLine& l : f.lines) {
            if (l.cells.size() > static_cast<size_t>(kCellsPerLine)) return fail(error, "more than 8 cells on a line");
            for (const BuiltCell& c : l.cells) {
                if (c.name.size() > static_cast<size_t>(kCellNameMax)) return fail(error, "cell name too long: " + c.name);
                if (c.content.size() > static_cast<size_t>(kContentMax))
                    return fail(error, "content too long: " + c.content);
                ++cells;
            }
        }
    }
    // The header keeps the cell count in 16 bits and build_tax_file casts to that type; this bound
    // keeps the cast exact and leaves kExtraCellCapacity numbers above the described cells.
    if (cells > INT16_MAX - kExtraCellCapacity) return fail(error, "too many cells");
    return true;
}

// A table that was never edited gets only its name and creation words; its row count and bounds
// keep their defaults.
TaxTable table_image(const BuiltTable& built, int16_t previous_slot) {
    TaxTable table;
    table.name = built.name;
    table.creation_words = {1, 0, previous_slot};
    if (!built.edited) return table;
    table.rows = kTableRows;
    // Rows are packed against the end: with 20 slots and 3 rows, first is 17 and the rows fill
    // slots 17 to 19.
    const size_t first = kTableRows - built.rows.size();
    for (size_t i = 0; i < built.rows.size(); ++i) {
        table.taxable[first + i] = built.rows[i].first;
        table.taxes[first + i] = built.rows[i].second;
    }
    // The bounds are taken over the whole array, padding included, so a table with fewer rows than
    // slots and no negative amounts has a lowest of 0. An edited table with no rows is valid too:
    // both bounds are then 0.
    table.lowest = *std::min_element(table.taxable.begin(), table.taxable.end());
    table.highest = *std::max_element(table.taxable.begin(), table.taxable.end());
    return table;
}

bool add_tables(TaxFile& tf, UserIo& io, const TaxFileDescription& d, std::string& error) {
    for (const BuiltTable& built : d.tables) {
        // Table numbers start at 1, so the raised count is also the new table's index.
        const int t = ++tf.file.header.table_count;
        const int16_t first = allocate(tf.file, io, kTaxTableRecords);
        if (first == kNoRecord) return fail(error, "no room for table " + built.name);
        // The slot's old value goes into the creation words, so this must run before the next line
        // overwrites it with the new record number.
        tf.tables[t] = table_image(built, tf.table_records[t]);
        tf.table_records[t] = first;
        tf.table_changed[t] = true;
        tf.changed.table_directory = true;
        tf.file.header_changed = true;
    }
    if (!save_changed_tables(tf, io)) return fail(error, "writing the tables failed");
    return true;
}

// One form with its lines and cells; cells get the numbers from next_cell on.
bool add_form(TaxFile& tf, UserIo& io, const BuiltForm& built, const std::set<int>& deleted, int& next_cell,
              std::string& error) {
    // The position says where the form sits in the model, while form_id comes from a separate
    // counter in the header. Cells and name checks use the id, so the two must not be swapped.
    const int position = ++tf.file.header.form_count;
    Form& form = tf.forms[position];
    form.name = built.name;
    form.form_id = ++tf.file.header.form_id_counter;
    form.round_off = built.round_off;
    form.underline_amounts = built.underline_amounts;
    form.form_record = allocate(tf.file, io, 1);
    const int16_t line_index = allocate(tf.file, io, kLineIndexRecords);
    if (form.form_record == kNoRecord || line_index == kNoRecord) return fail(error, "no room for form " + built.name);
    tf.changed.form_directory = true;
    tf.file.header_changed = true;

    CurrentForm& current = tf.current;
    // Replaces the working form completely. Nothing is lost, because the previous add_form ended
    // by writing its own current form.
    current = CurrentForm{};
    current.position = position;
    current.form_id = form.form_id;
    current.line_index_record = line_index;

    for (const BuiltLine& built_line : built.lines) {
        FormLine line;
        line.text = built_line.text.substr(0, kLineTextWidth);
        line.print_format = built_line.print_format;
        std::vector<std::pair<int, int>> placed;  // column, cell number
        for (const BuiltCell& bc : built_line.cells) {
            // A number is used up even for a cell that will be deleted. Skipping it would shift
            // every later cell away from its entry in the description.
            const int n = next_cell++;
            Cell& cell = *tf.store.cells[n];
            cell = Cell{};
            cell.rec.name = bc.name;
            cell.rec.type = static_cast<uint8_t>(bc.type);
            cell.rec.column = static_cast<uint8_t>(bc.column);
            cell.rec.width = static_cast<uint8_t>(bc.width);
            cell.rec.protection = bc.protect ? 1 : 0;
            cell.rec.form_id = form.form_id;
            // The name is checked before the cell is given a record or entered in the hash. Cells
            // due for deletion are checked as well, since they are released only after all forms
            // are added.
            if (const std::string problem = cell_name_problem(tf, bc.name, form.form_id); !problem.empty())
                return fail(error, built.name + "." + bc.name + ": " + problem);
            cell.record = allocate(tf.file, io, 1);
            if (cell.record == kNoRecord) return fail(error, "no room for cell " + bc.name);
            cell.dirty = true;
            rehash_cell(tf, n);
            if (!deleted.count(n)) placed.emplace_back(bc.column, n);
        }
        // Pairs sort by column, then by cell number. Cells 7, 8 and 9 at columns 40, 5 and 40 are
        // stored as 8, 7, 9: the numbers keep description order while the line runs left to right.
        std::sort(placed.begin(), placed.end());
        for (size_t k = 0; k < placed.size(); ++k) line.cells[k] = static_cast<int16_t>(placed[k].second);
        const int16_t record = allocate(tf.file, io, 1);
        if (record == kNoRecord) return fail(error, "no room for a line of " + built.name);
        // Line records are written one by one here, but the index that lists them is written only
        // by write_current_form below.
        current.line_records[current.line_count++] = record;
        if (!write_record(tf.file, io, record, encode_line(line))) return fail(error, "writing a line failed");
    }
    tf.changed.line_index = true;
    tf.changed.cell_index = true;
    if (!write_current_form(tf, io)) return fail(error, "writing form " + built.name + " failed");
    return true;
}

// Deleted cells give their records back and leave their numbers free, as
// deleting a cell would; they were never placed on a line.
void release_deleted(TaxFile& tf, UserIo& io, const std::set<int>& deleted) {
    for (int n : deleted) {
        Cell* cell = cell_at(tf, n);
        if (cell == nullptr || !is_live(*cell)) continue;
        // The order matters: unhashing and freeing come first, while the cell still holds its name
        // and record number, and the reset afterwards wipes both.
        unhash_cell(tf, n);
        free_record(tf.file, io, cell->record);
        *cell = Cell{};
        tf.changed.cell_index = true;
    }
}

}  // namespace

// Cells listed for deletion are counted too, because their numbers remain part of the file's
// numbering.
int described_cell_count(const TaxFileDescription& d) {
    int cells = 0;
    for (const BuiltForm& f : d.forms)
        for (const BuiltLine& l : f.lines) cells += static_cast<int>(l.cells.size());
    return cells;
}

// After the file is created, a failure clears ok instead of returning, so later stages are skipped
// but the transaction, cell store and file are still closed. The file itself is not removed on
// failure.
bool build_tax_file(const std::string& path, const TaxFileDescription& d, std::string& error) {
    error.clear();
    if (!check_limits(d, error)) return false;
    const int cells = described_cell_count(d);
    std::set<int> deleted;
    // Numbers outside the described range are ignored, and the set drops repeats, so no cell is
    // released twice.
    for (int n : d.deleted_cells)
        if (n >= 1 && n <= cells) deleted.insert(n);

    RecordingIo io;
    TaxFile tf;
    FileHandle handle;
    if (!file_create(path, handle)) return fail(error, "cannot create " + path);
    record_file_attach(tf.file, handle, -1);
    // Built in one transaction: written once, at the end.
    begin_transaction(tf.file);
    bool ok = initialise_new_tax_file(tf, io);

    // The store is sized for every described cell, as a load of the finished
    // file would size it.
    tf.file.header.cell_count = static_cast<int16_t>(cells);
    tf.file.header_changed = true;
    if (ok && build_cell_store(tf, io) != StoreBuild::Ok) ok = fail(error, "no memory for the cells");
    if (ok) ok = add_tables(tf, io, d, error);
    int next_cell = 1;
    for (size_t i = 0; ok && i < d.forms.size(); ++i) ok = add_form(tf, io, d.forms[i], deleted, next_cell, error);
    if (ok) release_deleted(tf, io, deleted);
    if (ok && !save_all(tf, io)) ok = fail(error, "saving the cells failed");

    // Every content goes in as the cell edit window records it: the
    // dependents lists and the tables' dependents come from the evaluation.
    std::vector<const BuiltCell*> described;
    for (const BuiltForm& f : d.forms)
        for (const BuiltLine& l : f.lines)
            for (const BuiltCell& c : l.cells) described.push_back(&c);
    EvaluationContext ctx;
    ctx.tax = &tf;
    ctx.io = &io;
    AddedReferences added;  // every list starts empty: the cycle test can walk from both ends
    ctx.references = dependents_hooks(added);
    ctx.reg = d.reg;
    ctx.today = d.today;
    // Walks the numbers add_form gave out, using the same form, line and cell order for described.
    // With 3 cells in the first form, the second form's first cell is number 4 and its content is
    // described[3].
    for (int n = 1; ok && n <= cells; ++n) {
        const Cell* cell = cell_at(tf, n);
        const std::string& content = described[static_cast<size_t>(n - 1)]->content;
        if (cell == nullptr || !is_live(*cell) || content.empty()) continue;
        // Remembers how many messages came earlier, so that messages[before] below is the first
        // one this cell caused.
        const size_t before = io.messages.size();
        // Nothing here reads the pending flags that marking would set.
        const ChangeResult result = record_cell_content(ctx, n, content, false, false);
        if (result.status != ChangeStatus::Changed) ok = fail(error, "writing cell " + cell->rec.name + " failed");
        // allow_failures forgives messages and calculation errors only; a status other than
        // Changed has already failed the build above.
        if (d.allow_failures) continue;
        if (io.messages.size() > before) ok = fail(error, io.messages[before].second);
        else if (result.error && ok) ok = fail(error, cell_description(tf, n) + "could not be calculated");
    }
    // Without this, the forgiven messages would trip the final message check, which must still
    // catch those from saving and committing.
    if (d.allow_failures) io.messages.clear();

    if (ok && d.needs_validation) {
        tf.file.header.needs_validation = true;
        tf.file.header_changed = true;
    }
    if (ok && !save_all(tf, io)) ok = fail(error, "saving the file failed");
    // The commit stands first in the condition so that it runs even when ok is already false;
    // swapping the operands would leave the transaction open after a failure.
    if (!commit_transaction(tf.file, io) && ok) ok = fail(error, "writing the file failed");
    if (ok && tf.file.write_failures > 0) ok = fail(error, "a write failed");
    if (ok && !io.messages.empty()) ok = fail(error, "message shown: " + io.joined());
    release_cell_store(tf);
    if (!record_file_close(tf.file) && ok) ok = fail(error, "closing " + path + " failed");
    return ok;
}

// Reads only the header and directories and never loads the cells, so their records are left
// alone. Opening the result normally leads to convert_version_a, which turns both print styles
// back on.
bool make_version_a(const std::string& path, std::string& error) {
    error.clear();
    RecordingIo io;
    TaxFile tf;
    TaxFileSession s;
    s.tax = &tf;
    s.io = &io;
    if (!find_and_open(s, false, false, path)) return fail(error, "cannot open " + path);
    begin_transaction(tf.file);
    bool ok = read_header_and_directories(s) == TaxFileOutcome::Opened;
    if (!ok) error = "cannot read " + path;
    for (int j = 1; ok && j <= form_count(tf); ++j) {
        // Lines are read and written by their index within the current form, so each form must be
        // made current before its lines are touched. A failure here also keeps the inner loop from
        // running.
        if (!make_form_current(tf, io, j)) ok = fail(error, "cannot read form " + tf.forms[j].name);
        for (int k = 1; ok && k <= tf.current.line_count; ++k) {
            FormLine line;
            if (!read_form_line(tf, io, k, line)) ok = fail(error, "cannot read a line");
            static constexpr std::pair<uint8_t, uint8_t> kToOld[] = {
                {kFormatPrinting, 0}, {kFormatHidden, 1}, {kFormatFootnote, 2}, {kFormatNewpage, 3},
                {kFormatCentered, 4}};
            // Starts as the old code for printing, so a format without an entry in the table falls
            // back to it.
            uint8_t old = 0;
            for (const auto& [format, code] : kToOld)
                if (line.print_format == format) old = code;
            line.print_format = old;
            if (ok && !write_form_line(tf, io, k, line)) ok = fail(error, "cannot write a line");
        }
        tf.forms[j].round_off = false;
        tf.forms[j].underline_amounts = false;
        if (ok && !write_form_styles(tf, io, j)) ok = fail(error, "cannot write form styles");
    }
    // The version letter changes only after every line and style has been converted, so a failure
    // on the way leaves the header's letter as it was.
    if (ok) {
        tf.file.header.version = "A";
        tf.file.header_changed = true;
        if (!write_header(tf.file, io)) ok = fail(error, "cannot write the header");
    }
    if (!commit_transaction(tf.file, io) && ok) ok = fail(error, "cannot write " + path);
    record_file_close(tf.file);
    if (ok && !io.messages.empty()) ok = fail(error, "message shown: " + io.joined());
    return ok;
}

}  // namespace orvek
