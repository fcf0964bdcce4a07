// Printing forms: a form's lines by their line print formats, in one of
// four styles, with its cells laid over the text, through a print job.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/tax_file.h"
#include "printing/print_output.h"

namespace orvek {

// In the order of the style menu.
enum PrintStyle {
    kStyleDataOnly = 1,   // "Data cells only"
    kStyleFormText = 2,   // "Form text & data cells"
    kStyleFootnotes = 3,  // "Above & footnotes & hidden lines"
    kStyleEquations = 4,  // "Above & show Equations"
};

// How printing reaches the open tax file. The slots stand for the record
// layer's make_form_current and read_form_line and for cell_display_text,
// so that this code stays clear of how they report.
struct FormSource {
    const TaxFile* tax = nullptr;
    std::function<bool(int position)> make_current;  // false: stop printing
    std::function<bool(int k, FormLine& line)> read_line;
    std::function<std::string(int cell)> cell_text;  // a cell's text on the form
};

struct LinePlacement {
    int shift = 0;         // columns the cells and the text move (centred lines)
    std::string text;      // the text, shifted, without the cells
};

// The centring of a line: its text and the cells' texts merged on 80
// columns, trimmed and put in the middle; the text moves by the same shift.
LinePlacement centre_line(const std::string& text, const std::vector<std::pair<int, std::string>>& cells);

// A form's lines as print_form lays them out in a style, each with its
// cells' texts over it and where each cell stands: for showing a form as
// printed elsewhere (the browser page).
struct LaidCell {
    int cell = 0;
    int col = 1;    // 1-based, in text
    int width = 0;  // the characters its text takes
};
struct LaidLine {
    std::string text;
    std::vector<LaidCell> cells;
    bool new_page = false;  // a page starts here
    bool footnote = false;  // one of the footnotes after the form's lines
};
std::vector<LaidLine> lay_out_form(FormSource& source, int position, int style, bool& ok);

// Prints form `position` in `style` into the open job; ok turns false when
// printing stops. Ends with a page eject unless the page is untouched.
void print_form(PrintJob& job, FormSource& source, int position, int style, bool& ok);

}  // namespace orvek
