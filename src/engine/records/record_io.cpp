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
        int64_t reached = file_seek(file.handle, offset);
        if (reached == offset) return true;
        if (attempt == 0)
            io.internal_error(std::string("Lseek on ") + what + " failed. Sought=" + std::to_string(offset) +
                                   " found=" + std::to_string(reached));
    }
    return false;
}

// The file name as the user knows it: the last part of the path.
std::string shown_name(const RecordFile& file) {
    const size_t cut = file.path.find_last_of("/\\:");
    return cut == std::string::npos ? file.path : file.path.substr(cut + 1);
}

void remember_identity(RecordFile& file) { file.identity_known = file_identity(file.handle, file.identity); }

// The mirror written whole to target through a new file beside it; the
// file attached afterwards is the new one. Nothing said on failure.
bool write_mirror_to(RecordFile& file, const std::string& target) {
    if (file.handle.memory != nullptr) {
        file.handle.memory->bytes.assign(file.mirror.begin(), file.mirror.end());
        file.file_size = static_cast<int64_t>(file.mirror.size());
        remember_identity(file);
        return true;
    }
    const std::string temp = staging_name(target);
    const int64_t size = static_cast<int64_t>(file.mirror.size());
    FileHandle fresh;
    if (!file_create(temp, fresh)) {
        // A folder that takes no new file still lets the file itself be
        // written: then the whole file is written in place, which is all
        // that can be done there.
        const size_t cut = target.find_last_of("/\\:");
        const std::string folder = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
        if (target != file.path || directory_writable(folder) || !file.handle.is_open()) return false;
        const bool written = file_seek(file.handle, 0) == 0 &&
                             (size == 0 || file_write(file.handle, file.mirror.data(), size) == size) &&
                             file_sync(file.handle);
        if (written) {
            file.file_size = std::max(file.file_size, size);
            remember_identity(file);
        }
        return written;
    }
    // The new file keeps the old one's permissions.
    if (file.handle.is_open()) file_copy_mode(file.handle, fresh);
    const bool written = size == 0 || file_write(fresh, file.mirror.data(), size) == size;
    if (!written || !file_sync(fresh) || !file_rename(temp, target)) {
        file_close(fresh);
        file_remove(temp);
        return false;
    }
    if (file.handle.is_open()) file_close(file.handle);
    file.handle = fresh;
    file.path = target;
    file.file_size = size;
    remember_identity(file);
    return true;
}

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

bool record_file_attach(RecordFile& file, FileHandle handle, int64_t disk_space, std::string path,
                        bool writable) {
    file.handle = handle;
    file.path = std::move(path);
    file.staging = 0;
    file.staged_changes = false;
    if (writable) {
        file.mirror_known = file_read_all(file.handle, file.mirror);
    } else {
        FileBytes().swap(file.mirror);
        file.mirror_known = false;
    }
    file.identity_known = file_identity(file.handle, file.identity);
    file.disk_space = disk_space > kMaxFileOffset ? kMaxFileOffset : disk_space;
    file.header_changed = false;
    file.header_image_known = false;
    file.free_list_changed = false;
    int64_t size = file_seek(file.handle, 0, true);
    file.file_size = size < 0 ? 0 : size;
    return size >= 0;
}

bool record_file_close(RecordFile& file) {
    if (!file.handle.is_open()) return true;
    return file_close(file.handle);
}

bool read_bytes(RecordFile& file, UserIo& io, int64_t offset, void* buffer, int64_t length) {
    if (offset < 0 || offset > file.file_size || length < 0) return false;
    if (file.staging > 0) {
        const int64_t size = static_cast<int64_t>(file.mirror.size());
        const int64_t count = std::clamp<int64_t>(size - offset, 0, length);
        if (count > 0) std::copy_n(file.mirror.begin() + offset, count, static_cast<uint8_t*>(buffer));
        if (count == length) return true;
        io.internal_error("Incomplete read: num requested=" + std::to_string(length) +
                          ";  num read=" + std::to_string(count) + ";  offset=" + std::to_string(offset));
        return false;
    }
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
    if (file.staging == 0 && !guard_file_identity(file, io)) return false;
    if (offset + length > file.file_size) {
        file.file_size = offset + length;
        if (file.disk_space >= 0) file.disk_space = file.disk_space > length ? file.disk_space - length : 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    auto keep = [&] {
        if (!file.mirror_known) return;
        if (static_cast<int64_t>(file.mirror.size()) < offset + length)
            file.mirror.resize(static_cast<size_t>(offset + length), 0);
        std::copy_n(bytes, length, file.mirror.begin() + offset);
    };
    if (file.staging > 0) {
        keep();
        file.staged_changes = true;
        return true;
    }
    if (!position(file, io, offset, "write")) return write_failed(file, io);
    int64_t count = file_write(file.handle, buffer, length);
    if (count != length) {
        io.internal_error("Incomplete write: num requested=" + std::to_string(length) + ";  " +
                               "num written=" + std::to_string(count < 0 ? 0 : count) + ";  " +
                               "offset=" + std::to_string(offset));
        // What reached the disk is unknown now: the mirror no longer tells.
        file.mirror_known = false;
        return write_failed(file, io);
    }
    keep();
    if (!file.path.empty()) remember_identity(file);
    return true;
}

std::string staging_name(std::string_view path) {
    std::string name(path);
    if (!name.empty()) name.back() = '$';
    return name;
}

bool begin_staging(RecordFile& file, UserIo& io) {
    if (file.writes_disabled) return false;
    if (file.staging > 0) {
        ++file.staging;
        return true;
    }
    if (!guard_file_identity(file, io)) return false;
    // Without a whole copy in memory the run goes straight to the file.
    if (!file.mirror_known) return true;
    file.staging = 1;
    file.staged_changes = false;
    return true;
}

bool commit_staging(RecordFile& file, UserIo& io) {
    if (file.staging == 0) return true;
    if (--file.staging > 0) return true;
    if (!file.staged_changes) return true;
    file.staged_changes = false;
    if (write_mirror_to(file, file.path)) return true;
    // The disk still holds the file as it was before the run.
    file.mirror_known = file_read_all(file.handle, file.mirror);
    file.file_size = static_cast<int64_t>(file.mirror.size());
    return false;
}

bool guard_file_identity(RecordFile& file, UserIo& io) {
    if (file.path.empty() || !file.identity_known || file.handle.memory != nullptr) return true;
    FileIdentity open_file, named;
    const bool same = file_identity(file.handle, open_file) && name_identity(file.path, named) &&
                      open_file == file.identity && named == open_file;
    if (same) return true;
    const std::string name = shown_name(file);
    io.warning(name + " has been changed by another program since ORVEK last read or wrote it.");
    if (file.mirror_known) {
        YesNoQuestion question;
        question.text = "Write the tax file as ORVEK holds it over " + name + "? (No: write it to a new file)";
        question.yes_default = true;
        question.offer_cancel = true;
        const Answer answer = io.yes_no(question);
        if (answer == Answer::Yes && write_mirror_to(file, file.path)) return true;
        if (answer == Answer::No) {
            TextQuestion ask;
            ask.prompt = "New tax file name (&path): ";
            ask.max_length = 80;
            ask.allow_empty = false;
            std::string target = file.path;
            if (io.ask_text(ask, target) && !target.empty() && write_mirror_to(file, target)) return true;
        }
    }
    io.error("Nothing more will be written to " + name + " in this run.");
    file.writes_disabled = true;
    return false;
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
    RecordBytes bytes = file.header_image_known ? file.header_image : owned;
    for_each_field(kHeaderFields, [&](const auto& row) {
        const FieldExtent at = field_extent(row);
        if constexpr (std::is_same_v<std::decay_t<decltype(row)>, FlagField<HeaderRecord>>) {
            const bool stored_one = bytes[at.offset] == 1 && bytes[at.offset + 1] == 0;
            if (!file.header.needs_validation && !stored_one && file.header_image_known) return;
        }
        std::copy_n(owned.begin() + at.offset, at.width, bytes.begin() + at.offset);
    });
    if (!write_record(file, io, kHeaderRecordNumber, bytes)) return false;
    file.header_image = bytes;
    file.header_image_known = true;
    file.header_changed = false;
    return true;
}

bool write_empty_tax_file(RecordFile& file, UserIo& io) {
    EmptyTaxFileRecords empty = empty_tax_file_records();
    file.header = empty.header;
    file.header_changed = false;
    reset_free_list_image(file);
    file.free_list_changed = false;
    std::vector<uint8_t> image = empty_tax_file_image();
    return write_bytes(file, io, 0, image.data(), static_cast<int64_t>(image.size()));
}

}  // namespace orvek
