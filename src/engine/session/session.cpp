#include "session/session.h"

#include "changes/register_changes.h"
#include "equations/dependents.h"
#include "register/loans.h"
#include "register/months.h"

namespace orvek {

namespace {

// The writes of a command's transaction, with what a save would write of
// what it changed, reach the file together. False when they did not:
// nothing more is written in this run, since the file no longer matches
// what the screens show.
bool commit_command(Session& s) {
    save_all(s.tax, *s.io);
    if (commit_transaction(s.tax.file, *s.io)) return true;
    if (!s.tax.file.changed_elsewhere) s.io->error(kTaxFileNotWritten);
    s.tax.file.writes_disabled = true;
    return false;
}

// A user's command as one transaction, from here to finish.
struct Command {
    Session& s;
    bool writing = false;
    explicit Command(Session& session) : s(session) {
        writing = s.file.open && !s.tax.file.writes_disabled;
        if (writing) begin_transaction(s.tax.file);
    }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    // False when the command's writes did not reach the file.
    bool finish() {
        if (!writing) return true;
        writing = false;
        return commit_command(s);
    }
    ~Command() { finish(); }
};

ChangeResult finished(Command& command, ChangeResult result) {
    if (!command.finish() && result.status == ChangeStatus::Changed) result.status = ChangeStatus::WriteFailed;
    return result;
}

OpenOutcome open_outcome(const Session& s, TaxFileOutcome outcome) {
    switch (outcome) {
        case TaxFileOutcome::Opened: return s.file.read_only ? OpenOutcome::ReadOnly : OpenOutcome::Opened;
        case TaxFileOutcome::Damaged: return OpenOutcome::Damaged;
        case TaxFileOutcome::Missing: return OpenOutcome::Missing;
        case TaxFileOutcome::IoError: return OpenOutcome::IoError;
        case TaxFileOutcome::Refused: return OpenOutcome::Refused;
        case TaxFileOutcome::Incompatible: return OpenOutcome::Incompatible;
        case TaxFileOutcome::NoMemory: return OpenOutcome::NoMemory;
    }
    return OpenOutcome::IoError;
}

}  // namespace

void start_session(Session& s, UserIo& io, const SessionOptions& options) {
    s.io = &io;
    if (options.today > 0) s.dates.register_year = from_day_number(static_cast<DayNumber>(options.today)).year;

    EvaluationContext& ctx = s.eval;
    ctx.tax = &s.tax;
    ctx.io = &io;
    ctx.reg = nullptr;  // until the register data are read and the months chosen
    ctx.dates = &s.dates;
    ctx.references = dependents_hooks();
    ctx.keep_programs = options.keep_programs;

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
    if (!load_register_contents(reg)) return;
    s.dates.register_year = reg.header.register_year;
    s.dates.fiscal_offset = reg.header.fiscal_last_month;
    load_loans_savings(reg);
}

void use_actual_months(Session& s, const std::string& months_with_actual) {
    RegisterData& reg = s.reg;
    if (!reg.register_loaded) return;
    reg.months.months_with_actual = months_with_actual;
    parse_month_list(months_with_actual, reg.months.actual);
    compute_tax_year_amounts(reg);
    s.eval.reg = &reg;
}

int register_changed(Session& s) {
    return register_data_changed(s.reg, s.eval);
}

RegisterOutcome save_register(Session& s) { return intermediate_save(s.reg, true); }

bool write_register_changes(Session& s) { return write_register_changes(s.reg); }

bool write_loans(Session& s) {
    if (!s.reg.register_open) return false;
    save_loans_savings(s.reg);
    for (int n = 1; n <= kLoanEntries; ++n)
        if (s.reg.loans.entries[n].changed) return false;
    return true;
}

bool close_register(Session& s) {
    RegisterData& reg = s.reg;
    const bool closed = !reg.register_open || close_register_file(reg);
    release_register_tables(reg);
    return closed;
}

OpenOutcome open_tax_file(Session& s, const TaxFileOptions& options) {
    TaxFileSession& f = s.file;
    f.preferred_location = options.preferred_location;
    f.want_read_only = options.read_only;
    if (!find_and_open(f, options.interactive, options.interactive, options.name)) return OpenOutcome::Missing;
    return open_outcome(s, read_and_load(f, options.interactive));
}

OpenOutcome open_tax_file(Session& s, FileHandle handle, bool writable, const std::string& name) {
    attach_tax_file(s.file, handle, writable, name);
    return open_outcome(s, read_and_load(s.file, false));
}

OpenOutcome change_tax_file(Session& s) { return open_outcome(s, change_tax_file(s.file)); }

SaveOutcome save_tax_file(Session& s) { return intermediate_save(s.file); }

bool close_tax_file(Session& s, bool release_model) {
    const bool closed = close_tax_file(s.file);
    if (release_model) release_cell_store(s.tax);
    return closed;
}

void abandon_tax_file(Session& s) {
    s.tax.file.writes_disabled = true;
    close_tax_file(s);
}

EvaluationOutcome check_content(Session& s, int n, std::string_view content) {
    return check_cell_content(s.eval, n, content);
}

void begin_command(Session& s) {
    const bool writing = s.file.open && !s.tax.file.writes_disabled;
    s.commands.push_back(writing);
    if (writing) begin_transaction(s.tax.file);
}

bool end_command(Session& s) {
    if (s.commands.empty()) return true;
    const bool writing = s.commands.back();
    s.commands.pop_back();
    return !writing || commit_command(s);
}

ChangeResult change_content(Session& s, int n, std::string_view content, bool accept_errors) {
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
    if (!command.finish() && result.renamed) result.write_failed = true;
    return result;
}

int create_cell(Session& s, int form_id, std::string_view name, CellType type, const Cell* from) {
    Command command(s);
    const int n = create_cell(s.eval, form_id, name, type, from);
    command.finish();
    return n;
}

bool delete_cell(Session& s, int n) {
    Command command(s);
    const bool deleted = delete_cell(s.eval, n);
    return command.finish() && deleted;
}

bool make_form_current(Session& s, int position) { return make_form_current(s.tax, *s.io, position); }

bool read_line(Session& s, int k, FormLine& line) { return read_form_line(s.tax, *s.io, k, line); }

int create_form(Session& s, std::string_view name) {
    Command command(s);
    const int p = create_form(s.eval, name);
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
    if (!command.finish() && change == LineChange::Done) change = LineChange::WriteFailed;
    return change;
}

LineChange delete_line(Session& s, int k) {
    Command command(s);
    LineChange change = delete_form_line(s.eval, k);
    if (!command.finish() && change == LineChange::Done) change = LineChange::WriteFailed;
    return change;
}

bool write_line(Session& s, int k, const FormLine& line) {
    Command command(s);
    const bool written = write_form_line(s.tax, *s.io, k, line);
    return command.finish() && written;
}

bool write_line_format(Session& s, int k, uint8_t format) {
    Command command(s);
    const bool written = write_form_line_format(s.tax, *s.io, k, format);
    return command.finish() && written;
}

bool write_cell(Session& s, int n) {
    Command command(s);
    const bool written = write_cell(s.tax, *s.io, n);
    return command.finish() && written;
}

bool place_cell(Session& s, int n, int k, const FormLine& line) {
    Command command(s);
    const bool written = write_cell(s.tax, *s.io, n) && write_form_line(s.tax, *s.io, k, line);
    return command.finish() && written;
}

bool remove_cell(Session& s, int n, int k, const FormLine& line) {
    Command command(s);
    const bool written = write_form_line(s.tax, *s.io, k, line);
    const bool deleted = delete_cell(s.eval, n);
    return command.finish() && written && deleted;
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
    const bool written = finish_table_changes(s.tax, *s.io, marked);
    return command.finish() && written;
}

RecalcResult recalculate(Session& s) { return recalculate_all(s.eval); }

ValidationOutcome validate(Session& s, bool ask) { return validate_tax_file(s.eval, ask); }

}  // namespace orvek
