#include "session/session.h"

#include "changes/register_changes.h"
#include "equations/dependents.h"
#include "register/loans.h"
#include "register/months.h"

namespace orvek {

namespace {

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
    ctx.exact_cents = options.exact_cents;

    s.reg.io = &io;

    TaxFileSession& f = s.file;
    f.tax = &s.tax;
    f.io = &io;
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

void register_changed(Session& s) {
    register_data_changed(s.reg, s.eval);
}

RegisterOutcome save_register(Session& s) { return intermediate_save(s.reg, true); }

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

ChangeResult change_content(Session& s, int n, std::string_view content, bool accept_errors) {
    return change_cell_content(s.eval, n, content, accept_errors);
}

ChangeResult record_content(Session& s, int n, std::string_view content, bool check_failed) {
    return record_cell_content(s.eval, n, content, check_failed);
}

RenameResult rename_cell(Session& s, int n, std::string_view name, RenameReferences references) {
    return rename_cell(s.eval, n, name, references);
}

int create_cell(Session& s, int form_id, std::string_view name, CellType type, const Cell* from) {
    return create_cell(s.eval, form_id, name, type, from);
}

bool delete_cell(Session& s, int n) { return delete_cell(s.eval, n); }

bool make_form_current(Session& s, int position) { return make_form_current(s.tax, *s.io, position); }

bool read_line(Session& s, int k, FormLine& line) { return read_form_line(s.tax, *s.io, k, line); }

int create_form(Session& s, std::string_view name) { return create_form(s.eval, name); }

bool delete_form(Session& s, int position) { return delete_form(s.eval, position); }

CloneStatus clone_form(Session& s, int position, std::string_view name) { return clone_form(s.eval, position, name); }

bool set_form_style(Session& s, int column, int position, bool value) {
    return set_form_style(s.eval, column, position, value);
}

LineChange insert_line(Session& s, int k) { return insert_form_line(s.tax, *s.io, k); }

LineChange delete_line(Session& s, int k) { return delete_form_line(s.eval, k); }

RecalcResult recalculate(Session& s) { return recalculate_all(s.eval); }

ValidationOutcome validate(Session& s, bool ask) { return validate_tax_file(s.eval, ask); }

}  // namespace orvek
