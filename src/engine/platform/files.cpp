#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace orvek {

namespace {

// Armed faults, counted per operation from the moment each was armed. Test
// only: the program never arms one, so this state stays empty in a real run.
struct ArmedFault {
    FaultOp op;
    int remaining;
    FaultKind kind;
};

std::vector<ArmedFault>& armed_faults() {
    static std::vector<ArmedFault> faults;
    return faults;
}

std::optional<FaultKind> take_fault(FaultOp op) {
    auto& faults = armed_faults();
    if (faults.empty()) return std::nullopt;
    std::optional<FaultKind> hit;
    for (auto it = faults.begin(); it != faults.end();) {
        if (it->op == op && --it->remaining <= 0) {
            if (!hit) hit = it->kind;
            it = faults.erase(it);
        } else {
            ++it;
        }
    }
    if (hit == FaultKind::Kill) _exit(137);
    return hit;
}

int64_t memory_read(MemoryFile& m, void* buffer, int64_t count) {
    const int64_t size = static_cast<int64_t>(m.bytes.size());
    const int64_t n = std::clamp<int64_t>(size - m.position, 0, count);
    if (n > 0) std::memcpy(buffer, m.bytes.data() + m.position, static_cast<size_t>(n));
    m.position += n;
    return n;
}

int64_t memory_write(MemoryFile& m, const void* buffer, int64_t count) {
    if (!m.writable) return -1;
    int64_t n = count;
    if (m.capacity >= 0) n = std::clamp<int64_t>(m.capacity - m.position, 0, count);
    if (n <= 0) return 0;
    if (m.position + n > static_cast<int64_t>(m.bytes.size())) m.bytes.resize(static_cast<size_t>(m.position + n), 0);
    std::memcpy(m.bytes.data() + m.position, buffer, static_cast<size_t>(n));
    m.position += n;
    return n;
}

FileIdentity identity_of(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<int64_t>(st.st_size);
    id.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

std::string join(const std::string& base, const std::string& component) {
    if (base.empty()) return component;
    if (base.back() == '/') return base + component;
    return base + "/" + component;
}

// The entry of dir whose name equals component ignoring case; the lowest in
// byte order when several do, so the choice does not depend on the directory.
std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& component) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = readdir(d)) {
        std::string_view name(e->d_name);
        if (equal_ignoring_case(name, component) && (!best || name < *best)) best = std::string(name);
    }
    closedir(d);
    return best;
}

bool open_resolved(std::string_view name, int flags, FileHandle& handle) {
    handle.fd = -1;
    std::string path;
    if (!resolve_path(name, path)) return false;
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    handle.fd = fd;
    return true;
}

}  // namespace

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
        if (slash > start) components.push_back(name.substr(start, slash - start));
        start = slash + 1;
    }
    const bool absolute = name.front() == '/';
    const bool trailing = name.back() == '/';

    std::string resolved = absolute ? "/" : "";
    // A name that exists as typed has every component as typed: one look-up
    // instead of one for each component.
    struct stat whole;
    const bool as_typed = lstat(name.c_str(), &whole) == 0;
    bool matching = !as_typed;  // once a component is missing, the rest stays as typed
    for (const std::string& component : components) {
        std::string candidate = join(resolved, component);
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
    if (trailing && resolved.back() != '/') resolved += '/';
    path = std::move(resolved);
    return true;
}

bool file_open(std::string_view name, OpenMode mode, FileHandle& handle) {
    return open_resolved(name, mode == OpenMode::ReadWrite ? O_RDWR : O_RDONLY, handle);
}

bool file_open_append(std::string_view name, FileHandle& handle) {
    return open_resolved(name, O_WRONLY | O_APPEND | O_CREAT, handle);
}

bool file_create(std::string_view name, FileHandle& handle) {
    handle = FileHandle{};
    if (take_fault(FaultOp::Create)) return false;
    return open_resolved(name, O_RDWR | O_CREAT | O_TRUNC, handle);
}

bool file_create_new(std::string_view name, FileHandle& handle) {
    handle = FileHandle{};
    if (take_fault(FaultOp::Create)) return false;
    return open_resolved(name, O_RDWR | O_CREAT | O_EXCL, handle);
}

bool file_close(FileHandle& handle) {
    if (!handle.is_open()) return false;
    if (handle.memory != nullptr) {
        handle = FileHandle{};
        return true;
    }
    int rc = ::close(handle.fd);
    handle.fd = -1;
    // After EINTR the descriptor is gone on Linux; the data went with it.
    return rc == 0 || errno == EINTR;
}

int64_t file_seek(FileHandle& handle, int64_t offset, bool from_end) {
    if (!handle.is_open()) return -1;
    auto fault = take_fault(FaultOp::Seek);
    if (fault == FaultKind::Fail) return -1;
    if (MemoryFile* m = handle.memory) {
        const int64_t reached = from_end ? static_cast<int64_t>(m->bytes.size()) + offset : offset;
        if (reached < 0) return -1;
        m->position = fault == FaultKind::Short ? (reached > 0 ? reached - 1 : 1) : reached;
        return m->position;
    }
    off_t reached = lseek(handle.fd, static_cast<off_t>(offset), from_end ? SEEK_END : SEEK_SET);
    if (reached < 0) return -1;
    if (fault == FaultKind::Short) reached = lseek(handle.fd, reached > 0 ? reached - 1 : 1, SEEK_SET);
    return reached;
}

int64_t file_read(FileHandle& handle, void* buffer, int64_t count) {
    if (!handle.is_open() || count < 0) return -1;
    auto fault = take_fault(FaultOp::Read);
    if (fault == FaultKind::Fail || fault == FaultKind::NoSpace) return -1;
    if (fault == FaultKind::Short) count /= 2;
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

int64_t file_write(FileHandle& handle, const void* buffer, int64_t count) {
    if (!handle.is_open() || count < 0) return -1;
    auto fault = take_fault(FaultOp::Write);
    if (fault == FaultKind::Fail) return -1;
    if (fault == FaultKind::NoSpace) return 0;
    if (fault == FaultKind::Short) count /= 2;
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

int64_t file_size(FileHandle& handle) {
    if (handle.memory) return static_cast<int64_t>(handle.memory->bytes.size());
    struct stat st;
    if (!handle.is_open() || fstat(handle.fd, &st) != 0) return -1;
    return st.st_size;
}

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
    if (stat(path.c_str(), &st) != 0) return false;
    out = identity_of(st);
    return true;
}

int64_t file_read_at(FileHandle& handle, int64_t offset, void* buffer, int64_t count) {
    if (!handle.is_open() || offset < 0 || count < 0) return -1;
    if (handle.memory) {
        const int64_t size = static_cast<int64_t>(handle.memory->bytes.size());
        const int64_t n = std::clamp<int64_t>(size - offset, 0, count);
        if (n > 0) std::memcpy(buffer, handle.memory->bytes.data() + offset, static_cast<size_t>(n));
        return n;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t total = 0;
    while (total < count) {
        ssize_t n = pread(handle.fd, out + total, static_cast<size_t>(count - total), static_cast<off_t>(offset + total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return total > 0 ? total : -1;
        if (n == 0) break;
        total += n;
    }
    return total;
}

bool file_sync(FileHandle& handle) {
    if (!handle.is_open()) return false;
    if (take_fault(FaultOp::Sync)) return false;
    if (handle.memory) return true;
    return fsync(handle.fd) == 0;
}

bool file_copy_mode(FileHandle& from, FileHandle& to) {
    if (from.memory || to.memory) return true;
    struct stat st;
    if (!from.is_open() || !to.is_open() || fstat(from.fd, &st) != 0) return false;
    return fchmod(to.fd, st.st_mode & 07777) == 0;
}

bool file_rename(std::string_view from, std::string_view to) {
    if (take_fault(FaultOp::Rename)) return false;
    std::string a, b;
    if (!resolve_path(from, a) || !resolve_path(to, b)) return false;
    if (::rename(a.c_str(), b.c_str()) != 0) return false;
    // The new name must survive a power loss too: sync the folder.
    const size_t slash = b.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : b.substr(0, slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
    return true;
}

bool file_remove(std::string_view name) {
    std::string path;
    if (!resolve_path(name, path)) return false;
    return ::unlink(path.c_str()) == 0;
}

FileMapping::~FileMapping() { file_unmap(*this); }

void file_unmap(FileMapping& mapping) {
    if (mapping.data != nullptr) munmap(const_cast<uint8_t*>(mapping.data), static_cast<size_t>(mapping.length));
    mapping.data = nullptr;
    mapping.length = 0;
}

void file_map_forget(FileMapping& mapping, int64_t offset, int64_t length) {
    if (mapping.data == nullptr || offset < 0 || length <= 0 || offset + length > mapping.length) return;
    madvise(const_cast<uint8_t*>(mapping.data) + offset, static_cast<size_t>(length), MADV_DONTNEED);
}

bool file_map(FileHandle& handle, int64_t length, FileMapping& mapping) {
    // A file held in memory is read as it is: there is nothing to map.
    if (!handle.is_open() || handle.memory || length <= 0 || mapping.data != nullptr) return false;
    if (!armed_faults().empty()) return false;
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

bool file_lookup(std::string_view name, bool& exists, int64_t& size) {
    exists = false;
    size = 0;
    std::string path;
    if (!resolve_path(name, path)) return false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    // A directory is not a file of that name.
    if (S_ISDIR(st.st_mode)) return true;
    exists = true;
    size = st.st_size;
    return true;
}

bool file_writable(std::string_view name) {
    std::string path;
    if (!resolve_path(name, path)) return false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // A file with every write bit cleared is the read-only attribute of old:
    // write-protected even for an account that could override it.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return access(path.c_str(), W_OK) == 0;
}

bool directory_writable(std::string_view dir) {
    std::string path = ".";
    if (!dir.empty() && !resolve_path(dir, path)) return false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return access(path.c_str(), W_OK | X_OK) == 0;
}

bool directory_exists(std::string_view dir) {
    std::string path = ".";
    if (!dir.empty() && !resolve_path(dir, path)) return false;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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

bool write_text_line(FileHandle& handle, std::string_view line) {
    std::string out(line);
    out += "\r\n";
    return file_write(handle, out.data(), static_cast<int64_t>(out.size())) ==
           static_cast<int64_t>(out.size());
}

bool read_text_line(FileHandle& handle, std::string& line) {
    line.clear();
    bool any = false;
    char buf[256];
    for (;;) {
        int64_t n = file_read(handle, buf, sizeof buf);
        if (n <= 0) break;
        for (int64_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                // Give back what was read past the line.
                if (handle.memory)
                    handle.memory->position += i + 1 - n;
                else
                    lseek(handle.fd, static_cast<off_t>(i + 1 - n), SEEK_CUR);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            line.push_back(buf[i]);
        }
        any = true;
    }
    // A last line without its CR LF still counts.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

void inject_fault(FaultOp op, int nth, FaultKind kind) {
    armed_faults().push_back({op, nth < 1 ? 1 : nth, kind});
}

void clear_faults() { armed_faults().clear(); }

}  // namespace orvek
