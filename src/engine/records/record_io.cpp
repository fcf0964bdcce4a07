/*
 * Moves every byte of the tax file between callers and its journaled disk file, and decides when
 * writing must stop. The record and header functions reduce to read_bytes and write_bytes, which
 * work through the transaction's overlay; changes reach the disk when the outermost transaction
 * commits. Two sizes are kept: disk.size for what is on disk, and file_size, which also counts
 * uncommitted growth and falls back when a commit fails. Attach comes first, then the check, then
 * reads and writes. Repeated write failures or a foreign change set writes_disabled, which later
 * writes test first.
 */
#include "records/record_io.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "records/free_list.h"
#include "records/record_fields.h"

namespace orvek {

namespace {

// Positions at offset, trying twice; only the first miss is reported.
bool position(RecordFile& file, UserIo& io, int64_t offset, const char* what) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int64_t reached = file_seek(file.disk.handle, offset);
        if (reached == offset) return true;
        if (attempt == 0)
            io.internal_error(std::string("Lseek on ") + what + " failed. Sought=" + std::to_string(offset) +
                                   " found=" + std::to_string(reached));
    }
    return false;
}

// With no path the identity stays unknown, and guard_file_identity then lets writes through
// unchecked.
void remember_identity(RecordFile& file) {
    file.identity_known = !file.disk.path.empty() && file_identity(file.disk.handle, file.identity);
}

// Returns false so that callers can return its result directly. The first failure is only counted;
// the second shows the message and disables writing, and later ones stay silent.
bool write_failed(RecordFile& file, UserIo& io) {
    ++file.write_failures;
    if (file.write_failures > 1 && !file.writes_disabled) {
        io.error("Error during writing to TELMIR tax file. Please exit, make copy of file, and retry "
                 "operation.");
        file.writes_disabled = true;
    }
    return false;
}

void incomplete_read(UserIo& io, int64_t requested, int64_t read, int64_t offset) {
    io.internal_error("Incomplete read: num requested=" + std::to_string(requested) +
                      ";  num read=" + std::to_string(read < 0 ? 0 : read) + ";  offset=" + std::to_string(offset));
}

// The commit's troubles in the record layer's words.
struct RecordWriteReport final : WriteReport {
    UserIo& io;
    explicit RecordWriteReport(UserIo& to) : io(to) {}
    void seek_missed(int64_t sought, int64_t found) override {
        io.internal_error("Lseek on write failed. Sought=" + std::to_string(sought) + " found=" + std::to_string(found));
    }
    void write_short(int64_t requested, int64_t written, int64_t offset) override {
        io.internal_error("Incomplete write: num requested=" + std::to_string(requested) + ";  " +
                          "num written=" + std::to_string(written) + ";  " + "offset=" + std::to_string(offset));
    }
    void failed(std::string_view text) override { io.internal_error(text); }
};

}  // namespace

bool record_file_attach(RecordFile& file, FileHandle handle, int64_t disk_space, std::string path) {
    journal_attach(file.disk, handle, std::move(path));
    // Writes go in place at the commit, each positioned twice at most.
    file.disk.seek_attempts = 2;
    file.changed_elsewhere = false;
    remember_identity(file);
    // An unknown space of -1 passes through the cap unchanged.
    file.disk_space = disk_space > kMaxFileOffset ? kMaxFileOffset : disk_space;
    file.header_changed = false;
    file.header_image_known = false;
    file.free_list_changed = false;
    file.file_size = file.disk.size;
    return handle.is_open();
}

OpenCheck record_file_check(RecordFile& file, bool writable, UserIo& io, std::string& held_by) {
    const OpenCheck check = check_at_open(file.disk, writable, io, held_by);
    file.file_size = file.disk.size;
    // Taken after the check, so that size and identity describe the file as the check left it.
    remember_identity(file);
    return check;
}

bool record_file_close(RecordFile& file) { return journal_close(file.disk); }

void begin_transaction(RecordFile& file) { begin_transaction(file.disk); }

bool commit_transaction(RecordFile& file, UserIo& io) {
    if (!in_transaction(file.disk)) return true;
    // Only at the outermost level: a nested commit must still go through end_transaction. An empty
    // transaction counts as success even with writes disabled.
    if (file.writes_disabled && file.disk.depth == 1) {
        // Nothing more reaches the file; what this transaction wrote is lost.
        const bool lost = !file.disk.written.empty();
        abandon_transaction(file.disk);
        file.file_size = file.disk.size;
        return !lost;
    }
    RecordWriteReport report(io);
    // The identity check runs as part of the commit. Its refusal comes back as Failed with
    // changed_elsewhere set.
    const CommitResult result = end_transaction(file.disk, report, [&] { return guard_file_identity(file, io); });
    switch (result) {
        case CommitResult::Nested:
        case CommitResult::Nothing: return true;
        case CommitResult::Written:
            file.file_size = file.disk.size;
            remember_identity(file);
            return true;
        case CommitResult::Failed: break;
    }
    // write_bytes raised file_size for growth that never reached the disk; this takes it back.
    file.file_size = file.disk.size;
    // Leaves before remember_identity, which would otherwise adopt the other program's file as our
    // own. The user has been told already, so no write failure is counted.
    if (file.changed_elsewhere) return false;
    // Our own writes, and their roll-back, changed the file's time.
    remember_identity(file);
    write_failed(file, io);
    return false;
}

bool read_bytes(RecordFile& file, UserIo& io, int64_t offset, void* buffer, int64_t length) {
    if (offset < 0 || offset > file.file_size || length < 0) return false;
    JournaledFile& disk = file.disk;
    auto* bytes = static_cast<uint8_t*>(buffer);
    const int64_t end = offset + length;
    // What the file holds, unless the pages held cover it all; beyond the
    // file's end only the transaction's own pages.
    const int64_t on_disk = std::clamp<int64_t>(std::min(end, disk.size) - offset, 0, length);
    // Example: with disk.size 600 and file_size 800, 100 bytes at 550 give on_disk 50. Those 50
    // come from the disk, the other 50 start as zeros, and the overlay is then laid over both.
    if (on_disk > 0 && !overlay_covers(disk, offset, length)) {
        if (!position(file, io, offset, "read")) return false;
        const int64_t count = file_read(disk.handle, bytes, on_disk);
        if (count != on_disk) {
            incomplete_read(io, length, count, offset);
            return false;
        }
    }
    if (on_disk < length) std::fill(bytes + on_disk, bytes + length, uint8_t{0});
    overlay_read(disk, offset, bytes, length);
    // The buffer is filled even when the read runs past the end, but the answer is false: with
    // file_size 650, 100 bytes at 600 are reported as 50 read.
    if (end > file.file_size) {
        incomplete_read(io, length, file.file_size - offset, offset);
        return false;
    }
    return true;
}

bool write_bytes(RecordFile& file, UserIo& io, int64_t offset, const void* buffer, int64_t length) {
    if (file.writes_disabled) return false;
    // A damaged record number must not grow the file past what its 32-bit
    // offsets can address; such a write fails like any other.
    if (offset < 0 || length < 0 || offset + length > kMaxFileOffset) return write_failed(file, io);
    const bool alone = !in_transaction(file.disk);
    if (alone) begin_transaction(file.disk);
    if (!overlay_write(file.disk, offset, buffer, length)) {
        // The part of a record not written could not be read first.
        incomplete_read(io, kRecordSize, 0, offset - offset % kRecordSize);
        // Only a transaction begun here is dropped; an enclosing one stays open for its owner to
        // end.
        if (alone) abandon_transaction(file.disk);
        return write_failed(file, io);
    }
    if (offset + length > file.file_size) {
        file.file_size = offset + length;
        // The floor of 0 keeps a known space from turning into a negative value, which would mean
        // unknown.
        if (file.disk_space >= 0) file.disk_space = file.disk_space > length ? file.disk_space - length : 0;
    }
    // Inside a transaction true means only that the overlay holds the bytes; a disk failure shows
    // at the commit.
    return alone ? commit_transaction(file, io) : true;
}

bool guard_file_identity(RecordFile& file, UserIo& io) {
    if (file.disk.path.empty() || !file.identity_known || file.disk.handle.memory != nullptr) return true;
    FileIdentity open_file, named;
    // Two comparisons are needed: the handle against the remembered identity finds a file changed
    // in place, and the name against the handle finds another file put under the same name.
    const bool same = file_identity(file.disk.handle, open_file) && name_identity(file.disk.path, named) &&
                      open_file == file.identity && named == open_file;
    if (same) return true;
    // The file can no longer be written as this program holds it: a copy of
    // the whole file is not kept, and writing records into another
    // program's file would mix the two.
    const std::string name = shown_file_name(file.disk.path);
    io.warning(name + " has been changed by another program since ORVEK last read or wrote it.");
    io.error("Nothing more will be written to " + name + " in this run.");
    file.writes_disabled = true;
    file.changed_elsewhere = true;
    return false;
}

bool read_record(RecordFile& file, UserIo& io, int record, RecordBytes& bytes) {
    return read_bytes(file, io, record_offset(record), bytes.data(), kRecordSize);
}

// A negative record number gives a negative offset, which write_bytes counts as a failed write;
// read_record just returns false for it.
bool write_record(RecordFile& file, UserIo& io, int record, const RecordBytes& bytes) {
    return write_bytes(file, io, record_offset(record), bytes.data(), kRecordSize);
}

bool write_header(RecordFile& file, UserIo& io) {
    if (file.writes_disabled) return false;
    if (!file.header_changed) return true;
    const RecordBytes owned = encode_header(file.header);
    // Without a known image there is nothing to preserve, so the encoded header is written whole.
    RecordBytes bytes = file.header_image_known ? file.header_image : owned;
    for_each_field(kHeaderFields, [&](const auto& row) {
        const FieldExtent at = field_extent(row);
        if constexpr (std::is_same_v<std::decay_t<decltype(row)>, FlagField<HeaderRecord>>) {
            const bool stored_one = bytes[at.offset] == 1 && bytes[at.offset + 1] == 0;
            // With the flag clear, stored bytes 2 and 0 stay as they are, while 1 and 0 are
            // overwritten, since they would read as set.
            if (!file.header.needs_validation && !stored_one && file.header_image_known) return;
        }
        std::copy_n(owned.begin() + at.offset, at.width, bytes.begin() + at.offset);
    });
    if (!write_record(file, io, kHeaderRecordNumber, bytes)) return false;
    // Updated only after the write succeeded; otherwise header_changed stays set and the next call
    // tries again.
    file.header_image = bytes;
    file.header_image_known = true;
    file.header_changed = false;
    return true;
}

bool write_empty_tax_file(RecordFile& file, UserIo& io) {
    EmptyTaxFileRecords empty = empty_tax_file_records();
    file.header = empty.header;
    // The image written below already contains record 0, so no header rewrite is due.
    file.header_changed = false;
    reset_free_list_image(file);
    file.free_list_changed = false;
    std::vector<uint8_t> image = empty_tax_file_image();
    // A single call, so outside a transaction the whole image commits together.
    return write_bytes(file, io, 0, image.data(), static_cast<int64_t>(image.size()));
}

}  // namespace orvek
