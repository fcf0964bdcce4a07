// File services as the program uses them: binary files by handle, DOS-style
// names mapped onto this file system, text lines, look-ups, probes and the
// lock against a second writer. Every failure comes back as a result;
// nothing here talks to the user.
//
// Every call on an open file goes through the FileService that opened it,
// the system's unless the caller named another: a test wraps the system's
// in one that fails or ends the process at a chosen call.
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

struct FileService;

struct FileHandle {
    int fd = -1;
    MemoryFile* memory = nullptr;
    FileService* service = nullptr;  // the one that opened it; null: the system's
    bool is_open() const { return fd >= 0 || memory != nullptr; }
};

inline FileHandle memory_handle(MemoryFile& file, FileService* service = nullptr) {
    FileHandle h;
    h.memory = &file;
    h.service = service;
    return h;
}

// How a file is opened. Every kind refuses what is not a regular file (a
// folder, a device, a pipe) without waiting for it.
enum class OpenKind {
    ReadOnly,
    ReadWrite,
    Append,      // write-only at the end, created when missing
    Create,      // read-write, created or emptied
    CreateNew,   // read-write, created; fails when the name exists, even as a link
    ReadNoLink,  // read-only; fails when the name is a symbolic link
};

// Why an open failed, beside the system's errno values.
constexpr int kNotRegularFile = -2;
constexpr int kNoSuchName = -3;  // the name cannot mean a file here (a drive letter, empty)

// The calls the program makes on files. The system's is the default; a
// wrapper passes on to another service what it does not change itself.
struct FileService {
    virtual ~FileService() = default;
    // path is a name of this system (resolve_path's). 0 when opened, else
    // the errno value or kNotRegularFile.
    virtual int open(const std::string& path, OpenKind kind, FileHandle& handle) = 0;
    virtual bool close(FileHandle& handle) = 0;
    virtual int64_t seek(FileHandle& handle, int64_t offset, bool from_end) = 0;
    virtual int64_t read(FileHandle& handle, void* buffer, int64_t count) = 0;
    virtual int64_t write(FileHandle& handle, const void* buffer, int64_t count) = 0;
    // count bytes from offset, without moving the position.
    virtual int64_t read_at(FileHandle& handle, int64_t offset, void* buffer, int64_t count) = 0;
    virtual bool sync(FileHandle& handle) = 0;
    virtual bool truncate(FileHandle& handle, int64_t size) = 0;
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    virtual bool remove(const std::string& path) = 0;
    // The folder holding path, synced so that names made or removed in it last.
    virtual bool sync_folder(const std::string& path) = 0;
    // May the file be mapped into memory instead of read? A service that
    // counts or fails reads says no.
    virtual bool may_map(FileHandle& handle) = 0;
};

// The operating system's files (and memory files).
FileService& system_files();
inline FileService& service_of(const FileHandle& handle) {
    return handle.service ? *handle.service : system_files();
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

// The functions that open by name take the service to open through (null:
// the system's); the handle keeps it.
bool file_open(std::string_view name, OpenMode mode, FileHandle& handle, FileService* files = nullptr);
bool file_open_append(std::string_view name, FileHandle& handle, FileService* files = nullptr);
bool file_create(std::string_view name, FileHandle& handle, FileService* files = nullptr);  // empties an existing file
// Any kind, with the reason when it fails (0 when opened).
int file_open_as(std::string_view name, OpenKind kind, FileHandle& handle, FileService* files = nullptr);
// A file that did not exist: fails when the name is taken (a link too), in
// one step, so that nothing is ever written over a file another run made.
bool file_create_new(std::string_view name, FileHandle& handle, FileService* files = nullptr);
bool file_close(FileHandle& handle);

// Positions at a byte offset from the start (or the end when from_end) and
// returns the offset actually reached, or -1.
int64_t file_seek(FileHandle& handle, int64_t offset, bool from_end = false);
// Byte counts actually moved; fewer at end of file or on a full disk, -1 on error.
int64_t file_read(FileHandle& handle, void* buffer, int64_t count);
int64_t file_write(FileHandle& handle, const void* buffer, int64_t count);
int64_t file_size(FileHandle& handle);
// count bytes from offset, without moving the file's position: the count
// read, -1 on an error.
int64_t file_read_at(FileHandle& handle, int64_t offset, void* buffer, int64_t count);
// Every byte of the file into a vector of bytes (of any allocator), without
// moving its position. False, with bytes empty, when it cannot be read whole.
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
// Cuts the file (or lengthens it with zeros) to size bytes.
bool file_truncate(FileHandle& handle, int64_t size);
// Gives `to` the permission bits of `from` (nothing for memory files).
bool file_copy_mode(FileHandle& from, FileHandle& to);
// Replaces `to` by `from` in one step (both are DOS-style names).
bool file_rename(std::string_view from, std::string_view to, FileService* files = nullptr);
bool file_remove(std::string_view name, FileService* files = nullptr);
// Syncs the folder that holds name.
bool folder_sync(std::string_view name, FileService* files = nullptr);

// The lock that keeps a second writer away: an advisory write lock on the
// whole file, held by the open file (not the process) until it is closed.
// A memory file is always taken.
enum class LockState { Taken, Held, Unsupported };
LockState file_lock(FileHandle& handle);
// Whether another open file holds the lock (without taking it).
bool file_lock_held(FileHandle& handle);
// Who holds the lock on the file: "process 1234 (orvek)", or "another
// program" when the holder cannot be found.
std::string lock_holder(FileHandle& handle);

// The first `length` bytes of an open file, mapped read-only for reading
// a whole file at once without copying it. Fails (the caller then reads)
// when the file is shorter, the system refuses, or the handle's service
// does not allow it, so that a service that counts reads still sees them.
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
// result is false only when the name cannot be looked up at all. regular
// is false for something that is not a plain file (a device, a pipe).
bool file_lookup(std::string_view name, bool& exists, int64_t& size);
bool file_lookup(std::string_view name, bool& exists, int64_t& size, bool& regular);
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

}  // namespace orvek
