#include "util/file_places.h"

#include "util/text.h"

namespace orvek {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string folder_of(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i)
        if (is_separator(path[i - 1])) return std::string(path.substr(0, i));
    return "";
}

bool open_found(const FileRequest& request, const std::string& path, bool writable, FileHandle& handle) {
    bool opened;
    if (!writable)
        opened = file_open(path, OpenMode::ReadOnly, handle);
    else if (request.replace)
        opened = file_create(path, handle);
    else if (request.append)
        opened = file_open_append(path, handle);
    else
        opened = file_open(path, OpenMode::ReadWrite, handle);
    if (opened) file_seek(handle, 0);
    return opened;
}

FileProbe probe_file(std::string_view path) {
    FileProbe probe;
    bool exists = false;
    int64_t size = 0;
    // The file services report device errors and names that mean nothing
    // here as failures; both count as a missing file.
    if (!file_lookup(path, exists, size) || !exists) return probe;
    probe.exists = true;
    probe.size = size;
    // A file in a write-protected folder is as good as a write-protected disk.
    probe.writable = file_writable(path) && directory_writable(folder_of(path));
    probe.free_bytes = free_space(path);
    return probe;
}

bool create_probe(std::string_view path, int64_t offset) {
    FileHandle handle;
    if (!file_create(path, handle)) return false;
    const int64_t reached = file_seek(handle, offset);
    const bool closed = file_close(handle);
    if (!closed || reached != offset) return false;
    // Positioning past the end reserves nothing here; ask the disk whether
    // the room is there.
    if (offset > 0) {
        const int64_t free = free_space(path);
        if (free >= 0 && free < offset) return false;
    }
    return true;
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
    const std::string path = request.directory + request.name;
    FileProbe probe = probe_file(path);
    if (!probe.exists && request.append && (request.replace || (request.offers & kOfferCreate))) {
        if (!create_probe(path, 1)) return out;
        probe = probe_file(path);
    }
    if (!probe.exists) return out;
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
