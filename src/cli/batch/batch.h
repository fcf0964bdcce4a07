// Batch mode: the figures of a tax file without a terminal, for scripts
// and other programs. Engine only: no screen is opened.
#pragma once

#include <string>
#include <vector>

#include "forms/tax_file.h"
#include "util/text_sink.h"

namespace orvek {

enum class BatchMode { None, Help, Version, ExportCsv, ExportJson, Recalc, Print, Explain, ExportHtml, Diff, NewYear };

// One --set FORM.CELL=CONTENT, or one --set-file=FILE of such lines.
struct WhatIfArgument {
    std::string text;
    bool from_file = false;
};

// --format: of --diff (text, csv or json) and of --explain (text or json).
enum class OutputFormat { Text, Csv, Json };

struct BatchOptions {
    BatchMode mode = BatchMode::None;
    std::string tax_file;
    std::string form;           // --form: only this form's cells
    std::string register_path;  // --register: TELMIR.REG to read
    std::string print;          // --print: a form's name, or "all"
    int style = 2;              // --style: 1..4 as in the style menu
    std::string to;             // --to: where the printed pages go (".pdf": a PDF)
    std::string explain;        // --explain: FORM.CELL
    int depth = 0;              // --depth: cell levels of the explanation (0: all)
    // What-if changes made in memory before the run (--set, --set-file), in
    // the order given.
    std::vector<WhatIfArgument> what_ifs;
    std::string diff_other;      // --diff: the file compared with (empty: TAXFILE as it is)
    std::string register_other;  // --register-other: its TELMIR.REG (default: --register's)
    OutputFormat format = OutputFormat::Text;  // --format
    bool format_given = false;
    std::string new_year;                  // --new-year: the tax file to make
    std::vector<std::string> carries;      // --carry=FROM.CELL:TO.CELL
    bool keep_answers = false;             // --keep-answers
    std::string error;          // bad usage: what was wrong
    // The program ends right after the run: the model of a run that went
    // through is left to the system then instead of being given back
    // piece by piece (which cost more than all of its output).
    bool ends_program = false;
    // Dollar amounts held to the cent: the settings file's exact_cents.
    bool exact_cents = false;
};

// Exit code of bad usage and of files that cannot be read.
constexpr int kExitUsage = 2;

// True when the arguments ask for batch mode or for --help or --version
// (some argument starts with "--", or is -h).
bool wants_batch(const std::vector<std::string>& args);
BatchOptions parse_batch_args(const std::vector<std::string>& args);

// The usage text of --help and -h; the line of --version.
std::string batch_usage();
std::string version_line();

// Exit codes: 0 everything calculated (and --help, --version), 1 some cells
// could not be calculated (the output is still written), 2 bad usage (what
// was wrong and a hint to --help on err) or a file that cannot be opened or
// read (nothing written, the reason on err).
int run_batch(const BatchOptions& options, TextSink& out, TextSink& err);

// Code page 437 text in UTF-8, quoted for a CSV field and for a JSON string.
std::string csv_field(const std::string& text);
std::string json_string(const std::string& text);

std::string value_text(const Cell& cell);

}  // namespace orvek
