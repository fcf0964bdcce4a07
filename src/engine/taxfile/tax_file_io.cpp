#include "taxfile/tax_file_io.h"

#include <algorithm>
#include <cerrno>
#include <bitset>
#include <cstdint>
#include <vector>

#include "equations/recalc.h"
#include "forms/names.h"
#include "tables/tax_table.h"
#include "records/free_list.h"
#include "records/record_io.h"
#include "taxfile/validate.h"
#include "util/amounts.h"
#include "util/bytes.h"

namespace orvek {

namespace {

bool is_name_separator(char c) { return c == '/' || c == ':' || c == '\\'; }

// A file the program must not go on with: nothing more is written to it,
// so a refused conversion leaves it as it was.
TaxFileOutcome give_up(TaxFileSession& s, TaxFileOutcome outcome) {
    s.tax->file.writes_disabled = true;
    return outcome;
}

// The file found, locked and freed of a journal before anything reads it.
// False when the user chose not to open a file another program holds.
bool attach(TaxFileSession& s, FileHandle handle, bool writable, int64_t free_bytes, std::string full_name) {
    RecordFile& file = s.tax->file;
    const bool header_changed = file.header_changed;
    const bool free_list_changed = file.free_list_changed;
    record_file_attach(file, handle, free_bytes, full_name);
    const OpenCheck check = record_file_check(file, writable, *s.io, s.held_by);
    if (check == OpenCheck::Stop) {
        record_file_close(file);
        s.open = false;
        return false;
    }
    if (check == OpenCheck::ReadOnly) writable = false;
    // A re-open keeps what a failed save left to write.
    file.header_changed = header_changed;
    file.free_list_changed = free_list_changed;
    s.read_only = !writable;
    file.writes_disabled = file.write_failures > 1 || s.read_only;
    s.name = std::move(full_name);
    s.open = true;
    s.damage_warned = false;
    s.editor_positions.fill(EditorPosition{});
    return true;
}

EvaluationContext& evaluation_for(TaxFileSession& s, EvaluationContext& local) {
    EvaluationContext& ctx = s.eval ? *s.eval : local;
    ctx.tax = s.tax;
    if (ctx.io == nullptr) ctx.io = s.io;  // the context may send its messages elsewhere
    return ctx;
}

// The plain value of a cell just read, as the load computes it: equations
// in amount cells wait for the recalculation.
void calculate_loaded_cell(EvaluationContext& ctx, Cell& cell, int n) {
    const CellType type = cell_type(cell);
    if (type == CellType::DollarAmount || type == CellType::Number) {
        if (trim_blanks(cell.rec.content).empty()) {
            cell.pending = false;
            return;
        }
        if (!is_numeric_text(cell.rec.content)) return;
    }
    EvaluationOutcome out = evaluate_cell(ctx, n, false, EvaluationMode::Plain);
    if (!out.error && !out.waiting) {
        if (Cell* c = cell_at(*ctx.tax, n)) c->pending = false;
    }
}

void convert_version_a(TaxFileSession& s) {
    TaxFile& tf = *s.tax;
    UserIo& io = *s.io;
    // The conversion and the validation after it reach the file together
    // or not at all: converted lines must never meet the converter again.
    const bool writing = !tf.file.writes_disabled;
    begin_transaction(tf.file);

    for (int n = 1; n <= cell_count(tf); ++n) {
        Cell* cell = cell_at(tf, n);
        if (cell == nullptr || !is_live(*cell) || !cap_version_a_dependents(cell->rec)) continue;
        // The count is kept at once; validation rebuilds the lists anyway.
        cell->dirty = true;
        const int16_t first = cell->rec.dependents_record;
        RecordBytes bytes;
        if (!allocated_records(tf, first) || !read_record(tf.file, io, first, bytes)) continue;
        DependentsRecord deps = decode_dependents(bytes);
        detach_version_a_dependents(deps);
        write_record(tf.file, io, first, encode_dependents(deps));
    }

    io.progress_begin(ProgressKind::UpdatingPrintFormats);
    const int forms = form_count(tf);
    for (int j = 1; j <= forms; ++j) {
        io.progress_count(ProgressKind::UpdatingPrintFormats, 0, forms - j + 1);
        make_form_current(tf, io, j);
        tf.forms[j].round_off = true;
        tf.forms[j].underline_amounts = true;
        write_current_form(tf, io);
        const int lines = tf.current.line_count;
        for (int k = 1; k <= lines; ++k) {
            io.progress_count(ProgressKind::UpdatingPrintFormats, 1, lines - k);
            const int16_t record = tf.current.line_records[k - 1];
            if (!allocated_records(tf, record)) continue;
            std::array<uint8_t, kLineFormatBlockSize> block{};
            const int64_t offset = record_offset(record) + kLineFormatBlockOffset;
            if (!read_bytes(tf.file, io, offset, block.data(), kLineFormatBlockSize)) continue;
            convert_version_a_line_block(block);
            write_bytes(tf.file, io, offset, block.data(), kLineFormatBlockSize);
        }
    }

    // The header says "B" from now on: a run that ends before the next save
    // must not convert the lines a second time.
    write_header(tf.file, io);

    io.progress_end(ProgressKind::UpdatingPrintFormats);
    // Without validation the header keeps needs_validation, which the
    // recalculation that follows reports.
    if (s.validate_after_conversion) {
        EvaluationContext local;
        validate_tax_file(evaluation_for(s, local), false);
    }
    const bool committed = commit_transaction(tf.file, io);
    if (writing && !committed) {
        if (!tf.file.changed_elsewhere) io.error(kConversionFailed);
        // Converted in memory only, the file must not meet a later write.
        tf.file.writes_disabled = true;
    }
    io.scene(Scene::Clear);
    s.conversion_pending = false;
}

// The cells read a window of the file at a time through the record layer,
// so that loading thousands of cells costs neither a seek and a read each
// nor a copy of the whole file in memory (nor the whole file mapped, which
// the system may hand over in large pieces). A file stored in cell order
// comes in window after window; a cell behind the window, or far ahead of
// it, is read on its own, with the record layer's checks and messages.
// Reads through the record layer see a journal's pages where one is read
// through.
struct LoadImage {
    static constexpr int64_t kWindow = 64 * 1024;
    static constexpr int64_t kReach = 4 * kWindow;  // how far ahead a new window is read

    TaxFile& tf;
    UserIo& io;
    std::vector<uint8_t> window;
    int64_t start = 0;
    int64_t length = 0;

    LoadImage(TaxFile& file, UserIo& to) : tf(file), io(to) {}
    void release() {
        std::vector<uint8_t>().swap(window);
        length = 0;
    }
    // The cell record's bytes where a window holds them whole, else null.
    const uint8_t* at(int record) {
        const int64_t offset = record_offset(record);
        const int64_t size = tf.file.file_size;
        if (record < 0 || offset + kRecordSize > size) return nullptr;
        if (offset >= start && offset + kRecordSize <= start + length) return window.data() + (offset - start);
        const bool ahead = length == 0 || (offset >= start + length && offset < start + length + kReach);
        if (!ahead) return nullptr;
        const int64_t n = std::min(kWindow, size - offset);
        window.resize(static_cast<size_t>(n));
        if (!read_bytes(tf.file, io, offset, window.data(), n)) {
            length = 0;
            return nullptr;
        }
        start = offset;
        length = n;
        return window.data();
    }
    // An index record, read on its own: the chain runs apart from the cells.
    bool read(int record, RecordBytes& out) { return read_record(tf.file, io, record, out); }
};

// Whether the file ends before records its forms, lines, tables, free
// list or cells use: a file cut short. A new file, and one whose last
// records were handed out but not yet written whole, end early too, so
// the count in the header alone cannot tell.
bool cut_short(TaxFile& tf, UserIo& io) {
    const int64_t size = tf.file.file_size;
    auto lacks = [&](int record, int64_t bytes) { return record > 0 && record_offset(record) + bytes > size; };
    if (lacks(tf.file.header.free_list_head, kRecordSize)) return true;
    for (int t = 1; t <= std::clamp(table_count(tf), 0, kMaxTables); ++t)
        if (lacks(tf.table_records[t], kTaxTableBytes)) return true;
    for (int i = 1; i <= std::clamp(form_count(tf), 0, kMaxForms); ++i) {
        const int16_t record = tf.forms[i].form_record;
        if (record <= 0) continue;
        if (lacks(record, kRecordSize)) return true;
        RecordBytes bytes;
        if (!read_record(tf.file, io, record, bytes)) continue;
        const FormRecord form = decode_form(bytes);
        const int lines = std::clamp<int>(form.line_count, 0, kMaxLines);
        if (lines == 0) continue;
        if (lacks(form.line_index_record, 2 * lines)) return true;
        if (form.line_index_record <= 0) continue;
        std::vector<uint8_t> index(static_cast<size_t>(2 * lines));
        if (!read_bytes(tf.file, io, record_offset(form.line_index_record), index.data(), 2 * lines)) continue;
        for (int16_t line : decode_line_index(index))
            if (lacks(line, kRecordSize)) return true;
    }
    for (int n = 1; n <= cell_count(tf); ++n) {
        const Cell* cell = cell_at(tf, n);
        if (cell == nullptr || !is_live(*cell)) continue;
        if (lacks(cell->record, kRecordSize) || lacks(cell->rec.dependents_record, kRecordSize)) return true;
    }
    return false;
}

TaxFileOutcome fail_to_read(TaxFileSession& s, TaxFileOutcome outcome) {
    if (outcome == TaxFileOutcome::IoError) s.io->error("Unable to read from file: " + s.name);
    return outcome;
}

}  // namespace

void attach_tax_file(TaxFileSession& s, FileHandle handle, bool writable, std::string name) {
    attach(s, handle, writable, -1, std::move(name));
}

std::string starting_tax_file_name(std::string_view given, std::string_view preferred) {
    if (!given.empty()) return std::string(given);
    if (!preferred.empty()) {
        std::string name(preferred);
        if (is_name_separator(name.back())) name += kTaxFileName;
        return name;
    }
    return kTaxFileName;
}

TaxFileNameParts split_tax_file_name(std::string_view text) {
    TaxFileNameParts parts;
    size_t cut = 0;
    for (size_t i = text.size(); i > 0; --i) {
        if (is_name_separator(text[i - 1])) {
            cut = i;
            break;
        }
    }
    parts.directory = std::string(text.substr(0, cut));
    parts.file = std::string(text.substr(cut, 80));
    if (parts.file.empty()) parts.file = kTaxFileName;
    return parts;
}

bool find_and_open(TaxFileSession& s, bool interactive, bool allow_create, std::string_view name) {
    UserIo& io = *s.io;
    io.scene(Scene::Clear);
    std::string current = starting_tax_file_name(name, s.preferred_location);
    for (;;) {
        if (interactive) {
            TextQuestion ask;
            ask.prompt = "Tax file name (&path): ";
            ask.max_length = 80;
            ask.help = "Enter name and optionally location of TELMIR tax file.";
            if (!io.ask_text(ask, current)) return false;
        }
        const TaxFileNameParts parts = split_tax_file_name(current);
        FileRequest request;
        request.name = parts.file;
        request.directory = parts.directory;
        request.read_only = s.want_read_only;
        request.files = s.files;
        if (interactive) request.offers = kOfferMenu | (allow_create ? kOfferCreate | kOfferRename : 0);
        FileOutcome found = io.locate_file(request);
        switch (found.outcome) {
            case kFileOpened:
                return attach(s, found.handle, found.writable, found.free_bytes, request.directory + request.name);
            case kFileChangeName:
                current = request.directory + request.name;
                continue;
            case kFileCreateNew: {
                std::string directory = split_tax_file_name(s.preferred_location).directory;
                if (create_new_tax_file(s, directory, request.name)) return true;
                current = request.directory + request.name;
                continue;
            }
            default:
                if (found.not_regular) io.error(not_regular_file_text(request.name));
                return false;
        }
    }
}

bool create_new_tax_file(TaxFileSession& s, std::string& directory, std::string_view file) {
    UserIo& io = *s.io;
    TaxFile& tf = *s.tax;
    const int64_t new_file_bytes = record_offset(kFirstCellIndexRecordNumber + 1);
    if (!io.choose_new_file_place(directory, file, new_file_bytes)) return false;
    const std::string path = directory + std::string(file);
    const std::string failed = "Unable to write the new tax file " + std::string(file) + "; nothing was created.";
    // The new file is written whole under another name, synced and renamed
    // into place: a crash or a full disk never leaves a part of it, nor an
    // empty file the next start could not read, under its name; a file it
    // replaces stays until then.
    const std::string fresh = path + "-new";
    FileHandle handle;
    int error = file_open_as(fresh, OpenKind::CreateNew, handle, s.files);
    if (error == EEXIST) {
        // Left by a crash before its rename (a link is removed, not followed).
        file_remove(fresh, s.files);
        error = file_open_as(fresh, OpenKind::CreateNew, handle, s.files);
    }
    if (error != 0) {
        io.error(failed);
        return false;
    }
    record_file_attach(tf.file, handle, free_space(path));
    const int failures = tf.file.write_failures;
    begin_transaction(tf.file);
    bool ok = initialise_new_tax_file(tf, io);
    ok = commit_transaction(tf.file, io) && ok && tf.file.write_failures == failures;
    ok = ok && file_sync(tf.file.disk.handle);
    record_file_close(tf.file);
    ok = ok && file_rename(fresh, path, s.files);
    if (!ok) {
        file_remove(fresh, s.files);
        s.open = false;
        io.error(failed);
        return false;
    }
    FileHandle opened;
    if (!file_open(path, OpenMode::ReadWrite, opened, s.files)) {
        io.error("Found but cannot access file: " + std::string(file));
        return false;
    }
    // The model stays as the new file's records made it.
    if (!attach(s, opened, true, free_space(path), path) || s.read_only) {
        if (s.open) record_file_close(tf.file);
        s.open = false;
        io.error(failed);
        return false;
    }
    return true;
}

TaxFileOutcome read_header_and_directories(TaxFileSession& s) {
    TaxFile& tf = *s.tax;
    UserIo& io = *s.io;
    reset_tax_model(tf);
    tf.file.header_changed = false;
    RecordBytes bytes;
    if (!read_record(tf.file, io, kHeaderRecordNumber, bytes)) return TaxFileOutcome::IoError;
    tf.file.header_image = bytes;
    tf.file.header_image_known = true;
    HeaderRecord header = decode_header(bytes);

    const char letter = header.version.empty() ? '\0' : header.version[0];
    if (letter == 'A') {
        if (!io.caution(std::string("If you use this file with this ") +
                                 "newer version of the ORVEK program you will not be able " +
                                 "to use the file with the older ORVEK program.")) {
            return give_up(s, TaxFileOutcome::Refused);
        }
        convert_version_a_header(header);
        header.needs_validation = true;
        tf.file.header_changed = true;
        s.conversion_pending = true;
    } else if (letter != 'B') {
        io.warning("Tax data file version (" + header.version +
                            ") not compatible with this ORVEK program version.");
        return give_up(s, TaxFileOutcome::Incompatible);
    } else {
        header.version = "B";
    }

    // Counts beyond the format's limits are cut to them. Records the file
    // already holds were handed out, whatever record_count says: appending
    // over them would give one record two owners. These repairs are made in
    // memory only; the file changes when the user changes something, saves
    // or validates.
    const HeaderRecord stored = header;
    header.form_count = std::clamp<int16_t>(header.form_count, 0, kMaxForms);
    header.table_count = std::clamp<int16_t>(header.table_count, 0, kMaxTables);
    if (header.cell_count < 0) header.cell_count = 0;
    const int64_t held = (tf.file.file_size + kRecordSize - 1) / kRecordSize;
    int64_t records = header.record_count;
    if (records < kFirstAllocatedRecord) records = kFirstAllocatedRecord;
    if (records < held) records = held > INT16_MAX ? INT16_MAX : held;
    header.record_count = static_cast<int16_t>(records);
    tf.file.header = header;
    bool damaged = stored.form_count != header.form_count || stored.table_count != header.table_count ||
                   stored.cell_count != header.cell_count || stored.record_count != header.record_count;

    if (!load_free_list_head(tf.file, io)) damaged = true;

    tf.changed.form_directory = false;
    if (form_count(tf) > 0 && read_record(tf.file, io, kFormDirectoryRecordNumber, bytes)) {
        const FormDirectoryRecord directory = decode_form_directory(bytes);
        for (int i = 1; i <= form_count(tf); ++i) {
            Form& form = tf.forms[i];
            form.form_record = directory.form_records[i - 1];
            form.form_id = directory.form_ids[i - 1];
            RecordBytes form_bytes{};
            if (!allocated_records(tf, form.form_record) || !read_record(tf.file, io, form.form_record, form_bytes))
                damaged = true;
            const FormRecord rec = decode_form(form_bytes);
            form.name = rec.name;
            form.round_off = rec.round_off != 0;
            form.underline_amounts = rec.underline_amounts != 0;
        }
    }

    tf.changed.table_directory = false;
    if (table_count(tf) > 0 && read_record(tf.file, io, kTableDirectoryRecordNumber, bytes)) {
        const TableDirectoryRecord directory = decode_table_directory(bytes);
        for (int t = 1; t <= table_count(tf); ++t) {
            tf.table_records[t] = directory.table_records[t - 1];
            if (!allocated_records(tf, tf.table_records[t], kTaxTableRecords)) damaged = true;
        }
        load_tables(tf, io);
    }
    if (damaged) {
        io.warning(kTaxFileDamaged);
        s.damage_warned = true;
    }
    return TaxFileOutcome::Opened;
}

TaxFileOutcome load_cells(TaxFileSession& s) {
    TaxFile& tf = *s.tax;
    UserIo& io = *s.io;
    tf.changed.cell_index = false;
    const StoreBuild built = build_cell_store(tf, io);
    if (built == StoreBuild::NoPointerMemory) return give_up(s, TaxFileOutcome::NoMemory);
    bool complete = built == StoreBuild::Ok;

    EvaluationContext local;
    EvaluationContext& ctx = evaluation_for(s, local);

    io.progress_begin(ProgressKind::ReadingCells);

    const int count = cell_count(tf);
    LoadImage image(tf, io);
    std::bitset<1 << 16> walked;  // every 16-bit record number
    int16_t record = kFirstCellIndexRecordNumber;
    int n = 1;
    while (n <= count) {
        const bool repeated = walked[static_cast<uint16_t>(record)];
        if (repeated || (record != kFirstCellIndexRecordNumber && !allocated_records(tf, record))) {
            complete = false;
            break;
        }
        RecordBytes bytes;
        if (!image.read(record, bytes)) {
            complete = false;
            break;
        }
        walked[static_cast<uint16_t>(record)] = true;
        const CellIndexRecord index = decode_cell_index(bytes);
        for (int k = 0; k < kCellsPerIndexRecord && n <= count; ++k, ++n) {
            Cell* cell = cell_at(tf, n);
            if (cell == nullptr) {  // the store could not be built whole
                complete = false;
                n = count + 1;
                break;
            }
            const int16_t entry = index.cell_records[k];
            if (entry <= 0) {
                cell->record = entry;
                continue;
            }
            io.progress_count(ProgressKind::ReadingCells, 0, count - n);
            const uint8_t* cell_bytes = image.at(entry);
            RecordBytes read_alone;
            if (cell_bytes == nullptr && image.read(entry, read_alone)) cell_bytes = read_alone.data();
            if (cell_bytes == nullptr) {
                // Nothing usable at that record: the number is treated as
                // free in memory; the file keeps its entry until saved.
                *cell = Cell{};
                complete = false;
                continue;
            }
            take_cell(tf, cell_bytes, entry, n);
            cell->mark_a = static_cast<uint8_t>(cell->rec.dependents_count & 0xFF);
            calculate_loaded_cell(ctx, *cell, n);
        }
        if (n > count) break;
        if (index.next == kNoRecord) {
            complete = false;  // the chain ends before the cell count
            break;
        }
        record = index.next;
    }
    io.progress_end(ProgressKind::ReadingCells);
    image.release();  // before the recalculation takes its own memory

    if (!s.damage_warned && cut_short(tf, io)) {
        io.warning(kTaxFileDamaged);
        s.damage_warned = true;
    }
    if (s.conversion_pending) convert_version_a(s);
    recalculate_all(ctx);
    return complete ? TaxFileOutcome::Opened : TaxFileOutcome::Damaged;
}


TaxFileOutcome read_and_load(TaxFileSession& s, bool report) {
    const TaxFileOutcome header = read_header_and_directories(s);
    if (!usable(header)) return report ? fail_to_read(s, header) : header;
    const TaxFileOutcome cells = load_cells(s);
    if (report && cells == TaxFileOutcome::Damaged)
        s.io->error("Error reading data cells in tax file; indicates probable corruption of file");
    return cells;
}

TaxFileOutcome open_and_load(TaxFileSession& s, std::string_view name) {
    if (!find_and_open(s, true, true, name)) return TaxFileOutcome::Missing;
    return read_and_load(s, true);
}

bool close_tax_file(TaxFileSession& s) {
    if (!s.open) return true;
    TaxFile& tf = *s.tax;
    bool ok = true;
    // The save reaches the file whole or not at all.
    if (!tf.file.writes_disabled) {
        begin_transaction(tf.file);
        ok = save_all(tf, *s.io);
        if (!commit_transaction(tf.file, *s.io)) {
            if (!tf.file.changed_elsewhere) s.io->error(kTaxFileNotWritten);
            tf.file.writes_disabled = true;
            ok = false;
        }
    }
    if (!tf.file.disk.path.empty()) s.name = tf.file.disk.path;
    if (!record_file_close(tf.file)) ok = false;
    tf.file.disk.handle = FileHandle{};
    s.open = false;
    return ok;
}

TaxFileOutcome change_tax_file(TaxFileSession& s) {
    close_tax_file(s);
    release_cell_store(*s.tax);
    if (!find_and_open(s, true, true, "")) return TaxFileOutcome::Missing;
    const TaxFileOutcome header = read_header_and_directories(s);
    if (!usable(header)) return fail_to_read(s, header);
    return load_cells(s);
}

SaveOutcome intermediate_save(TaxFileSession& s) {
    UserIo& io = *s.io;
    if (s.tax->file.writes_disabled) {
        io.error("No 'save' necessary since file is protected from writing.");
        return SaveOutcome::NotSaved;
    }
    io.status("Intermediate file save in progress");
    const bool ok = close_tax_file(s);
    const std::string name = s.name;
    // The file as this program last wrote or read it: the model stays in
    // memory, so a file another program changed meanwhile is not this one.
    RecordFile& file = s.tax->file;
    const FileIdentity last = file.identity;
    const bool last_known = file.identity_known && !file.changed_elsewhere;
    const bool reopened = find_and_open(s, false, false, name);
    io.status_clear();
    if (!reopened) {
        io.error("Unable to re-open file: " + name);
        release_cell_store(*s.tax);
        return SaveOutcome::ReopenFailed;
    }
    if (last_known && file.identity_known && !(file.identity == last) && !file.writes_disabled) {
        file.identity = last;
        guard_file_identity(file, io);
        return SaveOutcome::NotSaved;
    }
    return ok ? SaveOutcome::Saved : SaveOutcome::NotSaved;
}

}  // namespace orvek
