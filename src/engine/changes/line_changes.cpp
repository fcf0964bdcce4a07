#include "changes/line_changes.h"

#include <algorithm>

#include "changes/cell_changes.h"
#include "records/free_list.h"
#include "records/record_io.h"
#include "forms/model_io.h"
#include "util/user_io.h"

namespace orvek {

LineChange insert_form_line(TaxFile& tf, UserIo& io, int k) {
    CurrentForm& form = tf.current;
    if (form.position == 0) return LineChange::NoLine;
    if (form.line_count >= kMaxFormLines) {
        io.error("Form has reached maximum length. No line-insert allowed.");
        return LineChange::FormFull;
    }
    k = std::clamp(k, 1, form.line_count + 1);
    RecordTransaction transaction(tf.file, io);
    const int16_t record = allocate(tf.file, io, 1);
    if (record == kNoRecord) return LineChange::NoRecord;
    std::copy_backward(form.line_records.begin() + (k - 1), form.line_records.begin() + form.line_count,
                       form.line_records.begin() + form.line_count + 1);
    form.line_records[static_cast<size_t>(k - 1)] = record;
    ++form.line_count;
    tf.changed.line_index = true;
    FormLine blank;
    blank.text = std::string(kLineTextWidth, ' ');
    if (!write_form_line(tf, io, k, blank)) {
        std::copy(form.line_records.begin() + k, form.line_records.begin() + form.line_count,
                  form.line_records.begin() + (k - 1));
        --form.line_count;
        return LineChange::WriteFailed;
    }
    const bool written = write_current_form(tf, io);
    return transaction.commit() && written ? LineChange::Done : LineChange::WriteFailed;
}

int line_dependents(const TaxFile& tf, const FormLine& line) {
    int sum = 0;
    for (int16_t n : line.cells) {
        if (n <= 0) break;
        if (const Cell* c = cell_at(tf, n); c != nullptr && is_live(*c)) sum += std::max<int>(0, c->rec.dependents_count);
    }
    return sum;
}

LineChange delete_form_line(EvaluationContext& ctx, int k) {
    TaxFile& tf = *ctx.tax;
    SilentIo silent;
    UserIo& io = ctx.io != nullptr ? *ctx.io : silent;
    CurrentForm& form = tf.current;
    if (form.position == 0 || k < 1 || k > form.line_count) return LineChange::NoLine;
    if (form.line_count < 2) {
        io.warning("To completely remove a form choose \"Forms / Delete\" from main menu.");
        return LineChange::OnlyLine;
    }
    RecordTransaction transaction(tf.file, io);
    FormLine line;
    bool ok = read_form_line(tf, io, k, line);
    if (ok) {
        for (int16_t n : line.cells) {
            if (n <= 0) break;
            if (const Cell* c = cell_at(tf, n); c != nullptr && is_live(*c) && c->rec.form_id == form.form_id)
                ok = delete_cell(ctx, n) && ok;
        }
    }
    free_record(tf.file, io, form.line_records[static_cast<size_t>(k - 1)]);
    std::copy(form.line_records.begin() + k, form.line_records.begin() + form.line_count,
              form.line_records.begin() + (k - 1));
    --form.line_count;
    tf.changed.line_index = true;
    ok = write_current_form(tf, io) && ok;
    ok = transaction.commit() && ok;
    return ok ? LineChange::Done : LineChange::WriteFailed;
}

Placement check_placement(const ColumnMap& map, int used_slots, int c0, int width) {
    if (used_slots >= kCellsPerLine) return Placement::LineFull;
    c0 = std::clamp(c0, 1, kLineTextWidth);
    const int c1 = std::min(kLineTextWidth, c0 + std::max(width, 1) - 1);
    bool all_covered = true;
    for (int c = c0; c <= c1; ++c)
        if (map[static_cast<size_t>(c)] == 0) all_covered = false;
    if (all_covered) return Placement::Covered;
    const int left = c0 > 1 ? map[static_cast<size_t>(c0 - 1)] : 0;
    const int right = c1 + 1 <= kLineTextWidth ? map[static_cast<size_t>(c1 + 1)] : 0;
    for (int c = c0; c <= c1; ++c) {
        const int slot = map[static_cast<size_t>(c)];
        if (slot != 0 && slot != left && slot != right) return Placement::Swallows;
    }
    return Placement::Ok;
}

const char* placement_message(Placement p) {
    switch (p) {
        case Placement::Ok: return "";
        case Placement::LineFull: return "Only eight cells allowed on a line.";
        case Placement::Covered: return "New cells cannot be completely overlapped by old cells.";
        case Placement::Swallows: return "New cells cannot completely overlap previous cells.";
    }
    return "";
}

}  // namespace orvek
