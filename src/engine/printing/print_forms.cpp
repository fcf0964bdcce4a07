/*
 * Turns one form of the open tax file into lines, sent to a print job by print_form or returned as
 * data by lay_out_form. Both walk the form's lines by print format and pass those they show
 * through place_line, which fetches the live cells and shifts the text and cells of a centred line
 * together. Footnotes come last. The form has to be made current before its line count and lines
 * are read, and a failed read turns ok false.
 */
#include "printing/print_forms.h"

#include <utility>
#include <vector>

#include "util/text.h"

namespace orvek {

namespace {

constexpr int kTextColumns = 78;
constexpr int kCentreColumns = 80;

struct PlacedCell {
    int number = 0;
    int col = 1;  // 1-based, after the shift
    int width = 0;
    std::string text;
    std::string name, content;
};

bool prints_text(int style) { return style != kStyleDataOnly; }
bool shows_hidden(int style) { return style >= kStyleFootnotes; }
bool lists_equations(int style) { return style == kStyleEquations; }

// Cells keep the order of line.cells, so where two overlap the later text is written over the
// earlier. Numbers without a live cell are dropped.
std::vector<PlacedCell> cells_of(FormSource& source, const FormLine& line) {
    std::vector<PlacedCell> out;
    const int n = line_cell_count(line);
    for (int k = 0; k < n; ++k) {
        const int number = line.cells[k];
        const Cell* cell = source.tax ? cell_at(*source.tax, number) : nullptr;
        if (!cell || !is_live(*cell)) continue;
        PlacedCell p;
        p.number = number;
        p.col = cell->rec.column;
        p.width = cell->rec.width;
        p.text = source.cell_text ? source.cell_text(number) : std::string();
        p.name = cell->rec.name;
        p.content = cell->rec.content;
        out.push_back(std::move(p));
    }
    return out;
}

// begin_print and new_page set the count to page_top + 1, so a page on which no line has ended
// counts as untouched and gets no further eject.
bool page_untouched(const PrintJob& job) { return job.current_line == job.page_top + 1; }

// A line's text in the style (centred when asked) and its cells where they go.
struct PlacedLine {
    std::string text;
    std::vector<PlacedCell> cells;
};

PlacedLine place_line(FormSource& source, const FormLine& line, int style, bool underline, bool centred) {
    PlacedLine out;
    out.text = prints_text(style) ? pad_or_cut(line.text, kTextColumns) : blanks(kTextColumns);
    out.cells = cells_of(source, line);
    if (centred) {
        // An underlined form is centred by its cell widths, not its amounts: a cell of width 10
        // holding "5" counts as ten underscores, so the line's place doesn't depend on the amount.
        std::vector<std::pair<int, std::string>> merged;
        for (const auto& c : out.cells)
            merged.emplace_back(c.col, underline ? std::string(size_t(std::max(c.width, 0)), '_') : c.text);
        LinePlacement placed = centre_line(out.text, merged);
        out.text = std::move(placed.text);
        for (auto& c : out.cells) c.col += placed.shift;
    }
    return out;
}

// The name is brought to 8 characters so that the colons line up: "TAX" with content "A+B" gives
// "TAX     : A+B".
std::string equation_line(const PlacedCell& c) {
    return pad_or_cut(c.name.empty() ? "No Name" : c.name, 8) + ": " + c.content;
}

// advancing matters to the printer alone; a file or screen line always moves on. The screen gets
// the text first, then each cell on the same line through show_on_current_line, and last the bare
// "\n" that moves the count.
void print_one_line(PrintJob& job, FormSource& source, const FormLine& line, int style, bool underline,
                    bool centred, bool advancing, bool& ok) {
    PlacedLine placed = place_line(source, line, style, underline, centred);
    std::string& text = placed.text;
    std::vector<PlacedCell>& cells = placed.cells;
    auto with_cells = [&] {
        std::string t = text;
        for (const auto& c : cells) overwrite_at(t, c.col, c.text);
        return t;
    };
    switch (job.destination) {
    case kTargetPrinter: {
        // Every line of an underlined form, with cells or not, gets its underline line.
        const bool underlined = prints_text(style) && underline;
        // With "\r" the paper stays and print_line counts no line, so the form's next line prints
        // over this one.
        const char end = advancing ? '\n' : '\r';
        if (underlined) {
            // The first pass ends in a carriage return so that the marks land on the same paper
            // line. A cell at column 10 with width 5 gets underscores in columns 10 to 14.
            print_line(job, with_cells() + "\r", ok);
            std::string marks = blanks(kTextColumns);
            // A centred line is 80 characters wide, not 78, and its cells may be marked in the
            // last two columns.
            if (int(text.size()) > kTextColumns) marks.resize(text.size(), ' ');
            for (const auto& c : cells) overwrite_at(marks, c.col, std::string(size_t(std::max(c.width, 0)), '_'));
            print_line(job, marks + end, ok);
        } else {
            print_line(job, with_cells() + end, ok);
        }
        break;
    }
    case kTargetFile:
        print_line(job, with_cells() + "\n", ok);
        break;
    default:
        print_line(job, text, ok);
        for (const auto& c : cells) show_on_current_line(job, c.col, c.text);
        print_line(job, "\n", ok);
        break;
    }
    if (lists_equations(style) && !cells.empty()) {
        for (const auto& c : cells) print_text_line(job, equation_line(c), ok);
        print_blank_lines(job, 1, ok);
    }
}

}  // namespace

// The shift is found on text and cells merged but applied here to the text alone; the caller moves
// the cells. "ABCD" at column 1 without cells has leading 0 and trimmed 4, so the shift is (80 -
// 4) / 2 = 38.
LinePlacement centre_line(const std::string& text, const std::vector<std::pair<int, std::string>>& cells) {
    std::string merged = pad_or_cut(text, kCentreColumns);
    for (const auto& [col, t] : cells) overwrite_at(merged, col, t);
    const size_t first = merged.find_first_not_of(' ');
    LinePlacement out;
    if (first == std::string::npos) {
        out.text = pad_or_cut(text, kCentreColumns);
        return out;
    }
    const int leading = int(first);
    const int trimmed = int(trim(merged).size());
    out.shift = (kCentreColumns - trimmed) / 2 - leading;
    // A line that starts right of its centred place loses columns on the left: 60 blanks and 10
    // characters give (80 - 10) / 2 - 60 = -25.
    std::string shifted = out.shift >= 0 ? blanks(out.shift) + text : text.substr(std::min(text.size(), size_t(-out.shift)));
    out.text = pad_or_cut(shifted, kCentreColumns);
    return out;
}

void print_form(PrintJob& job, FormSource& source, int position, int style, bool& ok) {
    if (!ok || !source.tax || position < 1 || position > form_count(*source.tax)) return;
    if (source.make_current && !source.make_current(position)) {
        ok = false;
        return;
    }
    const TaxFile& tf = *source.tax;
    const bool underline = tf.forms[position].underline_amounts;
    const int lines = tf.current.line_count;
    auto read = [&](int k, FormLine& line) { return source.read_line && source.read_line(k, line); };

    // Counted in the first pass so that the room they need is known before the second pass prints
    // them.
    int footnotes = 0;
    for (int k = 1; k <= lines && ok; ++k) {
        FormLine line;
        if (!read(k, line)) {
            ok = false;
            break;
        }
        switch (line.print_format) {
        case kFormatPrinting:
            print_one_line(job, source, line, style, underline, false, true, ok);
            break;
        case kFormatHidden:
            if (shows_hidden(style)) print_one_line(job, source, line, style, underline, false, true, ok);
            break;
        case kFormatFootnote:
            if (shows_hidden(style)) ++footnotes;
            break;
        case kFormatCentered:
            print_one_line(job, source, line, style, underline, true, true, ok);
            break;
        case kFormatNewpage:
            // Without this check a form that opens with such a line would eject a blank page
            // first.
            if (!page_untouched(job)) new_page(job, ok);
            print_one_line(job, source, line, style, underline, false, true, ok);
            break;
        case kFormatOverprint:
            // In the equations style this line must move the paper, or its equations would print
            // over it.
            print_one_line(job, source, line, style, underline, false, lists_equations(style), ok);
            break;
        default:
            break;
        }
    }
    if (footnotes > 0 && ok) {
        if (job.lines_per_page < job.current_line + footnotes + 1)
            new_page(job, ok);
        else
            print_blank_lines(job, 2, ok);
        for (int k = 1; k <= lines && ok; ++k) {
            FormLine line;
            if (!read(k, line)) {
                ok = false;
                break;
            }
            if (line.print_format == kFormatFootnote)
                print_one_line(job, source, line, style, underline, false, true, ok);
        }
    }
    // Every form ends with a page eject, also when printing stopped.
    if (!page_untouched(job)) new_page(job, ok);
}

// Follows print_form without a job: page breaks become flags and an overprint line becomes a line
// of its own. No underscores are laid, so underline only affects where centred lines stand.
std::vector<LaidLine> lay_out_form(FormSource& source, int position, int style, bool& ok) {
    std::vector<LaidLine> out;
    if (!ok || !source.tax || position < 1 || position > form_count(*source.tax)) return out;
    if (source.make_current && !source.make_current(position)) {
        ok = false;
        return out;
    }
    const TaxFile& tf = *source.tax;
    const bool underline = tf.forms[position].underline_amounts;
    const int lines = tf.current.line_count;
    auto lay = [&](const FormLine& line, bool centred, bool new_page, bool footnote) {
        PlacedLine placed = place_line(source, line, style, underline, centred);
        LaidLine laid;
        laid.text = placed.text;
        laid.new_page = new_page;
        laid.footnote = footnote;
        for (const auto& c : placed.cells) {
            overwrite_at(laid.text, c.col, c.text);
            laid.cells.push_back({c.number, c.col, static_cast<int>(c.text.size())});
        }
        out.push_back(std::move(laid));
        if (lists_equations(style) && !placed.cells.empty()) {
            for (const auto& c : placed.cells) out.push_back({equation_line(c), {}, false, footnote});
            out.push_back({"", {}, false, footnote});
        }
    };
    std::vector<FormLine> footnotes;
    for (int k = 1; k <= lines && ok; ++k) {
        FormLine line;
        if (!source.read_line || !source.read_line(k, line)) {
            ok = false;
            break;
        }
        switch (line.print_format) {
        case kFormatPrinting:
        case kFormatOverprint: lay(line, false, false, false); break;
        case kFormatHidden:
            if (shows_hidden(style)) lay(line, false, false, false);
            break;
        case kFormatFootnote:
            if (shows_hidden(style)) footnotes.push_back(line);
            break;
        case kFormatCentered: lay(line, true, false, false); break;
        case kFormatNewpage: lay(line, false, !out.empty(), false); break;
        default: break;
        }
    }
    for (const FormLine& line : footnotes) lay(line, false, false, true);
    return out;
}

}  // namespace orvek
