/*
 * Builds an old and a new tax file with known differences and checks how they are compared. One
 * test calls compare_tax_files on two read-only sessions and checks the rows field by field; the
 * others go through the batch command line and check exit code, standard output and messages. The
 * fixture builds both files anew for each test, and the expected rows, CSV and JSON all follow
 * from old_file and new_file, so an edit to either description has to be carried through those
 * expectations as well.
 */
#include "batch/diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/batch_rig.h"

namespace orvek {
namespace {

using testing::BatchRun;
using testing::file_state;
using testing::run_batch_args;
using testing::TaxFolder;
using testing::typed_cell;

// The parameters put the cells before the format because most callers give cells and few give a
// format, while the braces must follow the field order of BuiltLine: text, format, cells.
BuiltLine line(std::string text, std::vector<BuiltCell> cells = {}, uint8_t format = kFormatPrinting) {
    return {std::move(text), format, std::move(cells)};
}

// The content is passed as text and may be a figure such as "50000" or an equation such as
// "WAGES*2".
BuiltCell amount(std::string name, std::string content) {
    return typed_cell(std::move(name), CellType::DollarAmount, std::move(content));
}

// TOTAL reads WAGES, so its value differs between the files although its content does not: 50000*2
// = 100000 here against 60000*2 = 120000 in new_file.
TaxFileDescription old_file() {
    BuiltForm main;
    main.name = "Main";
    main.lines = {line("RETURN", {}, kFormatCentered),
                  line("Name", {typed_cell("NAME", CellType::Text, "Pat", 12)}),
                  line("Wages", {amount("WAGES", "50000")}),
                  line("Total", {amount("TOTAL", "WAGES*2")}),
                  line("Kids", {typed_cell("KIDS", CellType::Number, "2", 2)}),
                  line("Gone", {amount("GONE", "5")}),
                  line("Footer")};
    BuiltForm gifts;
    gifts.name = "Gifts";
    gifts.lines = {line("Gift", {amount("GIFT", "10")})};
    TaxFileDescription d;
    d.forms = {main, gifts};
    return d;
}

// Every kind of difference from old_file, once.
TaxFileDescription new_file() {
    BuiltForm main;
    main.name = "Main";
    main.lines = {line("RETURN"),
                  line("Name", {typed_cell("NAME", CellType::Text, "Lee", 12)}),
                  line("Wages", {amount("WAGES", "60000")}),
                  line("Inserted line"),
                  line("Total", {amount("TOTAL", "WAGES*2")}),
                  line("Kids", {amount("KIDS", "2")}),
                  line("Added", {amount("ADDED", "7")}),
                  line("Footer")};
    // Extra takes the place of Gifts. A form found in one file gives a single row, so neither X
    // nor GIFT shows up as a cell row.
    BuiltForm extra;
    extra.name = "Extra";
    extra.lines = {line("X", {amount("X", "1")})};
    TaxFileDescription d;
    d.forms = {main, extra};
    return d;
}

class Diff : public ::testing::Test {
protected:
    // A fatal failure in either build ends SetUp, and GoogleTest then skips the test body, so no
    // test runs on half a pair of files.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testing::build_in(folder, old_file(), "OLD.TAX"));
        ASSERT_NO_FATAL_FAILURE(testing::build_in(folder, new_file(), "NEW.TAX"));
    }
    // Adds no path of its own: two paths compare old with new in that order, and one path with
    // --set compares a file with its own what-if.
    BatchRun diff(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--diff"};
        args.insert(args.end(), more.begin(), more.end());
        return run_batch_args(args);
    }
    std::string old_path() const { return folder.path("OLD.TAX"); }
    std::string new_path() const { return folder.path("NEW.TAX"); }
    TaxFolder folder;
};

// One row as it should come back. A line of 0 means the row is not about a line; real line numbers
// start at 1. A side that has nothing to show is an empty string, and difference is filled for
// value rows.
struct Expected {
    DiffChange change;
    std::string form, cell;
    int line;
    std::string old_text, new_text, difference;
};

TEST_F(Diff, EveryKindOfDifferenceInTheNewFilesOrder) {
    // Both objects live on the heap, so moving the pair out moves pointers and the RecordingIo
    // given to start_session keeps its address. EXPECT is used because GoogleTest's ASSERT needs a
    // function that returns void.
    auto open = [](const std::string& path) {
        auto io = std::make_unique<RecordingIo>();
        auto s = std::make_unique<Session>();
        start_session(*s, *io, SessionOptions{});
        TaxFileOptions options;
        options.name = path;
        options.read_only = true;
        EXPECT_EQ(open_tax_file(*s, options), OpenOutcome::ReadOnly);
        return std::make_pair(std::move(io), std::move(s));
    };
    auto [old_io, old_session] = open(old_path());
    auto [new_io, new_session] = open(new_path());
    const std::vector<DiffRow> rows = compare_tax_files(*old_session, *new_session);
    const Expected expected[] = {
        {DiffChange::Value, "Main", "WAGES", 0, "50000.00", "60000.00", "10000.00"},
        {DiffChange::Value, "Main", "TOTAL", 0, "100000.00", "120000.00", "20000.00"},
        // A Text cell's value is its content: one row. KIDS keeps its figure.
        {DiffChange::Content, "Main", "NAME", 0, "Pat", "Lee", ""},
        {DiffChange::Content, "Main", "WAGES", 0, "50000", "60000", ""},
        {DiffChange::Type, "Main", "KIDS", 0, "Number", "Dollar amount", ""},
        {DiffChange::CellOnlyNew, "Main", "ADDED", 0, "", "7.00", ""},
        {DiffChange::CellOnlyOld, "Main", "GONE", 0, "5.00", "", ""},
        {DiffChange::LineFormat, "Main", "", 1, "C", "P", ""},
        // One inserted line, not every line after it.
        {DiffChange::LineOnlyNew, "Main", "", 4, "", "Inserted line", ""},
        {DiffChange::LineOnlyOld, "Main", "", 6, "Gone", "", ""},
        {DiffChange::LineOnlyNew, "Main", "", 7, "", "Added", ""},
        {DiffChange::FormOnlyNew, "Extra", "", 0, "", "", ""},
        {DiffChange::FormOnlyOld, "Gifts", "", 0, "", "", ""},
    };
    // Must stop the test on a mismatch, since the loop indexes expected by the row count and would
    // otherwise read past its end.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        const DiffRow& r = rows[i];
        const Expected& e = expected[i];
        EXPECT_EQ(r.change, e.change) << i << ": " << diff_change_name(r.change);
        EXPECT_EQ(r.form, e.form) << i;
        EXPECT_EQ(r.cell, e.cell) << i;
        EXPECT_EQ(r.line, e.line) << i;
        EXPECT_EQ(r.old_text, e.old_text) << i;
        EXPECT_EQ(r.new_text, e.new_text) << i;
        EXPECT_EQ(r.difference, e.difference) << i;
    }
    close_tax_file(*new_session);
    close_tax_file(*old_session);
}

// The three listings of one small difference, and the exit codes: 1 when
// anything differs, 0 (and no listing) when nothing does. Neither file is written.
TEST_F(Diff, ListingsAndExitCodes) {
    // Taken before the first run and compared after the last, so one pair of checks covers the
    // runs of all three formats.
    const testing::FileState old_before = file_state(folder, "OLD.TAX"), new_before = file_state(folder, "NEW.TAX");
    BatchRun run = diff({old_path(), new_path()});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.out.find("old: " + old_path() + "\nnew: " + new_path() + "\nMain\n"), std::string::npos);
    // The padding is part of the check: "line only in new" takes 16 characters and two blanks, and
    // shorter kinds are filled up to the same column.
    EXPECT_NE(run.out.find("\n  value             WAGES      50000.00 -> 60000.00 (10000.00)\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n  content           NAME       \"Pat\" -> \"Lee\"\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  line only in new  line 4     \"Inserted line\"\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nGifts\n  form only in old\n"), std::string::npos) << run.out;

    run = diff({"--format=csv", old_path(), new_path()});
    EXPECT_EQ(run.code, 1);
    // The header and the first row end before position 100, so the search finds the end of the
    // second row and the comparison covers exactly header, WAGES and TOTAL.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n', 100)),
              "form,cell,line,change,old,new,difference\n"
              "Main,WAGES,,value,50000.00,60000.00,10000.00\n"
              "Main,TOTAL,,value,100000.00,120000.00,20000.00");
    // What does not apply stays as an empty field, so the commas still count: no cell and no old
    // text before "Inserted line", no difference after it.
    EXPECT_NE(run.out.find("\nMain,,4,line only in new,,Inserted line,\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nGifts,,,form only in old,,,\n"), std::string::npos) << run.out;

    run = diff({"--format=json", old_path(), new_path()});
    EXPECT_EQ(run.code, 1);
    // Position 1 is the line break after "[", so searching from 2 cuts after the first object.
    // Figures stand without quotes, texts with them, and what does not apply is null.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n', 2)),
              "[\n  {\"form\": \"Main\", \"cell\": \"WAGES\", \"line\": null, \"change\": \"value\", \"old\": "
              "50000.00, \"new\": 60000.00, \"difference\": 10000.00},");
    EXPECT_NE(run.out.find("{\"form\": \"Main\", \"cell\": \"NAME\", \"line\": null, \"change\": \"content\", "
                           "\"old\": \"Pat\", \"new\": \"Lee\", \"difference\": null}"),
              std::string::npos);
    EXPECT_NE(run.out.find("{\"form\": \"Gifts\", \"cell\": null, \"line\": null, \"change\": \"form only in old\", "
                           "\"old\": null, \"new\": null, \"difference\": null}\n]\n"),
              std::string::npos)
        << run.out;

    // Comparing a file with itself still has to give well-formed output: CSV keeps its header line
    // and JSON is an empty array, while text prints nothing.
    struct Same {
        std::string format, out;
    } same[] = {{"--format=text", ""}, {"--format=csv", "form,cell,line,change,old,new,difference\n"},
                {"--format=json", "[]\n"}};
    for (const Same& s : same) {
        run = diff({s.format, new_path(), new_path()});
        EXPECT_EQ(run.code, 0) << s.format << run.err;
        EXPECT_EQ(run.out, s.out) << s.format;
    }
    EXPECT_EQ(file_state(folder, "OLD.TAX"), old_before);
    EXPECT_EQ(file_state(folder, "NEW.TAX"), new_before);
}

// A what-if against the file as it is: the changed cell and what depends on it.
TEST_F(Diff, WhatIfAgainstTheFileAsItIs) {
    const testing::FileState before = file_state(folder, "NEW.TAX");
    // The file as it stands is the old side. Raising WAGES by 1000 raises TOTAL by 2000, but TOTAL
    // has no content row because its equation is the same.
    BatchRun run = diff({"--format=csv", "--set", "Main.WAGES=61000", new_path()});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(run.out,
              "form,cell,line,change,old,new,difference\n"
              "Main,WAGES,,value,60000.00,61000.00,1000.00\n"
              "Main,TOTAL,,value,120000.00,122000.00,2000.00\n"
              "Main,WAGES,,content,60000,61000,\n");
    // Against another file, the changes go to TAXFILE, the new side.
    run = diff({"--format=csv", "--set", "Main.WAGES=50000", old_path(), new_path()});
    // With WAGES set to 50000 the new side equals the old one, so its value row goes. Applied to
    // the old side instead, the change would leave 50000 against 60000 and the row would stay.
    EXPECT_EQ(run.out.find("Main,WAGES,,value"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Main,NAME,,content,Pat,Lee,\n"), std::string::npos) << run.out;
    // A refused change: exit 2, nothing listed.
    run = diff({"--set", "Main.WAGES=NOSUCH", new_path()});
    EXPECT_EQ(run.code, kExitUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(file_state(folder, "NEW.TAX"), before);
}

// Exit code 1 already means that differences were found, so a file that cannot be opened needs a
// code of its own, with nothing on standard output that could pass for a listing.
TEST_F(Diff, TroubleIsExitTwo) {
    struct Row {
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {{old_path() + "X", new_path()}, "orvek: cannot open tax file " + old_path() + "X\n"},
        {{old_path(), new_path() + "X"}, "orvek: cannot open tax file " + new_path() + "X\n"},
        {{"--register-other=" + folder.path("NO.REG"), old_path(), new_path()},
         "orvek: cannot open register file " + folder.path("NO.REG") + "\n"},
    };
    for (const Row& r : rows) {
        const BatchRun run = diff(r.args);
        EXPECT_EQ(run.code, kExitUsage) << r.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(r.err), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace orvek
