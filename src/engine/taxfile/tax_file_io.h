// Finding, creating, opening, loading and saving the tax file, and the
// version "A" conversion. The writers of single objects are the model's
// (forms/model_io.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "equations/evaluation.h"
#include "forms/model_io.h"
#include "forms/tax_file.h"
#include "util/user_io.h"

namespace orvek {

constexpr const char* kTaxFileName = "TELMIR.TAX";
// A command, save, validation or conversion whose writes could not reach the file.
constexpr const char* kTaxFileNotWritten =
    "The tax file could not be written; it is left as it was before. Nothing more will be written to it in "
    "this run.";
constexpr const char* kConversionFailed =
    "The tax file could not be converted; it is left as it was (version A). Nothing more will be written to it "
    "in this run.";
// Shown when the header or directories had to be repaired as they were read.
constexpr const char* kTaxFileDamaged =
    "TELMIR tax file is damaged. Repairs are made in memory only: use Validate Tax File in the File menu to "
    "repair the file.";

// How opening or loading the tax file ended. Opened and Damaged leave a
// usable file (Damaged: not every cell could be read; a header or
// directory repaired in memory is Opened, with the damaged-file warning);
// the others leave none, and the program cannot go on with Refused,
// Incompatible, IoError or NoMemory.
enum class TaxFileOutcome {
    Opened,
    Damaged,
    Missing,       // no file was opened: the user gave up or none is there
    IoError,       // the header could not be read
    Refused,       // the user refused the version "A" conversion
    Incompatible,  // a version this program does not read
    NoMemory,      // no memory for the cell store
};
inline bool usable(TaxFileOutcome outcome) {
    return outcome == TaxFileOutcome::Opened || outcome == TaxFileOutcome::Damaged;
}

enum class SaveOutcome {
    Saved,
    NotSaved,      // writes are disabled or failed, as the user was told; the file stays open
    ReopenFailed,  // the file is gone: the program cannot go on
};

// Where the form editor stood on each form; reset whenever a file is opened.
struct EditorPosition {
    int top_line = 1;
    int cursor_line = 1;
    int cursor_column = 1;
};

// What the program keeps about the open tax file beyond the model itself.
struct TaxFileSession {
    TaxFile* tax = nullptr;
    UserIo* io = nullptr;
    // Used for the load's calculations and the recalculation; its tax and
    // ui are pointed at the two above before each use. Null: a plain
    // context is made for the load.
    EvaluationContext* eval = nullptr;
    // Validation without the backup question follows a version "A"
    // conversion. Off: the file keeps needs_validation set and the
    // recalculation says it needs validating.
    bool validate_after_conversion = false;
    // The preference for the tax file's drive and path; empty when none.
    std::string preferred_location;
    // Files are opened through this service (null: the system's).
    FileService* files = nullptr;

    std::string name;             // full name of the open file, for re-opening
    bool open = false;            // a file handle is attached
    bool read_only = false;       // opened read-only: nothing is written to it
    bool want_read_only = false;  // open read-only whatever the file allows
    // Who holds the file, when the last open stopped because another
    // program had it and the user chose not to open it read-only.
    std::string held_by;
    bool conversion_pending = false;
    bool damage_warned = false;  // the damaged-file warning was shown for this open
    std::array<EditorPosition, kMaxForms + 1> editor_positions{};
};

// The name find_and_open starts from: the given name, else the preferred
// location (with TELMIR.TAX added after a trailing "/", ":" or backslash),
// else TELMIR.TAX.
std::string starting_tax_file_name(std::string_view given, std::string_view preferred);

// A typed name split at its last "/", ":" or backslash: the directory keeps
// the separator; an empty file part becomes TELMIR.TAX.
struct TaxFileNameParts {
    std::string directory;
    std::string file;
};
TaxFileNameParts split_tax_file_name(std::string_view text);

// Finds the file (asking when interactive) and attaches it to the session's
// model: locked, and its journal dealt with, before anything is read.
// allow_create offers "Create new file". False when nothing was opened.
bool find_and_open(TaxFileSession& s, bool interactive, bool allow_create, std::string_view name);

// Attaches a file opened elsewhere (a memory file, for fuzzing and
// benchmarks) as find_and_open would: name is what it is known by.
void attach_tax_file(TaxFileSession& s, FileHandle handle, bool writable, std::string name);

// The new-file dialog, then an empty file written through the record layer.
// directory is the place proposed first and comes back as the place used.
// Any failure removes the file again.
bool create_new_tax_file(TaxFileSession& s, std::string& directory, std::string_view file);

// Record 0, the free-list head, the form directory and form records, the
// table directory and tables. A version "A" file asks first. IoError when
// record 0 cannot be read (nothing said), Refused or Incompatible after
// their messages: writes are then disabled, so the file stays as it was.
// Counts out of range, a bad free-list head and directory entries naming
// no record are repaired in memory only, with the kTaxFileDamaged warning.
TaxFileOutcome read_header_and_directories(TaxFileSession& s);

// Builds the cell store and reads every cell through the index chain with
// the progress window, converts a version "A" file, then recalculates.
// Damaged when the chain or a cell could not be read completely (nothing
// said); NoMemory when the store cannot be built. A file too short for
// the records its forms, tables and cells use shows the kTaxFileDamaged
// warning.
TaxFileOutcome load_cells(TaxFileSession& s);

// The header and the cells; report: with the program's messages, "Unable
// to read from file: " for an unreadable header and the probable-corruption
// error for an incomplete load.
TaxFileOutcome read_and_load(TaxFileSession& s, bool report);

// The start of the working cycle: find (interactive, creation allowed),
// then read_and_load. Missing when no file was opened.
TaxFileOutcome open_and_load(TaxFileSession& s, std::string_view name);

// save_all in one transaction unless writes are disabled, then the file is
// closed.
bool close_tax_file(TaxFileSession& s);

// File menu: "Change Tax File", once the user confirmed it: the file is
// closed, another found (Missing when none), and read.
TaxFileOutcome change_tax_file(TaxFileSession& s);

// File menu: "Save Tax File". Closes and re-opens the file; the model
// stays in memory.
SaveOutcome intermediate_save(TaxFileSession& s);

}  // namespace orvek
