// File services as the program uses them: binary files by handle, DOS-style
// names mapped onto this file system, text lines, look-ups and probes.
// Every failure comes back as a result; nothing here talks to the user.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvek {

// A file held in memory, for fuzzing and benchmarks: the same calls work on
// it as on a file on disk, without a system call. The caller owns it and
// keeps it alive while a handle refers to it.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    int64_t position = 0;
    bool writable = true;
    // Writes that would take the file past this size come back short, as
    // on a full disk (-1: no limit).
    int64_t capacity = -1;
};

struct FileHandle {
    int fd = -1;
    MemoryFile* memory = nullptr;
    bool is_open() const { return fd >= 0 || memory != nullptr; }
};

inline FileHandle memory_handle(MemoryFile& file) {
    FileHandle h;
    h.memory = &file;
    return h;
}

// What makes a file the same file: a replaced file has another inode, a
// file another program wrote has another size or time.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};
// Of the open file (a memory file: its size only).
bool file_identity(FileHandle& handle, FileIdentity& out);
// Of whatever the name names now.
bool name_identity(std::string_view name, FileIdentity& out);

enum class OpenMode { ReadWrite, ReadOnly };

// Maps a DOS-style name (backslashes, optional drive letter) to a path here.
// A name is matched exactly first and then ignoring case, component by
// component, so files copied from old media in either case are found.
// Returns false for a name that cannot mean anything here: an empty name, or
// one with a drive letter ("C:\\TELMIR.TAX"), since drives do not exist on
// this system; callers then report the place as missing. Components that do
// not exist keep the case they were typed in.
bool resolve_path(std::string_view dos_name, std::string& path);

bool file_open(std::string_view name, OpenMode mode, FileHandle& handle);
bool file_open_append(std::string_view name, FileHandle& handle);
bool file_create(std::string_view name, FileHandle& handle);  // empties an existing file
// A file that did not exist: fails when the name is taken, in one step, so
// that nothing is ever written over a file another run made meanwhile.
bool file_create_new(std::string_view name, FileHandle& handle);
bool file_close(FileHandle& handle);

// Positions at a byte offset from the start (or the end when from_end) and
// returns the offset actually reached, or -1.
int64_t file_seek(FileHandle& handle, int64_t offset, bool from_end = false);
// Byte counts actually moved; fewer at end of file or on a full disk, -1 on error.
int64_t file_read(FileHandle& handle, void* buffer, int64_t count);
int64_t file_write(FileHandle& handle, const void* buffer, int64_t count);
int64_t file_size(FileHandle& handle);
// count bytes from offset, without moving the file's position or counting
// as a read for the fault layer: the count read, -1 on an error.
int64_t file_read_at(FileHandle& handle, int64_t offset, void* buffer, int64_t count);
// Every byte of the file into a vector of bytes (of any allocator), without
// moving its position or counting as a read for the fault layer. False,
// with bytes empty, when it cannot be read whole.
template <typename Bytes>
bool file_read_all(FileHandle& handle, Bytes& bytes) {
    bytes.clear();
    const int64_t size = handle.is_open() ? file_size(handle) : -1;
    if (size < 0) return false;
    bytes.resize(static_cast<size_t>(size));
    if (size > 0 && file_read_at(handle, 0, bytes.data(), size) != size) {
        bytes.clear();
        return false;
    }
    return true;
}
// Data on the disk before it returns (nothing to do for a memory file).
bool file_sync(FileHandle& handle);
// Gives `to` the permission bits of `from` (nothing for memory files).
bool file_copy_mode(FileHandle& from, FileHandle& to);
// Replaces `to` by `from` in one step (both are DOS-style names).
bool file_rename(std::string_view from, std::string_view to);
bool file_remove(std::string_view name);

// The first `length` bytes of an open file, mapped read-only for reading
// a whole file at once without copying it. Fails (the caller then reads)
// when the file is shorter, the system refuses, or a fault is armed, so
// that injected faults meet the reads and seeks they always met.
struct FileMapping {
    const uint8_t* data = nullptr;
    int64_t length = 0;
    FileMapping() = default;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;
    ~FileMapping();
};
bool file_map(FileHandle& handle, int64_t length, FileMapping& mapping);
// Gives the mapping back (the destructor does it too); it is empty afterwards.
void file_unmap(FileMapping& mapping);
// The pages of a part of the mapping (offset a multiple of the page size)
// stop counting as the program's memory; the bytes stay readable, the file
// gives them again when touched.
void file_map_forget(FileMapping& mapping, int64_t offset, int64_t length);

// exists is false for a missing file (and for a folder of that name); the
// result is false only when the name cannot be looked up at all.
bool file_lookup(std::string_view name, bool& exists, int64_t& size);
// The attribute probe: may this file be written? A file with every write
// permission bit cleared counts as write-protected, even for root.
bool file_writable(std::string_view name);
// May a new file be created in this folder?
bool directory_writable(std::string_view dir);
bool directory_exists(std::string_view dir);
// Free bytes on the file system holding the path, or -1.
int64_t free_space(std::string_view name);

bool write_text_line(FileHandle& handle, std::string_view line);  // appends CR LF
// Reads one line without its CR LF; false at end of file.
bool read_text_line(FileHandle& handle, std::string& line);

// Test-only fault injection: make the Nth call (1-based, counted from the
// moment it is armed) of an operation fail, or come back short: a short read
// or write moves half the bytes asked for, a short seek reaches a position
// other than the one asked for. NoSpace makes a write move nothing, as a
// full disk does. Kill ends the process at that call with exit code 137,
// before it does anything, as kill -9 would. Several faults may be armed
// at once. Memory files take the same faults.
enum class FaultOp { Read, Write, Seek, Sync, Rename, Create };
enum class FaultKind { Fail, Short, NoSpace, Kill };
void inject_fault(FaultOp op, int nth, FaultKind kind);
void clear_faults();

}  // namespace orvek
