/*
 * Changes cells of the tax file in memory and writes the records they touch. A content change has
 * two halves: check_cell_content evaluates the new content on trial and puts the cell back, then
 * record_cell_content swaps the references in the dependents lists, stores the content and marks
 * dependents pending. Old references must be taken back while the cell still holds the content
 * they come from. Creation, deletion, renaming and the property setters share the same helpers and
 * work on ctx.tax, whose calc flag and header they keep in step with the cells.
 */
#include "changes/cell_changes.h"

#include <algorithm>
#include <optional>

#include "equations/dependents.h"
#include "forms/names.h"
#include "records/free_list.h"
#include "records/record_io.h"
#include "forms/model_io.h"

namespace orvek {

namespace {

void warn(EvaluationContext& ctx, std::string_view text) {
    if (ctx.io != nullptr) ctx.io->warning(text);
}

Cell* live_cell(EvaluationContext& ctx, int n) {
    Cell* cell = cell_at(*ctx.tax, n);
    return cell != nullptr && is_live(*cell) ? cell : nullptr;
}

// Counts the references a check-mode evaluation records (yes/no items and
// @text_cell arguments), so that a refused content can take them back.
struct CountingReferences {
    ReferenceHooks saved;
    int recorded = 0;
    EvaluationContext& ctx;
    explicit CountingReferences(EvaluationContext& c) : saved(c.references), ctx(c) {
        auto inner = saved.cell;
        // The hook that was set before still runs, so counting does not alter what a reference
        // does. The lambda holds this, so the object must stay where it was built until its
        // destructor puts the saved hooks back.
        ctx.references.cell = [this, inner](EvaluationContext& e, int r) {
            ++recorded;
            if (inner) inner(e, r);
        };
    }
    ~CountingReferences() { ctx.references = saved; }
};

std::string without_leading_blanks(std::string_view text) { return std::string(trim_left(text)); }

// The characters that end a name inside an equation. The "." is left out because it joins a form
// and a cell, so replace_cell_name tests for it separately.
bool is_reference_edge(char c) {
    switch (c) {
        case '+': case '-': case '*': case '/': case '(': case ')': case ',': case ' ': case '@':
        case '<': case '>': case '=': return true;
        default: return false;
    }
}

// Without a UserIo the answer is false, as for a failed write: callers then report WriteFailed
// although the change stands in memory.
bool write_cell_now(EvaluationContext& ctx, int n) {
    if (ctx.io == nullptr) return false;
    return write_cell(*ctx.tax, *ctx.io, n);
}

// Marks the cell for writing and writes it; a failed write leaves it marked
// for the next save.
CellEdit store_cell(EvaluationContext& ctx, int n) {
    cell_at(*ctx.tax, n)->dirty = true;
    return write_cell_now(ctx, n) ? CellEdit::Changed : CellEdit::WriteFailed;
}

// CheckFailed and TooLong have no counterpart in CellEdit and come out as WriteFailed.
CellEdit edit_of(ChangeStatus status) {
    switch (status) {
        case ChangeStatus::Changed: return CellEdit::Changed;
        case ChangeStatus::NoCell: return CellEdit::NoCell;
        default: return CellEdit::WriteFailed;
    }
}
// A change's writes reach the file together (without a UserIo nothing is
// written, so there is nothing to keep together).
struct ChangeTransaction {
    std::optional<RecordTransaction> open;
    explicit ChangeTransaction(EvaluationContext& ctx) {
        if (ctx.io != nullptr) open.emplace(ctx.tax->file, *ctx.io);
    }
    bool commit() { return !open || open->commit(); }
};

}  // namespace

int default_width(CellType type) {
    switch (type) {
        case CellType::DollarAmount: return 10;
        case CellType::Number: return 2;
        case CellType::Text: return 10;
        case CellType::YesNo: return 3;
        case CellType::CheckMark: return 1;
    }
    return 10;
}

int content_input_length(CellType type, int width) {
    switch (type) {
        // The content limit caps wide Text cells: width 80 still takes 69 characters, and a width
        // of 0 counts as 1.
        case CellType::Text: return std::clamp(width, 1, kContentMax);
        case CellType::CheckMark: return 1;
        default: return kContentMax;
    }
}

EvaluationOutcome check_cell_content(EvaluationContext& ctx, int n, std::string_view content) {
    Cell* cell = live_cell(ctx, n);
    if (cell == nullptr) return {true, false};
    // The whole cell and the calc flag are kept because the trial evaluation works on the live
    // cell and may alter its value and its pending mark.
    const Cell kept = *cell;
    const bool calc = ctx.tax->calc;
    EvaluationOutcome out;
    int recorded = 0;
    {
        // The inner scope ends the counting before the lists are repaired below, so those
        // evaluations run with the caller's own hooks.
        CountingReferences counting(ctx);
        cell->rec.content = std::string(content);
        out = evaluate_cell(ctx, n, true, EvaluationMode::Check);
        recorded = counting.recorded;
    }
    cell = cell_at(*ctx.tax, n);
    if (out.error && recorded > 0 && ctx.io != nullptr) {
        // Take the check's references back, then the old content's again,
        // so that a refused content leaves the lists as they were.
        evaluate_cell(ctx, n, false, EvaluationMode::Unregister);
        cell->rec.content = kept.rec.content;
        evaluate_cell(ctx, n, false, EvaluationMode::Register);
    }
    // The lists may have changed the cell's dependents fields; keep those.
    CellRecord rec = cell->rec;
    // The restored cell gets the record as it is now, with only the old content and link flag put
    // back. Restoring the kept record whole would bring back outdated dependents fields.
    rec.content = kept.rec.content;
    rec.register_linked = kept.rec.register_linked;
    *cell = kept;
    cell->rec = rec;
    ctx.tax->calc = calc;
    return out;
}

ChangeResult record_cell_content(EvaluationContext& ctx, int n, std::string_view content, bool check_failed,
                                 bool mark_dependents) {
    ChangeResult result;
    Cell* cell = live_cell(ctx, n);
    if (cell == nullptr) return result;
    // The length is measured with leading blanks, which are removed only when the content is
    // stored: one blank and 69 characters are 70 and refused.
    if (content.size() > static_cast<size_t>(kContentMax)) {
        result.status = ChangeStatus::TooLong;
        return result;
    }
    TaxFile& tf = *ctx.tax;
    ChangeTransaction transaction(ctx);
    // This evaluation finds the references to remove by going through the content the cell holds,
    // so it must come before the new content is assigned.
    evaluate_cell(ctx, n, false, EvaluationMode::Unregister);
    cell = cell_at(tf, n);
    cell->rec.content = without_leading_blanks(content);
    // The context's count of refused references runs on across evaluations, so only the difference
    // around this one tells whether this content was refused a reference.
    const int refused_before = ctx.refused_references;
    const EvaluationOutcome out = evaluate_cell(ctx, n, false, EvaluationMode::Register);
    const bool refused = ctx.refused_references != refused_before;
    cell = cell_at(tf, n);
    // Any of the four reasons leaves the cell without a value to rely on. The calc flag is then
    // set so that a recalculation is known to be due.
    cell->pending = check_failed || out.error || out.waiting || refused;
    if (cell->pending) tf.calc = true;
    if (check_failed) {
        tf.file.header.needs_validation = true;
        tf.file.header_changed = true;
    }
    cell->dirty = true;
    const bool written = write_cell_now(ctx, n);
    result.pending = cell->pending;
    result.error = out.error;
    result.waiting = out.waiting;
    result.cycle = refused;
    if (mark_dependents && ctx.io != nullptr && mark_dependents_pending(tf, *ctx.io, n)) {
        tf.calc = true;
        result.marked = true;
    }
    const bool committed = transaction.commit();
    // Changed means recorded and written, not calculated: a cell that is pending or was refused a
    // reference by the cycle test has this status too, so callers must look at the other flags.
    result.status = written && committed ? ChangeStatus::Changed : ChangeStatus::WriteFailed;
    return result;
}

ChangeResult change_cell_content(EvaluationContext& ctx, int n, std::string_view content, bool accept_errors) {
    ChangeResult result;
    if (live_cell(ctx, n) == nullptr) return result;
    // Number and length are tested ahead of the check so that neither refusal costs an evaluation
    // or shows its messages.
    if (content.size() > static_cast<size_t>(kContentMax)) {
        result.status = ChangeStatus::TooLong;
        return result;
    }
    const EvaluationOutcome check = check_cell_content(ctx, n, content);
    if (check.error && !accept_errors) {
        result.status = ChangeStatus::CheckFailed;
        return result;
    }
    // With accept_errors a failed check arrives here as check_failed, which keeps the cell pending
    // and marks the file as needing validation.
    return record_cell_content(ctx, n, content, check.error);
}

std::string cell_name_problem(const TaxFile& tf, std::string_view name, int form_id, int except) {
    std::string problem = name_problem(name);
    if (!problem.empty()) return problem;
    const int other = cell_by_name(tf, trim_blanks(name), form_id);
    // rename_cell passes the cell's own number as except so that a cell does not clash with
    // itself; 0 from the lookup means the name is free on the form.
    if (other != 0 && other != except) {
        return "The new name '" + std::string(trim_blanks(name)) + "' has already been used by a cell in this form.";
    }
    return {};
}

// Works on a copy and searches an upper-case version of it, so case does not matter and the rest
// of the text keeps its own. Renaming L1 to TOTAL in "L1+L10" on the same form gives "TOTAL+L10":
// the second match is followed by "0", which is no edge, and is skipped.
bool replace_cell_name(std::string& content, std::string_view old_name, std::string_view new_name,
                       std::string_view renamed_form, bool same_form) {
    const std::string old_upper = upper_ascii(trim_blanks(old_name));
    if (old_upper.empty()) return false;
    std::string text = content;
    size_t from = 0;
    for (;;) {
        const std::string upper = upper_ascii(text);
        const size_t at = upper.find(old_upper, from);
        if (at == std::string::npos) break;
        const size_t end = at + old_upper.size();
        const bool starts = at == 0 || is_reference_edge(text[at - 1]) || text[at - 1] == '.';
        const bool ends = end == text.size() || is_reference_edge(text[end]) || text[end] == '.';
        // A match with "." behind it is a form's name, not a cell's: renaming a cell W2 leaves
        // "W2.L1" alone. The search goes on one character further, since a real match may overlap
        // this one.
        if (!starts || !ends || (end < text.size() && text[end] == '.')) {
            from = at + 1;
            continue;
        }
        bool replace;
        if (at > 0 && text[at - 1] == '.') {
            // Walks back from the point to the nearest edge to find the form: in "2*W2.L1" the
            // match is at 5, the walk stops behind "*" at 2, and "W2" is compared with the renamed
            // cell's form.
            size_t form_start = at - 1;
            while (form_start > 0 && !is_reference_edge(text[form_start - 1])) --form_start;
            replace = same_name(std::string_view(text).substr(form_start, at - 1 - form_start), renamed_form);
        } else {
            replace = same_form;
        }
        if (!replace) {
            from = end;
            continue;
        }
        std::string next = text.substr(0, at) + std::string(trim_blanks(new_name)) + text.substr(end);
        // The limit is tested at each replacement. Since content is assigned only at the end,
        // giving up here drops the replacements already made as well.
        if (next.size() >= static_cast<size_t>(kContentMax + 1)) return false;
        text = std::move(next);
        // Going on behind the inserted name keeps it from being matched itself.
        from = at + trim_blanks(new_name).size();
    }
    // True means only that the result fits; it is also the answer when nothing was replaced, so
    // rename_cell compares the contents before it writes.
    if (text == content) return true;
    content = std::move(text);
    return true;
}

RenameResult rename_cell(EvaluationContext& ctx, int n, std::string_view name, RenameReferences references) {
    RenameResult result;
    TaxFile& tf = *ctx.tax;
    Cell* cell = live_cell(ctx, n);
    if (cell == nullptr) return result;
    ChangeTransaction transaction(ctx);
    const std::string new_name(trim_blanks(name));
    // A name that same_name takes as equal is only a new spelling: it skips the name rules, and
    // the dependents' contents stay as they are.
    if (same_name(new_name, cell->rec.name)) {
        cell->rec.name = new_name;
        rehash_cell(tf, n);
        cell->dirty = true;
        result.renamed = true;
        result.write_failed = !write_cell_now(ctx, n);
        if (!transaction.commit()) result.write_failed = true;
        return result;
    }
    if (const std::string problem = name_problem(new_name); !problem.empty()) {
        warn(ctx, problem);
        return result;
    }
    if (const std::string taken = cell_name_problem(tf, new_name, cell->rec.form_id, n); !taken.empty()) {
        show_evaluation_message(ctx, taken);
        return result;
    }
    // The old name is copied before the cell takes the new one, because the dependents' contents
    // are searched for it further down.
    const std::string old_name = cell->rec.name;
    const int form_id = cell->rec.form_id;
    std::vector<int16_t> dependents;
    if (cell->rec.dependents_count > 0 && ctx.io != nullptr) read_dependents(tf, *ctx.io, n, dependents);

    cell->rec.name = new_name;
    cell->dirty = true;
    rehash_cell(tf, n);
    result.renamed = true;
    if (!write_cell_now(ctx, n)) result.write_failed = true;

    // Keep leaves the old name in the dependents' contents, so their values can no longer be
    // relied on and they are marked for recalculation.
    if (references == RenameReferences::Keep) {
        if (ctx.io != nullptr && mark_dependents_pending(tf, *ctx.io, n)) tf.calc = true;
        if (!transaction.commit()) result.write_failed = true;
        return result;
    }
    const std::string form = form_name_of(tf, form_id);
    for (int16_t d : dependents) {
        Cell* dep = live_cell(ctx, d);
        if (dep == nullptr) continue;
        std::string content = dep->rec.content;
        if (!replace_cell_name(content, old_name, new_name, form, dep->rec.form_id == form_id)) {
            warn(ctx, cell_description(tf, d) +
                          "Substituting new cell name for old cell name would make equation too long. Not changed.");
            result.not_changed.push_back(d);
            continue;
        }
        if (content == dep->rec.content) continue;
        // The dependents lists hold cell numbers, not names, so a rewritten content needs no new
        // registration. A failed write is noted and the remaining dependents are still rewritten.
        dep->rec.content = content;
        dep->dirty = true;
        if (!write_cell_now(ctx, d)) result.write_failed = true;
    }
    if (!transaction.commit()) result.write_failed = true;
    return result;
}

int create_cell(EvaluationContext& ctx, int form_id, std::string_view name, CellType type, const Cell* from) {
    TaxFile& tf = *ctx.tax;
    if (ctx.io == nullptr) return 0;
    UserIo& io = *ctx.io;
    const std::string trimmed(trim_blanks(name));
    if (const std::string problem = name_problem(trimmed); !problem.empty()) {
        warn(ctx, problem);
        return 0;
    }
    if (const std::string taken = cell_name_problem(tf, trimmed, form_id); !taken.empty()) {
        show_evaluation_message(ctx, taken);
        return 0;
    }
    // Numbers start at 1 and the first one without a live cell is taken: with 5 cells and number 3
    // deleted the new cell is 3, with all 5 live it is 6 and the count in the header grows.
    int s = 1;
    while (s <= cell_count(tf)) {
        const Cell* c = cell_at(tf, s);
        if (c == nullptr || !is_live(*c)) break;
        ++s;
    }
    if (!cell_memory_for(tf, io, s)) return 0;
    // Memory is secured before a record is allocated, so running out of it takes nothing from the
    // free list.
    RecordTransaction transaction(tf.file, io);
    const int16_t record = allocate(tf.file, io, 1);
    if (record == kNoRecord) return 0;
    if (s > cell_count(tf)) {
        tf.file.header.cell_count = static_cast<int16_t>(s);
        tf.file.header_changed = true;
    }
    Cell& cell = *tf.store.cells[s];
    // A reused number still carries the deleted cell's name, content and value, so the slot is
    // reset first. Protection is not taken from a template either.
    cell = Cell{};
    cell.record = record;
    cell.rec.name = trimmed;
    cell.rec.form_id = static_cast<int16_t>(form_id);
    if (from != nullptr) {
        cell.rec.type = from->rec.type;
        cell.rec.content = from->rec.content;
        cell.rec.width = from->rec.width;
        cell.rec.column = from->rec.column;
        cell.value = from->value;
    } else {
        cell.rec.type = static_cast<uint8_t>(type);
        cell.rec.width = static_cast<uint8_t>(default_width(type));
    }
    cell.dirty = true;
    rehash_cell(tf, s);
    tf.changed.cell_index = true;
    // Content copied from a template brings references, and the cells it reads must learn of their
    // new dependent. A fresh cell has no earlier references to take back.
    if (!cell.rec.content.empty()) {
        const EvaluationOutcome out = evaluate_cell(ctx, s, false, EvaluationMode::Register);
        Cell* made = cell_at(tf, s);
        made->pending = out.error || out.waiting;
        if (made->pending) tf.calc = true;
    }
    write_cell_now(ctx, s);
    // The cell index and the header go with the new cell's record.
    save_all(tf, io);
    return s;
}

bool delete_cell(EvaluationContext& ctx, int n) {
    TaxFile& tf = *ctx.tax;
    Cell* cell = live_cell(ctx, n);
    if (cell == nullptr || ctx.io == nullptr) return false;
    UserIo& io = *ctx.io;
    RecordTransaction transaction(tf.file, io);
    bool ok = true;
    if (cell->rec.dependents_count > 0) {
        // Marking needs the list of dependents, so it comes before the chain is given back to the
        // free list.
        if (mark_dependents_pending(tf, io, n)) tf.calc = true;
        ok = release_dependents_chain(tf, io, n) && ok;
    }
    // The references are taken back while the cell still has its record and content; the fields
    // that make it a cell of the form are cleared only afterwards.
    evaluate_cell(ctx, n, false, EvaluationMode::Unregister);
    cell = cell_at(tf, n);
    const int16_t record = cell->record;
    // The call to free_record yields no result here, so the failure counter is compared at the end
    // to catch a write that failed on the way.
    const int16_t write_failures = static_cast<int16_t>(tf.file.write_failures);
    free_record(tf.file, io, record);
    unhash_cell(tf, n);
    cell->record = 0;
    cell->rec.form_id = 0;
    cell->rec.dependents_count = 0;
    cell->pending = false;
    cell->dirty = true;
    tf.changed.cell_index = true;
    // The index, the header and the free list go with the records given back.
    ok = save_all(tf, io) && ok;
    ok = transaction.commit() && ok;
    return ok && tf.file.write_failures == write_failures;
}

bool fixed_width(CellType type) {
    return type == CellType::Number || type == CellType::YesNo || type == CellType::CheckMark;
}

std::string width_problem(CellType type, int width) {
    if (type == CellType::DollarAmount) {
        // Both limits belong to the range: 3 and 15 pass, 2 and 16 are refused.
        if (width < 3 || width > 15) return "Dollar amount cell length must be >3 and <15.";
        return {};
    }
    if (width < 1 || width > 80) return "Invalid maximum cell length.";
    return {};
}

CellEdit set_cell_protection(EvaluationContext& ctx, int n, bool on) {
    Cell* cell = live_cell(ctx, n);
    if (cell == nullptr) return CellEdit::NoCell;
    // Any nonzero protection counts as on, so turning on a cell that is already protected writes
    // nothing.
    if ((cell->rec.protection != 0) == on) return CellEdit::Unchanged;
    cell->rec.protection = on ? 1 : 0;
    return store_cell(ctx, n);
}

CellEdit set_cell_type(EvaluationContext& ctx, int n, CellType type) {
    Cell* cell = live_cell(ctx, n);
    if (cell == nullptr) return CellEdit::NoCell;
    if (cell->rec.protection) return CellEdit::Protected;
    if (cell_type(*cell) == type) return CellEdit::Unchanged;
    cell->rec.type = static_cast<uint8_t>(type);
    cell->rec.width = static_cast<uint8_t>(default_width(type));
    // A copy is needed because record_cell_content takes a view and assigns to the cell's own
    // string while it works.
    const std::string content = cell->rec.content;
    // No check comes first: content that fails under the new type is kept, and the cell stays
    // pending.
    return edit_of(record_cell_content(ctx, n, content).status);
}

CellEdit set_cell_width(EvaluationContext& ctx, int n, int width) {
    Cell* cell = live_cell(ctx, n);
    if (cell == nullptr) return CellEdit::NoCell;
    if (cell->rec.protection) return CellEdit::Protected;
    if (fixed_width(cell_type(*cell))) return CellEdit::FixedWidth;
    if (const std::string problem = width_problem(cell_type(*cell), width); !problem.empty()) {
        warn(ctx, problem);
        return CellEdit::BadWidth;
    }
    if (cell->rec.width == width) return CellEdit::Unchanged;
    // The width has passed its limits by now and is at most 80, so it fits the byte it is stored
    // in. The content is not evaluated again.
    cell->rec.width = static_cast<uint8_t>(width);
    return store_cell(ctx, n);
}

CellEdit set_cell_column(EvaluationContext& ctx, int n, int column) {
    Cell* cell = live_cell(ctx, n);
    if (cell == nullptr) return CellEdit::NoCell;
    // Clamping before the comparison makes a move to column 90 of a cell already at 78 count as
    // Unchanged.
    column = std::clamp(column, 1, kLineTextWidth);
    if (cell->rec.column == column) return CellEdit::Unchanged;
    cell->rec.column = static_cast<uint8_t>(column);
    return store_cell(ctx, n);
}

CellEdit keep_new_cell(EvaluationContext& ctx, int n, int cursor_column) {
    Cell* cell = live_cell(ctx, n);
    if (cell == nullptr) return CellEdit::NoCell;
    TaxFile& tf = *ctx.tax;
    tf.changed.cell_index = true;
    tf.file.header_changed = true;
    const int width = cell->rec.width;
    // With width 10, cursor column 70 gives 80 and is kept, while 75 gives 85 and the cell goes to
    // 71. A width of 80 ends at column 1.
    cell->rec.column = static_cast<uint8_t>(cursor_column + width < 82 ? cursor_column : std::max(1, 81 - width));
    return store_cell(ctx, n);
}

// The caller passes as kept a copy taken before the edits, not the live cell, since the fields are
// overwritten one by one. The name goes back first, through rename_cell, so that the dependents'
// contents follow it.
CellEdit restore_cell(EvaluationContext& ctx, int n, const Cell& kept, bool content_changed, bool changed) {
    Cell* cell = live_cell(ctx, n);
    if (cell == nullptr) return CellEdit::NoCell;
    CellEdit result = CellEdit::Unchanged;
    if (cell->rec.name != kept.rec.name) {
        const RenameResult renamed = rename_cell(ctx, n, kept.rec.name, RenameReferences::Change);
        if (renamed.renamed) result = renamed.write_failed ? CellEdit::WriteFailed : CellEdit::Changed;
    }
    cell = cell_at(*ctx.tax, n);
    cell->rec.protection = kept.rec.protection;
    cell->rec.type = kept.rec.type;
    cell->rec.width = kept.rec.width;
    cell->rec.column = kept.rec.column;
    // Type and width are already back, so the content is evaluated under the type it belongs to.
    // The kept pending mark goes in as check_failed, which keeps the cell pending and also marks
    // the file as needing validation.
    if (content_changed) return edit_of(record_cell_content(ctx, n, kept.rec.content, kept.pending).status);
    if (changed) return store_cell(ctx, n);
    return result;
}

}  // namespace orvek
