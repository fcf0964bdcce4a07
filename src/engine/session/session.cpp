/*
 * Carries out front-end requests by passing the session's own model, register data, contexts and
 * io to the functions that do the work. start_session comes first, because the other operations go
 * through the pointers it sets. A tax file change usually runs inside a Command, which begins a
 * transaction, lets the change write into it and commits before the result is returned. Register
 * edits stay in memory until one of the save or write calls. A failed commit sets writes_disabled,
 * and commands begun after that change the model without starting a transaction.
 */
#include "session/session.h"

#include "changes/register_changes.h"
#include "equations/dependents.h"
#include "register/months.h"

namespace orvek {

namespace {

// The writes of a command's transaction, with what a save would write of
// what it changed, reach the file together. False when they did not:
// nothing more is written in this run, since the file no longer matches
// what the screens show.
bool commit_command(Session& s) {
    // Runs before the commit so that what it writes belongs to the transaction still open; after
    // the commit it would reach the file apart from the change it goes with.
    save_all(s.tax, *s.io);
    if (commit_transaction(s.tax.file, *s.io)) return true;
    // The message is held back when the file is marked as changed elsewhere, but writing is
    // switched off in both cases.
    if (!s.tax.file.changed_elsewhere) s.io->error(kTaxFileNotWritten);
    s.tax.file.writes_disabled = true;
    return false;
}

// A user's command as one transaction, from here to finish.
struct Command {
    Session& s;
    // True from the moment this command begins a transaction until finish takes it up. It is
    // decided once, at construction, so a commit is attempted exactly when a transaction was
    // begun, even if writes_disabled changes in between.
    bool writing = false;
    explicit Command(Session& session) : s(session) {
        writing = s.file.open && !s.tax.file.writes_disabled;
        if (writing) begin_transaction(s.tax.file);
    }
    // A copy would carry the same writing flag, and its destructor would commit the one
    // transaction a second time.
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    // False when the command's writes did not reach the file.
    bool finish() {
        // True also means there was nothing to commit: no file open, writing disabled, or finish
        // already called. Only the first call can report a failed commit, so its result has to be
        // used.
        if (!writing) return true;
        // Cleared before the commit, so that the destructor's call after an explicit finish does
        // nothing.
        writing = false;
        return commit_command(s);
    }
    // Ends the transaction on a path that leaves without calling finish; the result is lost there,
    // so operations that report failure call finish themselves.
    ~Command() { finish(); }
};

// The change is made while the caller evaluates the result argument, so it is complete before
// finish commits it. The transaction is ended whatever the status, but only Changed turns into
// WriteFailed: a change that was refused keeps its own reason.
ChangeResult finished(Command& command, ChangeResult result) {
    if (!command.finish() && result.status == ChangeStatus::Changed) result.status = ChangeStatus::WriteFailed;
    return result;
}

OpenOutcome open_outcome(const Session& s, TaxFileOutcome outcome) {
    switch (outcome) {
        // Read-only is reported only for a file that loaded well. A damaged file opened read-only
        // comes back as Damaged, so a caller who needs to know about writing asks writes_disabled.
        case TaxFileOutcome::Opened: return s.file.read_only ? OpenOutcome::ReadOnly : OpenOutcome::Opened;
        case TaxFileOutcome::Damaged: return OpenOutcome::Damaged;
        case TaxFileOutcome::Missing: return OpenOutcome::Missing;
        case TaxFileOutcome::IoError: return OpenOutcome::IoError;
        case TaxFileOutcome::Refused: return OpenOutcome::Refused;
        case TaxFileOutcome::Incompatible: return OpenOutcome::Incompatible;
        case TaxFileOutcome::NoMemory: return OpenOutcome::NoMemory;
    }
    // Reached only by a value outside the cases above; IoError counts as fatal, so such a value
    // stops the program from going on.
    return OpenOutcome::IoError;
}

}  // namespace

// The contexts get pointers to members of s, which is why a session cannot be copied. The UserIo
// is kept by address and has to outlive the session's use of it.
void start_session(Session& s, UserIo& io, const SessionOptions& options) {
    s.io = &io;
    // A day number of 0 or less means no day was given, and the register year keeps its default.
    // load_register later replaces the year with the register's own.
    if (options.today > 0) s.dates.register_year = from_day_number(static_cast<DayNumber>(options.today)).year;

    EvaluationContext& ctx = s.eval;
    ctx.tax = &s.tax;
    ctx.io = &io;
    ctx.reg = nullptr;  // until the register data are read and the months chosen
    ctx.dates = &s.dates;
    ctx.references = dependents_hooks();
    ctx.keep_programs = options.keep_programs;
    ctx.exact_cents = options.exact_cents;

    s.reg.io = &io;
    s.reg.files = options.files;

    TaxFileSession& f = s.file;
    f.tax = &s.tax;
    f.io = &io;
    f.files = options.files;
    f.eval = &s.eval;
    f.validate_after_conversion = true;
    set_today(s, options.today);
}

// The evaluation and the register data each hold their own copy of the day; setting one alone
// would let them calculate for different days.
void set_today(Session& s, int day) {
    s.today = day;
    s.eval.today = day;
    s.reg.today = day;
}

RegisterOutcome open_register(Session& s, const RegisterOptions& options) {
    RegisterData& reg = s.reg;
    if (!options.path.empty()) {
        const std::string folder = folder_of(options.path);
        reg.directory = folder;
        // The name is what follows the folder, so the folder must be a leading part of the path
        // with its separator included. For DATA/HOME.REG and the folder DATA/, 5 characters are
        // skipped and HOME.REG remains.
        reg.file_name = options.path.substr(folder.size());
        reg.expect_read_only = true;
        reg.ask_to_go_on = false;
    } else {
        reg.directory = options.directory;
    }
    return open_register_file(reg);
}

void load_register(Session& s) {
    RegisterData& reg = s.reg;
    if (!reg.register_open) return;
    // The header's year and fiscal month are used only after a successful read; on failure the
    // dates keep the year they had, and no loans are loaded.
    if (!load_register_contents(reg)) return;
    s.dates.register_year = reg.header.register_year;
    s.dates.fiscal_offset = reg.header.fiscal_last_month;
    load_loans_savings(reg);
}

// Does nothing until load_register has succeeded. The parse result is not looked at, so the text
// should have passed read_actual_months first.
void use_actual_months(Session& s, const std::string& months_with_actual) {
    RegisterData& reg = s.reg;
    if (!reg.register_loaded) return;
    reg.months.months_with_actual = months_with_actual;
    parse_month_list(months_with_actual, reg.months.actual);
    // Follows the parse because the amounts depend on which months count as actual.
    compute_tax_year_amounts(reg);
    // Set last, so the calculations first see the register data with its tax-year amounts already
    // computed. Until this first happens eval.reg is null, even with a register loaded.
    s.eval.reg = &reg;
}

void offer_months_text(Session& s, std::string_view text) { s.reg.months.months_with_actual = std::string(text); }

bool read_actual_months(Session& s, std::string_view text, std::string* bad) {
    // Stored before parsing, so a text that cannot be read is still offered at the next prompt for
    // correction.
    s.reg.months.months_with_actual = std::string(text);
    // parse_month_list returns true when it fails, hence the negation.
    return !parse_month_list(text, s.reg.months.actual, bad);
}

void register_changed(Session& s) {
    register_data_changed(s.reg, s.eval);
}

// The call resolves to the overload taking RegisterData, so it does not call itself. This and the
// register edits that follow use no Command, since that transaction belongs to the tax file.
bool swap_category(Session& s, int kind, int position, std::string_view text) {
    return swap_category(s.reg, *s.io, kind, position, text);
}

bool name_category(Session& s, int kind, int position, std::string_view text, int* result) {
    return name_category(s.reg, *s.io, kind, position, text, result);
}

bool set_category_tax_code(Session& s, int kind, int position, std::string_view text) {
    return set_category_tax_code(s.reg, kind, position, text);
}

bool set_category_cash_flow(Session& s, int kind, int position, std::string_view text) {
    return set_category_cash_flow(s.reg, *s.io, kind, position, text);
}

bool insert_category(Session& s, int kind, int position) { return insert_category(s.reg, *s.io, kind, position); }

bool delete_category(Session& s, int kind, int position) { return delete_category(s.reg, *s.io, kind, position); }

bool swap_account(Session& s, int position, std::string_view text) { return swap_account(s.reg, *s.io, position, text); }

bool name_account(Session& s, int position, std::string_view text, int* result) {
    return name_account(s.reg, *s.io, position, text, result);
}

bool set_account_balance(Session& s, int position, std::string_view text) {
    return set_account_balance(s.reg, *s.io, position, text);
}

bool set_account_date(Session& s, const Clock& clock, int position, std::string_view text) {
    // The session's dates go along so that the typed text is read with the register year and
    // fiscal offset set by load_register.
    return set_account_date(s.reg, *s.io, s.dates, clock, position, text);
}

bool set_account_flag(Session& s, int column, int position, std::string_view text) {
    return set_account_flag(s.reg, *s.io, column, position, text);
}

bool set_account_check_number(Session& s, int position, std::string_view text) {
    return set_account_check_number(s.reg, position, text);
}

bool insert_account(Session& s, int position) { return insert_account(s.reg, *s.io, position); }

bool delete_account(Session& s, int position) { return delete_account(s.reg, *s.io, position); }

bool set_budget_months(Session& s, BudgetView& view, int first, int last, int32_t cents) {
    return set_budget_months(s.reg, view, first, last, cents);
}

void restore_budget(Session& s, BudgetView& view) { restore_budget(s.reg, view); }

bool set_loan_field(Session& s, const Clock& clock, LoanKind kind, int index, LoanField field, std::string_view text,
                    int today) {
    // today is the caller's argument here, not s.today.
    return set_loan_field(s.reg, *s.io, s.dates, clock, kind, index, field, text, today);
}

// The register's changed records and its header go in one transaction:
// what only one editor changed is all there is to write.
void save_categories(Session& s, bool) { write_register_changes(s.reg); }

// Writes the same set of changes as save_categories and drops the result; a caller that must know
// whether the write succeeded uses write_register_changes.
void save_accounts(Session& s) { write_register_changes(s.reg); }

void save_loans(Session& s) { write_loans(s); }

RegisterOutcome save_register(Session& s) { return intermediate_save(s.reg, true); }

bool write_register_changes(Session& s) { return write_register_changes(s.reg); }

bool write_loans(Session& s) {
    if (!s.reg.register_open) return false;
    // Gives no result to test, so success is read from the marks: an entry still marked changed
    // afterwards was not written.
    save_loans_savings(s.reg);
    // Entries are numbered from 1 to kLoanEntries inclusive; element 0 is not looked at.
    for (int n = 1; n <= kLoanEntries; ++n)
        if (s.reg.loans.entries[n].changed) return false;
    return true;
}

bool close_register(Session& s) {
    RegisterData& reg = s.reg;
    // With no register open this counts as closed. The file is closed before the tables are
    // released, because closing still writes changed records from them.
    const bool closed = !reg.register_open || close_register_file(reg);
    release_register_tables(reg);
    return closed;
}

OpenOutcome open_tax_file(Session& s, const TaxFileOptions& options) {
    TaxFileSession& f = s.file;
    // The location and the read-only wish are set before the search, since find_and_open receives
    // them through f.
    f.preferred_location = options.preferred_location;
    f.want_read_only = options.read_only;
    if (!find_and_open(f, options.interactive, options.interactive, options.name)) return OpenOutcome::Missing;
    return open_outcome(s, read_and_load(f, options.interactive));
}

OpenOutcome open_tax_file(Session& s, FileHandle handle, bool writable, const std::string& name) {
    // Takes the place of the search by name; the load that follows is told not to be interactive.
    attach_tax_file(s.file, handle, writable, name);
    return open_outcome(s, read_and_load(s.file, false));
}

OpenOutcome open_tax_file_copy(Session& s, const std::string& name, MemoryFile& copy) {
    FileHandle original;
    // Missing stands for a file that cannot be opened; one that opens but cannot be read whole
    // gives IoError.
    if (!file_open(name, OpenMode::ReadOnly, original)) return OpenOutcome::Missing;
    const bool read = file_read_all(original, copy.bytes);
    // Closed before the read result is tested, so both paths release the handle.
    file_close(original);
    if (!read) return OpenOutcome::IoError;
    // Loading has to start at the first byte of the copied content, whatever position the caller's
    // object held.
    copy.position = 0;
    copy.writable = true;
    return open_tax_file(s, memory_handle(copy), true, name);
}

OpenOutcome change_tax_file(Session& s) { return open_outcome(s, change_tax_file(s.file)); }

SaveOutcome save_tax_file(Session& s) { return intermediate_save(s.file); }

bool close_tax_file(Session& s, bool release_model) {
    // Pending cells are written from the model, so closing comes before the release. The model is
    // released even when closing fails, and the result still tells of the failure.
    const bool closed = close_tax_file(s.file);
    if (release_model) release_cell_store(s.tax);
    return closed;
}

void abandon_tax_file(Session& s) {
    // Set before closing, because closing would otherwise write what is pending.
    s.tax.file.writes_disabled = true;
    close_tax_file(s);
}

EvaluationOutcome check_content(Session& s, int n, std::string_view content) {
    return check_cell_content(s.eval, n, content);
}

void begin_command(Session& s) {
    const bool writing = s.file.open && !s.tax.file.writes_disabled;
    // Pushed even when no transaction begins, so that each end_command takes off the entry of its
    // own begin_command. With a read-only file false is pushed, and end_command later pops it and
    // returns true without a commit.
    s.commands.push_back(writing);
    if (writing) begin_transaction(s.tax.file);
}

bool end_command(Session& s) {
    // An end without a begin is accepted and commits nothing.
    if (s.commands.empty()) return true;
    const bool writing = s.commands.back();
    s.commands.pop_back();
    return !writing || commit_command(s);
}

ChangeResult change_content(Session& s, int n, std::string_view content, bool accept_errors) {
    // Constructed before the change is made, so the writes of the change fall inside the
    // transaction.
    Command command(s);
    return finished(command, change_cell_content(s.eval, n, content, accept_errors));
}

ChangeResult record_content(Session& s, int n, std::string_view content, bool check_failed) {
    Command command(s);
    return finished(command, record_cell_content(s.eval, n, content, check_failed));
}

RenameResult rename_cell(Session& s, int n, std::string_view name, RenameReferences references) {
    Command command(s);
    RenameResult result = rename_cell(s.eval, n, name, references);
    // The new name stands in the model although the file lacks it, so renamed stays true and the
    // failure is told beside it.
    if (!command.finish() && result.renamed) result.write_failed = true;
    return result;
}

int create_cell(Session& s, int form_id, std::string_view name, CellType type, const Cell* from) {
    Command command(s);
    const int n = create_cell(s.eval, form_id, name, type, from);
    // The result is not passed on: the cell exists in the model even if the write failed, and its
    // number is returned either way. A caller learns of the failure from writes_disabled.
    command.finish();
    return n;
}

bool delete_cell(Session& s, int n) {
    Command command(s);
    const bool deleted = delete_cell(s.eval, n);
    // False covers both a deletion that was not made and one made in the model whose writes did
    // not reach the file.
    return command.finish() && deleted;
}

namespace {

// Same rule as for ChangeResult, for the outcomes of cell property edits: only Changed can become
// WriteFailed.
CellEdit finished(Command& command, CellEdit edit) {
    if (!command.finish() && edit == CellEdit::Changed) return CellEdit::WriteFailed;
    return edit;
}

LineChange finished(Command& command, LineChange change) {
    if (!command.finish() && change == LineChange::Done) return LineChange::WriteFailed;
    return change;
}

}  // namespace

CellEdit set_cell_protection(Session& s, int n, bool on) {
    Command command(s);
    return finished(command, set_cell_protection(s.eval, n, on));
}

CellEdit set_cell_type(Session& s, int n, CellType type) {
    Command command(s);
    return finished(command, set_cell_type(s.eval, n, type));
}

CellEdit set_cell_width(Session& s, int n, int width) {
    Command command(s);
    return finished(command, set_cell_width(s.eval, n, width));
}

CellEdit set_cell_column(Session& s, int n, int column) {
    Command command(s);
    return finished(command, set_cell_column(s.eval, n, column));
}

CellEdit keep_new_cell(Session& s, int n, int cursor_column) {
    Command command(s);
    return finished(command, keep_new_cell(s.eval, n, cursor_column));
}

CellEdit restore_cell(Session& s, int n, const Cell& kept, bool content_changed, bool changed) {
    Command command(s);
    return finished(command, restore_cell(s.eval, n, kept, content_changed, changed));
}

bool make_form_current(Session& s, int position) { return make_form_current(s.tax, *s.io, position); }

bool read_line(Session& s, int k, FormLine& line) { return read_form_line(s.tax, *s.io, k, line); }

int create_form(Session& s, std::string_view name) {
    Command command(s);
    const int p = create_form(s.eval, name);
    // As with create_cell, the position is returned whether or not the commit succeeded.
    command.finish();
    return p;
}

bool delete_form(Session& s, int position) {
    Command command(s);
    const bool deleted = delete_form(s.eval, position);
    return command.finish() && deleted;
}

CloneStatus clone_form(Session& s, int position, std::string_view name) {
    Command command(s);
    const CloneStatus status = clone_form(s.eval, position, name);
    // The status tells only how the cloning went, not whether it reached the file.
    command.finish();
    return status;
}

bool set_form_style(Session& s, int column, int position, bool value) {
    Command command(s);
    const bool set = set_form_style(s.eval, column, position, value);
    return command.finish() && set;
}

LineChange insert_line(Session& s, int k) {
    Command command(s);
    LineChange change = insert_form_line(s.tax, *s.io, k);
    // The transaction is ended for a refused insertion too; only Done is replaced by WriteFailed.
    if (!command.finish() && change == LineChange::Done) change = LineChange::WriteFailed;
    return change;
}

LineChange delete_line(Session& s, int k) {
    Command command(s);
    LineChange change = delete_form_line(s.eval, k);
    if (!command.finish() && change == LineChange::Done) change = LineChange::WriteFailed;
    return change;
}

int create_table(Session& s) {
    Command command(s);
    const int t = create_table(s.tax, *s.io);
    command.finish();
    return t;
}

bool rename_table(Session& s, int t) {
    Command command(s);
    const bool renamed = rename_table(s.tax, *s.io, t);
    return command.finish() && renamed;
}

bool delete_table(Session& s, int t) {
    Command command(s);
    const bool deleted = delete_table(s.tax, *s.io, t);
    return command.finish() && deleted;
}

bool finish_table_changes(Session& s, bool* marked) {
    Command command(s);
    // marked is handed through unchanged and filled, if at all, by the table code; it says nothing
    // about the commit.
    const bool written = finish_table_changes(s.tax, *s.io, marked);
    return command.finish() && written;
}

void lay_out_line(Session& s, const FormLine& line, LineBuffer& out) { lay_out_line(s.tax, line, out); }

LineChange set_line_text(Session& s, int k, LineBuffer& line, std::string_view text) {
    Command command(s);
    return finished(command, set_line_text(s.tax, *s.io, k, line, text));
}

LineChange set_line_format(Session& s, int k, LineBuffer& line, uint8_t format) {
    Command command(s);
    return finished(command, set_line_format(s.tax, *s.io, k, line, format));
}

LineChange take_cell_off_line(Session& s, int k, LineBuffer& line, int slot) {
    Command command(s);
    return finished(command, take_cell_off_line(s.tax, *s.io, k, line, slot));
}

LineChange delete_cell_from_line(Session& s, int k, LineBuffer& line, int slot) {
    Command command(s);
    return finished(command, delete_cell_from_line(s.eval, k, line, slot));
}

Placement place_cell_on_line(Session& s, int k, LineBuffer& line, int n, int column, bool back_home) {
    Command command(s);
    const Placement placed = place_cell_on_line(s.tax, *s.io, k, line, n, column, back_home);
    // The placement describes the line in the model; a failed commit does not alter it.
    command.finish();
    return placed;
}

bool write_pending_line_list(Session& s) {
    Command command(s);
    const bool written = write_pending_line_list(s.tax, *s.io);
    return command.finish() && written;
}

// No Command here or in store_table_entry: typed entries gather in memory, and the caller has to
// run finish_table_changes to have them written.
bool store_edited_table_entry(Session& s, int t, int k, int column, std::string_view shown, std::string_view text) {
    return store_edited_table_entry(s.tax, t, k, column, shown, text);
}

void store_table_entry(Session& s, int t, int k, int column, std::string_view text) {
    store_table_entry(s.tax, t, k, column, text);
}

bool finish_table(Session& s, int t) {
    Command command(s);
    const bool finished_table = finish_table(s.tax, *s.io, t);
    // False when either the table's own finishing or the commit failed.
    return command.finish() && finished_table;
}

// Begins no transaction of its own, unlike the changes above.
RecalcResult recalculate(Session& s) { return recalculate_all(s.eval); }

ValidationOutcome validate(Session& s, bool ask) { return validate_tax_file(s.eval, ask); }

ExplainTree explain(Session& s, int n, const ExplainOptions& options) {
    return explain_cell(s.eval, s.dates, n, options);
}

}  // namespace orvek
