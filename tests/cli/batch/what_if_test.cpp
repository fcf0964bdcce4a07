#include "batch/what_if.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/batch_rig.h"

namespace orvek {
namespace {

using testing::BatchRun;
using testing::export_values;
using testing::file_state;
using testing::run_batch_args;
using testing::TaxFolder;
using testing::typed_cell;

// Main: a name, the filing status, children, wages and two protected
// equations; Other reads Main's total.
TaxFileDescription return_file() {
    BuiltForm main;
    main.name = "Main";
    main.lines = {
        {"Name", kFormatPrinting, {typed_cell("NAME", CellType::Text, "Pat", 12)}},
        {"Married", kFormatPrinting, {typed_cell("MARRIED", CellType::YesNo, "1", 3)}},
        {"Children", kFormatPrinting, {typed_cell("KIDS", CellType::Number, "2", 2)}},
        {"Wages", kFormatPrinting, {typed_cell("WAGES", CellType::DollarAmount, "50000")}},
        {"Exempt", kFormatPrinting,
         {typed_cell("EXEMPT", CellType::DollarAmount, "(1+@if(MARRIED,1,0)+KIDS)*1000", 10, true)}},
        {"Total", kFormatPrinting, {typed_cell("TOTAL", CellType::DollarAmount, "WAGES-EXEMPT", 10, true)}},
        {"Signed", kFormatPrinting, {typed_cell("SIGNED", CellType::CheckMark, "", 1)}},
    };
    BuiltForm other;
    other.name = "Other";
    other.lines = {{"Copy", kFormatPrinting, {typed_cell("COPY", CellType::DollarAmount, "Main.TOTAL")}}};
    TaxFileDescription d;
    d.forms = {main, other};
    return d;
}

class WhatIf : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testing::build_in(folder, return_file())); }
    BatchRun export_with(std::vector<std::string> sets) {
        std::vector<std::string> args = {"--export=csv"};
        args.insert(args.end(), sets.begin(), sets.end());
        args.push_back(folder.path());
        return run_batch_args(args);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(folder.path(name)) << text; }
    TaxFolder folder;
};

TEST(WhatIfParse, FormCellAndContent) {
    struct Row {
        std::string text;
        bool ok;
        std::string form, cell, content;
    } rows[] = {
        {"Main.KIDS=3", true, "Main", "KIDS", "3"},
        {"Main.X=@if(A=B,1,2)", true, "Main", "X", "@if(A=B,1,2)"},  // the first "=" ends the name
        {"Main.X=Other.Y*2", true, "Main", "X", "Other.Y*2"},         // the first "." ends the form
        {" Main . X =  5", true, "Main", "X", "  5"},                 // the content keeps its blanks
        {"Main.X=", true, "Main", "X", ""},
        {"Re\xC3\xA7u.NOM=Caf\xC3\xA9", true, "Re\x87u", "NOM", "Caf\x82"},  // UTF-8 to code page 437
        {"Main.X", false, "", "", ""},
        {"KIDS=3", false, "", "", ""},
        {"=3", false, "", "", ""},
        {".X=3", false, "", "", ""},
        {"Main.=3", false, "", "", ""},
    };
    for (const Row& r : rows) {
        orvek::WhatIf change;
        std::string error;
        EXPECT_EQ(parse_what_if(r.text, change, error), r.ok) << r.text;
        if (!r.ok) {
            EXPECT_NE(error.find(r.text), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(change.form, r.form) << r.text;
        EXPECT_EQ(change.cell, r.cell) << r.text;
        EXPECT_EQ(change.content, r.content) << r.text;
    }
}

// The changes apply in order, a file's lines where the file stands, then
// one recalculation reaches every dependent; the file is never written.
TEST_F(WhatIf, ChangesInOrderThenOneRecalculation) {
    const testing::FileState before = file_state(folder);
    write("sets.txt", "# the status and the children\r\nMain.MARRIED=0\n\n   \nMain.KIDS=1\nMain.WAGES=40000\n");
    const BatchRun run = export_with({"--set", "Main.WAGES=1", "--set-file=" + folder.path("sets.txt"), "--set",
                                      "Main.NAME=Lee", "--set=Main.SIGNED=X"});
    ASSERT_EQ(run.code, 0) << run.err;
    auto values = export_values(run.out);
    EXPECT_EQ(values["Main.WAGES"], "40000.00");  // the file's line came after the first --set
    EXPECT_EQ(values["Main.MARRIED"], "0");
    EXPECT_EQ(values["Main.EXEMPT"], "2000.00");  // (1 + 0 + 1) * 1000
    EXPECT_EQ(values["Main.TOTAL"], "38000.00");
    EXPECT_EQ(values["Other.COPY"], "38000.00");  // on another form
    EXPECT_EQ(values["Main.NAME"], "Lee");
    EXPECT_EQ(values["Main.SIGNED"], "1");
    EXPECT_EQ(file_state(folder), before);

    // The same export without changes gives the file's own figures.
    values = export_values(export_with({}).out);
    EXPECT_EQ(values["Main.TOTAL"], "46000.00");
}

// A protected cell takes a what-if after the program's caution, as the
// cell edit window does once protection is turned off.
TEST_F(WhatIf, ProtectedCellAfterTheCaution) {
    const BatchRun run = export_with({"--set", "Main.EXEMPT=500"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("Caution: You have attempted to edit a protected cell."), std::string::npos) << run.err;
    EXPECT_EQ(export_values(run.out)["Main.TOTAL"], "49500.00");
}

// What the program would not take stops the run before any output, with
// the program's messages and the reason; a change before it is lost with it.
TEST_F(WhatIf, RefusedChangesStopWithNothingOnStandardOutput) {
    write("bad.txt", "Main.KIDS=3\nMain.KIDS\n");
    struct Row {
        std::vector<std::string> sets;
        std::vector<std::string> err;  // each appears, in this order
    } rows[] = {
        {{"--set", "Main.WAGES=NOSUCH*2"},
         {"Error: Cell: 'WAGES' of Form: 'Main'", "Can't find: 'NOSUCH'.",
          "orvek: --set Main.WAGES=NOSUCH*2: There was an error in the new contents for this cell.\n"}},
        {{"--set", "Main.WAGES=(1+2"}, {"orvek: --set Main.WAGES=(1+2: There was an error in the new contents"}},
        {{"--set", "Main.KIDS=3", "--set", "Main.WAGES=Other.COPY"},
         {" references itself through ", "orvek: --set Main.WAGES=Other.COPY: the cell would depend on itself\n"}},
        {{"--set", "Main.NOSUCH=1"}, {"orvek: --set Main.NOSUCH=1: no cell named NOSUCH on form Main\n"}},
        {{"--set", "Nosuch.X=1"}, {"orvek: --set Nosuch.X=1: no form named Nosuch\n"}},
        {{"--set", "Main.NAME=Patricia Leeson"},  // 15 characters in a Text cell 12 wide
         {"orvek: --set Main.NAME=Patricia Leeson: the cell takes at most 12 characters\n"}},
        {{"--set", "Main.WAGES=" + std::string(70, '1')}, {"the cell takes at most 69 characters\n"}},
        {{"--set", "Main.SIGNED=XX"}, {"orvek: --set Main.SIGNED=XX: the cell takes at most 1 character\n"}},
        {{"--set-file=" + folder.path("bad.txt")}, {"bad.txt, line 2: not FORM.CELL=CONTENT: Main.KIDS\n"}},
        {{"--set-file=" + folder.path("missing.txt")}, {"orvek: cannot read --set-file "}},
    };
    const testing::FileState before = file_state(folder);
    for (const Row& r : rows) {
        const std::string what = ::testing::PrintToString(r.sets);
        const BatchRun run = export_with(r.sets);
        EXPECT_EQ(run.code, kExitUsage) << what;
        EXPECT_EQ(run.out, "") << what;
        size_t from = 0;
        for (const std::string& piece : r.err) {
            const size_t at = run.err.find(piece, from);
            EXPECT_NE(at, std::string::npos) << what << ": no " << piece << " in\n" << run.err;
            if (at != std::string::npos) from = at + piece.size();
        }
        EXPECT_EQ(file_state(folder), before) << what;
    }
}

// A what-if prints what it changed: the print file holds the new figure.
TEST_F(WhatIf, PrintShowsTheWhatIf) {
    const std::string to = folder.path("out.txt");
    const BatchRun run = run_batch_args({"--print=Main", "--to=" + to, "--set", "Main.WAGES=12345", folder.path()});
    ASSERT_EQ(run.code, 0) << run.err;
    std::ifstream in(to, std::ios::binary);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(printed.find("12345"), std::string::npos);
    EXPECT_NE(printed.find("8345"), std::string::npos);  // TOTAL: 12345 - 4000
}

}  // namespace
}  // namespace orvek
