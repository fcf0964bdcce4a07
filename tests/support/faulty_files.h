// The fault layer: a file service that wraps another (the system's) and
// makes a chosen call fail, come back short, find the disk full, or end
// the process there as kill -9 would. Files opened through it keep it, so
// every later call on them passes through it too.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace orvek {

enum class FaultOp {
    Read,      // read and read_at
    Write,
    Seek,
    Sync,      // a file's or a folder's
    Rename,
    Create,    // an open that may create: Create, CreateNew, Append
    Remove,
    Truncate,
    Change,    // any call that changes what is on the disk: write, sync, create, remove, rename, truncate
};
enum class FaultKind {
    Fail,     // the call fails
    Short,    // a read or write moves half the bytes, a seek lands elsewhere
    NoSpace,  // a write moves nothing, as on a full disk
    Kill,     // the process ends with exit code 137 before the call does anything
};

struct FaultyFiles final : FileService {
    explicit FaultyFiles(FileService& wrapped = system_files()) : inner(wrapped) {}

    // The nth call of op from now (1-based) meets the fault; only calls on
    // a file whose last name is `only` count, when it is given. Several may
    // be armed at once.
    void arm(FaultOp op, int nth, FaultKind kind, std::string only = {}) {
        armed.push_back({op, nth < 1 ? 1 : nth, kind, std::move(only)});
    }
    void clear() { armed.clear(); }
    bool idle() const { return armed.empty(); }
    // Calls that changed the disk since the count was last reset.
    int changes = 0;
    // A memory file's name, for `only`.
    void name_memory(MemoryFile& file, std::string name) { memory_names[&file] = std::move(name); }

    int open(const std::string& path, OpenKind kind, FileHandle& handle) override {
        const bool creates = kind == OpenKind::Create || kind == OpenKind::CreateNew || kind == OpenKind::Append;
        if (creates) {
            if (auto fault = take(FaultOp::Create, last_name(path), true)) return ENOSPC;
        }
        const int error = inner.open(path, kind, handle);
        if (error == 0) {
            handle.service = this;
            if (handle.fd >= 0) names[handle.fd] = last_name(path);
        }
        return error;
    }
    bool close(FileHandle& handle) override {
        if (handle.fd >= 0) names.erase(handle.fd);
        return inner.close(handle);
    }
    int64_t seek(FileHandle& handle, int64_t offset, bool from_end) override {
        const auto fault = take(FaultOp::Seek, name_of(handle), false);
        if (fault == FaultKind::Fail) return -1;
        const int64_t reached = inner.seek(handle, offset, from_end);
        if (fault == FaultKind::Short && reached >= 0) return inner.seek(handle, reached > 0 ? reached - 1 : 1, false);
        return reached;
    }
    int64_t read(FileHandle& handle, void* buffer, int64_t count) override {
        const auto fault = take(FaultOp::Read, name_of(handle), false);
        if (fault == FaultKind::Fail || fault == FaultKind::NoSpace) return -1;
        return inner.read(handle, buffer, fault == FaultKind::Short ? count / 2 : count);
    }
    int64_t read_at(FileHandle& handle, int64_t offset, void* buffer, int64_t count) override {
        const auto fault = take(FaultOp::Read, name_of(handle), false);
        if (fault == FaultKind::Fail || fault == FaultKind::NoSpace) return -1;
        return inner.read_at(handle, offset, buffer, fault == FaultKind::Short ? count / 2 : count);
    }
    int64_t write(FileHandle& handle, const void* buffer, int64_t count) override {
        const auto fault = take(FaultOp::Write, name_of(handle), true);
        if (fault == FaultKind::Fail) return -1;
        if (fault == FaultKind::NoSpace) return 0;
        return inner.write(handle, buffer, fault == FaultKind::Short ? count / 2 : count);
    }
    bool sync(FileHandle& handle) override {
        if (take(FaultOp::Sync, name_of(handle), true)) return false;
        return inner.sync(handle);
    }
    bool truncate(FileHandle& handle, int64_t size) override {
        if (take(FaultOp::Truncate, name_of(handle), true)) return false;
        return inner.truncate(handle, size);
    }
    bool rename(const std::string& from, const std::string& to) override {
        if (take(FaultOp::Rename, last_name(to), true)) return false;
        return inner.rename(from, to);
    }
    bool remove(const std::string& path) override {
        if (take(FaultOp::Remove, last_name(path), true)) return false;
        return inner.remove(path);
    }
    bool sync_folder(const std::string& path) override {
        if (take(FaultOp::Sync, last_name(path), true)) return false;
        return inner.sync_folder(path);
    }
    // Reads must meet their faults, so nothing is mapped while one is armed.
    bool may_map(FileHandle& handle) override { return armed.empty() && inner.may_map(handle); }

private:
    struct Armed {
        FaultOp op;
        int remaining;
        FaultKind kind;
        std::string only;
    };
    FileService& inner;
    std::vector<Armed> armed;
    std::map<int, std::string> names;
    std::map<const MemoryFile*, std::string> memory_names;

    static std::string last_name(std::string_view path) {
        const size_t cut = path.find_last_of('/');
        return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
    }
    std::string name_of(const FileHandle& handle) const {
        if (handle.memory) {
            const auto it = memory_names.find(handle.memory);
            return it == memory_names.end() ? std::string() : it->second;
        }
        const auto it = names.find(handle.fd);
        return it == names.end() ? std::string() : it->second;
    }
    // The fault this call meets, if any; a kill ends the process here.
    std::optional<FaultKind> take(FaultOp op, const std::string& name, bool changes_disk) {
        if (changes_disk) ++changes;
        std::optional<FaultKind> hit;
        for (auto it = armed.begin(); it != armed.end();) {
            const bool counts = (it->op == op || (it->op == FaultOp::Change && changes_disk)) &&
                                (it->only.empty() || it->only == name);
            if (counts && --it->remaining <= 0) {
                if (!hit) hit = it->kind;
                it = armed.erase(it);
            } else {
                ++it;
            }
        }
        if (hit == FaultKind::Kill) _exit(137);
        return hit;
    }
};

}  // namespace orvek
