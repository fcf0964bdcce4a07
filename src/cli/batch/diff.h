// Comparing two tax files line by line: orvek --diff OTHER TAXFILE, and a
// what-if against the file as it is (--diff --set ... TAXFILE). Both sides
// are sessions of their own, loaded and recalculated; cells are matched by
// form and cell name, lines by their text in order.
#pragma once

#include <string>
#include <vector>

#include "batch/batch.h"
#include "session/session.h"
#include "util/text_sink.h"

namespace orvek {

enum class DiffChange {
    Value,        // old and new value, and the difference of numbers
    Content,      // old and new content
    Type,         // old and new type name
    CellOnlyOld,  // the cell's value (its content for Text)
    CellOnlyNew,
    LineOnlyOld,  // the line's text, at its number in that file
    LineOnlyNew,
    LineFormat,   // a line in both with another print format letter
    FormOnlyOld,
    FormOnlyNew,
};

// What the listing calls a change: "value", "cell only in old", ...
const char* diff_change_name(DiffChange change);

// One difference; texts in the files' code page.
struct DiffRow {
    DiffChange change = DiffChange::Value;
    std::string form;
    std::string cell;  // empty for lines and forms
    int line = 0;      // for lines: the number in the file that has it (the new one's for a format)
    std::string old_text, new_text;
    std::string difference;  // new less old, when both values are numbers
    bool numbers = false;    // old_text and new_text are numbers (or empty: not calculated)
};

// Form by form in the order of the new file, then the forms only in the
// old one: for each, the values that differ, the contents, the types, the
// cells only in one file, then the lines only in one file and the format
// changes. Reads the forms' lines (the current form of each session moves).
std::vector<DiffRow> compare_tax_files(Session& old_file, Session& new_file);

// The rows as text (old_name and new_name head it when there are any), as
// CSV with a header line, or as a JSON array.
void write_diff(const std::vector<DiffRow>& rows, OutputFormat format, const std::string& old_name,
                const std::string& new_name, TextSink& out);

// --diff: 0 nothing differs, 1 something does, 2 trouble (said on err).
int run_diff(const BatchOptions& options, TextSink& out, TextSink& err);

}  // namespace orvek
