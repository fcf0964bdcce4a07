// The one way into the engine. A session owns the open tax file, the
// register data, the evaluation context and the date context; it opens
// from options and a UserIo and says how that went in one outcome, and
// every change a user can make is one of its operations. The program,
// batch mode, the tools, the benchmarks, the fuzz targets and the test rigs
// all start here; what a front end draws it reads from the session's model.
//
// Each operation that changes a file is one transaction: all it writes,
// with the cell index, directories, header and free-list head it changed,
// reaches the file whole or not at all before it returns. One whose
// writes could not reach the file says so (kTaxFileNotWritten) and
// nothing more is written in the run: the file is as it was before the
// operation, and no longer what the model holds.
#pragma once

#include <string>
#include <vector>

#include "changes/cell_changes.h"
#include "changes/form_changes.h"
#include "changes/line_changes.h"
#include "changes/table_changes.h"
#include "equations/evaluation.h"
#include "equations/recalc.h"
#include "forms/tax_file.h"
#include "register/register_file.h"
#include "taxfile/tax_file_io.h"
#include "taxfile/validate.h"
#include "util/dates.h"
#include "util/user_io.h"

namespace orvek {

struct Session {
    Session() = default;
    // The contexts point into the session: it stays where it was made.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    UserIo* io = nullptr;
    TaxFile tax;
    RegisterData reg;
    DateContext dates;
    EvaluationContext eval;
    TaxFileSession file;
    int today = 0;  // day number
    // The commands begun and not yet ended (begin_command): whether each
    // began a transaction.
    std::vector<bool> commands;
};

struct SessionOptions {
    int today = 0;  // day number: the run's today
    // A run that recalculates once and leaves keeps no compiled equations.
    bool keep_programs = true;
    // The tax and register files are opened through this service (null:
    // the system's); the test rigs wrap it to fail or end at a chosen call.
    FileService* files = nullptr;
};

// Wires the session to its io and today; no file is open yet. Without a
// register file two-digit years take today's century.
void start_session(Session& s, UserIo& io, const SessionOptions& options);

// Today for the calculations, the register data and the date context.
void set_today(Session& s, int day);

// ---- the register file ----

struct RegisterOptions {
    std::string directory;  // where TELMIR.REG is looked for (empty: here)
    // A file named on the command line: opened read-only and only read,
    // and the run goes on without it unasked when it cannot be read.
    std::string path;
};

// Finds and opens TELMIR.REG (the io's file-location dialog), asking
// "Do you want to proceed without reading TELMIR.REG?" when it cannot.
RegisterOutcome open_register(Session& s, const RegisterOptions& options);
// Reads what an opened register file holds: the year line (shown as a
// scene), accounts, categories, loans and savings. The date context takes
// the register's year and fiscal offset. Nothing when none was opened.
void load_register(Session& s);
// The months whose actual amounts count for the tax year: the text is
// kept, the tax-year amounts are taken again, and the calculations read
// the register data from now on. The text must parse.
void use_actual_months(Session& s, const std::string& months_with_actual);
// The register changed (categories, accounts, budget, loans, the months):
// the tax-year amounts are taken again, and the cells that read register
// data become pending and are recalculated. The cells left pending.
int register_changed(Session& s);
// Register File Intermediate Save: written, closed and opened again.
RegisterOutcome save_register(Session& s);
// The category, account and budget editors' changes (categories, accounts
// and the header) written back in one transaction; false when they could
// not be (the user was told, the records stay changed).
bool write_register_changes(Session& s);
// The loan and savings entries that changed, in one transaction.
bool write_loans(Session& s);
// Writes what changed and closes it (at the program's end).
bool close_register(Session& s);
inline bool register_loaded(const Session& s) { return s.reg.register_loaded; }

// ---- the tax file ----

struct TaxFileOptions {
    std::string name;                // as typed; empty: the preferred location, else TELMIR.TAX
    std::string preferred_location;  // the preference for the tax file's drive and path
    // The program: ask for the name, offer to create a file, and say why a
    // file cannot be read (batch mode says it its own way).
    bool interactive = false;
    bool read_only = false;          // open read-only and write nothing, whatever the file allows
};

// How opening the tax file went. Opened, ReadOnly and Damaged leave a
// usable file (ReadOnly: nothing will be written; Damaged: not every cell
// could be read). Missing: nothing was opened. The others leave nothing
// the program can go on with.
enum class OpenOutcome { Opened, ReadOnly, Damaged, Missing, IoError, Refused, Incompatible, NoMemory };

inline bool usable(OpenOutcome o) {
    return o == OpenOutcome::Opened || o == OpenOutcome::ReadOnly || o == OpenOutcome::Damaged;
}
// The outcomes after which the program cannot go on.
inline bool fatal(OpenOutcome o) { return !usable(o) && o != OpenOutcome::Missing; }

// Finds, opens and loads the tax file (converting a version "A" file and
// validating it when the user agrees), then recalculates.
OpenOutcome open_tax_file(Session& s, const TaxFileOptions& options);
// A file opened elsewhere (a memory file, for fuzzing and benchmarks),
// read and loaded as open_tax_file reads it; name is what it is known by.
OpenOutcome open_tax_file(Session& s, FileHandle handle, bool writable, const std::string& name);
// File menu: "Change Tax File", once the user confirmed it. Missing when
// no other file was opened: the program cannot go on either.
OpenOutcome change_tax_file(Session& s);
// File menu: "Save Tax File".
SaveOutcome save_tax_file(Session& s);
// Writes what is pending and closes the file; the model is released unless
// the run ends straight after, which leaves that memory to the system.
bool close_tax_file(Session& s, bool release_model = true);
// Closes the file writing nothing (a file a run could not read whole).
void abandon_tax_file(Session& s);
inline bool tax_file_open(const Session& s) { return s.file.open; }
// Nothing is written to the file (opened read-only, or writing failed).
inline bool writes_disabled(const Session& s) { return s.file.open && s.tax.file.writes_disabled; }

// ---- changes: each keeps the dependents lists, the pending marks, the
// CALC flag, the name index and the file consistent ----

// A command made of several operations (a cell created, then placed on its
// line) is one transaction when they run between these two: the
// operations inside only add to it, and end_command commits it, with what
// the save would write of it. False when its writes did not reach the file
// (the user was told).
void begin_command(Session& s);
bool end_command(Session& s);

// Cells, by cell number.
EvaluationOutcome check_content(Session& s, int n, std::string_view content);
ChangeResult change_content(Session& s, int n, std::string_view content, bool accept_errors = false);
// Content the user chose to keep after its check: see record_cell_content.
ChangeResult record_content(Session& s, int n, std::string_view content, bool check_failed);
RenameResult rename_cell(Session& s, int n, std::string_view name, RenameReferences references);
int create_cell(Session& s, int form_id, std::string_view name, CellType type, const Cell* from = nullptr);
bool delete_cell(Session& s, int n);

// Forms, by position; the current form is the one whose lines are read.
bool make_form_current(Session& s, int position);
bool read_line(Session& s, int k, FormLine& line);
int create_form(Session& s, std::string_view name);
bool delete_form(Session& s, int position);
CloneStatus clone_form(Session& s, int position, std::string_view name);
// column 1: Round Off, 2: Underline Amounts.
bool set_form_style(Session& s, int column, int position, bool value);

// Lines of the current form.
LineChange insert_line(Session& s, int k);
LineChange delete_line(Session& s, int k);
// A line's text and cells as the form editor changed them, or only its
// print format.
bool write_line(Session& s, int k, const FormLine& line);
bool write_line_format(Session& s, int k, uint8_t format);
// Cell n as it is in memory: a placement, a protection, a type or width.
bool write_cell(Session& s, int n);
// A cell put on line k of the current form: the cell (its column) and the
// line that now shows it, together.
bool place_cell(Session& s, int n, int k, const FormLine& line);
// A cell taken off line k of the current form (the line as it is without
// it) and deleted, together.
bool remove_cell(Session& s, int n, int k, const FormLine& line);

// Tax tables (the questions are table_changes.h's).
int create_table(Session& s);
bool rename_table(Session& s, int t);
bool delete_table(Session& s, int t);
// Leaving the table editor: see finish_table_changes.
bool finish_table_changes(Session& s, bool* marked = nullptr);

// Every pending cell, with the messages of cells that cannot be calculated.
RecalcResult recalculate(Session& s);
// File menu: "Validate Tax File" (ask: the backup question first).
ValidationOutcome validate(Session& s, bool ask);

}  // namespace orvek
