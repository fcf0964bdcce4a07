// Finding and opening data files, with the dialog for a missing or
// write-protected file, and choosing the place for a new file. Names are
// DOS-style (drive letter, backslashes) as the user types them; the file
// services map them onto this file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "ui/ui.h"

namespace orvek {

struct FileProbe {
    bool exists = false;
    bool writable = false;     // the file and the folder holding it may be written
    int64_t size = 0;
    int64_t free_bytes = -1;   // on its file system; -1 when unknown
};

// Disk and device errors come back as "missing", never as a question.
FileProbe probe_file(std::string_view path);

// Creates the file (an existing one is emptied) and positions it at offset;
// true when that position was reached and the disk has room for it.
bool create_probe(std::string_view path, int64_t offset);

// Trimmed; a non-empty text gets ":" after a lone drive letter, otherwise a
// separator unless it already ends in ":", "\" or "/".
std::string normalize_directory(std::string_view text);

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
    int offers = 0;         // FileOffers
    int exits = 0;          // ExitCommand bits for the menus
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
};

FileOutcome locate_file(Ui& ui, FileRequest& request);

// The new-file dialog: takes the directory given (or asks for one), asks
// before destroying an existing file and creates it with create_probe.
// directory is updated with the place used. False when the user gave up.
bool choose_new_file_place(Ui& ui, std::string& directory, std::string_view name, int64_t offset);

}  // namespace orvek
