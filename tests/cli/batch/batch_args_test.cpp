/*
 * Checks the batch command line from arguments to exit code, mostly with tables of argument lists
 * and the results expected. parse_batch_args reports bad usage as text in BatchOptions::error,
 * next to whatever mode and names it did recognise, so the rows check those fields even where an
 * error is expected. The first test also asks wants_batch whether the arguments call for a batch
 * run at all, and the last one passes the parsed options to run_batch and compares its output,
 * error text and code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch.h"

namespace orvek {
namespace {

// The first two rows are not batch runs, so wants_batch is false, yet parsing them anyway must
// still give a usable message. A plain name or "-x" does not ask for batch mode, while an unknown
// option with two dashes does, and so do "--" and "-h".
TEST(BatchArgs, WhatTheCommandLineAsksFor) {
    struct Row {
        std::vector<std::string> args;
        bool batch;
        // Stays set when the usage is wrong: "--export=csv" without a file gives ExportCsv and an
        // error.
        BatchMode mode;
        std::string error;  // empty: good usage
    } rows[] = {
        {{"TELMIR.TAX"}, false, BatchMode::None, "say --export=csv, --export=json, --print, --recalc, --diff or --new-year"},
        {{"g", "-x"}, false, BatchMode::None, "say --export=csv, --export=json, --print, --recalc, --diff or --new-year"},
        {{"--help"}, true, BatchMode::Help, ""},
        {{"-h"}, true, BatchMode::Help, ""},
        {{"--version"}, true, BatchMode::Version, ""},
        {{"--bogus", "--version"}, true, BatchMode::Version, ""},  // help and version win
        {{"--export=csv", "A.TAX", "--help"}, true, BatchMode::Help, ""},
        {{"--export=csv", "A.TAX"}, true, BatchMode::ExportCsv, ""},
        {{"--frobnicate"}, true, BatchMode::None, "unknown option --frobnicate"},
        // An unknown option is not taken for the tax file name.
        {{"--recalc", "--A.TAX"}, true, BatchMode::Recalc, "unknown option --A.TAX"},
        {{"--"}, true, BatchMode::None, "unknown option --"},
        {{"--export=csv"}, true, BatchMode::ExportCsv, "no tax file named"},
    };
    for (const Row& r : rows) {
        // The expectations do not stop the loop, so each failure has to name the row it came from.
        std::string what = testing::PrintToString(r.args);
        EXPECT_EQ(wants_batch(r.args), r.batch) << what;
        BatchOptions o = parse_batch_args(r.args);
        EXPECT_EQ(o.mode, r.mode) << what;
        EXPECT_EQ(o.error, r.error) << what;
    }
}

// What-if changes, comparisons and a new year: what each option goes with,
// and which arguments name which file.
TEST(BatchArgs, WhatIfDiffAndNewYear) {
    struct Row {
        std::vector<std::string> args;
        BatchMode mode;
        std::string error;  // empty: good usage
        // The last name given is the tax file and the one before it the file to compare with:
        // "--diff OLD.TAX NEW.TAX" gives NEW.TAX and OLD.TAX. With three names the last still
        // becomes tax_file, but other stays empty.
        std::string tax_file, other;
        // Counts --set and --set-file together, whether written with "=" or, for --set, as two
        // arguments. A change that is malformed or does not fit the mode is counted as well; only
        // a --set with nothing after it adds none. The --print row has two --set and one
        // --set-file, so 3, and its "Main.B=" shows that empty content is accepted.
        size_t what_ifs;
    } rows[] = {
        {{"--diff", "OLD.TAX", "NEW.TAX"}, BatchMode::Diff, "", "NEW.TAX", "OLD.TAX", 0},
        {{"--diff", "NEW.TAX"}, BatchMode::Diff, "--diff needs another tax file, or --set", "NEW.TAX", "", 0},
        {{"--diff", "--set", "Main.KIDS=3", "NEW.TAX"}, BatchMode::Diff, "", "NEW.TAX", "", 1},
        {{"--diff", "A.TAX", "B.TAX", "C.TAX"}, BatchMode::Diff, "--diff compares two tax files", "C.TAX", "", 0},
        {{"--diff", "--register-other=R.REG", "--set", "Main.KIDS=3", "NEW.TAX"}, BatchMode::Diff,
         "--register-other goes with --diff OTHER TAXFILE", "NEW.TAX", "", 1},
        {{"--diff", "--form=Main", "A.TAX", "B.TAX"}, BatchMode::Diff, "--form goes with --export", "B.TAX", "A.TAX", 0},
        // The argument after --set is the change, never a file name.
        {{"--export=csv", "--set", "Main.TAX.NAME=1", "A.TAX"}, BatchMode::ExportCsv, "", "A.TAX", "", 1},
        {{"--export=csv", "--set", "MAIN.TAX", "A.TAX"}, BatchMode::ExportCsv,
         "--set: not FORM.CELL=CONTENT: MAIN.TAX", "A.TAX", "", 1},
        {{"--export=csv", "A.TAX", "--set"}, BatchMode::ExportCsv, "--set needs FORM.CELL=CONTENT", "A.TAX", "", 0},
        {{"--print=all", "--to=x.pdf", "--set=Main.A=1", "--set-file=more.txt", "--set", "Main.B=", "A.TAX"},
         BatchMode::Print, "", "A.TAX", "", 3},
        {{"--recalc", "--set", "Main.A=1", "A.TAX"}, BatchMode::Recalc, "--set goes with --export, --print, --explain or --diff",
         "A.TAX", "", 1},
        {{"--new-year=N.TAX", "--set-file=f.txt", "A.TAX"}, BatchMode::NewYear,
         "--set goes with --export, --print, --explain or --diff", "A.TAX", "", 1},
        {{"--export=json", "--format=csv", "A.TAX"}, BatchMode::ExportJson,
         "--format goes with --diff or --explain", "A.TAX", "", 0},
        {{"--explain=Main.TAX", "--format=csv", "A.TAX"}, BatchMode::Explain,
         "--explain takes --format=text or json", "A.TAX", "", 0},
        {{"--register-other=R.REG", "--recalc", "A.TAX"}, BatchMode::Recalc,
         "--register-other goes with --diff", "A.TAX", "", 0},
        {{"--diff", "--format=xml", "A.TAX", "B.TAX"}, BatchMode::Diff, "--format takes text, csv or json", "B.TAX",
         "A.TAX", 0},
        {{"--new-year=N.TAX", "--carry=A.B:C.D", "--keep-answers", "A.TAX"}, BatchMode::NewYear, "", "A.TAX", "", 0},
        {{"--export=csv", "--carry=A.B:C.D", "A.TAX"}, BatchMode::ExportCsv,
         "--carry and --keep-answers go with --new-year", "A.TAX", "", 0},
        {{"--new-year=", "A.TAX"}, BatchMode::NewYear, "--new-year needs the name of the new tax file", "A.TAX", "", 0},
        {{"--new-year=N.TAX", "--diff", "A.TAX", "B.TAX"}, BatchMode::Diff,
         "choose one of --export, --print, --recalc, --diff and --new-year", "B.TAX", "A.TAX", 0},
    };
    for (const Row& r : rows) {
        const std::string what = testing::PrintToString(r.args);
        const BatchOptions o = parse_batch_args(r.args);
        // When two modes are asked for, as in the last row, the expected mode is that of the later
        // option and the error reports the clash.
        EXPECT_EQ(o.mode, r.mode) << what;
        EXPECT_EQ(o.error, r.error) << what;
        EXPECT_EQ(o.tax_file, r.tax_file) << what;
        EXPECT_EQ(o.diff_other, r.other) << what;
        EXPECT_EQ(o.what_ifs.size(), r.what_ifs) << what;
    }
    // The changes keep their order, and which of them name a file.
    const BatchOptions o = parse_batch_args(
        {"--export=csv", "--set", "Main.A=1", "--set-file=more.txt", "--set=Main.B=A+1", "A.TAX"});
    // Must be an ASSERT: the lines below index the list and would read past its end if it were
    // shorter.
    ASSERT_EQ(o.what_ifs.size(), 3u);
    EXPECT_EQ(o.what_ifs[0].text, "Main.A=1");
    EXPECT_FALSE(o.what_ifs[0].from_file);
    // For --set-file the text is the file's name; parsing does not replace it with the file's
    // content.
    EXPECT_EQ(o.what_ifs[1].text, "more.txt");
    EXPECT_TRUE(o.what_ifs[1].from_file);
    // Only the first "=" ends the option name, so the one inside the change survives.
    EXPECT_EQ(o.what_ifs[2].text, "Main.B=A+1");
    // A repeated --carry adds to the list, in the order given, and does not replace the earlier
    // one.
    const BatchOptions n = parse_batch_args({"--new-year=N.TAX", "--carry=A.B:C.D", "--carry=E.F:G.H", "A.TAX"});
    EXPECT_EQ(n.new_year, "N.TAX");
    EXPECT_EQ(n.carries, (std::vector<std::string>{"A.B:C.D", "E.F:G.H"}));
    EXPECT_FALSE(n.keep_answers);
}

// Runs the parsed options for real. Help and version return 0 and write to out alone; bad usage
// returns 2 and writes to err alone.
TEST(BatchArgs, HelpVersionAndBadUsageOutput) {
    struct Row {
        std::vector<std::string> args;
        int code;
        // out_starts is only the beginning of the output, so the help text can grow without
        // touching this table; err is compared whole.
        std::string out_starts, err;
    } rows[] = {
        {{"--version"}, 0, "orvek 4.01\n", ""},
        {{"-h"}, 0, "Usage: orvek [TAXFILE] [G]\n", ""},
        {{"--bogus", "A.TAX"}, 2, "", "orvek: unknown option --bogus\nTry 'orvek --help' for more information.\n"},
    };
    for (const Row& r : rows) {
        std::string out_text, err_text;
        // Each sink collects into its own string, which shows which of the two streams a text went
        // to.
        TextSink out = string_sink(out_text), err = string_sink(err_text);
        EXPECT_EQ(run_batch(parse_batch_args(r.args), out, err), r.code);
        // substr shortens itself to what is there, so output that is too short fails the
        // comparison and does not throw.
        EXPECT_EQ(out_text.substr(0, r.out_starts.size()), r.out_starts);
        // An empty beginning matches any output, so the bad usage row needs this check that
        // nothing was written.
        if (r.out_starts.empty()) {
            EXPECT_EQ(out_text, "");
        }
        EXPECT_EQ(err_text, r.err);
    }
}

}  // namespace
}  // namespace orvek
