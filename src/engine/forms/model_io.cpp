// The model's objects through the record layer: what the editors write as
// they change things, and the save of what they leave for later.
#include "forms/model_io.h"

#include <algorithm>
#include <span>
#include <vector>

#include "records/free_list.h"
#include "records/record_fields.h"
#include "records/record_io.h"
#include "util/bytes.h"

namespace orvek {

namespace {

int usable_table_count(const TaxFile& tf) { return std::clamp<int>(table_count(tf), 0, kMaxTables); }

// A table's five records lie inside what the allocator has handed out.
bool table_record_valid(const TaxFile& tf, int record) {
    return record >= kFirstAllocatedRecord && record + kTaxTableRecords <= tf.file.header.record_count;
}

// The rewrite of the cell index chain from record 3. A link that cannot be
// part of the chain (a fixed record, one beyond the file, or one met
// before) is treated as the end, so a damaged chain is never written over
// other records.
bool rewrite_cell_index(TaxFile& tf, UserIo& io) {
    const int needed = cell_index_records_needed(cell_count(tf));
    std::vector<int16_t> used;
    int16_t record = kFirstCellIndexRecordNumber;
    for (int i = 0; i < needed; ++i) {
        RecordBytes bytes;
        if (!read_record(tf.file, io, record, bytes)) return false;
        used.push_back(record);
        CellIndexRecord index = decode_cell_index(bytes);
        for (int k = 0; k < kCellsPerIndexRecord; ++k) {
            const int n = i * kCellsPerIndexRecord + k + 1;
            if (n > cell_count(tf)) {
                index.cell_records[k] = 0;
                continue;
            }
            // A number without memory (a store that could not be built
            // whole) keeps what the file says.
            if (const Cell* cell = cell_at(tf, n)) index.cell_records[k] = cell->record;
        }
        if (i == needed - 1) {
            index.next = kNoRecord;
            return write_record(tf.file, io, record, encode_cell_index(index));
        }
        const int16_t link = index.next;
        bool usable = allocated_records(tf, link);
        for (int16_t r : used) usable = usable && r != link;
        if (usable) {
            if (!write_record(tf.file, io, record, encode_cell_index(index))) return false;
            record = link;
            continue;
        }
        const int16_t fresh = allocate(tf.file, io, 1);
        if (fresh == kNoRecord) return false;
        index.next = fresh;
        if (!write_record(tf.file, io, record, encode_cell_index(index))) return false;
        // The new record holds a proper image before the next round fills it.
        index.next = kNoRecord;
        if (!write_record(tf.file, io, fresh, encode_cell_index(index))) return false;
        record = fresh;
    }
    return true;
}

}  // namespace

// Everything but the record layer's state: the handle, the write failures
// and the header stay with the file.
void reset_tax_model(TaxFile& tf) {
    RecordFile file = std::move(tf.file);  // moved, not copied: it holds the open transaction
    release_cell_store(tf);
    const uint64_t index_changes = tf.store.index_changes;  // the count goes on across models
    tf = TaxFile{};
    tf.file = std::move(file);
    tf.store.index_changes = index_changes;
}

// Cell n from the bytes of its record r, decoded in place by the cell's
// field table so that a load makes no copy of a record or its texts.
void take_cell(TaxFile& tf, const uint8_t* bytes, int record, int n) {
    Cell& cell = *cell_at(tf, n);
    decode_fields(kCellFields, bytes, cell.rec);
    cell.record = static_cast<int16_t>(record);
    cell.pending = true;
    cell.dirty = false;
    cell.mark_a = 0;
    cell.mark_b = 0;
    cell.value = CellValue{};
    rehash_cell(tf, n);
}

bool allocated_records(const TaxFile& tf, int record, int n) {
    return record >= kFirstAllocatedRecord && record + n <= tf.file.header.record_count;
}

bool initialise_new_tax_file(TaxFile& tf, UserIo& io) {
    reset_tax_model(tf);
    tf.file.header = HeaderRecord{};
    reset_free_list_image(tf.file);
    tf.file.free_list_changed = false;
    tf.file.header_changed = true;
    bool ok = write_header(tf.file, io);
    tf.changed.form_directory = true;
    tf.changed.table_directory = true;
    ok = write_record(tf.file, io, kFirstCellIndexRecordNumber, encode_cell_index(CellIndexRecord{})) && ok;
    tf.changed.cell_index = false;
    return save_all(tf, io) && ok;
}

bool read_cell(TaxFile& tf, UserIo& io, int record, int n) {
    if (cell_at(tf, n) == nullptr) return false;
    RecordBytes bytes;
    if (!read_record(tf.file, io, record, bytes)) return false;
    take_cell(tf, bytes.data(), record, n);
    return true;
}

bool write_cell(TaxFile& tf, UserIo& io, int n) {
    Cell* cell = cell_at(tf, n);
    if (cell == nullptr || cell->record < 1) return true;
    if (cell->record < 4 || cell->record >= tf.file.header.record_count) {
        const int16_t fresh = allocate(tf.file, io, 1);
        if (fresh == kNoRecord) return false;
        cell->record = fresh;
        tf.changed.cell_index = true;
    }
    if (!write_record(tf.file, io, cell->record, encode_cell(cell->rec))) return false;
    cell->dirty = false;
    return true;
}

bool save_all(TaxFile& tf, UserIo& io) {
    RecordFile& file = tf.file;
    if (file.writes_disabled) return true;
    RecordTransaction transaction(file, io);
    bool ok = write_header(file, io);

    if (tf.changed.form_directory) {
        FormDirectoryRecord directory;
        for (int i = 1; i <= form_count(tf); ++i) {
            directory.form_records[i - 1] = tf.forms[i].form_record;
            directory.form_ids[i - 1] = tf.forms[i].form_id;
        }
        if (write_record(file, io, kFormDirectoryRecordNumber, encode_form_directory(directory)))
            tf.changed.form_directory = false;
        else
            ok = false;
    }

    if (tf.changed.table_directory) {
        TableDirectoryRecord directory;
        for (int t = 1; t <= table_count(tf); ++t) directory.table_records[t - 1] = tf.table_records[t];
        if (write_record(file, io, kTableDirectoryRecordNumber, encode_table_directory(directory)))
            tf.changed.table_directory = false;
        else
            ok = false;
    }

    for (int n = 1; n <= cell_count(tf); ++n) {
        const Cell* cell = cell_at(tf, n);
        if (cell != nullptr && cell->dirty && is_live(*cell) && !write_cell(tf, io, n)) ok = false;
    }

    if (tf.changed.cell_index) {
        tf.changed.cell_index = false;
        // A rewrite cut short is done again at the next save.
        if (!rewrite_cell_index(tf, io)) {
            tf.changed.cell_index = true;
            ok = false;
        }
    }

    // Allocations above may have changed the header again.
    if (!write_header(file, io)) ok = false;
    if (!write_free_list_head(file, io)) ok = false;
    return transaction.commit() && ok;
}

bool make_form_current(TaxFile& tf, UserIo& io, int position) {
    CurrentForm& current = tf.current;
    if (position < 1 || position > form_count(tf)) return false;
    Form& form = tf.forms[position];
    current.position = position;
    current.form_id = form.form_id;
    current.line_count = 0;
    RecordBytes bytes;
    if (!read_record(tf.file, io, form.form_record, bytes)) return false;
    const FormRecord rec = decode_form(bytes);
    current.line_index_record = rec.line_index_record;
    form.round_off = rec.round_off != 0;
    form.underline_amounts = rec.underline_amounts != 0;
    tf.changed.line_index = false;
    int lines = rec.line_count;
    if (lines < 0) lines = 0;
    if (lines > kMaxLines) lines = kMaxLines;
    if (lines == 0) return true;
    std::vector<uint8_t> index(static_cast<size_t>(2 * lines));
    if (!read_bytes(tf.file, io, record_offset(current.line_index_record), index.data(), 2 * lines)) return false;
    const std::vector<int16_t> records = decode_line_index(index);
    for (size_t k = 0; k < records.size(); ++k) current.line_records[k] = records[k];
    current.line_count = static_cast<int>(records.size());
    return true;
}

bool write_current_form(TaxFile& tf, UserIo& io) {
    CurrentForm& current = tf.current;
    if (current.position < 1 || current.position > form_count(tf)) return false;
    const Form& form = tf.forms[current.position];
    // A damaged directory must not turn this into a write over a fixed record.
    if (!allocated_records(tf, form.form_record)) return false;
    FormRecord rec;
    rec.name = form.name;
    rec.line_index_record = current.line_index_record;
    rec.line_count = static_cast<int16_t>(current.line_count);
    rec.round_off = form.round_off ? 1 : 0;
    rec.underline_amounts = form.underline_amounts ? 1 : 0;
    // The form record and its line index change together.
    RecordTransaction transaction(tf.file, io);
    if (!write_record(tf.file, io, form.form_record, encode_form(rec))) return false;
    if (!tf.changed.line_index) return true;
    if (!allocated_records(tf, current.line_index_record, kLineIndexRecords)) return false;
    const std::vector<uint8_t> index =
        encode_line_index(std::span<const int16_t>(current.line_records.data(), current.line_count));
    if (!write_bytes(tf.file, io, record_offset(current.line_index_record), index.data(),
                     static_cast<int64_t>(index.size())))
        return false;
    if (!transaction.commit()) return false;
    tf.changed.line_index = false;
    return true;
}

bool write_form_styles(TaxFile& tf, UserIo& io, int position) {
    if (position < 1 || position > form_count(tf)) return false;
    const Form& form = tf.forms[position];
    if (!allocated_records(tf, form.form_record)) return false;
    RecordBytes bytes;
    if (!read_record(tf.file, io, form.form_record, bytes)) return false;
    put16(bytes.data() + kFormStyleOffset, form.round_off ? 1 : 0);
    put16(bytes.data() + kFormStyleOffset + 2, form.underline_amounts ? 1 : 0);
    return write_record(tf.file, io, form.form_record, bytes);
}

bool read_form_line(TaxFile& tf, UserIo& io, int k, FormLine& line) {
    if (k < 1 || k > tf.current.line_count) return false;
    RecordBytes bytes;
    if (!read_record(tf.file, io, tf.current.line_records[k - 1], bytes)) return false;
    line = decode_line(bytes);
    return true;
}

bool write_form_line(TaxFile& tf, UserIo& io, int k, const FormLine& line) {
    if (k < 1 || k > tf.current.line_count) return false;
    const int16_t record = tf.current.line_records[k - 1];
    if (!allocated_records(tf, record)) return false;
    return write_record(tf.file, io, record, encode_line(line));
}

bool write_form_line_format(TaxFile& tf, UserIo& io, int k, uint8_t format) {
    if (k < 1 || k > tf.current.line_count) return false;
    const int16_t record = tf.current.line_records[k - 1];
    if (!allocated_records(tf, record)) return false;
    uint8_t bytes[kLineFormatBlockSize] = {};
    bytes[kLinePrintFormatOffset - kLineFormatBlockOffset] = format;
    return write_bytes(tf.file, io, record_offset(record) + kLineFormatBlockOffset, bytes, kLineFormatBlockSize);
}

bool load_tables(TaxFile& tf, UserIo& io) {
    bool ok = table_count(tf) >= 0 && table_count(tf) <= kMaxTables;
    for (int t = 1; t <= kMaxTables; ++t) tf.table_changed[t] = false;
    for (int t = 1; t <= usable_table_count(tf); ++t) {
        TaxTableBytes bytes{};
        int record = tf.table_records[t];
        if (!table_record_valid(tf, record) ||
            !read_bytes(tf.file, io, record_offset(record), bytes.data(), kTaxTableBytes)) {
            tf.tables[t] = TaxTable{};
            ok = false;
            continue;
        }
        tf.tables[t] = decode_tax_table(bytes);
    }
    return ok;
}

bool save_changed_tables(TaxFile& tf, UserIo& io) {
    if (tf.file.writes_disabled) return true;
    RecordTransaction transaction(tf.file, io);
    for (int t = 1; t <= usable_table_count(tf); ++t) {
        if (!tf.table_changed[t]) continue;
        int record = tf.table_records[t];
        if (!table_record_valid(tf, record)) return false;
        TaxTableBytes bytes = encode_tax_table(tf.tables[t]);
        if (!write_bytes(tf.file, io, record_offset(record), bytes.data(), kTaxTableBytes)) return false;
        tf.table_changed[t] = false;
    }
    return transaction.commit();
}

}  // namespace orvek
