/*
 * Prints tax forms built in memory and compares what reaches the paper. FormRig stands behind
 * print_form as its FormSource: it is asked to make a form current, then for that form's lines by
 * number and for the text of the cells on them. The rig's print method wraps this in begin_print
 * and end_print and splits the paper into lines, while tests about carriage returns read the raw
 * paper. Form positions, line numbers and columns count from 1.
 */
#include "printing/print_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/print_rig.h"
#include "support/tax_model.h"

namespace orvek {
namespace {

using test::PrintRig;

// One form of lines with cells, printed to a fake printer that sends LF only.
struct FormRig {
    testing::TaxModel model;
    PrintRig out;
    std::map<int, std::vector<FormLine>> forms;  // by position
    std::map<int, std::string> values;           // cell texts
    FormSource source;
    int made_current = 0;

    explicit FormRig(int lines_per_page = 60) {
        out.custom(lines_per_page);
        // The print method splits the paper at LF; a CR after each LF would land at the start of
        // the next line's text.
        out.prefs.send_cr = false;
        source.tax = &model.tf;
        // The callbacks capture this, so a copied rig would still call into the first one.
        // make_current must come before read_line, which takes the form from current.position.
        source.make_current = [this](int position) {
            ++made_current;
            model.tf.current.position = position;
            model.tf.current.line_count = int(forms[position].size());
            return true;
        };
        source.read_line = [this](int k, FormLine& line) {
            line = forms[model.tf.current.position][k - 1];
            return true;
        };
        source.cell_text = [this](int cell) { return values[cell]; };
    }
    int form(const std::string& name, bool underline = false) {
        model.add_form(name);
        const int position = form_count(model.tf);
        model.tf.forms[position].underline_amounts = underline;
        forms[position];
        return position;
    }
    // shown is what cell_text returns for printing, content the formula that the equations style
    // lists. Column and width are stored in 8 bits and must not exceed 255.
    int cell(int position, const std::string& name, int col, int width, const std::string& shown,
             const std::string& content = "") {
        const int n = model.add_cell(model.tf.forms[position].form_id, name, CellType::DollarAmount, content);
        model.cell(n).rec.column = uint8_t(col);
        model.cell(n).rec.width = uint8_t(width);
        values[n] = shown;
        return n;
    }
    void line(int position, const std::string& text, int format = kFormatPrinting, std::vector<int> cells = {}) {
        FormLine l;
        l.text = text;
        l.print_format = uint8_t(format);
        for (size_t i = 0; i < cells.size(); ++i) l.cells[i] = int16_t(cells[i]);
        forms[position].push_back(l);
    }
    // The paper split at LF, each line's trailing blanks gone; "<FF>" for a page eject.
    std::vector<std::string> print(int position, int style) {
        EXPECT_TRUE(begin_print(out.job));
        bool ok = true;
        print_form(out.job, source, position, style, ok);
        EXPECT_TRUE(ok);
        end_print(out.job, ok);
        std::vector<std::string> lines;
        std::string cur;
        const std::string& paper = out.printer.paper;
        for (size_t i = 0; i < paper.size(); ++i) {
            const char c = paper[i];
            if (c == '\n' || c == '\f') {
                while (!cur.empty() && cur.back() == ' ') cur.pop_back();
                // A form feed right after a line end finds cur empty and adds no line, so a page
                // eject does not look like a blank line. Text running straight into the form feed
                // still counts as a line.
                if (c == '\n' || !cur.empty()) lines.push_back(cur);
                cur.clear();
                if (c == '\f') {
                    lines.push_back("<FF>");
                    // The page eject is form feed and CR; the CR is skipped, or it would begin the
                    // next page's first line.
                    if (i + 1 < paper.size() && paper[i + 1] == '\r') ++i;
                }
            } else {
                cur.push_back(c);
            }
        }
        if (!cur.empty()) lines.push_back(cur);
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST(PrintForms, HiddenLinesAndFootnotesByStyle) {
    struct Case {
        int style;
        Lines paper;
    };
    // Footnotes wait until the other lines are out, wherever they stand on the form, and follow
    // after two blank lines. The form-text style drops them and the hidden line.
    const Case cases[] = {
        {kStyleFormText, {"Top", "Bottom", "<FF>"}},
        {kStyleFootnotes, {"Top", "Hidden", "Bottom", "", "", "Note 1", "Note 2", "<FF>"}},
    };
    for (const auto& c : cases) {
        FormRig rig;
        const int f = rig.form("F");
        rig.line(f, "Top");
        rig.line(f, "Note 1", kFormatFootnote);
        rig.line(f, "Hidden", kFormatHidden);
        rig.line(f, "Bottom");
        rig.line(f, "Note 2", kFormatFootnote);
        rig.line(f, "Odd", 3);  // no such format: skipped
        EXPECT_EQ(rig.print(f, c.style), c.paper) << c.style;
    }
}

TEST(PrintForms, FootnotesOnANewPageWhenThePageIsFull) {
    FormRig rig(5);
    const int f = rig.form("F");
    for (const char* t : {"a", "b", "c"}) rig.line(f, t);
    rig.line(f, "Note", kFormatFootnote);
    rig.line(f, "Note 2", kFormatFootnote);
    // Three lines used: 5 < 4 + 2 + 1, so the notes start the next page.
    const Lines paper = rig.print(f, kStyleFootnotes);
    // On a new page the notes start at the top, without the two blank lines that set them off
    // below text.
    EXPECT_EQ(paper, (Lines{"a", "b", "c", "<FF>", "Note", "Note 2", "<FF>"}));
}

TEST(PrintForms, CellsOverTheTextAndDataOnly) {
    FormRig rig;
    const int f = rig.form("F");
    const int a = rig.cell(f, "WAGES", 20, 8, "  123.00");
    const int b = rig.cell(f, "TAX", 40, 6, " 12.50");
    // The dots stand in columns 20 to 27, where the first cell, 8 wide, replaces them. "Tax"
    // starts in column 40, and the second cell covers 40 to 45.
    rig.line(f, "Wages:             ........            Tax", kFormatPrinting, {a, b});
    // The second cell covers "Tax".
    EXPECT_EQ(rig.print(f, kStyleFormText), (Lines{"Wages:               123.00             12.50", "<FF>"}));
    FormRig data;
    const int g = data.form("G");
    const int c = data.cell(g, "WAGES", 20, 8, "  123.00");
    data.line(g, "Wages:", kFormatPrinting, {c});
    // The cell starts in column 20 and its text begins with two blanks: 19 + 2 = 21 before the
    // digits. The label is left out.
    EXPECT_EQ(data.print(g, kStyleDataOnly), (Lines{std::string(21, ' ') + "123.00", "<FF>"}));
}

TEST(PrintForms, CentredLineKeepsTextAndCellTogether) {
    FormRig rig;
    const int f = rig.form("F");
    const int a = rig.cell(f, "TOTAL", 11, 5, "99.00");
    rig.line(f, "Total:", kFormatCentered, {a});  // "Total:    99.00": 15 columns from column 1
    const Lines paper = rig.print(f, kStyleFormText);
    ASSERT_EQ(paper.size(), 2u);
    const std::string& p = paper[0];
    const size_t word = p.find("Total:"), value = p.find("99.00");
    ASSERT_NE(word, std::string::npos);
    EXPECT_EQ(value - word, 10u);         // as on the form
    EXPECT_EQ(int(word), (80 - 15) / 2);  // centred on 80 columns
    // The arithmetic on its own: leading blanks count against the shift.
    const LinePlacement placed = centre_line("      ab", {});
    // Two characters centred on 80 columns leave (80 - 2) / 2 = 39 blanks; 6 are there already, so
    // the shift is 33.
    EXPECT_EQ(placed.shift, 39 - 6);
    EXPECT_EQ(placed.text.substr(0, 41), std::string(39, ' ') + "ab");
}

TEST(PrintForms, NewpageLine) {
    FormRig rig;
    const int f = rig.form("F");
    rig.line(f, "First", kFormatNewpage);  // the first line of a page: no empty page
    rig.line(f, "Second");
    rig.line(f, "Third", kFormatNewpage);
    // The break comes before the marked line, so "Third" opens the second page.
    EXPECT_EQ(rig.print(f, kStyleFormText), (Lines{"First", "Second", "<FF>", "Third", "<FF>"}));
}

TEST(PrintForms, OverprintLine) {
    for (int style : {kStyleFormText, kStyleEquations}) {
        FormRig rig;
        rig.out.prefs.send_cr = true;
        const int f = rig.form("F");
        rig.line(f, "XXXX", kFormatOverprint);
        rig.line(f, "____");
        rig.print(f, style);
        const std::string& p = rig.out.printer.paper;
        if (style == kStyleFormText) {
            // The overprint line ends in CR alone; the next one prints over it.
            EXPECT_EQ(p.substr(0, 4 + 74 + 1), "XXXX" + std::string(74, ' ') + "\r");
            // The overprint line is filled to 78 columns, 4 + 74, and its CR makes 79, so the next
            // line starts at offset 79.
            EXPECT_EQ(p.substr(79, 6), "____\n\r");
        } else {
            EXPECT_EQ(p.substr(0, 12), "XXXX\n\r____\n\r");
        }
    }
}

TEST(PrintForms, UnderlineAmounts) {
    struct Case {
        int style;
        bool underline_line;
    };
    for (const Case c : {Case{kStyleFormText, true}, Case{kStyleDataOnly, false}}) {
        FormRig rig;
        rig.out.prefs.send_cr = true;
        const int f = rig.form("F", true);
        const int a = rig.cell(f, "A", 5, 4, "1.00");
        rig.line(f, "Amt", kFormatPrinting, {a});
        rig.line(f, "Note");  // no cells: its underline line is blank
        rig.print(f, c.style);
        const std::string& p = rig.out.printer.paper;
        const std::string text = c.style == kStyleFormText ? "Amt 1.00" : "    1.00";
        if (c.underline_line) {
            // The text is 8 characters long and filled with 70 blanks to 78. After the CR the
            // underscores follow 4 blanks, under columns 5 to 8 where the cell stands.
            const std::string first = text + std::string(70, ' ') + "\r    ____\n\r";
            EXPECT_EQ(p.substr(0, first.size()), first);
            EXPECT_EQ(p.substr(first.size(), 78 + 1 + 2), "Note" + std::string(74, ' ') + "\r\n\r");
        } else {
            // With data only there are 10 characters for the amount and its line end, then an
            // empty line for "Note", whose text is not printed.
            EXPECT_EQ(p.substr(0, 12), text + "\n\r\n\r");
        }
    }
}

TEST(PrintForms, EquationsListed) {
    FormRig rig;
    const int f = rig.form("F");
    const int a = rig.cell(f, "WAGES", 10, 6, "100.00", "W2.BOX1 + 5");
    const int b = rig.cell(f, "", 20, 6, "  5.00", "5");
    rig.line(f, "Line", kFormatPrinting, {a, b});
    rig.line(f, "Plain");
    // Names are filled to 8 characters, and a cell without one gets "No Name". The blank line
    // closes a list of equations, so "Plain", with no cells, has none.
    EXPECT_EQ(rig.print(f, kStyleEquations),
              (Lines{"Line     100.00      5.00", "WAGES   : W2.BOX1 + 5", "No Name : 5", "", "Plain", "<FF>"}));
}

TEST(PrintForms, EachFormEndsWithAPageEject) {
    FormRig rig;
    const int f = rig.form("F");
    const int g = rig.form("G");
    rig.line(f, "one");
    rig.line(g, "two");
    ASSERT_TRUE(begin_print(rig.out.job));
    bool ok = true;
    for (int p = 1; p <= form_count(rig.model.tf) && ok; ++p) print_form(rig.out.job, rig.source, p, kStyleFormText, ok);
    end_print(rig.out.job, ok);
    EXPECT_EQ(rig.out.printer.paper, "one\n\f\rtwo\n\f\r");  // FF CR, whatever the line ends
    EXPECT_EQ(rig.made_current, 2);
}

}  // namespace
}  // namespace orvek
