// Probing, creating and opening data files by the DOS-style names users
// type (drive letter, backslashes), and the request and outcome of finding
// one. The dialog that asks the user is the screens' (ui/file_dialogs.h);
// open_located is the same search without asking.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace orvek {

struct FileProbe {
    bool exists = false;
    // Something of that name that is not a plain file (a folder, a device, a
    // pipe): never opened, so that nothing waits on it.
    bool not_regular = false;
    bool writable = false;     // the file and the folder holding it may be written
    int64_t size = 0;
    int64_t free_bytes = -1;   // on its file system; -1 when unknown
};

// Disk and device errors come back as "missing", never as a question.
FileProbe probe_file(std::string_view path);

// Creates the file (an existing one is emptied) and positions it at offset;
// true when that position was reached and the disk has room for it. The
// file is removed again when it was not.
bool create_probe(std::string_view path, int64_t offset, FileService* files = nullptr);

// Whether a new file of this many bytes may be made at path: its folder
// exists and takes new files, the disk has the room, and nothing that is
// not a plain file has the name. Nothing is created: the new file is put
// there whole by whoever writes it.
bool new_file_fits(std::string_view path, int64_t bytes);

// What the user is told of a name that is not a plain file.
std::string not_regular_file_text(std::string_view name);

// Trimmed; a non-empty text gets ":" after a lone drive letter, otherwise a
// separator unless it already ends in ":", "\" or "/".
std::string normalize_directory(std::string_view text);

// The folder part of a DOS-style path, with its final separator; empty for a bare name.
std::string folder_of(std::string_view path);

enum FileOffers {
    kOfferMenu = 1,     // show the menu when the file is missing
    kOfferCreate = 2,   // "Create new file"
    kOfferRename = 4,   // "change file Name" (implies "Create new file")
};

struct FileRequest {
    std::string name;
    std::string directory;  // updated with the place the user chose; empty: current directory
    bool replace = false;   // open with truncation
    bool append = false;    // open for appending
    bool accept_read_only = false;  // a write-protected file is opened read-only without asking
    bool read_only = false;         // opened read-only whatever the file allows, without asking
    int offers = 0;         // FileOffers
    int exits = 0;          // ExitCommand bits for the menus
    FileService* files = nullptr;  // opened through this service (null: the system's)
};

enum FileOutcomeCode {
    kFileGaveUp = 0,
    kFileOpened = 1,
    kFileCreateNew = 2,   // the user chose "Create new file"; nothing is open
    kFileChangeName = 4,  // the user chose "change file Name"; nothing is open
};

struct FileOutcome {
    int outcome = kFileGaveUp;
    FileHandle handle;         // open only with kFileOpened
    bool writable = false;
    int64_t free_bytes = -1;
    bool cancelled = false;    // the user gave up (Cancel, Esc, the abort row, a caller's exit)
    int exit = 0;              // the caller's exit command that ended the menu, if any
    // Given up because the name is not a plain file, or because a missing
    // file to be created could not be; the caller says so.
    bool not_regular = false;
    bool create_failed = false;
};

// Opens a file the probe found, read-write only when it may be written.
bool open_found(const FileRequest& request, const std::string& path, bool writable, FileHandle& handle);

// The file where the request names it, never asking: a write-protected
// file opens read-only, a missing one gives up.
FileOutcome open_located(const FileRequest& request);

}  // namespace orvek
