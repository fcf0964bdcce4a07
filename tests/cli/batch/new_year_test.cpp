/*
 * Checks --new-year, which makes a new tax file out of a finished one: forms, tables, equations
 * and protected cells stay, typed values are cleared, and values named by --carry are brought
 * over. Each test starts from a folder built from this_year, runs the batch command and reads
 * NEXT.TAX back through a session of its own. The source file's state is compared before and after
 * in the carrying and refusing tests, because a run must leave it alone. The expected figures
 * follow from this_year, so a changed content there moves them.
 */
#include "batch/new_year.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "changes/new_year.h"
#include "support/batch_rig.h"
#include "taxfile/structure_check.h"

namespace orvek {
namespace {

using testing::BatchRun;
using testing::file_state;
using testing::run_batch_args;
using testing::TaxFolder;
using testing::typed_cell;

// A year's return: figures, answers, equations, a protected rate, a date
// of today, a table, two forms and a style.
TaxFileDescription this_year() {
    // The figures behind the tests: PAID is 50000*0.2 = 10000, TAX looks up 50000 in Flat and gets
    // 5000, and OVER is 10000 - 5000 = 5000, the amount carried later.
    BuiltForm main;
    main.name = "Main";
    main.round_off = false;
    main.lines = {
        {"RETURN", kFormatCentered, {}},
        {"Name", kFormatPrinting, {typed_cell("NAME", CellType::Text, "Pat", 12)}},
        {"Married", kFormatPrinting, {typed_cell("MARRIED", CellType::YesNo, "1", 3)}},
        {"Signed", kFormatPrinting, {typed_cell("SIGNED", CellType::CheckMark, "X", 1)}},
        {"Wages", kFormatPrinting, {typed_cell("WAGES", CellType::DollarAmount, "50000")}},
        {"Rate", kFormatPrinting, {typed_cell("RATE", CellType::DollarAmount, "0.2", 10, true)}},
        {"Tax", kFormatPrinting, {typed_cell("TAX", CellType::DollarAmount, "@lookup(Flat,WAGES)", 10, true)}},
        {"Paid", kFormatPrinting, {typed_cell("PAID", CellType::DollarAmount, "WAGES*RATE")}},
        {"Over", kFormatPrinting, {typed_cell("OVER", CellType::DollarAmount, "@if(PAID>TAX,PAID-TAX,0)")}},
        {"Date", kFormatFootnote, {typed_cell("DATE", CellType::Text, "@today()", 20)}},
    };
    // The cells here stand for the kinds of carry target: CARRIED takes a figure and PREPARER a
    // text, while APPLIED is refused for its equation and KEPT for its protection.
    BuiltForm next;
    next.name = "Next";
    next.lines = {
        {"Carried over", kFormatPrinting, {typed_cell("CARRIED", CellType::DollarAmount, "0")}},
        {"Applied", kFormatPrinting, {typed_cell("APPLIED", CellType::DollarAmount, "CARRIED/2")}},
        {"Kept", kFormatPrinting, {typed_cell("KEPT", CellType::DollarAmount, "100", 10, true)}},
        {"Preparer", kFormatPrinting, {typed_cell("PREPARER", CellType::Text, "", 12)}},
        {"Filed", kFormatPrinting, {typed_cell("FILED", CellType::YesNo, "", 3)}},
    };
    TaxFileDescription d;
    // Wages of 50000 lie halfway between the two rows, which gives half of 10000; wages of nothing
    // give 0, as the new file's TAX shows.
    d.tables = {{"Flat", {{0, 0}, {100000, 10000}}, true}};
    d.forms = {main, next};
    return d;
}

class NewYear : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testing::build_in(folder, this_year())); }
    // The source path goes last, after the options a test adds. The result is always NEXT.TAX
    // beside the source, so a second call in one test meets the first call's file.
    BatchRun new_year(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--new-year=" + folder.path("NEXT.TAX")};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(folder.path());
        return run_batch_args(args);
    }
    TaxFolder folder;
};

// Opens a file read-only in a session of its own.
struct Opened {
    // Declared before the session and therefore destroyed after it; the destructor closes the tax
    // file while both still exist.
    RecordingIo io;
    Session s;
    // A constructor cannot report a failed open by a return value, so it is kept in ok, which the
    // tests assert before they read any cell.
    explicit Opened(const std::string& path) {
        start_session(s, io, SessionOptions{});
        TaxFileOptions options;
        options.name = path;
        options.read_only = true;
        ok = open_tax_file(s, options) == OpenOutcome::ReadOnly;
    }
    ~Opened() { close_tax_file(s); }
    // The form is looked up first because cell names are unique within a form only. A form or cell
    // that is not found gives the static default Cell, which keeps the returned reference valid
    // without a null check in the callers.
    const Cell& cell(const std::string& form, const std::string& name) const {
        static const Cell none;
        const int p = form_by_name(s.tax, form);
        const int n = p == 0 ? 0 : cell_by_name(s.tax, name, s.tax.forms[p].form_id);
        const Cell* c = n > 0 ? cell_at(s.tax, n) : nullptr;
        return c ? *c : none;
    }
    bool ok = false;
};

TEST_F(NewYear, KeepsTheFormsAndClearsWhatWasTyped) {
    const testing::FileState before = file_state(folder);
    // One carry of each kind: a calculated figure into a Dollar amount cell and a text into a Text
    // cell.
    const BatchRun run = new_year({"--carry=Main.OVER:Next.CARRIED", "--carry=Main.NAME:Next.PREPARER"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(file_state(folder), before);
    // The five cleared cells are NAME, MARRIED, SIGNED and WAGES on Main and CARRIED on Next,
    // which held "0". PREPARER and FILED were empty already and do not count.
    EXPECT_EQ(run.out, folder.path("NEXT.TAX") + " made from " + folder.path() +
                           "\nForms kept: 2\nCells cleared: 5\nValues carried: 2\n"
                           "  Main.OVER 5000.00 -> Next.CARRIED\n  Main.NAME Pat -> Next.PREPARER\n");

    Opened was(folder.path()), now(folder.path("NEXT.TAX"));
    ASSERT_TRUE(was.ok && now.ok) << now.io.joined();
    // Forms, their styles and lines, the tables: as they were.
    ASSERT_EQ(form_count(now.s.tax), form_count(was.s.tax));
    // Forms, lines and cells are numbered from 1.
    for (int p = 1; p <= form_count(was.s.tax); ++p) {
        EXPECT_EQ(now.s.tax.forms[p].name, was.s.tax.forms[p].name);
        EXPECT_EQ(now.s.tax.forms[p].round_off, was.s.tax.forms[p].round_off);
        // Lines are read from the current form, so both sessions have to move to form p before
        // their line counts and lines can be compared.
        ASSERT_TRUE(make_form_current(was.s, p) && make_form_current(now.s, p));
        ASSERT_EQ(now.s.tax.current.line_count, was.s.tax.current.line_count);
        for (int k = 1; k <= was.s.tax.current.line_count; ++k) {
            FormLine a, b;
            ASSERT_TRUE(read_line(was.s, k, a) && read_line(now.s, k, b));
            EXPECT_EQ(b.text, a.text);
            EXPECT_EQ(b.print_format, a.print_format);
            EXPECT_EQ(b.cells, a.cells);
        }
    }
    EXPECT_EQ(now.s.tax.tables[1].name, "Flat");
    EXPECT_EQ(now.s.tax.tables[1].taxable, was.s.tax.tables[1].taxable);
    EXPECT_EQ(now.s.tax.tables[1].taxes, was.s.tax.tables[1].taxes);
    // Every equation and protected cell is kept, the rest is cleared.
    for (int n = 1; n <= cell_count(was.s.tax); ++n) {
        // The same number is used in both files, so the new file is also held to the old numbering
        // of its cells; the name check fails as soon as the two drift apart.
        const Cell& a = *cell_at(was.s.tax, n);
        const Cell& b = *cell_at(now.s.tax, n);
        EXPECT_EQ(b.rec.name, a.rec.name);
        // Protection keeps plain figures such as RATE and KEPT; the second half keeps unprotected
        // equations such as PAID, OVER and DATE.
        if (a.rec.protection != 0 || !holds_plain_value(a)) {
            EXPECT_EQ(b.rec.content, a.rec.content) << a.rec.name;
        }
    }
    for (const char* name : {"NAME", "MARRIED", "SIGNED", "WAGES"})
        EXPECT_EQ(now.cell("Main", name).rec.content, "") << name;
    EXPECT_EQ(now.cell("Main", "RATE").rec.content, "0.2");
    EXPECT_EQ(now.cell("Next", "KEPT").rec.content, "100");
    // Carried: this year's values, calculated from in the new file.
    EXPECT_EQ(was.cell("Main", "OVER").value.amount, 5000.0f);  // 10000 paid, 5000 due
    // The carried content is the value written out as text, not the equation from OVER, so next
    // year's figure no longer depends on this year's cells. APPLIED then works out to 5000/2 =
    // 2500.
    EXPECT_EQ(now.cell("Next", "CARRIED").rec.content, "5000.00");
    EXPECT_EQ(now.cell("Next", "APPLIED").value.amount, 2500.0f);
    EXPECT_EQ(now.cell("Next", "PREPARER").rec.content, "Pat");
    EXPECT_EQ(now.cell("Main", "TAX").value.amount, 0.0f);  // recalculated without wages
    // No recalculation is left to do: the file was stored with its values up to date.
    EXPECT_FALSE(now.s.tax.calc);

    // The new file's structure and its validation are clean.
    SilentIo quiet;
    const StructureReport report = check_structure(now.s.tax, quiet);
    EXPECT_TRUE(report.ok()) << report.describe();
    RecordingIo io;
    Session check;
    start_session(check, io, SessionOptions{});
    // Validation runs on a copy held in memory, so NEXT.TAX itself is not touched. The copy is
    // declared after the session and destroyed before it, which is why the session is closed by
    // hand at the end.
    MemoryFile copy;
    ASSERT_EQ(open_tax_file_copy(check, folder.path("NEXT.TAX"), copy), OpenOutcome::Opened);
    const ValidationOutcome validated = validate(check, false);
    EXPECT_TRUE(validated.ran);
    EXPECT_EQ(validated.messages, 0) << io.joined();
    EXPECT_FALSE(validated.cross_links);
    EXPECT_FALSE(validated.needs_validation);
    close_tax_file(check);
}

// Answers are the Text, Yes/no and Check mark cells. Figures are cleared even with this option, as
// WAGES shows.
TEST_F(NewYear, KeepAnswers) {
    ASSERT_EQ(new_year({"--keep-answers"}).code, 0);
    Opened now(folder.path("NEXT.TAX"));
    ASSERT_TRUE(now.ok);
    EXPECT_EQ(now.cell("Main", "NAME").rec.content, "Pat");
    EXPECT_EQ(now.cell("Main", "MARRIED").rec.content, "1");
    EXPECT_EQ(now.cell("Main", "SIGNED").rec.content, "X");
    EXPECT_EQ(now.cell("Main", "WAGES").rec.content, "");
}

// Nothing is made when a carry is refused or the new name is taken, and
// the year's file stays as it was.
TEST_F(NewYear, RefusedRunsMakeNothing) {
    const testing::FileState before = file_state(folder);
    // In order, the targets hold an equation, are protected, or are of the wrong kind in either
    // direction; then come an unknown cell, an unknown form, a missing target and a target without
    // its form. Some rows give only the end of the message, so it is searched for, not compared
    // whole.
    struct Row {
        std::vector<std::string> more;
        std::string err;
    } rows[] = {
        {{"--carry=Main.OVER:Next.APPLIED"},
         "orvek: --carry=Main.OVER:Next.APPLIED: Next.APPLIED holds an equation; values are carried only into cells "
         "that hold a plain value\n"},
        {{"--carry=Main.OVER:Next.KEPT"},
         "orvek: --carry=Main.OVER:Next.KEPT: Next.KEPT is protected; values are carried only into unprotected "
         "cells\n"},
        {{"--carry=Main.OVER:Next.PREPARER"}, "Next.PREPARER takes a text, not a figure\n"},
        {{"--carry=Main.NAME:Next.CARRIED"}, "Next.CARRIED takes a figure, not a text\n"},
        {{"--carry=Main.OVER:Next.NOSUCH"}, "orvek: --carry=Main.OVER:Next.NOSUCH: no cell named NOSUCH on form Next\n"},
        {{"--carry=Nosuch.A:Next.CARRIED"}, "no form named Nosuch\n"},
        {{"--carry=Main.OVER"}, "orvek: --carry takes FROM_FORM.CELL:TO_FORM.CELL, not Main.OVER\n"},
        {{"--carry=Main.OVER:CARRIED"}, "not Main.OVER:CARRIED\n"},
    };
    for (const Row& r : rows) {
        const BatchRun run = new_year(r.more);
        EXPECT_EQ(run.code, kExitUsage) << r.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(r.err), std::string::npos) << run.err;
        // Checked after each row, so a file left behind is blamed on the carry that made it.
        EXPECT_FALSE(std::filesystem::exists(folder.path("NEXT.TAX"))) << r.err;
    }
    EXPECT_EQ(file_state(folder), before);

    // A second run to the same name, in any case, leaves the first one's file.
    ASSERT_EQ(new_year().code, 0);
    const testing::FileState made = file_state(folder, "NEXT.TAX");
    // The lower-case name must be refused as well, whether or not the file system tells the two
    // names apart.
    for (const char* name : {"NEXT.TAX", "next.tax"}) {
        const BatchRun again = run_batch_args({std::string("--new-year=") + folder.path(name), folder.path()});
        EXPECT_EQ(again.code, kExitUsage) << name;
        EXPECT_EQ(again.out, "");
        EXPECT_NE(again.err.find("exists already; --new-year never writes over a file"), std::string::npos);
    }
    EXPECT_EQ(file_state(folder, "NEXT.TAX"), made);
    // Not over the year's own file either, and not where no file can be made.
    EXPECT_EQ(run_batch_args({"--new-year=" + folder.path(), folder.path()}).code, kExitUsage);
    // The folder "none" does not exist, so the failure comes from creating the file and not from a
    // name already in use.
    const BatchRun nowhere = run_batch_args({"--new-year=" + folder.path("none/NEXT.TAX"), folder.path()});
    EXPECT_EQ(nowhere.code, kExitUsage);
    EXPECT_EQ(nowhere.out, "");
    EXPECT_NE(nowhere.err.find("orvek: cannot write " + folder.path("none/NEXT.TAX") + "\n"), std::string::npos)
        << nowhere.err;
    EXPECT_EQ(file_state(folder), before);
}

}  // namespace
}  // namespace orvek
