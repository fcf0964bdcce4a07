/*
 * Opens, reads, writes, maps, locks and looks up files whose names may use backslashes and differ
 * in letter case from what is on disk. Names first go through resolve_path; the open functions
 * then pass the path to a FileService, the caller's or the shared SystemFiles, and record the
 * caller's choice in the handle. Reads, writes, seeks and the like check the handle and forward to
 * its service, which for SystemFiles also covers handles that point to a MemoryFile. Size,
 * identity and locks use the handle's descriptor directly, and look-ups by name ask the operating
 * system without any service.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace orvek {

namespace {

// The position may lie past the end after a seek; the clamp then gives 0 bytes. With 10 bytes,
// position 8 and count 5, it copies 2. The count must not be negative, which file_read sees to.
int64_t memory_read(MemoryFile& m, void* buffer, int64_t count) {
    const int64_t size = static_cast<int64_t>(m.bytes.size());
    const int64_t n = std::clamp<int64_t>(size - m.position, 0, count);
    if (n > 0) std::memcpy(buffer, m.bytes.data() + m.position, static_cast<size_t>(n));
    m.position += n;
    return n;
}

int64_t memory_write(MemoryFile& m, const void* buffer, int64_t count) {
    // -1 tells a refused write from the 0 below, which means there was no room or nothing to
    // write.
    if (!m.writable) return -1;
    int64_t n = count;
    // A negative capacity means no limit. Otherwise the write is cut short like one on a full
    // disk: capacity 100, position 95 and count 10 store 5 bytes.
    if (m.capacity >= 0) n = std::clamp<int64_t>(m.capacity - m.position, 0, count);
    if (n <= 0) return 0;
    // When a seek went past the end, the gap between the old end and the position is filled with
    // zeros, as in a file on disk.
    if (m.position + n > static_cast<int64_t>(m.bytes.size())) m.bytes.resize(static_cast<size_t>(m.position + n), 0);
    std::memcpy(m.bytes.data() + m.position, buffer, static_cast<size_t>(n));
    m.position += n;
    return n;
}

// The modification time is folded into one nanosecond count: 2 s and 5 ns become 2000000005.
FileIdentity identity_of(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<int64_t>(st.st_size);
    id.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

// Only A to Z change, whatever the locale, so the bytes of UTF-8 letters outside ASCII have to
// match exactly.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

std::string join(const std::string& base, const std::string& component) {
    // An empty base must not gain a slash, or a relative name would turn into one under the root.
    if (base.empty()) return component;
    if (base.back() == '/') return base + component;
    return base + "/" + component;
}

// The entry of dir whose name equals component ignoring case; the lowest in
// byte order when several do, so the choice does not depend on the directory.
std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& component) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    // A folder that cannot be read looks the same to the caller as one without a match.
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = readdir(d)) {
        std::string_view name(e->d_name);
        if (equal_ignoring_case(name, component) && (!best || name < *best)) best = std::string(name);
    }
    closedir(d);
    return best;
}

// The folder that holds the last component: "a/b" gives "a", "/b" gives "/" and a bare "b" gives
// ".".
std::string folder_path(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// CreateNew fails if the name exists in any form, a symbolic link included. O_NOFOLLOW judges only
// the last component, so links among the folders before it are still followed.
int open_flags(OpenKind kind) {
    switch (kind) {
        case OpenKind::ReadOnly: return O_RDONLY;
        case OpenKind::ReadWrite: return O_RDWR;
        case OpenKind::Append: return O_WRONLY | O_APPEND | O_CREAT;
        case OpenKind::Create: return O_RDWR | O_CREAT | O_TRUNC;
        case OpenKind::CreateNew: return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        case OpenKind::ReadNoLink: return O_RDONLY | O_NOFOLLOW;
    }
    return O_RDONLY;
}

// The operating system's files, and memory files through the same calls.
struct SystemFiles final : FileService {
    // Returns 0, an errno value or kNotRegularFile. The descriptor reaches the handle only on
    // success; each failure after the open closes it here.
    int open(const std::string& path, OpenKind kind, FileHandle& handle) override {
        handle.fd = -1;
        handle.memory = nullptr;
        int flags = open_flags(kind);
        // A pipe or a device must not stop the program: the open does not
        // wait, and what it opened is looked at before anything is read.
        // Emptying waits for that look.
        const bool truncate = (flags & O_TRUNC) != 0;
        flags &= ~O_TRUNC;
        int fd;
        do {
            fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return errno;
        struct stat st;
        if (fstat(fd, &st) != 0) {
            // Saved before the close, which may set errno itself.
            const int error = errno;
            ::close(fd);
            return error;
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
        }
        // Only now is the file known to be a regular one, so Create can empty it.
        if (truncate && ftruncate(fd, 0) != 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        // The flag was wanted for the open alone; it is cleared so that later reads and writes see
        // an ordinary blocking descriptor.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        handle.fd = fd;
        return 0;
    }

    bool close(FileHandle& handle) override {
        // Closing does not touch the MemoryFile, so its bytes can still be read after the handle
        // is gone.
        if (handle.memory != nullptr) return true;
        const int rc = ::close(handle.fd);
        // After EINTR the descriptor is gone on Linux; the data went with it.
        return rc == 0 || errno == EINTR;
    }

    int64_t seek(FileHandle& handle, int64_t offset, bool from_end) override {
        if (MemoryFile* m = handle.memory) {
            // From the end, offset is normally negative: 100 bytes and -10 reach position 90. A
            // result past the end is accepted and left for memory_read and memory_write to deal
            // with; one below 0 leaves the position unchanged.
            const int64_t reached = from_end ? static_cast<int64_t>(m->bytes.size()) + offset : offset;
            if (reached < 0) return -1;
            m->position = reached;
            return reached;
        }
        const off_t reached = lseek(handle.fd, static_cast<off_t>(offset), from_end ? SEEK_END : SEEK_SET);
        return reached < 0 ? -1 : reached;
    }

    // The system may hand over fewer bytes than asked for, so the loop goes on until count is
    // reached or the file ends. An error after some bytes returns those bytes as a short count; -1
    // means that nothing was read.
    int64_t read(FileHandle& handle, void* buffer, int64_t count) override {
        if (handle.memory) return memory_read(*handle.memory, buffer, count);
        auto* out = static_cast<uint8_t*>(buffer);
        int64_t total = 0;
        while (total < count) {
            ssize_t n = ::read(handle.fd, out + total, static_cast<size_t>(count - total));
            if (n < 0) {
                if (errno == EINTR) continue;
                return total > 0 ? total : -1;
            }
            if (n == 0) break;
            total += n;
        }
        return total;
    }

    // As with read, a partial write is continued, and an error after some bytes is reported as a
    // short count. Callers must therefore compare the result with count, not just test for -1.
    int64_t write(FileHandle& handle, const void* buffer, int64_t count) override {
        if (handle.memory) return memory_write(*handle.memory, buffer, count);
        const auto* in = static_cast<const uint8_t*>(buffer);
        int64_t total = 0;
        while (total < count) {
            ssize_t n = ::write(handle.fd, in + total, static_cast<size_t>(count - total));
            if (n < 0) {
                if (errno == EINTR) continue;
                if (total > 0 || errno == ENOSPC) return total;  // a full disk is a short count
                return -1;
            }
            if (n == 0) break;
            total += n;
        }
        return total;
    }

    // Neither branch moves the handle's position: the memory one leaves it alone and pread takes
    // its own offset. Calls can thus be mixed with sequential reads.
    int64_t read_at(FileHandle& handle, int64_t offset, void* buffer, int64_t count) override {
        if (handle.memory) {
            const int64_t size = static_cast<int64_t>(handle.memory->bytes.size());
            const int64_t n = std::clamp<int64_t>(size - offset, 0, count);
            if (n > 0) std::memcpy(buffer, handle.memory->bytes.data() + offset, static_cast<size_t>(n));
            return n;
        }
        auto* out = static_cast<uint8_t*>(buffer);
        int64_t total = 0;
        while (total < count) {
            ssize_t n = pread(handle.fd, out + total, static_cast<size_t>(count - total),
                              static_cast<off_t>(offset + total));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return total > 0 ? total : -1;
            if (n == 0) break;
            total += n;
        }
        return total;
    }

    bool sync(FileHandle& handle) override {
        // A memory file has no disk behind it to wait for.
        if (handle.memory) return true;
        return fsync(handle.fd) == 0;
    }

    bool truncate(FileHandle& handle, int64_t size) override {
        // Growing fills with zeros, as ftruncate does. The position stays where it was, so after
        // shrinking it may lie past the new end.
        if (MemoryFile* m = handle.memory) {
            if (!m->writable || size < 0) return false;
            m->bytes.resize(static_cast<size_t>(size), 0);
            return true;
        }
        return ftruncate(handle.fd, static_cast<off_t>(size)) == 0;
    }

    bool rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) return false;
        // The new name must survive a power loss too.
        sync_folder(to);
        // The file carries its new name whether or not the folder could be synced, so the result
        // speaks for the rename alone.
        return true;
    }

    // unlink takes away a symbolic link itself, not its target, and refuses a folder.
    bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

    // The path names an entry, and it is the folder holding that entry that is synced. A new or
    // changed name lives in the folder's data, which an fsync of the file itself need not write
    // out.
    bool sync_folder(const std::string& path) override {
        const int fd = ::open(folder_path(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool synced = fsync(fd) == 0;
        ::close(fd);
        return synced;
    }

    // Mapping needs a real descriptor, which a memory file does not have.
    bool may_map(FileHandle& handle) override { return handle.memory == nullptr; }
};

// The common path of every open. The handle is reset before the attempt and again after a failure,
// so a caller never finds a half-filled one.
int open_resolved(std::string_view name, OpenKind kind, FileHandle& handle, FileService* files) {
    handle = FileHandle{};
    std::string path;
    if (!resolve_path(name, path)) return kNoSuchName;
    FileService& service = files ? *files : system_files();
    const int error = service.open(path, kind, handle);
    if (error != 0) {
        handle = FileHandle{};
        return error;
    }
    // The pointer is kept as given, null for the system's files. A caller's own service has to
    // live until the handle is closed.
    handle.service = files;
    return 0;
}

// The lock request of the whole file.
struct flock whole_file(short type) {
    // The zeroed fields matter: open file description locks require l_pid to be 0.
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // Length 0 reaches to the end of the file however far it grows later.
    lock.l_len = 0;
    return lock;
}

// "fe:00:1234": how /proc/*/fdinfo names the device and inode of a lock.
std::string lock_key(const struct stat& st) {
    char key[64];
    // Major and minor are in hexadecimal with at least two digits, the inode in decimal: device
    // 254, 0 with inode 1234 gives the key above.
    std::snprintf(key, sizeof key, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return key;
}

// Made for files under /proc, which report a size of 0, so it reads until nothing more comes.
// False means only that the open failed; a read error ends the text early and still gives true.
bool read_small_file(const std::string& path, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        // Checked after each block, so the text can pass the limit by up to one buffer.
        if (text.size() > 65536) break;
    }
    ::close(fd);
    return true;
}

// Picks the process and descriptor numbers out of a listing, skipping ".", ".." and names such as
// "self".
bool all_digits(const char* name) {
    if (*name == '\0') return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9') return false;
    return true;
}

// The process whose open files hold a lock on key, or 0.
long find_lock_holder(const std::string& key) {
    // The blanks on both sides keep inode 1234 from matching a line about inode 12345.
    const std::string wanted = " " + key + " ";
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    long found = 0;
    while (found == 0) {
        dirent* p = readdir(proc);
        if (!p) break;
        if (!all_digits(p->d_name)) continue;
        const std::string fdinfo = std::string("/proc/") + p->d_name + "/fdinfo";
        DIR* fds = opendir(fdinfo.c_str());
        // Processes of other accounts usually cannot be looked into, and a process may end during
        // the scan. Both are passed over, so 0 does not prove that there is no holder.
        if (!fds) continue;
        while (dirent* f = readdir(fds)) {
            if (!all_digits(f->d_name)) continue;
            std::string text;
            if (!read_small_file(fdinfo + "/" + f->d_name, text)) continue;
            // One descriptor can show several locks, each on its own line, so the search resumes
            // after each "lock:".
            for (size_t at = text.find("lock:"); at != std::string::npos; at = text.find("lock:", at + 5)) {
                const size_t end = text.find('\n', at);
                const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
                // Only write locks count, the kind file_lock takes; a shared lock on the same file
                // is not reported.
                if (line.find(wanted) != std::string::npos && line.find("WRITE") != std::string::npos) {
                    found = std::strtol(p->d_name, nullptr, 10);
                    break;
                }
            }
            if (found != 0) break;
        }
        closedir(fds);
    }
    closedir(proc);
    return found;
}

}  // namespace

FileService& system_files() {
    // Built on first use and shared by all callers. SystemFiles has no fields of its own; what
    // belongs to an open file is kept in its handle.
    static SystemFiles files;
    return files;
}

// Turns a typed name into a path, preferring the exact spelling and falling back to one that
// differs only in case. If the disk has data/form.txt, "DATA\FORM.TXT" gives "data/form.txt"; if
// only the folder exists, it gives "data/FORM.TXT", ready to be created. On false, path is left
// unchanged. True does not mean that the file exists.
bool resolve_path(std::string_view dos_name, std::string& path) {
    if (dos_name.empty()) return false;
    // A drive letter names a place that does not exist on this system.
    if (dos_name.size() >= 2 && dos_name[1] == ':') return false;

    std::string name(dos_name);
    for (char& c : name)
        if (c == '\\') c = '/';

    std::vector<std::string> components;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        // Empty pieces from a leading, doubled or trailing slash are dropped; the first and last
        // are remembered separately below.
        if (slash > start) components.push_back(name.substr(start, slash - start));
        start = slash + 1;
    }
    const bool absolute = name.front() == '/';
    const bool trailing = name.back() == '/';

    std::string resolved = absolute ? "/" : "";
    // A name that exists as typed has every component as typed: one look-up
    // instead of one for each component.
    struct stat whole;
    // lstat looks at the name itself, so a symbolic link whose target is missing still counts as
    // existing.
    const bool as_typed = lstat(name.c_str(), &whole) == 0;
    bool matching = !as_typed;  // once a component is missing, the rest stays as typed
    for (const std::string& component : components) {
        std::string candidate = join(resolved, component);
        // "." and ".." have no other spelling to search for.
        if (matching && component != "." && component != "..") {
            struct stat st;
            if (lstat(candidate.c_str(), &st) != 0) {
                if (auto found = find_ignoring_case(resolved, component))
                    candidate = join(resolved, *found);
                else
                    matching = false;
            }
        }
        resolved = std::move(candidate);
    }
    if (resolved.empty()) resolved = ".";
    // The trailing slash is put back because the system then insists that the name is a folder.
    if (trailing && resolved.back() != '/') resolved += '/';
    path = std::move(resolved);
    return true;
}


bool file_open(std::string_view name, OpenMode mode, FileHandle& handle, FileService* files) {
    return open_resolved(name, mode == OpenMode::ReadWrite ? OpenKind::ReadWrite : OpenKind::ReadOnly, handle,
                         files) == 0;
}

bool file_open_append(std::string_view name, FileHandle& handle, FileService* files) {
    return open_resolved(name, OpenKind::Append, handle, files) == 0;
}

bool file_create(std::string_view name, FileHandle& handle, FileService* files) {
    return open_resolved(name, OpenKind::Create, handle, files) == 0;
}

// Returns 0, the service's error, or kNoSuchName when the name cannot be resolved, for callers
// that need the reason and not just a failure.
int file_open_as(std::string_view name, OpenKind kind, FileHandle& handle, FileService* files) {
    return open_resolved(name, kind, handle, files);
}

bool file_create_new(std::string_view name, FileHandle& handle, FileService* files) {
    return file_open_as(name, OpenKind::CreateNew, handle, files) == 0;
}

bool file_close(FileHandle& handle) {
    if (!handle.is_open()) return false;
    const bool closed = service_of(handle).close(handle);
    // The handle is reset even if the close failed. A second close could otherwise hit a
    // descriptor number that has since been given to another file.
    handle = FileHandle{};
    return closed;
}

int64_t file_seek(FileHandle& handle, int64_t offset, bool from_end) {
    if (!handle.is_open()) return -1;
    return service_of(handle).seek(handle, offset, from_end);
}

int64_t file_read(FileHandle& handle, void* buffer, int64_t count) {
    // Negative counts stop here: the services clamp against count or cast it to size_t, and
    // neither works below 0.
    if (!handle.is_open() || count < 0) return -1;
    return service_of(handle).read(handle, buffer, count);
}

int64_t file_write(FileHandle& handle, const void* buffer, int64_t count) {
    if (!handle.is_open() || count < 0) return -1;
    return service_of(handle).write(handle, buffer, count);
}

// Asks for the size without seeking, so the position stays put.
int64_t file_size(FileHandle& handle) {
    if (handle.memory) return static_cast<int64_t>(handle.memory->bytes.size());
    struct stat st;
    if (!handle.is_open() || fstat(handle.fd, &st) != 0) return -1;
    return st.st_size;
}

// A memory file fills in only the size and leaves the other fields at their defaults, so two
// memory files of equal length give the same identity.
bool file_identity(FileHandle& handle, FileIdentity& out) {
    out = FileIdentity{};
    if (handle.memory) {
        out.size = static_cast<int64_t>(handle.memory->bytes.size());
        return true;
    }
    struct stat st;
    if (!handle.is_open() || fstat(handle.fd, &st) != 0) return false;
    out = identity_of(st);
    return true;
}

bool name_identity(std::string_view name, FileIdentity& out) {
    out = FileIdentity{};
    std::string path;
    if (!resolve_path(name, path)) return false;
    struct stat st;
    // stat follows links, so the name of a link gives the identity of its target, the same that
    // file_identity gives once the file is open.
    if (stat(path.c_str(), &st) != 0) return false;
    out = identity_of(st);
    return true;
}

int64_t file_read_at(FileHandle& handle, int64_t offset, void* buffer, int64_t count) {
    // A negative offset would make the memory branch of read_at copy from before the start of its
    // bytes.
    if (!handle.is_open() || offset < 0 || count < 0) return -1;
    return service_of(handle).read_at(handle, offset, buffer, count);
}

bool file_sync(FileHandle& handle) {
    if (!handle.is_open()) return false;
    return service_of(handle).sync(handle);
}

bool file_truncate(FileHandle& handle, int64_t size) {
    if (!handle.is_open() || size < 0) return false;
    return service_of(handle).truncate(handle, size);
}

// With a memory file on either side there are no permissions to carry over, and that counts as
// success.
bool file_copy_mode(FileHandle& from, FileHandle& to) {
    if (from.memory || to.memory) return true;
    struct stat st;
    if (!from.is_open() || !to.is_open() || fstat(from.fd, &st) != 0) return false;
    // The mask keeps the read, write and execute bits and leaves out set-user-ID, set-group-ID and
    // sticky.
    return fchmod(to.fd, st.st_mode & 0777) == 0;
}

bool file_rename(std::string_view from, std::string_view to, FileService* files) {
    std::string a, b;
    // The target is resolved as well, so renaming to "OUT.TXT" where only "out.txt" exists
    // replaces that file instead of adding a second one beside it.
    if (!resolve_path(from, a) || !resolve_path(to, b)) return false;
    return (files ? *files : system_files()).rename(a, b);
}

bool file_remove(std::string_view name, FileService* files) {
    std::string path;
    if (!resolve_path(name, path)) return false;
    return (files ? *files : system_files()).remove(path);
}

// Takes the name of an entry, not of the folder: SystemFiles syncs the folder that holds it.
bool folder_sync(std::string_view name, FileService* files) {
    std::string path;
    if (!resolve_path(name, path)) return false;
    return (files ? *files : system_files()).sync_folder(path);
}

// Tries for an exclusive lock and returns at once instead of waiting. The lock belongs to the open
// file, not to the process: closing another descriptor of the same file does not drop it, as it
// would with classic record locks, and it goes when the last descriptor sharing this open file is
// closed.
LockState file_lock(FileHandle& handle) {
    if (handle.memory) return LockState::Taken;
    if (!handle.is_open()) return LockState::Unsupported;
    struct flock lock = whole_file(F_WRLCK);
    if (fcntl(handle.fd, F_OFD_SETLK, &lock) == 0) return LockState::Taken;
    if (errno == EAGAIN || errno == EACCES) return LockState::Held;
    return LockState::Unsupported;  // a file system without locks, or a read-only handle
}

// Tells whether another open file holds a lock that would conflict. Since the request is for a
// write lock, shared locks count too, while a lock taken through this handle does not. False also
// covers the case where the question could not be asked.
bool file_lock_held(FileHandle& handle) {
    if (handle.memory || !handle.is_open()) return false;
    struct flock lock = whole_file(F_WRLCK);
    if (fcntl(handle.fd, F_OFD_GETLK, &lock) != 0) return false;
    // F_OFD_GETLK overwrites the request with the conflicting lock, or sets its type to F_UNLCK
    // when there is none.
    return lock.l_type != F_UNLCK;
}

// Gives words for a message, such as "process 4242 (editor)", and falls back to "another program"
// when no holder can be found.
std::string lock_holder(FileHandle& handle) {
    struct stat st;
    if (handle.memory || !handle.is_open() || fstat(handle.fd, &st) != 0) return "another program";
    // Locks of open files name no process; the process whose open file
    // shows the lock does.
    const long pid = find_lock_holder(lock_key(st));
    if (pid == 0) return "another program";
    std::string command;
    // The process may have ended since the scan; command is then empty and only the number is
    // shown.
    read_small_file("/proc/" + std::to_string(pid) + "/comm", command);
    while (!command.empty() && (command.back() == '\n' || command.back() == ' ')) command.pop_back();
    std::string text = "process " + std::to_string(pid);
    if (!command.empty()) text += " (" + command + ")";
    return text;
}

// file_unmap clears the fields, so an earlier call by hand leaves nothing for the destructor to
// unmap twice.
FileMapping::~FileMapping() { file_unmap(*this); }

void file_unmap(FileMapping& mapping) {
    if (mapping.data != nullptr) munmap(const_cast<uint8_t*>(mapping.data), static_cast<size_t>(mapping.length));
    mapping.data = nullptr;
    mapping.length = 0;
}

// Drops pages already read to keep memory use down. The mapping is read-only, so nothing is lost:
// a page touched again is fetched from the file. madvise accepts only an address on a page
// boundary, so offset has to be a multiple of the page size to have an effect.
void file_map_forget(FileMapping& mapping, int64_t offset, int64_t length) {
    if (mapping.data == nullptr || offset < 0 || length <= 0 || offset + length > mapping.length) return;
    madvise(const_cast<uint8_t*>(mapping.data) + offset, static_cast<size_t>(length), MADV_DONTNEED);
}

// Maps the first length bytes for reading. A mapping already in use is refused, because
// overwriting its pointer would leave the old pages mapped for good. The result does not depend on
// the handle staying open.
bool file_map(FileHandle& handle, int64_t length, FileMapping& mapping) {
    // A file held in memory is read as it is: there is nothing to map.
    if (!handle.is_open() || handle.memory || length <= 0 || mapping.data != nullptr) return false;
    if (!service_of(handle).may_map(handle)) return false;
    // Touching a mapped page that lies wholly past the end of the file raises SIGBUS. For the same
    // reason the file must not be cut shorter while it is mapped.
    if (file_size(handle) < length) return false;
    // Pages come in as they are touched, many at a time from the page
    // cache; file_map_forget lets them go again.
    void* at = mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_PRIVATE, handle.fd, 0);
    if (at == MAP_FAILED) return false;
    madvise(at, static_cast<size_t>(length), MADV_SEQUENTIAL);
    mapping.data = static_cast<const uint8_t*>(at);
    mapping.length = length;
    return true;
}

// The result says whether the question could be answered, and exists holds the answer. A missing
// file gives true with exists false; a folder on the way that may not be searched gives false.
bool file_lookup(std::string_view name, bool& exists, int64_t& size, bool& regular) {
    exists = false;
    regular = false;
    size = 0;
    std::string path;
    if (!resolve_path(name, path)) return false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    exists = true;
    regular = S_ISREG(st.st_mode);
    // For anything but a regular file the size stays 0.
    if (regular) size = st.st_size;
    return true;
}

bool file_lookup(std::string_view name, bool& exists, int64_t& size) {
    bool regular = false;
    const bool looked = file_lookup(name, exists, size, regular);
    // A directory is not a file of that name.
    if (exists && !regular) {
        // Not being regular does not yet mean a folder. A pipe or device keeps exists true with
        // size 0; only a folder is turned into a missing file.
        struct stat st;
        std::string path;
        if (resolve_path(name, path) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) exists = false;
    }
    return looked;
}

bool file_writable(std::string_view name) {
    std::string path;
    if (!resolve_path(name, path)) return false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // A file with every write bit cleared is the read-only attribute of old:
    // write-protected even for an account that could override it.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    // access also says no on a read-only file system, where the mode bits alone would look fine.
    return access(path.c_str(), W_OK) == 0;
}

bool directory_writable(std::string_view dir) {
    std::string path = ".";
    if (!dir.empty() && !resolve_path(dir, path)) return false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Creating an entry needs the right to search the folder as well as to write it, hence both
    // bits.
    return access(path.c_str(), W_OK | X_OK) == 0;
}

bool directory_exists(std::string_view dir) {
    std::string path = ".";
    if (!dir.empty() && !resolve_path(dir, path)) return false;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives the bytes an ordinary account may still use, or -1. For "out/new/x.txt" with only "out"
// present, it tries the full name, then "out/new", then "out".
int64_t free_space(std::string_view name) {
    std::string path = ".";
    if (!name.empty() && !resolve_path(name, path)) return -1;
    // A file not yet created: ask for the folder that would hold it.
    for (;;) {
        struct statvfs vfs;
        if (statvfs(path.c_str(), &vfs) == 0)
            return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
        while (!path.empty() && path.back() == '/' && path.size() > 1) path.pop_back();
        size_t slash = path.rfind('/');
        if (slash == std::string::npos) {
            // "." here and "/" below are the last places to ask; giving up on them is what ends
            // the loop.
            if (path == ".") return -1;
            path = ".";
        } else if (slash == 0) {
            if (path == "/") return -1;
            path = "/";
        } else {
            path.resize(slash);
        }
    }
}

// Line and ending go out in one write. A short count, as on a full disk, gives false, though part
// of the line may already be in the file.
bool write_text_line(FileHandle& handle, std::string_view line) {
    std::string out(line);
    out += "\r\n";
    return file_write(handle, out.data(), static_cast<int64_t>(out.size())) ==
           static_cast<int64_t>(out.size());
}

// An empty line gives true with line empty; false means that not a single byte was read. A bare LF
// ends a line just as CR LF does.
bool read_text_line(FileHandle& handle, std::string& line) {
    line.clear();
    bool any = false;
    // A byte at a time: nothing is read past the line, so the next call
    // starts where this one ended on any service.
    char c;
    while (file_read(handle, &c, 1) == 1) {
        any = true;
        if (c == '\n') break;
        line.push_back(c);
    }
    // A last line without its CR LF still counts.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

}  // namespace orvek
