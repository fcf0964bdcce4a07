// Finding, creating, loading, converting and saving the tax file, over the
// headless screen and real files in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "equations/dependents.h"
#include "equations/recalc.h"
#include "platform/files.h"
#include "records/free_list.h"
#include "support/load_rig.h"
#include "records/record_io.h"

namespace orvek {
namespace {

using testing::file_bytes;
using testing::LoadRig;
using testing::put_file_bytes;
using testing::put_word_at;
using testing::TempDir;
using testing::word_at;

// Builds a dollar-style cell of width 12 and leaves the type and the remaining flag at BuiltCell's
// defaults. Cells of another type are written out in full where they are needed, as NAME, MARRIED
// and KIDS are in sample().
BuiltCell amount(std::string name, int column, std::string content) {
    BuiltCell c;
    c.name = std::move(name);
    c.column = column;
    c.width = 12;
    c.content = std::move(content);
    return c;
}

// Two forms with cross-form references, a table lookup, every cell type and
// a cell with four dependents (so its list has a DependentsRecord).
TaxFileDescription sample() {
    TaxFileDescription d;
    // The expected TAX values show that lookups interpolate between rows. TAXABLE 10651 falls
    // between 10000 and 20000, where the tax rises from 1500 to 4000, so the result is 1500 + 651
    // * 0.25 = 1662.75.
    d.tables.push_back({"RATES", {{0, 0}, {10000, 1500}, {20000, 4000}, {40000, 10000}}});
    // The first flag is Round Off. It is on here and off for Main, so the same file shows both
    // whole-dollar amounts and amounts with cents.
    BuiltForm income{"Income", true, true, {}};
    // Five equations read WAGES: TOTAL, HALF, CHK, W2 and W3. RoundTrip counts on that number and
    // then takes readers away one at a time, so a new equation that uses WAGES changes the
    // expected counts there and in the conversion test.
    income.lines.push_back({"Wages", kFormatPrinting, {amount("WAGES", 40, "18000")}});
    // The cents are there to exercise rounding: on a form with Round Off on, 250.50 loads as 251
    // and TOTAL becomes 18000 + 251 = 18251.
    income.lines.push_back({"Interest", kFormatPrinting, {amount("INT", 40, "250.50")}});
    income.lines.push_back({"Total income", kFormatCentered, {amount("TOTAL", 40, "WAGES+INT")}});
    income.lines.push_back({"(hidden note)", kFormatHidden, {}});
    BuiltForm main{"Main", false, true, {}};
    BuiltCell name_cell{"NAME", CellType::Text, 10, 20, "Pat Example", false};
    BuiltCell married{"MARRIED", CellType::YesNo, 40, 3, "1", false};
    BuiltCell check{"SIGNED", CellType::CheckMark, 60, 1, "X", false};
    main.lines.push_back({"Name", kFormatPrinting, {name_cell, married, check}});
    main.lines.push_back({"Income", kFormatPrinting, {amount("INC", 40, "Income.TOTAL")}});
    // MARRIED holds 1, so the first branch is taken: DED is 7600 and TAXABLE is 18251 - 7600 =
    // 10651.
    main.lines.push_back({"Deduction", kFormatFootnote, {amount("DED", 40, "@if(MARRIED, 7600, 3800)")}});
    main.lines.push_back({"Taxable", kFormatNewpage, {amount("TAXABLE", 40, "INC-DED")}});
    // This is the one Overprint line in the sample. The version A test depends on it being on
    // Main, the second form, because that format has no code in the old file.
    main.lines.push_back({"Tax", kFormatOverprint, {amount("TAX", 40, "@lookup(RATES, TAXABLE)")}});
    main.lines.push_back({"Half wages", kFormatPrinting, {amount("HALF", 40, "Income.WAGES/2")}});
    main.lines.push_back({"Wage check", kFormatPrinting, {amount("CHK", 40, "Income.WAGES-HALF")}});
    main.lines.push_back({"Count", kFormatPrinting, {BuiltCell{"KIDS", CellType::Number, 40, 3, "2", false}}});
    main.lines.push_back({"Wages again", kFormatPrinting, {amount("W2", 40, "Income.WAGES+0")}});
    main.lines.push_back({"Wages thrice", kFormatPrinting, {amount("W3", 40, "Income.WAGES*3")}});
    main.lines.push_back({"Empty", kFormatPrinting, {amount("BLANK", 40, "")}});
    // The order fixes the form numbers: Income is form 1 and Main is form 2. Tests that index by
    // form, such as formats[1] in the conversion test, rely on it.
    d.forms = {income, main};
    return d;
}

int cell_named(const TaxFile& tf, const std::string& name) { return cell_by_name(tf, name, 0); }

double value_of(const TaxFile& tf, const std::string& name) {
    const Cell* c = cell_at(tf, cell_named(tf, name));
    // NAN compares unequal to everything and lies within no tolerance, so a check on a cell that
    // cannot be found fails instead of passing on a made-up number.
    if (c == nullptr) return NAN;
    // The value sits in a different member depending on the type: dollar amounts in amount,
    // everything else in whole. Yes/no and check mark cells therefore come back as 1 when set.
    return cell_type(*c) == CellType::DollarAmount ? c->value.amount : c->value.whole;
}

// ---------------------------------------------------------------- names

TEST(TaxFileNames, StartingNameAndSplit) {
    struct Row {
        const char* given;
        const char* preferred;
        const char* name;       // what find_and_open starts from
        const char* directory;  // how that name splits
        const char* file;
    };
    const Row rows[] = {
        {"", "", "TELMIR.TAX", "", "TELMIR.TAX"},                   // nothing given: current folder
        {"", "A:\\", "A:\\TELMIR.TAX", "A:\\", "TELMIR.TAX"},       // a location gets the default name
        {"", "B:", "B:TELMIR.TAX", "B:", "TELMIR.TAX"},
        {"", "/data/tax/", "/data/tax/TELMIR.TAX", "/data/tax/", "TELMIR.TAX"},
        {"", "C:\\TAX\\MINE.TAX", "C:\\TAX\\MINE.TAX", "C:\\TAX\\", "MINE.TAX"},  // used as it stands
        {"OTHER.TAX", "A:\\", "OTHER.TAX", "", "OTHER.TAX"},        // the argument wins
        {"C:\\TAX\\", "", "C:\\TAX\\", "C:\\TAX\\", "TELMIR.TAX"},   // typed folder: default name
        {"x/y\\z.tax", "", "x/y\\z.tax", "x/y\\", "z.tax"},         // the last separator counts
    };
    for (const Row& r : rows) {
        const std::string name = starting_tax_file_name(r.given, r.preferred);
        EXPECT_EQ(name, r.name) << r.given << " | " << r.preferred;
        const TaxFileNameParts parts = split_tax_file_name(name);
        EXPECT_EQ(parts.directory, r.directory) << name;
        EXPECT_EQ(parts.file, r.file) << name;
    }
}

// ---------------------------------------------------------------- new file

TEST(NewTaxFile, CreatedFromTheMissingFileMenu) {
    // The folder starts out empty, so opening the default file has to go through the prompts for a
    // missing file.
    TempDir dir;
    LoadRig rig;
    // The name prompt (accepted as filled in), the missing-file menu
    // ("Create new file" is its third entry), the place for the new file.
    rig.answers = {"<Enter>", "<Down><Down><Enter>", dir.path + "<Enter>"};
    ASSERT_TRUE(rig.open_and_load(dir.file()));
    EXPECT_TRUE(rig.saw("Cannot find: TELMIR.TAX on " + dir.path)) << rig.shown();
    EXPECT_TRUE(rig.saw("Enter the drive and path for the new file:"));
    EXPECT_EQ(rig.s.name, dir.file());
    EXPECT_EQ(rig.exits, 0);
    EXPECT_EQ(form_count(rig.tf), 0);
    // Records 0 to 5 are reserved from the start, so the count is 6 although no form or cell
    // exists yet.
    EXPECT_EQ(rig.tf.file.header.record_count, 6);

    const std::vector<uint8_t> b = file_bytes(dir.file());
    // Records are 100 bytes long, so 400 bytes are records 0 to 3: the header, the directories and
    // the first cell index record.
    ASSERT_EQ(b.size(), 400u);  // records 4 and 5 are never written
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 0);
    struct Word {
        size_t offset;
        int value;
    };
    // Offset 12 is the record count and 24 the needs-validation flag, both in the header. Offset
    // 398 is byte 98 of record 3, the link to the next index record, where -1 ends the chain.
    const Word words[] = {{12, 6}, {14, 0}, {16, 0}, {18, 0}, {20, -1}, {22, 0}, {24, 0}, {398, -1}};
    for (const Word& w : words) EXPECT_EQ(word_at(b, w.offset), w.value) << "offset " << w.offset;
    // The range stops at 398 because the link stored there is -1 and not zero.
    for (size_t i = 100; i < 398; ++i) ASSERT_EQ(b[i], 0) << "offset " << i;  // directories, 49 free entries

    // The first appended record is 6, at byte 600.
    EXPECT_EQ(allocate(rig.tf.file, rig.io, 1), 6);
    // With nothing on the free list a record comes from the end of the file: the old count is its
    // number, and the count goes up by one.
    EXPECT_EQ(rig.tf.file.header.record_count, 7);
}

// ---------------------------------------------------------------- index chain

TaxFileDescription cells_on_one_form(int cells) {
    TaxFileDescription d;
    BuiltForm f{"Many", true, true, {}};
    // Cell number n is named Cn and contains n, so a test can tell from the name or the value
    // alone whether a number still leads to the right cell.
    for (int i = 0; i < cells; ++i)
        f.lines.push_back({"Line", kFormatPrinting, {amount("C" + std::to_string(i + 1), 40, std::to_string(i + 1))}});
    d.forms = {f};
    return d;
}

// The records of the index chain, read from the file's bytes.
std::vector<int> index_chain(const std::vector<uint8_t>& b) {
    std::vector<int> chain;
    // The chain starts at record 3, and the word at byte 98 of each record names the next one. The
    // limit of 100 entries lets the walk end even when the links form a loop, and such a chain
    // then shows up as a wrong size.
    for (int r = 3; r != -1 && chain.size() < 100; r = word_at(b, 100 * r + 98)) chain.push_back(r);
    return chain;
}

// An index record holds 49 cell numbers, so 98 cells fill exactly two records and the 99th needs a
// third. The test covers both sides of that boundary.
TEST(CellIndex, NinetyEighthAndNinetyNinthCell) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(build_tax_file(dir.file(), cells_on_one_form(98), error)) << error;
    std::vector<uint8_t> b = file_bytes(dir.file());
    const std::vector<int> two = index_chain(b);
    ASSERT_EQ(two.size(), 2u);  // record 3 and one more
    // The 49th cell is the last entry of record 3, the 50th the first of the next.
    LoadRig rig;
    // The loading steps are called one by one, in the order they depend on each other: the file is
    // opened, then the header and directories are read, then the cells. Nothing is recalculated
    // here.
    ASSERT_TRUE(find_and_open(rig.s, false, false, dir.file()));
    ASSERT_EQ(read_header_and_directories(rig.s), TaxFileOutcome::Opened);
    ASSERT_EQ(load_cells(rig.s), TaxFileOutcome::Opened);
    // Entries are two bytes each, so cell 49 is at 2 * 48 = 96, the last word before the link at
    // byte 98.
    EXPECT_EQ(word_at(b, 300 + 2 * 48), cell_at(rig.tf, 49)->record);
    EXPECT_EQ(word_at(b, 100 * two[1]), cell_at(rig.tf, 50)->record);
    EXPECT_EQ(cell_at(rig.tf, 50)->rec.name, "C50");

    // A 99th cell: the next save adds a third index record.
    TaxFile& tf = rig.tf;
    // Room for the new cell must exist before cell_at is asked for it, because the reference taken
    // below is written through at once.
    ASSERT_TRUE(cell_memory_for(tf, rig.io, 99));
    // The count is set by hand, so the flags that tell the save about a changed header and a
    // changed index have to be set by hand too.
    tf.file.header.cell_count = 99;
    tf.file.header_changed = true;
    Cell& c = *cell_at(tf, 99);
    c = Cell{};
    c.rec.name = "C99";
    c.rec.content = "99";
    c.rec.form_id = tf.forms[1].form_id;
    // The cell gets its record before the save, since the record number is what the index entry
    // stores.
    c.record = allocate(tf.file, rig.io, 1);
    c.dirty = true;
    tf.changed.cell_index = true;
    ASSERT_TRUE(save_all(tf, rig.io));
    b = file_bytes(dir.file());
    const std::vector<int> three = index_chain(b);
    ASSERT_EQ(three.size(), 3u);
    // Growing the index must leave the existing records where they are and only link a new one to
    // the end.
    EXPECT_EQ(three[0], two[0]);
    EXPECT_EQ(three[1], two[1]);
    // Two full records cover cells 1 to 98, so cell 99 is the first entry of the third.
    EXPECT_EQ(word_at(b, 100 * three[2]), c.record);
    ASSERT_TRUE(close_tax_file(rig.s));

    // A second rig starts with an empty model, so what it shows can only have come from the file.
    LoadRig again;
    ASSERT_TRUE(again.open_and_load(dir.file()));
    ASSERT_EQ(cell_count(again.tf), 99);
    EXPECT_EQ(cell_at(again.tf, 99)->rec.name, "C99");
    EXPECT_FLOAT_EQ(value_of(again.tf, "C99"), 99.0f);
    EXPECT_FALSE(again.saw("corruption"));
}

TEST(CellIndex, DeletedCellKeepsItsNumber) {
    TempDir dir;
    std::string error;
    TaxFileDescription d = cells_on_one_form(5);
    d.deleted_cells = {2};
    ASSERT_TRUE(build_tax_file(dir.file(), d, error)) << error;
    // The entry for cell 2 is the second word of record 3. A value of zero or less means that no
    // record belongs to the number, while the entry itself stays in place.
    EXPECT_LE(word_at(file_bytes(dir.file()), 300 + 2), 0);
    LoadRig rig;
    ASSERT_TRUE(rig.open_and_load(dir.file()));
    EXPECT_FALSE(is_live(*cell_at(rig.tf, 2)));
    EXPECT_EQ(cell_at(rig.tf, 3)->rec.name, "C3");  // numbers after it do not shift
    // The record the deleted cell used has gone to the free list, so the list is no longer empty.
    EXPECT_NE(rig.tf.file.header.free_list_head, kNoRecord);
}

TEST(CellIndex, LoopingChainIsReportedAndNeverWrittenOverItself) {
    TempDir dir;
    std::string error;
    // 120 cells take 49 + 49 + 22 entries, which makes three index records. The loop is put into
    // the middle one, so the third can no longer be reached.
    ASSERT_TRUE(build_tax_file(dir.file(), cells_on_one_form(120), error)) << error;
    std::vector<uint8_t> b = file_bytes(dir.file());
    const std::vector<int> chain = index_chain(b);
    ASSERT_EQ(chain.size(), 3u);
    put_word_at(b, 100 * chain[1] + 98, 3);  // the second record links back to the first
    put_file_bytes(dir.file(), b);
    const std::vector<uint8_t> first_index(b.begin() + 300, b.begin() + 400);

    LoadRig rig;
    ASSERT_TRUE(rig.open_and_load(dir.file()));
    EXPECT_TRUE(rig.saw("Error reading data cells in tax file; indicates probable corruption of file"));
    // Both records before the bad link are still used, which gives 2 * 49 = 98 cells.
    EXPECT_EQ(cell_at(rig.tf, 98)->rec.name, "C98");
    EXPECT_FALSE(is_live(*cell_at(rig.tf, 99)));  // beyond the loop: not read
    // Nothing was edited, so the flag is set to make the close write the index. That write is the
    // dangerous step: following the looped link would put the entries of cells 99 onwards over
    // those of cells 1 onwards.
    rig.tf.changed.cell_index = true;
    ASSERT_TRUE(close_tax_file(rig.s));
    b = file_bytes(dir.file());
    // The last two bytes are left out of the comparison because they are the link; the 49 entries
    // before it must be unchanged.
    EXPECT_TRUE(std::equal(first_index.begin(), first_index.end() - 2, b.begin() + 300));
    const std::vector<int> rewritten = index_chain(b);
    ASSERT_EQ(rewritten.size(), 3u);  // the loop was replaced by a fresh record
    EXPECT_NE(rewritten[2], 3);
}

// ---------------------------------------------------------------- versions

int16_t line_format_on_disk(const std::vector<uint8_t>& b, int record) { return b[100 * record + 81]; }

TEST(Versions, VersionAConvertedOnProceed) {
    TempDir dir;
    std::string error;
    TaxFileDescription d = sample();
    // A cell with 50 dependents: more than the 48 an old file may record.
    BuiltForm many{"Many", true, true, {}};
    for (int i = 0; i < 50; ++i)
        many.lines.push_back({"Uses wages", kFormatPrinting, {amount("U" + std::to_string(i), 40, "Income.WAGES+1")}});
    d.forms.push_back(many);
    ASSERT_TRUE(build_tax_file(dir.file(), d, error)) << error;
    // Line formats are kept per form, with form j at index j - 1, as the expected result for the
    // converted file.
    std::vector<std::vector<uint8_t>> formats;  // per form, as built
    {
        // This rig reads the file while it is still version B. It lives in its own block so that
        // it is gone before make_version_a changes the file.
        LoadRig built;
        ASSERT_TRUE(built.open_and_load(dir.file()));
        const std::vector<uint8_t> b = file_bytes(dir.file());
        for (int j = 1; j <= form_count(built.tf); ++j) {
            ASSERT_TRUE(make_form_current(built.tf, built.io, j));
            formats.emplace_back();
            for (int k = 0; k < built.tf.current.line_count; ++k)
                formats.back().push_back(line_format_on_disk(b, built.tf.current.line_records[k]));
        }
        // The five equations of sample() and the 50 added here make 55, more than the conversion
        // keeps.
        EXPECT_EQ(cell_at(built.tf, cell_named(built.tf, "WAGES"))->rec.dependents_count, 55);
    }
    // The old file's own codes: Overprint had none.
    std::replace(formats[1].begin(), formats[1].end(), uint8_t{kFormatOverprint}, uint8_t{kFormatPrinting});
    // From here on the file carries the old version letter. The expected formats have just been
    // adjusted: the Overprint line on Main must come back as an ordinary printing line.
    ASSERT_TRUE(make_version_a(dir.file(), error)) << error;
    ASSERT_EQ(file_bytes(dir.file())[0], 'A');

    LoadRig rig;
    rig.answers = {"<Enter>", "<Enter>"};  // the name prompt, then Proceed
    ASSERT_TRUE(rig.open_and_load(dir.file()));
    EXPECT_TRUE(rig.saw("If you use this file with this newer version of the ORVEK program you will not be able to "
                        "use the file with the older ORVEK program."))
        << rig.shown();
    EXPECT_TRUE(rig.saw("This file needs to be validated - Re-calculation may not be complete."));
    EXPECT_EQ(rig.exits, 0);
    EXPECT_FALSE(rig.s.conversion_pending);
    // Converted lines must never be converted again, even if the run ends
    // before the next save.
    EXPECT_EQ(file_bytes(dir.file())[0], 'B');
    const int wages = cell_named(rig.tf, "WAGES");
    // This reference is used again after close_tax_file, so the test relies on the close leaving
    // the loaded cells in memory.
    const Cell& w = *cell_at(rig.tf, wages);
    // The list is cut from 55 to 48 entries. Dependents are lost by this, which is why the user is
    // told that recalculation may be incomplete.
    EXPECT_EQ(w.rec.dependents_count, 48);
    ASSERT_TRUE(close_tax_file(rig.s));

    const std::vector<uint8_t> b = file_bytes(dir.file());
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(word_at(b, 24), 1);  // needs_validation stays until validation runs
    EXPECT_EQ(word_at(b, 100 * w.record + 90), 48);
    // Forty-eight two-byte numbers take 96 bytes, so the words at 96 and 98 are what remains of
    // the record. Both must be -1, so that nothing follows the 48th dependent.
    EXPECT_EQ(word_at(b, 100 * w.rec.dependents_record + 96), -1);
    EXPECT_EQ(word_at(b, 100 * w.rec.dependents_record + 98), -1);
    LoadRig check;
    ASSERT_TRUE(check.open_and_load(dir.file()));
    // The letter on disk is already B, so a second opening must not offer the conversion again.
    EXPECT_FALSE(check.saw("CAUTION"));
    TaxFile& tf = check.tf;
    ASSERT_EQ(form_count(tf), 3);
    for (int j = 1; j <= form_count(tf); ++j) {
        const int record = tf.forms[j].form_record;
        // Main was built with Round Off off, yet 1 is expected for every form: a converted file
        // has both styles on, whatever the form was built with.
        EXPECT_EQ(word_at(b, 100 * record + 20), 1) << "Round Off of form " << j;
        EXPECT_EQ(word_at(b, 100 * record + 22), 1) << "Underline Amounts of form " << j;
        ASSERT_TRUE(make_form_current(tf, check.io, j));
        // This has to hold before the loop below, which indexes the saved formats by line number.
        ASSERT_EQ(static_cast<size_t>(tf.current.line_count), formats[j - 1].size());
        for (int k = 0; k < tf.current.line_count; ++k)
            EXPECT_EQ(line_format_on_disk(b, tf.current.line_records[k]), formats[j - 1][k])
                << "form " << j << " line " << k + 1;
    }
}

TEST(Versions, DecliningTheConversionLeavesTheFileAlone) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(build_tax_file(dir.file(), sample(), error)) << error;
    ASSERT_TRUE(make_version_a(dir.file(), error)) << error;
    const std::vector<uint8_t> before = file_bytes(dir.file());
    {
        LoadRig rig;
        rig.answers = {"<Enter>", "<Esc>"};  // the name prompt, then Cancel Request
        EXPECT_FALSE(rig.open_and_load(dir.file()));
        EXPECT_EQ(rig.exits, 1);
        EXPECT_TRUE(rig.saw("CAUTION"));
        // The close is part of the test: even after the refusal it must not write anything. Its
        // result does not matter, only the bytes compared below.
        close_tax_file(rig.s);
    }
    EXPECT_EQ(file_bytes(dir.file()), before);
}

TEST(Versions, OtherLettersAreRefused) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(build_tax_file(dir.file(), sample(), error)) << error;
    std::vector<uint8_t> b = file_bytes(dir.file());
    b[0] = 'C';
    put_file_bytes(dir.file(), b);
    LoadRig rig;
    EXPECT_FALSE(rig.open_and_load(dir.file()));
    EXPECT_EQ(rig.exits, 1);
    EXPECT_TRUE(rig.saw("Tax data file version (C) not compatible with this ORVEK program version.")) << rig.shown();
    close_tax_file(rig.s);
    // Comparing the whole file shows that a refused version is left alone, including the letter
    // that caused the refusal.
    EXPECT_EQ(file_bytes(dir.file()), b);
}

TEST(Versions, UnreadableHeaderEndsTheProgram) {
    TempDir dir;
    // Three bytes are enough for a valid version letter but far short of a 100-byte record, so it
    // is the header read that fails and not the version check.
    put_file_bytes(dir.file(), {'B', 0, 6});
    LoadRig rig;
    EXPECT_FALSE(rig.open_and_load(dir.file()));
    EXPECT_EQ(rig.exits, 1);
    EXPECT_TRUE(rig.saw("Unable to read from file: " + dir.file())) << rig.shown();
}

// ---------------------------------------------------------------- round trip

struct CellImage {
    std::string name, content;
    int type, column, width, protection, form_id, record;
    bool pending;
    double value;
    std::vector<int16_t> dependents;
    // Every member takes part, and value is compared exactly. A value recalculated after loading
    // must therefore be identical to the saved one, and the dependents must be in the same order.
    bool operator==(const CellImage&) const = default;
};

// Forms, lines and tables are flattened into text, so two files can be compared with plain
// equality and a difference can be read in the failure message.
struct FileImage {
    std::vector<std::string> forms;  // name, id, styles
    std::vector<std::string> lines;  // per form, text, format and cells
    std::vector<CellImage> cells;
    std::vector<std::string> tables;
    int free_head = 0;
    std::vector<int16_t> free_entries;
    int record_count = 0;
};

// Taking the image switches the current form as it goes and leaves the last one current, which is
// why the file is passed as non-const.
FileImage image_of(TaxFile& tf, UserIo& io) {
    FileImage im;
    for (int j = 1; j <= form_count(tf); ++j) {
        const Form& f = tf.forms[j];
        im.forms.push_back(f.name + "/" + std::to_string(f.form_id) + "/" + std::to_string(f.round_off) +
                           std::to_string(f.underline_amounts));
        // Lines are read by their number within the current form, so the form has to be switched
        // first.
        EXPECT_TRUE(make_form_current(tf, io, j));
        for (int k = 1; k <= tf.current.line_count; ++k) {
            FormLine line;
            EXPECT_TRUE(read_form_line(tf, io, k, line));
            std::string text = f.name + ":" + line.text + "/" + std::to_string(line.print_format);
            for (int c = 0; c < line_cell_count(line); ++c) text += "/" + std::to_string(line.cells[c]);
            im.lines.push_back(text);
        }
    }
    for (int n = 1; n <= cell_count(tf); ++n) {
        const Cell& c = *cell_at(tf, n);
        CellImage ci{c.rec.name, c.rec.content, c.rec.type, c.rec.column, c.rec.width, c.rec.protection,
                     c.rec.form_id, c.record, c.pending, 0.0, {}};
        // A deleted cell has no list to read, so it keeps the value 0.0 and an empty list; its
        // other fields are still compared.
        if (is_live(c)) {
            ci.value = cell_type(c) == CellType::DollarAmount ? c.value.amount : c.value.whole;
            EXPECT_TRUE(read_dependents(tf, io, n, ci.dependents)) << c.rec.name;
        }
        im.cells.push_back(ci);
    }
    for (int t = 1; t <= table_count(tf); ++t) {
        std::string text = tf.tables[t].name + "/" + std::to_string(tf.table_records[t]);
        for (int k = 0; k < tf.tables[t].dependents_count; ++k) text += "/" + std::to_string(tf.tables[t].dependents[k]);
        im.tables.push_back(text);
    }
    im.free_head = tf.file.header.free_list_head;
    // Only the first count entries are in use. Anything after them is not part of the free list
    // and could differ without meaning.
    im.free_entries.assign(tf.file.free_head.entries.begin(), tf.file.free_head.entries.begin() + tf.file.free_head.count);
    im.record_count = tf.file.header.record_count;
    return im;
}

// A content change the way the cell edit window makes it.
void change_content(LoadRig& rig, const std::string& name, const std::string& content) {
    TaxFile& tf = rig.tf;
    const int n = cell_named(tf, name);
    // A failed ASSERT here leaves only this helper; the calling test carries on.
    ASSERT_GT(n, 0) << name;
    EvaluationContext ctx;
    ctx.tax = &tf;
    ctx.io = &rig.io;
    ctx.references = dependents_hooks();
    // This must run while the old content is still in place: the old equation says which cells
    // list n as a dependent. If the content were replaced first, those lists would keep n. After
    // W3 changes from Income.WAGES*3 to 3, for example, WAGES would still count it.
    evaluate_cell(ctx, n, false, EvaluationMode::Unregister);
    cell_at(tf, n)->rec.content = content;
    // Evaluating the new content adds n to the lists of the cells it now reads and gives the new
    // value in the same pass.
    EvaluationOutcome out = evaluate_cell(ctx, n, true, EvaluationMode::Register);
    // A cell that failed, or that waits for another cell, stays pending so that a later
    // recalculation takes it up again.
    cell_at(tf, n)->pending = out.error || out.waiting;
    ASSERT_TRUE(write_cell(tf, rig.io, n));
    // The flag is only ever raised here. A cell without dependents leaves it as it was, so a
    // recalculation already due is not forgotten.
    if (mark_dependents_pending(tf, rig.io, n)) tf.calc = true;
}

TEST(RoundTrip, ChangedCellsSurviveSaveAndLoad) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(build_tax_file(dir.file(), sample(), error)) << error;
    LoadRig rig;
    ASSERT_TRUE(rig.open_and_load(dir.file()));
    EXPECT_EQ(rig.exits, 0);
    EXPECT_FALSE(rig.saw("could not be calculated")) << rig.shown();
    struct Expect {
        const char* name;
        double value;
    };
    // Plain values come from the load, equations from the recalculation;
    // Main has Round Off off, so cents survive there.
    const Expect loaded[] = {{"WAGES", 18000}, {"INT", 251},  {"TOTAL", 18251}, {"INC", 18251},
                             {"DED", 7600},    {"TAXABLE", 10651}, {"TAX", 1662.75}, {"MARRIED", 1},
                             {"SIGNED", 1},    {"KIDS", 2},    {"BLANK", 0},     {"CHK", 9000}};
    for (const Expect& e : loaded) EXPECT_NEAR(value_of(rig.tf, e.name), e.value, 0.001) << e.name;
    const int wages = cell_named(rig.tf, "WAGES");
    EXPECT_EQ(cell_at(rig.tf, wages)->rec.dependents_count, 5);  // TOTAL, HALF, CHK, W2, W3
    // The load has already done its recalculation, so nothing is due until a cell changes.
    EXPECT_FALSE(rig.tf.calc);

    // W3 stops reading WAGES (its list shrinks from 5 to 4 entries in the
    // chain); then W2 does too: 4 -> 3 moves the list inline and frees the
    // DependentsRecord.
    change_content(rig, "W3", "3");
    // W2 now depends on INC, so it still follows WAGES indirectly: after the change to 20000, INC
    // is 20251 and W2 is 40502.
    change_content(rig, "W2", "INC*2");
    change_content(rig, "WAGES", "20000");
    EXPECT_TRUE(rig.tf.calc);
    EvaluationContext ctx;
    ctx.tax = &rig.tf;
    ctx.io = &rig.io;
    recalculate_all(ctx);
    EXPECT_NEAR(value_of(rig.tf, "TOTAL"), 20251, 0.001);
    EXPECT_NEAR(value_of(rig.tf, "W2"), 40502, 0.001);
    // TAXABLE is now 20251 - 7600 = 12651, and the table gives 1500 + 2651 * 0.25 = 2162.75.
    EXPECT_NEAR(value_of(rig.tf, "TAX"), 2162.75, 0.001);
    // TOTAL, HALF and CHK are left. Three entries fit in the cell's own record, so no
    // DependentsRecord is needed and the one released must appear on the free list.
    EXPECT_EQ(cell_at(rig.tf, wages)->rec.dependents_count, 3);
    EXPECT_EQ(cell_at(rig.tf, wages)->rec.dependents_record, kNoRecord);
    EXPECT_NE(rig.tf.file.header.free_list_head, kNoRecord);

    // The image is taken after the recalculation and before the close. Taken earlier, it would
    // hold outdated values that a fresh load could not match.
    const FileImage before = image_of(rig.tf, rig.io);
    ASSERT_TRUE(close_tax_file(rig.s));

    LoadRig again;
    ASSERT_TRUE(again.open_and_load(dir.file()));
    EXPECT_FALSE(again.saw("could not be calculated"));
    const FileImage after = image_of(again.tf, again.io);
    EXPECT_EQ(after.forms, before.forms);
    EXPECT_EQ(after.lines, before.lines);
    EXPECT_EQ(after.tables, before.tables);
    EXPECT_EQ(after.free_head, before.free_head);
    EXPECT_EQ(after.free_entries, before.free_entries);
    EXPECT_EQ(after.record_count, before.record_count);
    // The sizes must agree before the loop, which uses one index for both vectors.
    ASSERT_EQ(after.cells.size(), before.cells.size());
    for (size_t i = 0; i < before.cells.size(); ++i)
        EXPECT_TRUE(after.cells[i] == before.cells[i]) << "cell " << i + 1 << " " << before.cells[i].name;
}

TEST(RoundTrip, DamagedCellRecordMovesToAFreshRecord) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(build_tax_file(dir.file(), cells_on_one_form(4), error)) << error;
    LoadRig rig;
    ASSERT_TRUE(rig.open_and_load(dir.file()));
    TaxFile& tf = rig.tf;
    const int count = tf.file.header.record_count;
    struct Row {
        int cell;
        int record;  // put into the cell; 0: the record_count of the moment
        bool moved;
    };
    // Records 2 and 3 belong to a directory and the cell index, and the record count itself is one
    // past the last record. A cell must not be written to any of these, so cells 1 to 3 have to
    // move. Cell 4 keeps its own record and is written in place.
    const Row rows[] = {{1, 2, true}, {2, 3, true}, {3, 0, true}, {4, cell_at(tf, 4)->record, false}};
    for (const Row& r : rows) {
        // Cleared for each row, so that a move is seen to set it and an ordinary write is seen not
        // to.
        tf.changed.cell_index = false;
        const int next = tf.file.header.record_count;
        cell_at(tf, r.cell)->record = static_cast<int16_t>(r.record ? r.record : next);
        // The content becomes 71 to 74, which is the 70 + cell number checked after reloading.
        cell_at(tf, r.cell)->rec.content = "7" + std::to_string(r.cell);
        ASSERT_TRUE(write_cell(tf, rig.io, r.cell));
        EXPECT_EQ(tf.changed.cell_index, r.moved) << r.cell;
        // A move takes the next record at the end of the file, so the count grows by one; a write
        // in place leaves it alone.
        EXPECT_EQ(tf.file.header.record_count, next + (r.moved ? 1 : 0)) << r.cell;
        if (r.moved) {
            EXPECT_EQ(cell_at(tf, r.cell)->record, next) << r.cell;
        }
    }
    // The last row cleared the flag and did not move its cell. It has to be set again, or the new
    // record numbers of cells 1 to 3 would not reach the index on disk.
    tf.changed.cell_index = true;
    ASSERT_TRUE(close_tax_file(rig.s));
    const std::vector<uint8_t> b = file_bytes(dir.file());
    EXPECT_EQ(word_at(b, 0 + 12), count + 3);
    LoadRig again;
    ASSERT_TRUE(again.open_and_load(dir.file()));
    for (const Row& r : rows) EXPECT_EQ(value_of(again.tf, "C" + std::to_string(r.cell)), 70 + r.cell) << r.cell;
}

// ---------------------------------------------------------------- faults

// Every step of a save failing in turn.
TEST(Faults, EveryWriteOfASaveFailingInTurn) {
    TempDir dir;
    std::string error;
    // Sixty cells take two index records, 49 + 11. Raising the count to 99 below needs a third, so
    // the save also has to extend the chain.
    ASSERT_TRUE(build_tax_file(dir.file(), cells_on_one_form(60), error)) << error;
    const std::string pristine = dir.file("PRISTINE.TAX");
    // Each step starts from this copy, so one step cannot affect the next.
    std::filesystem::copy_file(dir.file(), pristine);

    // A save with something of every kind to write: the header, a directory,
    // cells, and an index chain that must grow by a record.
    auto dirty_everything = [](LoadRig& rig) {
        TaxFile& tf = rig.tf;
        for (int n = 1; n <= 5; ++n) {
            cell_at(tf, n)->rec.content = std::to_string(100 + n);
            cell_at(tf, n)->dirty = true;
        }
        ASSERT_TRUE(cell_memory_for(tf, rig.io, 99));
        tf.file.header.cell_count = 99;
        // Thirty-nine cells are added. Each needs a new record as well as an index entry, so the
        // save makes the file longer and does not just overwrite parts of it.
        for (int n = 61; n <= 99; ++n) {
            Cell& c = *cell_at(tf, n);
            c = Cell{};
            c.rec.name = "N" + std::to_string(n);
            c.rec.content = std::to_string(n);
            c.rec.form_id = tf.forms[1].form_id;
            c.dirty = true;
            c.record = 2;  // damaged: moved to a fresh record when written
        }
        tf.file.header_changed = true;
        tf.changed.form_directory = true;
        tf.changed.cell_index = true;
    };

    // The save reaches the disk through a journal and then in place: a
    // failure at any step of that (the journal's creation, its writes and
    // syncs, the writes and the sync of the file itself) leaves the file
    // exactly as it was, removes the journal and says so; without a fault
    // the file holds everything.
    struct Step {
        FaultOp op;
        FaultKind kind;
        const char* only;  // the file whose calls count; null: any
    } steps[] = {
        {FaultOp::Create, FaultKind::Fail, nullptr},      {FaultOp::Write, FaultKind::Fail, nullptr},
        {FaultOp::Write, FaultKind::Short, nullptr},      {FaultOp::Write, FaultKind::NoSpace, nullptr},
        {FaultOp::Sync, FaultKind::Fail, nullptr},        {FaultOp::Write, FaultKind::Fail, kTaxFileName},
        {FaultOp::Write, FaultKind::Short, kTaxFileName}, {FaultOp::Write, FaultKind::NoSpace, kTaxFileName},
        {FaultOp::Sync, FaultKind::Fail, kTaxFileName},
    };
    const std::vector<uint8_t> before = file_bytes(pristine);
    for (const Step& step : steps) {
        // The number in the trace identifies the step: the operation times ten plus the kind of
        // fault, with 100 added when only calls on the tax file count.
        SCOPED_TRACE(static_cast<int>(step.op) * 10 + static_cast<int>(step.kind) + (step.only ? 100 : 0));
        std::filesystem::copy_file(pristine, dir.file(), std::filesystem::copy_options::overwrite_existing);
        LoadRig rig;
        ASSERT_TRUE(rig.open_and_load(dir.file()));
        dirty_everything(rig);
        rig.faults.clear();
        // The fault is armed only after loading and editing, so it strikes during the close and
        // not while the test is being set up.
        rig.faults.arm(step.op, 1, step.kind, step.only ? step.only : "");
        const bool saved = close_tax_file(rig.s);
        rig.faults.clear();
        EXPECT_FALSE(saved);
        EXPECT_TRUE(rig.saw(kTaxFileNotWritten)) << rig.shown();
        // After a failed save, further writes are switched off for this model.
        EXPECT_TRUE(rig.tf.file.writes_disabled);
        EXPECT_EQ(file_bytes(dir.file()), before);
        EXPECT_FALSE(std::filesystem::exists(journal_name(dir.file())));
        LoadRig again;
        EXPECT_TRUE(again.open_and_load(dir.file()));
        // The count is the old 60 and not 99, so no part of the new header reached the file.
        EXPECT_EQ(cell_count(again.tf), 60);
        EXPECT_FALSE(again.saw("corruption"));
        // No journal was left behind, so this opening has nothing to restore and must not report
        // that it did.
        EXPECT_FALSE(again.saw("restored"));
    }
    // The same changes are now saved without a fault. This shows that the failures above came from
    // the faults and not from the data.
    std::filesystem::copy_file(pristine, dir.file(), std::filesystem::copy_options::overwrite_existing);
    {
        LoadRig rig;
        ASSERT_TRUE(rig.open_and_load(dir.file()));
        dirty_everything(rig);
        ASSERT_TRUE(close_tax_file(rig.s));
    }
    LoadRig again;
    ASSERT_TRUE(again.open_and_load(dir.file()));
    EXPECT_FALSE(again.saw("corruption"));
    ASSERT_EQ(cell_count(again.tf), 99);
    // C1 stands for the cells changed in place and N99 for the cells that had to be moved to new
    // records.
    EXPECT_EQ(value_of(again.tf, "C1"), 101);
    EXPECT_EQ(value_of(again.tf, "N99"), 99);
}

// ---------------------------------------------------------------- sessions

TEST(Sessions, IntermediateSaveKeepsTheModelAndWritesChanges) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(build_tax_file(dir.file(), sample(), error)) << error;
    LoadRig rig;
    ASSERT_TRUE(rig.open_and_load(dir.file()));
    change_content(rig, "KIDS", "3");
    // Set by hand so that the check after the save can see it being cleared.
    rig.tf.changed.form_directory = true;
    // Any line other than 1 will do: the save is expected to put the editor position back to the
    // start.
    rig.s.editor_positions[1].cursor_line = 9;
    ASSERT_TRUE(rig.intermediate_save());
    EXPECT_TRUE(rig.s.open);
    EXPECT_EQ(rig.exits, 0);
    EXPECT_FALSE(rig.tf.changed.form_directory);
    EXPECT_EQ(rig.s.editor_positions[1].cursor_line, 1);
    EXPECT_EQ(value_of(rig.tf, "KIDS"), 3);  // nothing was re-read
    // The re-opened file takes further writes.
    change_content(rig, "KIDS", "4");
    ASSERT_TRUE(close_tax_file(rig.s));
    LoadRig again;
    ASSERT_TRUE(again.open_and_load(dir.file()));
    EXPECT_EQ(value_of(again.tf, "KIDS"), 4);
}

TEST(Sessions, IntermediateSaveOnAProtectedFileSaysSo) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(build_tax_file(dir.file(), sample(), error)) << error;
    // The test needs an ordinary user account: on POSIX systems these permission bits do not stop
    // root from writing, and the read-only question would not appear.
    std::filesystem::permissions(dir.file(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const std::vector<uint8_t> before = file_bytes(dir.file());
    LoadRig rig;
    // The name prompt, then Yes to the read-only question.
    ASSERT_TRUE(rig.open_and_load(dir.file()));
    EXPECT_TRUE(rig.saw("Do you want TELMIR.TAX opened in read-only mode?")) << rig.shown();
    EXPECT_TRUE(rig.s.read_only);
    EXPECT_TRUE(rig.tf.file.writes_disabled);
    // With a change waiting, the refusal below comes from the protection and not from there being
    // nothing to save.
    rig.tf.file.header_changed = true;
    EXPECT_FALSE(rig.intermediate_save());
    EXPECT_TRUE(rig.saw("No 'save' necessary since file is protected from writing."));
    // The refused save returns false but is not fatal: the session goes on with the file still
    // open.
    EXPECT_TRUE(rig.s.open);
    close_tax_file(rig.s);
    EXPECT_EQ(file_bytes(dir.file()), before);
}

TEST(Sessions, ReopenFailureEndsTheProgram) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(build_tax_file(dir.file(), sample(), error)) << error;
    LoadRig rig;
    ASSERT_TRUE(rig.open_and_load(dir.file()));
    std::filesystem::remove(dir.file());  // the open handle still writes
    // Nothing changed, so the save writes nothing; the file is not there
    // to open again.
    rig.answers = {"<Enter>", "<Esc>"};
    // The result is not checked, because the outcome that counts is the recorded exit and its
    // message.
    rig.intermediate_save();
    EXPECT_EQ(rig.exits, 1);
    EXPECT_TRUE(rig.saw("Unable to re-open file: " + dir.file())) << rig.shown();
}

TEST(Sessions, ChangeTaxFile) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(build_tax_file(dir.file(), sample(), error)) << error;
    std::filesystem::create_directory(dir.path + "other");
    // The second file has one form named Many where the first has Income and Main, so the checks
    // below can tell which of the two is loaded.
    ASSERT_TRUE(build_tax_file(dir.path + "other/TELMIR.TAX", cells_on_one_form(3), error)) << error;
    LoadRig rig;
    ASSERT_TRUE(rig.open_and_load(dir.file()));
    // This change is not saved explicitly. It must reach the first file through the close that is
    // part of changing files.
    change_content(rig, "KIDS", "5");
    // The location ends with a separator, so it is taken as a folder and the default file name is
    // added to form the proposed name.
    rig.s.preferred_location = dir.path + "other/";

    // The command has asked "Close current tax file and open a different
    // one?" before this; here the name is taken as proposed.
    rig.answers = {"<Enter>"};
    EXPECT_TRUE(rig.change_tax_file());
    EXPECT_EQ(rig.s.name, dir.path + "other/TELMIR.TAX");
    ASSERT_EQ(form_count(rig.tf), 1);
    EXPECT_EQ(rig.tf.forms[1].name, "Many");
    EXPECT_EQ(value_of(rig.tf, "C3"), 3);
    EXPECT_EQ(rig.exits, 0);

    LoadRig first;
    ASSERT_TRUE(first.open_and_load(dir.file()));
    EXPECT_EQ(value_of(first.tf, "KIDS"), 5);  // the close wrote it
}

TEST(Sessions, GivingUpTheChangeEndsTheProgram) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(build_tax_file(dir.file(), sample(), error)) << error;
    LoadRig rig;
    ASSERT_TRUE(rig.open_and_load(dir.file()));
    rig.answers = {"<Enter>", "<Esc>"};  // Yes, then Esc at the name prompt
    // The first file is already closed when the prompt is abandoned, so there is nothing to go
    // back to and the program ends.
    EXPECT_FALSE(rig.change_tax_file());
    EXPECT_EQ(rig.exits, 1);
}

}  // namespace
}  // namespace orvek
