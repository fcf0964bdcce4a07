/*
 * Finds what differs between two recalculated sessions and writes it as text, CSV or JSON.
 * run_diff opens the old side and then the new one, applies the what-ifs to the new side, and has
 * compare_tax_files pair the forms by name; compare_cells and compare_lines then add the rows for
 * each pair. The rows hold their own strings, so both files are closed before write_diff runs. Row
 * order matters: the text listing writes a form's heading only when the form name changes from one
 * row to the next.
 */
#include "batch/diff.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "batch/batch_session.h"
#include "batch/what_if.h"
#include "forms/names.h"
#include "util/cp437.h"

namespace orvek {

namespace {

// A form's live cells in cell order.
std::vector<int> cells_of(const TaxFile& tf, int form_id) {
    std::vector<int> cells;
    for (int n = 1; n <= cell_count(tf); ++n) {
        const Cell* c = cell_at(tf, n);
        if (c != nullptr && is_live(*c) && c->rec.form_id == form_id) cells.push_back(n);
    }
    return cells;
}

std::string name_of(const Cell& cell) { return std::string(trim_right(cell.rec.name)); }

// What a cell only one file has is shown by: its value, a Text cell's content.
std::string shown_value(const Cell& cell) { return value_text(cell); }

bool numeric(const Cell& cell) { return cell_type(cell) != CellType::Text; }

std::string difference_text(const Cell& old_cell, const Cell& new_cell, const std::string& old_value,
                            const std::string& new_value) {
    // An empty value was not calculated; strtod would read it as 0 and give a false difference, so
    // none is given.
    if (old_value.empty() || new_value.empty()) return {};
    const double d = std::strtod(new_value.c_str(), nullptr) - std::strtod(old_value.c_str(), nullptr);
    // Cents appear as soon as either side is a dollar amount: 100 to 90.25 gives -9.75, while 3 to
    // 5 between two other numeric types gives 2.
    const bool whole = cell_type(old_cell) != CellType::DollarAmount && cell_type(new_cell) != CellType::DollarAmount;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, whole ? "%.0f" : "%.2f", d);
    return buffer;
}

void compare_cells(Session& old_file, int old_id, Session& new_file, int new_id, const std::string& form,
                   std::vector<DiffRow>& rows) {
    const TaxFile& a = old_file.tax;
    const TaxFile& b = new_file.tax;
    // Rows are gathered by kind and joined at the end, so a form lists all its values before its
    // contents, though one cell can add a row to each of the first three.
    std::vector<DiffRow> values, contents, types, only;
    const std::vector<int> new_cells = cells_of(b, new_id);
    for (int n : new_cells) {
        const Cell& now = *cell_at(b, n);
        const std::string name = name_of(now);
        const int m = cell_by_name(a, name, old_id);
        const Cell* was = m > 0 ? cell_at(a, m) : nullptr;
        if (was == nullptr || !is_live(*was)) {
            only.push_back({DiffChange::CellOnlyNew, form, name, 0, {}, shown_value(now), {}, numeric(now)});
            continue;
        }
        // A cell that went from Text to a number still gets a value row, but with both_numbers
        // false: no difference is worked out and the texts are shown quoted.
        const bool both_numbers = numeric(*was) && numeric(now);
        // A Text cell's value is its content, which is compared below.
        if (numeric(*was) || numeric(now)) {
            // Two uncalculated values are equal as texts and give no row; the emptiness tests keep
            // an uncalculated value from matching a real 0, which strtod would also return for it.
            const std::string old_value = value_text(*was), new_value = value_text(now);
            // 2 and 2.00 are the same figure (a changed type says the rest).
            const bool same = old_value == new_value ||
                              (both_numbers && !old_value.empty() && !new_value.empty() &&
                               std::strtod(old_value.c_str(), nullptr) == std::strtod(new_value.c_str(), nullptr));
            if (!same) {
                values.push_back({DiffChange::Value, form, name, 0, old_value, new_value,
                                  both_numbers ? difference_text(*was, now, old_value, new_value) : std::string(),
                                  both_numbers});
            }
        }
        // Compared as text, so a formula rewritten to the same result gives a content row without
        // a value row.
        if (was->rec.content != now.rec.content)
            contents.push_back({DiffChange::Content, form, name, 0, was->rec.content, now.rec.content, {}, false});
        if (cell_type(*was) != cell_type(now))
            types.push_back({DiffChange::Type, form, name, 0, cell_type_name(cell_type(*was)), cell_type_name(cell_type(now)), {},
                             false});
    }
    // This second pass only looks for old cells without a live partner; pairs were fully compared
    // in the first, so nothing is listed twice.
    for (int m : cells_of(a, old_id)) {
        const Cell& was = *cell_at(a, m);
        const int n = cell_by_name(b, name_of(was), new_id);
        if (n <= 0 || cell_at(b, n) == nullptr || !is_live(*cell_at(b, n)))
            only.push_back({DiffChange::CellOnlyOld, form, name_of(was), 0, shown_value(was), {}, {}, numeric(was)});
    }
    for (auto* part : {&values, &contents, &types, &only}) rows.insert(rows.end(), part->begin(), part->end());
}

// A line as compared and shown: its text without the blanks at its end.
struct LineText {
    std::string text;
    char format = 'P';
};

// read_line works on the session's current form, so the form is made current first; the lines are
// copied out and stay good when the session moves on to another form.
std::vector<LineText> lines_of(Session& s, int position) {
    std::vector<LineText> lines;
    if (!make_form_current(s, position)) return lines;
    for (int k = 1; k <= s.tax.current.line_count; ++k) {
        FormLine line;
        LineText shown;
        if (read_line(s, k, line)) {
            std::string text = line.text;
            // NUL bytes count as blanks, so that lines differing only in such filler or in
            // trailing blanks compare equal.
            std::replace(text.begin(), text.end(), '\0', ' ');
            shown.text = std::string(trim_right(text));
            shown.format = print_format_letter(line.print_format);
        }
        // A line that cannot be read still takes its place as an empty one with format P; dropping
        // it would shift the numbers of the lines after it.
        lines.push_back(std::move(shown));
    }
    return lines;
}

// The lines of both in one walk along their longest common run of texts:
// lines off it are in one file only; lines on it may have changed format.
void compare_lines(Session& old_file, int old_position, Session& new_file, int new_position, const std::string& form,
                   std::vector<DiffRow>& rows) {
    const std::vector<LineText> a = lines_of(old_file, old_position);
    const std::vector<LineText> b = lines_of(new_file, new_position);
    const size_t n = a.size(), m = b.size();
    // common[i][j]: the longest common run of a[i..] and b[j..].
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    // Filled from the ends back, as each entry needs those for the next line of either file; the
    // extra row and column of zeros stand for a file used up. With old lines X, Y, Z and new lines
    // X, Z, common[0][0] comes to 2.
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = a[i].text == b[j].text ? common[i + 1][j + 1] + 1
                                                  : std::max(common[i + 1][j], common[i][j + 1]);
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i].text == b[j].text) {
            if (a[i].format != b[j].format)
                rows.push_back({DiffChange::LineFormat, form, {}, static_cast<int>(j + 1), std::string(1, a[i].format),
                                std::string(1, b[j].format), {}, false});
            ++i, ++j;
        } else if (j == m || (i < n && common[i + 1][j] >= common[i][j + 1])) {
            rows.push_back({DiffChange::LineOnlyOld, form, {}, static_cast<int>(i + 1), a[i].text, {}, {}, false});
            ++i;
        } else {
            rows.push_back({DiffChange::LineOnlyNew, form, {}, static_cast<int>(j + 1), {}, b[j].text, {}, false});
            ++j;
        }
    }
}

std::string utf8(const std::string& text) { return cp437_text_to_utf8(text); }

std::string padded(std::string text, size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

std::string quoted(const std::string& text) { return "\"" + utf8(text) + "\""; }

// A value in the text listing: "?" for one that could not be calculated.
std::string value_shown(const std::string& text, bool numbers) {
    // An empty text shows as a pair of quotes, so it is not taken for a number that was not
    // calculated.
    if (!numbers) return quoted(text);
    return text.empty() ? "?" : text;
}

std::string text_row(const DiffRow& r) {
    const std::string change = padded(diff_change_name(r.change), 18);
    const std::string subject =
        padded(r.cell.empty() ? (r.line > 0 ? "line " + std::to_string(r.line) : std::string()) : utf8(r.cell), 10);
    switch (r.change) {
        case DiffChange::Value: {
            std::string text = value_shown(r.old_text, r.numbers) + " -> " + value_shown(r.new_text, r.numbers);
            if (!r.difference.empty()) text += " (" + r.difference + ")";
            return "  " + change + subject + " " + text;
        }
        case DiffChange::Content:
            return "  " + change + subject + " " + quoted(r.old_text) + " -> " + quoted(r.new_text);
        case DiffChange::Type:
        case DiffChange::LineFormat: return "  " + change + subject + " " + r.old_text + " -> " + r.new_text;
        case DiffChange::CellOnlyOld:
        case DiffChange::LineOnlyOld: return "  " + change + subject + " " + value_shown(r.old_text, r.numbers);
        case DiffChange::CellOnlyNew:
        case DiffChange::LineOnlyNew: return "  " + change + subject + " " + value_shown(r.new_text, r.numbers);
        case DiffChange::FormOnlyOld:
        case DiffChange::FormOnlyNew: return "  " + std::string(diff_change_name(r.change));
    }
    return {};
}

// null covers both a side the row does not have and a number that was not calculated. An empty
// text on a side that exists is written as an empty string, and a number goes out unquoted, just
// as its text stands.
std::string json_value(const std::string& text, bool numbers, bool present) {
    if (!present || (numbers && text.empty())) return "null";
    return numbers ? text : json_string(text);
}

// With has_new, tells write_diff which sides a row really has, as an empty old_text alone would
// not show whether the side is missing or empty. Form rows have neither, so both come out as null.
// A new DiffChange has to be considered here, in has_new, in diff_change_name and in text_row.
bool has_old(DiffChange c) {
    return c == DiffChange::Value || c == DiffChange::Content || c == DiffChange::Type ||
           c == DiffChange::CellOnlyOld || c == DiffChange::LineOnlyOld || c == DiffChange::LineFormat;
}
bool has_new(DiffChange c) {
    return c == DiffChange::Value || c == DiffChange::Content || c == DiffChange::Type ||
           c == DiffChange::CellOnlyNew || c == DiffChange::LineOnlyNew || c == DiffChange::LineFormat;
}

}  // namespace

const char* diff_change_name(DiffChange change) {
    switch (change) {
        case DiffChange::Value: return "value";
        case DiffChange::Content: return "content";
        case DiffChange::Type: return "type";
        case DiffChange::CellOnlyOld: return "cell only in old";
        case DiffChange::CellOnlyNew: return "cell only in new";
        case DiffChange::LineOnlyOld: return "line only in old";
        case DiffChange::LineOnlyNew: return "line only in new";
        case DiffChange::LineFormat: return "line format";
        case DiffChange::FormOnlyOld: return "form only in old";
        case DiffChange::FormOnlyNew: return "form only in new";
    }
    return "";
}

// Walks the new file's forms, then the old file's for those without a partner. A form found in one
// file only gives a single row; its cells and lines are not listed.
std::vector<DiffRow> compare_tax_files(Session& old_file, Session& new_file) {
    std::vector<DiffRow> rows;
    const TaxFile& a = old_file.tax;
    const TaxFile& b = new_file.tax;
    for (int p = 1; p <= form_count(b); ++p) {
        const Form& form = b.forms[p];
        // Positions start at 1, so 0 means the old file has no form of this name. A pair may sit
        // at different positions in the two files.
        const int q = form_by_name(a, form.name);
        if (q == 0) {
            rows.push_back({DiffChange::FormOnlyNew, form.name, {}, 0, {}, {}, {}, false});
            continue;
        }
        compare_cells(old_file, a.forms[q].form_id, new_file, form.form_id, form.name, rows);
        compare_lines(old_file, q, new_file, p, form.name, rows);
    }
    for (int q = 1; q <= form_count(a); ++q)
        if (form_by_name(b, a.forms[q].name) == 0)
            rows.push_back({DiffChange::FormOnlyOld, a.forms[q].name, {}, 0, {}, {}, {}, false});
    return rows;
}

void write_diff(const std::vector<DiffRow>& rows, OutputFormat format, const std::string& old_name,
                const std::string& new_name, TextSink& out) {
    std::string text;
    if (format == OutputFormat::Text) {
        if (rows.empty()) return;
        text = "old: " + old_name + "\nnew: " + new_name + "\n";
        const std::string* form = nullptr;
        for (const DiffRow& r : rows) {
            if (form == nullptr || *form != r.form) text += utf8(r.form) + "\n";
            form = &r.form;
            text += text_row(r) + "\n";
        }
    } else if (format == OutputFormat::Csv) {
        text = "form,cell,line,change,old,new,difference\n";
        for (const DiffRow& r : rows) {
            text += csv_field(r.form) + ',' + csv_field(r.cell) + ',' + (r.line > 0 ? std::to_string(r.line) : "") +
                    ',' + diff_change_name(r.change) + ',' + csv_field(r.old_text) + ',' + csv_field(r.new_text) +
                    ',' + r.difference + '\n';
        }
    } else {
        text = "[";
        bool first = true;
        for (const DiffRow& r : rows) {
            // The separator goes before each object, which leaves no comma after the last; with no
            // rows the output is [] on one line.
            text += first ? "\n" : ",\n";
            first = false;
            text += "  {\"form\": " + json_string(r.form) +
                    ", \"cell\": " + (r.cell.empty() ? "null" : json_string(r.cell)) +
                    ", \"line\": " + (r.line > 0 ? std::to_string(r.line) : "null") + ", \"change\": " +
                    json_string(diff_change_name(r.change)) + ", \"old\": " +
                    json_value(r.old_text, r.numbers, has_old(r.change)) + ", \"new\": " +
                    json_value(r.new_text, r.numbers, has_new(r.change)) +
                    ", \"difference\": " + (r.difference.empty() ? "null" : r.difference) + "}";
        }
        text += first ? "]\n" : "\n]\n";
    }
    out << std::string_view(text);
}

int run_diff(const BatchOptions& options, TextSink& out, TextSink& err) {
    // Taken once for both files: two readings around midnight could give the sides different
    // months of actual amounts.
    const int today = batch_today();
    // Without another file the what-if is compared with the file as it is.
    const bool with_itself = options.diff_other.empty();
    const std::string& old_name = with_itself ? options.tax_file : options.diff_other;
    // The other file falls back on the new file's register when none is named for it. When the
    // file is compared with itself, one register serves both sides, so that the rows show the
    // effect of the what-ifs alone.
    const std::string& old_register =
        with_itself || options.register_other.empty() ? options.register_path : options.register_other;
    std::unique_ptr<BatchFile> old_file = open_batch_file(old_name, old_register, BatchFileUse::ReadOnly, today, err);
    if (!old_file) return kExitUsage;
    // Only the new side is ever changed, so the old one stays read-only; the copy is taken just
    // when there are what-ifs to put into it.
    const BatchFileUse use = options.what_ifs.empty() ? BatchFileUse::ReadOnly : BatchFileUse::Copy;
    std::unique_ptr<BatchFile> new_file = open_batch_file(options.tax_file, options.register_path, use, today, err);
    if (!new_file) {
        close_batch_file(*old_file);
        return kExitUsage;
    }
    if (!apply_what_ifs(new_file->session, options.what_ifs, err)) {
        close_batch_file(*new_file);
        close_batch_file(*old_file);
        return kExitUsage;
    }
    const std::vector<DiffRow> rows = compare_tax_files(old_file->session, new_file->session);
    close_batch_file(*new_file);
    close_batch_file(*old_file);
    write_diff(rows, options.format, old_name, options.tax_file + (options.what_ifs.empty() ? "" : " with --set"),
               out);
    return rows.empty() ? 0 : 1;
}

}  // namespace orvek
