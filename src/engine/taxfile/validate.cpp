#include "taxfile/validate.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "changes/cell_changes.h"
#include "equations/dependents.h"
#include "tables/tax_table.h"
#include "records/free_list.h"
#include "records/record_io.h"
#include "taxfile/structure_check.h"
#include "taxfile/tax_file_io.h"

namespace orvek {

namespace {

const RecordBytes kBlankLine = encode_line(LineRecord{});

// Counts what validation tells the user about the file.
struct CountingIo : ForwardingIo {
    int shown = 0;
    using ForwardingIo::ForwardingIo;
    void error(std::string_view text) override {
        ++shown;
        ForwardingIo::error(text);
    }
    void warning(std::string_view text) override {
        ++shown;
        ForwardingIo::warning(text);
    }
};

// One byte per record number below the current record_count; it grows
// with the file, so records allocated while the check runs are covered.
// Numbers outside it are neither tested nor marked.
struct RecordMap {
    const TaxFile& tf;
    std::vector<uint8_t> used;

    explicit RecordMap(const TaxFile& t) : tf(t) {
        used.assign(static_cast<size_t>(std::max<int>(tf.file.header.record_count, 0)) + 500, 0);
    }
    bool covers(int r) const { return r >= 0 && r < tf.file.header.record_count; }
    // r is covered: below record_count, which may have grown past the map.
    uint8_t& at(int r) {
        if (static_cast<size_t>(r) >= used.size()) used.resize(static_cast<size_t>(tf.file.header.record_count) + 500, 0);
        return used[static_cast<size_t>(r)];
    }
    bool is_used(int r) { return covers(r) && at(r) != 0; }
    // The unmarked numbers from first up to record_count, in order.
    std::vector<int> unused_from(int first) const {
        std::vector<int> out;
        const int count = tf.file.header.record_count;
        const int mapped = std::min(count, static_cast<int>(used.size()));
        const uint8_t* begin = used.data();
        for (int r = first; r < mapped; ++r) {
            const void* zero = std::memchr(begin + r, 0, static_cast<size_t>(mapped - r));
            if (zero == nullptr) break;
            r = static_cast<int>(static_cast<const uint8_t*>(zero) - begin);
            out.push_back(r);
        }
        for (int r = std::max(first, mapped); r < count; ++r) out.push_back(r);
        return out;
    }
    void mark(int r) {
        if (covers(r)) at(r) = 1;
    }
};

struct Validation {
    TaxFile& tf;
    CountingIo io;
    EvaluationContext ctx;
    RecordMap map;
    std::vector<int16_t> old_count;
    std::vector<uint8_t> copied;  // cell numbers that took a moved cell's copy in stage 2
    std::vector<uint8_t> seen;
    // Stage 2: every cell number below it is live. A number becomes free
    // there only when its cell gives up its record to move.
    int free_from = 1;
    ValidationOutcome out;

    Validation(EvaluationContext& outer, UserIo& inner) : tf(*outer.tax), io(inner), ctx(outer), map(*outer.tax) {
        ctx.io = &io;
        ctx.references = dependents_hooks();
    }

    Cell* live(int n) {
        Cell* cell = cell_at(tf, n);
        return cell != nullptr && is_live(*cell) ? cell : nullptr;
    }
    // Progress goes straight to the user's io: the counting layer only counts messages.
    void count(ProgressKind kind, long remaining, int field = 0) { io.inner.progress_count(kind, field, remaining); }
    void evaluation_failed() { tf.file.header.needs_validation = true; }

    // True when any of the n records from first is taken or outside the file.
    bool taken(int first, int n) {
        for (int k = 0; k < n; ++k)
            if (!map.covers(first + k) || map.is_used(first + k)) return true;
        return false;
    }
    void mark_run(int first, int n) {
        for (int k = 0; k < n; ++k) map.mark(first + k);
    }

    // Stage 1: what the file's structure claims, before any cell does, so
    // that a cell colliding with a line or index record is the one moved.
    void map_structure() {
        for (int r = 0; r < kFirstAllocatedRecord; ++r) map.mark(r);
        // A table, a form record or a line index that shares records with
        // something met before gets records of its own, as a line does:
        // otherwise a write through one owner lands on the other.
        for (int t = 1; t <= table_count(tf); ++t) {
            if (taken(tf.table_records[t], kTaxTableRecords)) {
                const int16_t fresh = allocate(tf.file, io, kTaxTableRecords);
                if (fresh != kNoRecord) {
                    tf.table_records[t] = fresh;
                    tf.table_changed[t] = true;
                    tf.changed.table_directory = true;
                }
            }
            mark_run(tf.table_records[t], kTaxTableRecords);
        }
        save_changed_tables(tf, io);
        for (int i = 1; i <= form_count(tf); ++i) {
            Form& form = tf.forms[i];
            // A form record shared with something met before gets a copy of
            // its own. One the file has not handed out (or that cannot be
            // read) would alias a record allocated later: the form gets a
            // fresh record and, below, no lines, since none could be read.
            if (!map.covers(form.form_record) || map.is_used(form.form_record)) {
                const int16_t fresh = allocate(tf.file, io, 1);
                if (fresh == kNoRecord) continue;
                RecordBytes bytes;
                if (map.covers(form.form_record) && read_record(tf.file, io, form.form_record, bytes))
                    write_record(tf.file, io, fresh, bytes);
                form.form_record = fresh;
                tf.changed.form_directory = true;
            }
            map.mark(form.form_record);
            if (!make_form_current(tf, io, i)) {
                CurrentForm& current = tf.current;
                current.position = i;
                current.form_id = form.form_id;
                current.line_count = 0;
                current.line_index_record = allocate(tf.file, io, kLineIndexRecords);
                if (current.line_index_record == kNoRecord) continue;
                mark_run(current.line_index_record, kLineIndexRecords);
                tf.changed.line_index = true;
                write_current_form(tf, io);
                continue;
            }
            CurrentForm& current = tf.current;
            if (taken(current.line_index_record, kLineIndexRecords)) {
                const int16_t fresh = allocate(tf.file, io, kLineIndexRecords);
                if (fresh != kNoRecord) {
                    current.line_index_record = fresh;
                    tf.changed.line_index = true;  // written below from the lines in memory
                }
            }
            mark_run(current.line_index_record, kLineIndexRecords);
            for (int j = 0; j < current.line_count; ++j) {
                const int16_t r = current.line_records[j];
                if (!map.covers(r)) {
                    // Unreadable, and an alias of a later allocation: a blank line instead.
                    const int16_t blank = allocate(tf.file, io, 1);
                    if (blank == kNoRecord || !write_record(tf.file, io, blank, kBlankLine)) continue;
                    current.line_records[j] = blank;
                    map.mark(blank);
                    tf.changed.line_index = true;
                    continue;
                }
                if (uint8_t& used = map.at(r); !used) {
                    used = 1;
                    continue;
                }
                // Two lines on one record: the later line gets a copy of its
                // own (a blank line when the record cannot be read).
                const int16_t copy = allocate(tf.file, io, 1);
                if (copy == kNoRecord) continue;
                RecordBytes bytes;
                if (!read_record(tf.file, io, r, bytes)) bytes = kBlankLine;
                if (!write_record(tf.file, io, copy, bytes)) continue;
                current.line_records[j] = copy;
                map.mark(copy);
                tf.changed.line_index = true;
            }
            if (tf.changed.line_index) write_current_form(tf, io);
        }
        // The cell index chain. A link to a record something else owns, or
        // one the file has not handed out, cuts the chain there: the save
        // at the end rebuilds the rest from the cells in memory instead of
        // following the link over another owner's record.
        const int needed = cell_index_records_needed(cell_count(tf));
        int16_t record = kFirstCellIndexRecordNumber;
        for (int i = 0;; ++i) {
            RecordBytes bytes;
            if (!read_record(tf.file, io, record, bytes)) break;
            CellIndexRecord index = decode_cell_index(bytes);
            const int16_t next = index.next;
            if (next == kNoRecord) break;
            if (!map.covers(next) || next < kFirstAllocatedRecord || map.is_used(next)) {
                if (i + 1 < needed) {
                    index.next = kNoRecord;
                    write_record(tf.file, io, record, encode_cell_index(index));
                    tf.changed.cell_index = true;
                }
                break;
            }
            map.mark(next);
            record = next;
        }
    }

    // Cell s out of memory and the record layer: the lowest free number and
    // an appended record, as a new cell gets them.
    int new_cell_number(int16_t& record) {
        int s = free_from;
        while (s <= cell_count(tf) && live(s) != nullptr) ++s;
        free_from = s;
        if (!cell_memory_for(tf, io, s)) return 0;
        record = allocate(tf.file, io, 1);
        if (record == kNoRecord) return 0;
        return s;
    }

    void move_cross_linked_cell(int n, int16_t r) {
        out.cross_links = true;
        int16_t fresh = kNoRecord;
        const int s = new_cell_number(fresh);
        if (s == 0) {
            io.error("Cross-linked cells NOT fixed.");
            return;
        }
        io.error("Cross-linked cells fixed.");
        RecordBytes bytes;
        const bool read = read_record(tf.file, io, r, bytes);
        // The cell number gives up the record without freeing it: the record
        // and its dependents chain still belong to the cell that kept them.
        Cell* cell = cell_at(tf, n);
        if (cell->rec.dependents_count > 0 && mark_dependents_pending(tf, io, n)) tf.calc = true;
        unhash_cell(tf, n);
        cell->record = 0;
        free_from = std::min(free_from, n);
        cell->rec.form_id = 0;
        cell->rec.dependents_count = 0;
        cell->pending = false;
        cell->dirty = true;
        tf.changed.cell_index = true;
        if (!read) bytes = encode_cell(CellRecord{});
        write_record(tf.file, io, fresh, bytes);
        map.mark(fresh);
        if (s > cell_count(tf)) {
            tf.file.header.cell_count = static_cast<int16_t>(s);
            tf.file.header_changed = true;
            old_count.resize(static_cast<size_t>(s) + 1, 0);
        }
        if (copied.size() <= static_cast<size_t>(s)) copied.resize(static_cast<size_t>(s) + 1, 0);
        copied[s] = 1;
        read_cell(tf, io, fresh, s);
        // The copy starts with an empty list of its own; pass 2 fills it.
        Cell* moved = cell_at(tf, s);
        old_count[s] = moved->rec.dependents_count;
        moved->rec.dependents_count = 0;
        moved->rec.dependents.fill(kNoRecord);
        moved->rec.dependents_record = kNoRecord;
        moved->dirty = true;
        tf.calc = true;
    }

    // Marks a dependents chain. A chain that runs into a record something
    // else owns is cut loose from the cell (pass 2 builds a new one), so no
    // later write through it lands on the other owner's record.
    void mark_chain(Cell& cell) {
        const int count = cell.rec.dependents_count;
        int16_t record = cell.rec.dependents_record;
        RecordBytes bytes;
        if (!map.covers(record) || !read_record(tf.file, io, record, bytes)) return;
        DependentsRecord deps = decode_dependents(bytes);
        if (deps.previous != kNoRecord) {
            map.mark(record);
            return;
        }
        for (int records = 1;; ++records) {
            if (map.is_used(record)) {
                cell.rec.dependents_count = 0;
                cell.rec.dependents.fill(kNoRecord);
                cell.rec.dependents_record = kNoRecord;
                cell.dirty = true;
                return;
            }
            map.mark(record);
            record = deps.next;
            if (record == kNoRecord || kDependentsPerRecord * records > count || !map.covers(record)) return;
            if (!read_record(tf.file, io, record, bytes)) return;
            deps = decode_dependents(bytes);
        }
    }

    // Stage 2.
    void cross_links() {
        io.inner.progress_begin(ProgressKind::CheckingCrossLinks);
        old_count.assign(static_cast<size_t>(std::max(cell_count(tf), 0)) + 1, 0);
        copied.assign(old_count.size(), 0);
        for (int n = 1; n <= cell_count(tf); ++n) {
            Cell* cell = cell_at(tf, n);
            // A number that took a moved cell was checked when it was made.
            if (cell == nullptr || (n < static_cast<int>(copied.size()) && copied[n])) continue;
            old_count[n] = cell->rec.dependents_count;
            if (cell->rec.dependents_count > kInlineDependents) mark_chain(*cell);
            const int16_t r = cell->record;
            if (r > 0 && map.covers(r)) {
                if (!map.is_used(r))
                    map.mark(r);
                else
                    move_cross_linked_cell(n, r);
            } else if (r > 0) {
                // A record the file has not handed out: the cell's record
                // would alias one allocated later. It gets a fresh one now.
                const int16_t fresh = allocate(tf.file, io, 1);
                if (fresh != kNoRecord) {
                    cell = cell_at(tf, n);
                    cell->record = fresh;
                    cell->dirty = true;
                    tf.changed.cell_index = true;
                    map.mark(fresh);
                }
            }
            count(ProgressKind::CheckingCrossLinks, cell_count(tf) - n);
        }
        io.inner.progress_end(ProgressKind::CheckingCrossLinks);
        if (out.cross_links) {
            io.warning("Existence of cross-linked cells indicates probably-serious file corruption.");
            io.warning("Recommend that you drop back to last good tax file backup.");
        }
    }

    // Stage 3.
    void rebuild_free_list() {
        refill_free_list(tf.file, io, map.unused_from(kFirstAllocatedRecord));
        map.used.clear();
        map.used.shrink_to_fit();
    }

    // Stage 4.
    void empty_dependents() {
        io.inner.progress_begin(ProgressKind::CheckingDependentsPass1);
        for (int n = 1; n <= cell_count(tf); ++n) {
            if (Cell* cell = live(n)) {
                cell->rec.register_linked = 0;
                if (evaluate_cell(ctx, n, true, EvaluationMode::Unregister).error) evaluation_failed();
            }
            count(ProgressKind::CheckingDependentsPass1, cell_count(tf) - n);
        }
        io.inner.progress_end(ProgressKind::CheckingDependentsPass1);
        for (int n = 1; n <= cell_count(tf); ++n) {
            Cell* cell = live(n);
            if (cell == nullptr) continue;
            CellRecord& rec = cell->rec;
            if (rec.dependents_count != 0) {
                io.warning(cell_description(tf, n) + "showed too many dependents. Fixed.");
                // The chain left behind may be shared with another cell's:
                // it is not freed here; the end of the run takes back
                // whatever no longer has an owner.
                rec.dependents_count = 0;
                rec.dependents.fill(kNoRecord);
                rec.dependents_record = kNoRecord;
                cell->dirty = true;
            }
            if (rec.name.size() > static_cast<size_t>(kCellNameMax)) {
                rec.name.resize(kCellNameMax);
                rehash_cell(tf, n);
                cell->dirty = true;
            }
            if (rec.content.size() > static_cast<size_t>(kContentMax)) {
                rec.content.resize(kContentMax);
                cell->dirty = true;
            }
            if (rec.column < 1 || rec.column > 80) {
                rec.column = 1;
                cell->dirty = true;
            }
            if (rec.type < 1 || rec.type > 5) {
                rec.type = static_cast<uint8_t>(CellType::Text);
                cell->dirty = true;
                io.warning(cell_description(tf, n) + "was an invalid type. Set to text type.");
            }
        }
    }

    // Stage 5. Every list is empty after stage 4 and only these
    // registrations fill them, so the cycle test may walk from both ends
    // (the references added so far against the lists): linear in the
    // cells, where walking the lists alone is quadratic on a long chain.
    void rebuild_dependents() {
        AddedReferences added;
        ctx.references = dependents_hooks(added);
        io.inner.progress_begin(ProgressKind::CheckingDependentsPass2);
        for (int n = 1; n <= cell_count(tf); ++n) {
            if (live(n) && evaluate_cell(ctx, n, false, EvaluationMode::Register).error) evaluation_failed();
            count(ProgressKind::CheckingDependentsPass2, cell_count(tf) - n);
        }
        io.inner.progress_end(ProgressKind::CheckingDependentsPass2);
        ctx.references = dependents_hooks();
        for (int n = 1; n <= cell_count(tf); ++n) {
            const Cell* cell = live(n);
            if (cell == nullptr || n >= static_cast<int>(old_count.size())) continue;
            if (old_count[n] < cell->rec.dependents_count)
                io.warning("Cell: " + cell->rec.name + " of form: " + form_name_of(tf, cell->rec.form_id) +
                           " showed too few dependents. Fixed.");
        }
        seen.assign(static_cast<size_t>(std::max(cell_count(tf), 0)) + 1, 0);
    }

    static void remove_slot(FormLine& line, int k) {
        std::copy(line.cells.begin() + k + 1, line.cells.end(), line.cells.begin() + k);
        line.cells[kCellsPerLine - 1] = 0;
    }

    // Stage 6.
    void form_references() {
        io.inner.progress_begin(ProgressKind::CheckingFormReferences);
        for (int i = 1; i <= form_count(tf); ++i) {
            count(ProgressKind::CheckingFormReferences, form_count(tf) - i + 1, 0);
            make_form_current(tf, io, i);
            const Form& form = tf.forms[i];
            const int lines = tf.current.line_count;
            for (int j = 1; j <= lines; ++j) {
                count(ProgressKind::CheckingFormReferences, lines - j, 1);
                // The cells alone; the text only once the line must be written back.
                RecordBytes bytes;
                if (!read_record(tf.file, io, tf.current.line_records[j - 1], bytes)) continue;
                FormLine line;
                line.cells = decode_line_cells(bytes);
                bool whole = false;
                auto write_back = [&] {
                    if (!whole) {
                        const auto cells = line.cells;
                        line = decode_line(bytes);
                        line.cells = cells;
                        whole = true;
                    }
                    write_form_line(tf, io, j, line);
                };
                int k = 0;
                while (k < kCellsPerLine && line.cells[k] > 0) {
                    const int c = line.cells[k];
                    Cell* cell = live(c);
                    if (cell == nullptr || cell->record < 1 || cell->record >= tf.file.header.record_count) {
                        io.warning("Form: " + form.name + " line: " + std::to_string(j) +
                                   " references non-existent cell. Fixed.");
                        remove_slot(line, k);
                        write_back();
                        continue;
                    }
                    if (seen[c]) {
                        io.warning("Form: " + form.name + " cell: " + cell->rec.name + " appears multiple times. Fixed. ");
                        remove_slot(line, k);
                        write_back();
                        continue;
                    }
                    seen[c] = 1;
                    if (form_by_id(tf, cell->rec.form_id) != i) {
                        io.warning(cell_description(tf, c) + "was moved to form: '" + form.name + "'.");
                        cell->rec.form_id = form.form_id;
                        rehash_cell(tf, c);
                        cell->dirty = true;
                    }
                    ++k;
                }
            }
        }
        io.inner.progress_end(ProgressKind::CheckingFormReferences);
    }

    // Stage 7.
    void unreferenced_cells() {
        io.inner.progress_begin(ProgressKind::CheckingUnreferencedCells);
        for (int n = 1; n <= cell_count(tf); ++n) {
            count(ProgressKind::CheckingUnreferencedCells, cell_count(tf) - n);
            Cell* cell = live(n);
            if (cell == nullptr || (n < static_cast<int>(seen.size()) && seen[n])) continue;
            const int p = form_by_id(tf, cell->rec.form_id);
            if (p < 1 || p > form_count(tf)) {
                delete_cell(ctx, n);
                continue;
            }
            const std::string& form_name = tf.forms[p].name;
            io.warning("Form: " + form_name + " cell: " + cell->rec.name + " does not appear anywhere. ");
            // A form without lines has nowhere to show the cell: it stays unplaced.
            if (!make_form_current(tf, io, p) || tf.current.line_count < 1) continue;
            FormLine line;
            if (!read_form_line(tf, io, 1, line)) continue;
            int k = 0;
            while (k < kCellsPerLine && line.cells[k] > 0) ++k;
            if (k == kCellsPerLine) continue;
            line.cells[k] = static_cast<int16_t>(n);
            // What followed the old end of the list was not read; it must
            // not be read as cells now that the end moved.
            if (k + 1 < kCellsPerLine) line.cells[k + 1] = 0;
            write_form_line(tf, io, 1, line);
            io.warning("The missing cell has been placed on row 1 of form: " + form_name);
        }
        io.inner.progress_end(ProgressKind::CheckingUnreferencedCells);
    }

    // Stage 8. The free list is built from scratch once more, from what
    // owns records now: a repair can leave records without an owner (a
    // dropped dependents chain, an index chain longer than the cells need)
    // or make an owner of one the map of stage 1 did not see, and the list
    // must end up holding exactly the records nothing uses.
    void finish() {
        const bool failed = tf.file.header.needs_validation;
        tf.file.header_changed = true;
        tf.changed.cell_index = true;
        bool ok = save_all(tf, io);
        if (ok) {
            refill_free_list(tf.file, io, unowned_records(tf, io));
            ok = save_all(tf, io);
        }
        out.write_failed = !ok || tf.file.writes_disabled;
        out.needs_validation = failed;
        for (int n = 1; n <= cell_count(tf); ++n)
            if (const Cell* cell = live(n); cell != nullptr && cell->pending) tf.calc = true;
    }
};

}  // namespace

ValidationOutcome validate_tax_file(EvaluationContext& outer, bool ask) {
    ValidationOutcome none;
    if (outer.tax == nullptr || outer.io == nullptr) return none;
    UserIo& user = *outer.io;
    if (ask && !user.caution("Before validating the current tax file you should have a backup copy of it."))
        return none;
    TaxFile& tf = *outer.tax;
    // The repair reaches the file whole or not at all, so an interruption
    // never leaves it half repaired.
    if (tf.file.writes_disabled) return none;
    begin_transaction(tf.file);
    tf.file.header.needs_validation = false;
    tf.file.header_changed = true;
    save_all(tf, user);

    Validation v(outer, user);
    v.out.ran = true;
    // Until stage 3 rebuilds it the old free list is not trusted: a damaged
    // list could hand out a record that a line or cell still owns, and the
    // copies made below would be written over it. New records are appended.
    tf.file.header.free_list_head = kNoRecord;
    reset_free_list_image(tf.file);
    tf.file.free_list_changed = false;

    v.map_structure();
    v.cross_links();
    v.rebuild_free_list();
    v.empty_dependents();
    v.rebuild_dependents();
    v.form_references();
    v.unreferenced_cells();
    v.finish();
    if (!commit_transaction(tf.file, user)) {
        if (!tf.file.changed_elsewhere) user.error(kTaxFileNotWritten);
        tf.file.writes_disabled = true;
        v.out.write_failed = true;
    }
    v.out.messages = v.io.shown;
    return v.out;
}

}  // namespace orvek
