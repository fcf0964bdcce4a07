/*
 * Moves fixed-size records and raw byte ranges between memory and an open tax file, while tracking
 * its size, remaining disk space and write failures. Record and header calls go down to read_bytes
 * and write_bytes, which position the file before each transfer. Attach a handle before using the
 * rest. Once writes_disabled is set, writes are refused while reads still go ahead.
 */
#include "taxfile/record_io.h"

#include <algorithm>
#include <string>

#include "taxfile/free_list.h"

namespace orvek {

namespace {

// Positions at offset, trying twice; only the first miss is reported.
bool position(RecordFile& file, UserIo& io, int64_t offset, const char* what) {
    // A seek counts as good only when it lands exactly on the requested offset. The second attempt
    // is silent, so one bad position gives one message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int64_t reached = file_seek(file.handle, offset);
        if (reached == offset) return true;
        if (attempt == 0)
            io.internal_error(std::string("Lseek on ") + what + " failed. Sought=" + std::to_string(offset) +
                                   " found=" + std::to_string(reached));
    }
    return false;
}

// Always returns false so that callers can return its result directly. The first failure is only
// counted; the second tells the user and disables writing, which also keeps the message from being
// repeated.
bool write_failed(RecordFile& file, UserIo& io) {
    ++file.write_failures;
    if (file.write_failures > 1 && !file.writes_disabled) {
        io.error("Error during writing to TELMIR tax file. Please exit, make copy of file, and retry "
                 "operation.");
        file.writes_disabled = true;
    }
    return false;
}

}  // namespace

bool record_file_attach(RecordFile& file, FileHandle handle, int64_t disk_space) {
    file.handle = handle;
    file.disk_space = disk_space > kMaxFileOffset ? kMaxFileOffset : disk_space;
    file.header_changed = false;
    file.header_image_known = false;
    file.free_list_changed = false;
    // The position reached by seeking to the end is the file's size. A failed seek is stored as
    // size 0 and reported through the result.
    int64_t size = file_seek(file.handle, 0, true);
    file.file_size = size < 0 ? 0 : size;
    return size >= 0;
}

bool record_file_close(RecordFile& file) {
    if (!file.handle.is_open()) return true;
    return file_close(file.handle);
}

bool read_bytes(RecordFile& file, UserIo& io, int64_t offset, void* buffer, int64_t length) {
    // An offset equal to the file size passes this check; a nonzero read there then comes back
    // short and fails below.
    if (offset < 0 || offset > file.file_size || length < 0) return false;
    if (!position(file, io, offset, "read")) return false;
    int64_t count = file_read(file.handle, buffer, length);
    if (count != length) {
        io.internal_error("Incomplete read: num requested=" + std::to_string(length) +
                               ";  num read=" + std::to_string(count < 0 ? 0 : count) +
                               ";  offset=" + std::to_string(offset));
        return false;
    }
    return true;
}

bool write_bytes(RecordFile& file, UserIo& io, int64_t offset, const void* buffer, int64_t length) {
    if (file.writes_disabled) return false;
    // A damaged record number must not grow the file past what its 32-bit
    // offsets can address; such a write fails like any other.
    if (offset < 0 || length < 0 || offset + length > kMaxFileOffset) return write_failed(file, io);
    if (offset + length > file.file_size) {
        file.file_size = offset + length;
        // A negative disk_space is left as it is; otherwise the count stops at 0 instead of going
        // negative.
        if (file.disk_space >= 0) file.disk_space = file.disk_space > length ? file.disk_space - length : 0;
    }
    if (!position(file, io, offset, "write")) return write_failed(file, io);
    int64_t count = file_write(file.handle, buffer, length);
    if (count != length) {
        io.internal_error("Incomplete write: num requested=" + std::to_string(length) + ";  " +
                               "num written=" + std::to_string(count < 0 ? 0 : count) + ";  " +
                               "offset=" + std::to_string(offset));
        return write_failed(file, io);
    }
    return true;
}

bool read_record(RecordFile& file, UserIo& io, int record, RecordBytes& bytes) {
    return read_bytes(file, io, record_offset(record), bytes.data(), kRecordSize);
}

bool write_record(RecordFile& file, UserIo& io, int record, const RecordBytes& bytes) {
    return write_bytes(file, io, record_offset(record), bytes.data(), kRecordSize);
}

bool write_header(RecordFile& file, UserIo& io) {
    if (file.writes_disabled) return false;
    if (!file.header_changed) return true;
    const RecordBytes owned = encode_header(file.header);
    // Start from the last known image so that header bytes the program does not manage survive the
    // rewrite. Only bytes 0-1 and 12-23 are always replaced; without an image, everything comes
    // from the encoded header.
    RecordBytes bytes = file.header_image_known ? file.header_image : owned;
    constexpr int kVersionBytes = 2, kFirstCount = 12, kValidationWord = 24;
    std::copy_n(owned.begin(), kVersionBytes, bytes.begin());
    std::copy(owned.begin() + kFirstCount, owned.begin() + kValidationWord, bytes.begin() + kFirstCount);
    // The validation word is stored low byte first, so bytes 1, 0 mean one. Any other stored value
    // is kept unless needs_validation is set or no image is known.
    const bool stored_one = bytes[kValidationWord] == 1 && bytes[kValidationWord + 1] == 0;
    if (file.header.needs_validation || stored_one || !file.header_image_known)
        std::copy_n(owned.begin() + kValidationWord, 2, bytes.begin() + kValidationWord);
    if (!write_record(file, io, kHeaderRecordNumber, bytes)) return false;
    // Reached only after a successful write. On failure header_changed stays set, so a later call
    // tries again.
    file.header_image = bytes;
    file.header_image_known = true;
    file.header_changed = false;
    return true;
}

bool write_empty_tax_file(RecordFile& file, UserIo& io) {
    EmptyTaxFileRecords empty = empty_tax_file_records();
    file.header = empty.header;
    // The image written below already contains this header, so no separate header write is
    // pending.
    file.header_changed = false;
    reset_free_list_image(file);
    file.free_list_changed = false;
    std::vector<uint8_t> image = empty_tax_file_image();
    return write_bytes(file, io, 0, image.data(), static_cast<int64_t>(image.size()));
}

}  // namespace orvek
