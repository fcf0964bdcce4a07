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
#include "explain/explain.h"
#include "forms/tax_file.h"
#include "platform/files.h"
#include "register/budget.h"
#include "register/loans.h"
#include "register/register_edits.h"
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
    // Dollar amounts held to the cent (the settings file's exact_cents).
    bool exact_cents = false;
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
// The months prompt: the text it offers next.
void offer_months_text(Session& s, std::string_view text);
// A text typed at the months prompt: offered next time, and read into the
// months for their confirmation (use_actual_months applies them). False
// when a month cannot be read (bad: the text that could not); the months
// are then left as they were.
bool read_actual_months(Session& s, std::string_view text, std::string* bad);
// The register changed (categories, accounts, budget, loans, the months):
// the tax-year amounts are taken again, and the cells that read register
// data become pending (CALC) until the next recalculation.
void register_changed(Session& s);
// Edits of the register data, as the category, account, budget and loan
// screens make them: see register_edits.h, budget.h and loans.h. Each
// changes the records in memory and marks them changed; the save_... below
// write them when a screen closes. Refusals are told through the io.
bool swap_category(Session& s, int kind, int position, std::string_view text);
bool name_category(Session& s, int kind, int position, std::string_view text, int* result);
bool set_category_tax_code(Session& s, int kind, int position, std::string_view text);
bool set_category_cash_flow(Session& s, int kind, int position, std::string_view text);
bool insert_category(Session& s, int kind, int position);
bool delete_category(Session& s, int kind, int position);
bool swap_account(Session& s, int position, std::string_view text);
bool name_account(Session& s, int position, std::string_view text, int* result);
bool set_account_balance(Session& s, int position, std::string_view text);
// A typed date read in the session's date context; "TODAY" is the clock's.
bool set_account_date(Session& s, const Clock& clock, int position, std::string_view text);
bool set_account_flag(Session& s, int column, int position, std::string_view text);
bool set_account_check_number(Session& s, int position, std::string_view text);
bool insert_account(Session& s, int position);
bool delete_account(Session& s, int position);
bool set_budget_months(Session& s, BudgetView& view, int first, int last, int32_t cents);
void restore_budget(Session& s, BudgetView& view);
bool set_loan_field(Session& s, const Clock& clock, LoanKind kind, int index, LoanField field, std::string_view text,
                    int today);
// The changed categories written, and with header the register's header.
void save_categories(Session& s, bool header);
// The changed accounts and the header written.
void save_accounts(Session& s);
// The changed loans and savings plans written.
void save_loans(Session& s);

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
// A copy to change in memory (a what-if; a file made from this one before
// it is written): the file named is read whole through a read-only handle
// and closed, then copy is opened as a writable file that takes every
// change. Nothing is ever written to the file named. Missing when it cannot
// be read. copy must outlive the session's use of the file.
OpenOutcome open_tax_file_copy(Session& s, const std::string& name, MemoryFile& copy);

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
// A cell's properties: see cell_changes.h.
CellEdit set_cell_protection(Session& s, int n, bool on);
CellEdit set_cell_type(Session& s, int n, CellType type);
CellEdit set_cell_width(Session& s, int n, int width);
CellEdit set_cell_column(Session& s, int n, int column);
CellEdit keep_new_cell(Session& s, int n, int cursor_column);
CellEdit restore_cell(Session& s, int n, const Cell& kept, bool content_changed, bool changed);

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
// Line k through the form editor's buffer of it: see line_changes.h.
void lay_out_line(Session& s, const FormLine& line, LineBuffer& out);
LineChange set_line_text(Session& s, int k, LineBuffer& line, std::string_view text);
LineChange set_line_format(Session& s, int k, LineBuffer& line, uint8_t format);
LineChange take_cell_off_line(Session& s, int k, LineBuffer& line, int slot);
LineChange delete_cell_from_line(Session& s, int k, LineBuffer& line, int slot);
Placement place_cell_on_line(Session& s, int k, LineBuffer& line, int n, int column, bool back_home = false);
bool write_pending_line_list(Session& s);

// Tax tables, by table number: see table_changes.h. Creating, renaming and
// deleting are written at once; typed entries are written, and the cells
// that use a changed table become pending, when the editor leaves the table
// (finish_table_changes).
int create_table(Session& s);
bool rename_table(Session& s, int t);
bool delete_table(Session& s, int t);
void store_table_entry(Session& s, int t, int k, int column, std::string_view text);
// An edit that began from the shown text: unchanged, the figure stays exactly.
bool store_edited_table_entry(Session& s, int t, int k, int column, std::string_view shown, std::string_view text);
bool finish_table(Session& s, int t);

bool finish_table_changes(Session& s, bool* marked = nullptr);

// Every pending cell, with the messages of cells that cannot be calculated.
RecalcResult recalculate(Session& s);

// Where cell n's figure comes from and what it goes into; reads only.
ExplainTree explain(Session& s, int n, const ExplainOptions& options = {});
// File menu: "Validate Tax File" (ask: the backup question first).
ValidationOutcome validate(Session& s, bool ask);

}  // namespace orvek
