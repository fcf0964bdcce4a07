/*
 * Makes next year's file from this year's: it opens a copy, empties the cells that start afresh,
 * puts chosen values into others, recalculates and writes the result under a new name.
 * run_new_year checks the arguments and every carry before it changes anything, so a mistake in
 * one of them ends the run with no file made. plan_carry takes the values while the copy still
 * holds this year's figures, and write_new_file creates the file only once the copy has been
 * closed without trouble.
 */
#include "batch/new_year.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "batch/batch_session.h"
#include "batch/what_if.h"
#include "changes/cell_changes.h"
#include "changes/new_year.h"
#include "equations/functions.h"
#include "forms/cell_display.h"
#include "forms/names.h"
#include "platform/files.h"
#include "util/cp437.h"

namespace orvek {

namespace {

// Splits at the first point, so a cell name may contain further points but a form name may not:
// "A.12.b" is cell "12.b" on form "A". Blanks around either part are dropped, and a part left
// empty makes the whole text invalid.
bool split_cell_name(std::string_view text, std::string& form, std::string& cell) {
    const size_t point = text.find('.');
    if (point == std::string_view::npos) return false;
    form = std::string(trim_blanks(text.substr(0, point)));
    cell = std::string(trim_blanks(text.substr(point + 1)));
    return !form.empty() && !cell.empty();
}

// The cell FORM.CELL names, 0 after saying on err that there is none.
int find_cell(const TaxFile& tf, const std::string& form, const std::string& cell, const Carry& carry,
              TextSink& err) {
    const int position = form_by_name(tf, in_code_page(form));
    if (position == 0) {
        err << "orvek: --carry=" << carry.given << ": no form named " << form << "\n";
        return 0;
    }
    // The lookup takes the form's id, not its position in the list. A cell that is found but no
    // longer live counts as missing.
    const int n = cell_by_name(tf, in_code_page(cell), tf.forms[position].form_id);
    const Cell* c = n > 0 ? cell_at(tf, n) : nullptr;
    if (c == nullptr || !is_live(*c)) {
        err << "orvek: --carry=" << carry.given << ": no cell named " << cell << " on form " << form << "\n";
        return 0;
    }
    return n;
}

// The cell must exist, since the result of cell_at is used unchecked; callers pass numbers that
// were looked up before.
std::string full_name(const TaxFile& tf, int n) {
    const Cell& c = *cell_at(tf, n);
    return cp437_text_to_utf8(form_name_of(tf, c.rec.form_id) + "." + std::string(trim_right(c.rec.name)));
}

// One carry, checked on the copy of this year's file before anything in it changes.
struct CarryPlan {
    int to = 0;
    std::string content;  // the value as the new cell's plain content
    std::string report;   // FROM VALUE -> TO
};

// Only reads the file. `plan` is filled at the very end, so after a refusal it is as the caller
// left it, and the reason is on err.
bool plan_carry(Session& s, const Carry& carry, CarryPlan& plan, TextSink& err) {
    TaxFile& tf = s.tax;
    const int from = find_cell(tf, carry.from_form, carry.from_cell, carry, err);
    if (from == 0) return false;
    const int to = find_cell(tf, carry.to_form, carry.to_cell, carry, err);
    if (to == 0) return false;
    const Cell& source = *cell_at(tf, from);
    const Cell& target = *cell_at(tf, to);
    auto refuse = [&](const std::string& reason) {
        err << "orvek: --carry=" << carry.given << ": " << reason << "\n";
        return false;
    };
    const std::string to_name = full_name(tf, to);
    if (target.rec.protection != 0)
        return refuse(to_name + " is protected; values are carried only into unprotected cells");
    if (!holds_plain_value(target))
        return refuse(to_name + " holds an equation; values are carried only into cells that hold a plain value");
    if (source.pending) return refuse(full_name(tf, from) + " could not be calculated");
    const bool from_text = cell_type(source) == CellType::Text;
    // Text goes only into text cells and figures only into the other types, so the conversions
    // below never meet a text.
    if (from_text != (cell_type(target) == CellType::Text))
        return refuse(from_text ? to_name + " takes a figure, not a text" : to_name + " takes a text, not a figure");
    std::string value;
    if (from_text) {
        value = source.rec.content;
        // A date of today is carried as the date it is.
        if (shows_today(value)) value = std::string(trim_right(cell_display_text(tf, from, s.dates, s.today)));
    } else {
        value = value_text(source);
    }
    // Yes/No and Check mark cells take a figure as a yes when it is not 0.
    std::string content = value;
    // A figure of 250 becomes "X" in a check mark cell and "1" in a Yes/No cell; 0 becomes an
    // empty content and "0".
    const bool yes = !from_text && std::strtod(value.c_str(), nullptr) != 0;
    if (cell_type(target) == CellType::CheckMark) content = yes ? "X" : "";
    if (cell_type(target) == CellType::YesNo) content = yes ? "1" : "0";
    // Measured after the conversion: 250 carried into a check mark cell counts as one character,
    // not three.
    const int most = content_input_length(cell_type(target), target.rec.width);
    if (content.size() > static_cast<size_t>(most))
        return refuse(to_name + " takes at most " + std::to_string(most) + (most == 1 ? " character" : " characters"));
    plan.to = to;
    plan.content = content;
    // Reports the source's own value, so a figure that became a check mark is still shown as the
    // figure.
    plan.report = full_name(tf, from) + " " + cp437_text_to_utf8(value) + " -> " + to_name;
    return true;
}

// The bytes written to a file that did not exist, and on the disk before
// it is closed. A file left half-written is removed.
bool write_new_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    FileHandle file;
    // When the file cannot be created, nothing is removed, because a file of that name may belong
    // to someone else.
    if (!file_create_new(name, file)) return false;
    const int64_t size = static_cast<int64_t>(bytes.size());
    // An empty vector may have no data pointer, so nothing is written for size 0. A short write
    // counts as a failure.
    const bool written = (size == 0 || file_write(file, bytes.data(), size) == size) && file_sync(file);
    // Closed even after a failed write, and before the removal. A failing close also counts as not
    // written.
    const bool closed = file_close(file);
    if (written && closed) return true;
    file_remove(name);
    return false;
}

}  // namespace

bool parse_carry(const std::string& text, Carry& carry, std::string& error) {
    carry = Carry{};
    carry.given = text;
    const size_t colon = text.find(':');  // no name holds a ":"
    if (colon == std::string::npos ||
        !split_cell_name(std::string_view(text).substr(0, colon), carry.from_form, carry.from_cell) ||
        !split_cell_name(std::string_view(text).substr(colon + 1), carry.to_form, carry.to_cell)) {
        error = "--carry takes FROM_FORM.CELL:TO_FORM.CELL, not " + text;
        return false;
    }
    return true;
}

int run_new_year(const BatchOptions& options, TextSink& out, TextSink& err) {
    std::vector<Carry> carries;
    // All the carries are parsed before any file is touched, so a misspelt one costs no work.
    for (const std::string& text : options.carries) {
        Carry carry;
        std::string error;
        if (!parse_carry(text, carry, error)) {
            err << "orvek: " << error << "\nTry 'orvek --help' for more information.\n";
            return kExitUsage;
        }
        carries.push_back(carry);
    }
    // Said before the work; the file is still created only if it does not exist.
    bool exists = false;
    int64_t size = 0;
    if (!file_lookup(options.new_year, exists, size)) {
        err << "orvek: cannot write " << options.new_year << "\n";
        return kExitUsage;
    }
    if (exists) {
        err << "orvek: " << options.new_year << " exists already; --new-year never writes over a file\n";
        return kExitUsage;
    }
    std::unique_ptr<BatchFile> file =
        open_batch_file(options.tax_file, options.register_path, BatchFileUse::Copy, batch_today(), err);
    if (!file) return kExitUsage;
    Session& s = file->session;

    // Every carry is checked, and its value taken, before anything changes.
    std::vector<CarryPlan> plans;
    for (const Carry& carry : carries) {
        CarryPlan plan;
        if (!plan_carry(s, carry, plan, err)) {
            close_batch_file(*file);
            return kExitUsage;
        }
        plans.push_back(plan);
    }
    auto trouble = [&](const std::string& what) {
        err << "orvek: " << what << "; " << options.new_year << " was not made\n";
        close_batch_file(*file);
        return kExitUsage;
    };
    // Clearing comes before carrying: a carry may go into a cell that is on this list, and the
    // other way round its new value would be wiped. A source may be on the list too, which is why
    // the plans hold the values already.
    const std::vector<int> cleared = cells_to_clear_for_new_year(s.tax, options.keep_answers);
    for (int n : cleared)
        if (change_content(s, n, "").status != ChangeStatus::Changed)
            return trouble("cannot clear " + full_name(s.tax, n));
    for (const CarryPlan& plan : plans)
        if (change_content(s, plan.to, plan.content).status != ChangeStatus::Changed)
            return trouble("cannot carry into " + full_name(s.tax, plan.to));
    // Recalculated once, after all the changes, so that the new file holds results that match its
    // cleared and carried cells.
    const RecalcResult recalculated = recalculate(s);
    const int forms = form_count(s.tax);
    // Read before the close, and tested together with its result: a write that failed earlier also
    // keeps the new file from being made.
    const int write_failures = s.tax.file.write_failures;
    if (!close_batch_file(*file) || write_failures > 0) return trouble("the new file could not be saved");
    if (!write_new_file(options.new_year, file->copy.bytes)) {
        err << "orvek: cannot write " << options.new_year << "\n";
        return kExitUsage;
    }
    out << options.new_year << " made from " << options.tax_file << "\n";
    out << "Forms kept: " << std::to_string(forms) << "\n";
    out << "Cells cleared: " << std::to_string(cleared.size()) << "\n";
    out << "Values carried: " << std::to_string(plans.size()) << "\n";
    for (const CarryPlan& plan : plans) out << "  " << plan.report << "\n";
    // Cells left uncalculated give 1, but the new file exists and is complete in that case too.
    return recalculated.left > 0 ? 1 : 0;
}

}  // namespace orvek
