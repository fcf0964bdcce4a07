/*
 * Turns typed names with a drive letter or backslashes into probes, size checks and open handles.
 * open_located joins directory and name, probes the result, may create the file when it is
 * missing, probes again and hands over to open_found. Writability is settled by the probe before
 * anything is opened, and it alone decides which open mode is reachable.
 */
#include "util/file_places.h"

#include "util/text.h"

namespace orvek {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// i stays one past the character examined, so the separator is kept and the unsigned counter stops
// at 0 without wrapping. "C:\DATA\X" gives "C:\DATA\", and "C:X" gives "C:".
std::string folder_of(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i)
        if (is_separator(path[i - 1])) return std::string(path.substr(0, i));
    return "";
}

bool open_found(const FileRequest& request, const std::string& path, bool writable, FileHandle& handle) {
    bool opened;
    // Tested first, so a write-protected file is opened read-only and is not emptied even when
    // replace is set.
    if (!writable)
        opened = file_open(path, OpenMode::ReadOnly, handle, request.files);
    else if (request.replace)
        opened = file_create(path, handle, request.files);
    else if (request.append)
        opened = file_open_append(path, handle, request.files);
    else
        opened = file_open(path, OpenMode::ReadWrite, handle, request.files);
    if (opened) file_seek(handle, 0);
    return opened;
}

FileProbe probe_file(std::string_view path) {
    FileProbe probe;
    bool exists = false, regular = false;
    int64_t size = 0;
    // The file services report device errors and names that mean nothing
    // here as failures; both count as a missing file.
    if (!file_lookup(path, exists, size, regular) || !exists) return probe;
    if (!regular) {
        // exists stays false here, so callers must look at not_regular before they treat the name
        // as missing.
        probe.not_regular = true;
        return probe;
    }
    probe.exists = true;
    probe.size = size;
    // A file in a write-protected folder is as good as a write-protected disk.
    probe.writable = file_writable(path) && directory_writable(folder_of(path));
    probe.free_bytes = free_space(path);
    return probe;
}

bool create_probe(std::string_view path, int64_t offset, FileService* files) {
    FileHandle handle;
    if (!file_create(path, handle, files)) return false;
    const int64_t reached = file_seek(handle, offset);
    const bool closed = file_close(handle);
    // Positioning past the end reserves nothing here; ask the disk whether
    // the room is there.
    const int64_t free = offset > 0 ? free_space(path) : -1;
    // A negative free means unknown, or not asked because offset is 0, and counts as room enough.
    if (closed && reached == offset && (free < 0 || free >= offset)) return true;
    // An empty file left behind would be taken for a damaged one next time.
    file_remove(path, files);
    return false;
}

bool new_file_fits(std::string_view path, int64_t bytes) {
    std::string resolved;
    if (!resolve_path(path, resolved) || resolved.back() == '/') return false;
    if (!directory_writable(folder_of(path)) || probe_file(path).not_regular) return false;
    const int64_t free = free_space(path);
    return free < 0 || free >= bytes;
}

std::string not_regular_file_text(std::string_view name) {
    return std::string(name) + " is not a plain file (a folder, a device or a pipe); ORVEK does not open it.";
}

std::string normalize_directory(std::string_view text) {
    std::string dir = trim(text);
    if (dir.empty() || dir.back() == ':' || dir.back() == '\\' || dir.back() == '/') return dir;
    if (dir.size() == 1 && is_letter(dir[0]))
        dir += ':';
    else
        dir += '\\';
    return dir;
}

FileOutcome open_located(const FileRequest& request) {
    FileOutcome out;
    // No separator is added, so directory must already end in one, as normalize_directory leaves
    // it.
    const std::string path = request.directory + request.name;
    FileProbe probe = probe_file(path);
    if (probe.not_regular) {
        out.not_regular = true;
        return out;
    }
    if (!probe.exists && request.append && (request.replace || (request.offers & kOfferCreate))) {
        if (!create_probe(path, 1, request.files)) {
            out.create_failed = true;
            return out;
        }
        // The first probe described a missing file; writability and free space have to be read
        // anew.
        probe = probe_file(path);
    }
    if (!probe.exists) return out;
    // Applied before the open, so that both the reported flag and the mode open_found picks follow
    // it.
    if (request.read_only) probe.writable = false;
    out.writable = probe.writable;
    out.free_bytes = probe.free_bytes;
    if (!open_found(request, path, probe.writable, out.handle)) {
        out.handle = FileHandle{};
        return out;
    }
    out.outcome = kFileOpened;
    return out;
}

}  // namespace orvek
