/*
 * Builds small tax files, damages chosen words and bytes of them on disk, runs validate_tax_file
 * and checks what it says, what it repairs and what it leaves alone. A typical test opens the file
 * once to look up record numbers, writes the damage through the folder, and then validates a newly
 * opened file. A repair is judged by its messages, by a structure check, and by a second run on
 * the saved file, which may say no more than the test allows. The message texts are compared too,
 * so rewording one in the validator breaks tests here.
 */
#include "taxfile/validate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/tax_file_rig.h"

namespace orvek {
namespace {

using testing::OpenTaxFile;
using testing::TaxFolder;
using testing::built_cell;
using testing::built_line;

// Income: A=100, B=A*2, C=A+B on line 1; D=C+1 on line 2; an empty line 3.
// Deduct: E=Income.C-50, F=E*2, G=5, one per line. H (cell 8) deleted, so
// the free list holds its record.
TaxFileDescription two_forms() {
    // Cells are numbered in the order they are added, so A to H are cells 1 to 8. Several tests
    // write these numbers straight into records, so adding or moving a cell here changes what
    // their damage means.
    TaxFileDescription d;
    BuiltForm income;
    income.name = "Income";
    income.lines.push_back(built_line("Wages", {built_cell("A", 10, "100"), built_cell("B", 25, "A*2"),
                                                built_cell("C", 40, "A+B")}));
    income.lines.push_back(built_line("Total", {built_cell("D", 40, "C+1")}));
    income.lines.push_back(built_line("", {}));
    BuiltForm deduct;
    deduct.name = "Deduct";
    deduct.lines.push_back(built_line("From income", {built_cell("E", 40, "Income.C-50")}));
    deduct.lines.push_back(built_line("Twice", {built_cell("F", 40, "E*2")}));
    deduct.lines.push_back(built_line("Fixed", {built_cell("G", 40, "5"), built_cell("H", 60, "7")}));
    d.forms = {income, deduct};
    d.deleted_cells = {8};
    return d;
}

// Cell record offsets used to damage a file.
constexpr int kCellType = 12, kCellColumn = 13, kCellFormId = 88, kCellDependentsCount = 90, kCellInline = 92;
// The cell slots of a line record: eight two-byte cell numbers, the first at byte 84 and the last
// at byte 98. A slot holding 0 is empty.
constexpr int kLineCells = 84;

class ValidateTest : public ::testing::Test {
protected:
    TaxFolder folder;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(build_tax_file(folder.path(), description, error)) << error;
    }

    // Opens the file once to learn where things are, then closes it.
    template <class F>
    void inspect(F&& f) {
        // A failed ASSERT returns from inspect alone. The caller carries on, with the record
        // numbers it wanted still at their initial 0.
        OpenTaxFile file;
        ASSERT_TRUE(file.open(folder.path()));
        f(file);
    }

    // Validates the file as it is on disk; the file stays open in `out`.
    ValidationOutcome validate(OpenTaxFile& out) {
        EXPECT_TRUE(out.open(folder.path()));
        // Whatever opening the file said is dropped, so the tests see the messages of the
        // validation alone. Passing false below skips the backup question.
        out.io.messages.clear();
        return validate_tax_file(out.ctx, false);
    }

    std::vector<std::string> warnings(const OpenTaxFile& f) const { return f.io.of(MessageKind::Warning); }
    std::vector<std::string> errors(const OpenTaxFile& f) const { return f.io.of(MessageKind::Error); }

    // After a repair: the structure is sound, and a second run on the file
    // as saved finds nothing to say.
    void expect_repaired(OpenTaxFile& first, bool allow_unplaced = false, int second_messages = 0) {
        // The file must still be open here, since the check runs on it before it is closed.
        // allow_unplaced accepts cells that no line shows, and second_messages is how many
        // messages the second run may repeat.
        const StructureReport report = first.check(allow_unplaced);
        EXPECT_TRUE(report.ok()) << report.describe();
        first.close();
        OpenTaxFile again;
        ASSERT_TRUE(again.open(folder.path()));
        EXPECT_TRUE(again.loaded);
        EXPECT_TRUE(again.io.messages.empty()) << again.io.joined();
        again.io.messages.clear();
        const ValidationOutcome second = validate_tax_file(again.ctx, false);
        EXPECT_EQ(second.messages, second_messages) << again.io.joined();
        const StructureReport after = again.check(allow_unplaced);
        EXPECT_TRUE(after.ok()) << after.describe();
    }

    // SetUp has already built the file from this description when a test body starts, so a test
    // that changes it must call build_tax_file again.
    TaxFileDescription description = two_forms();
};

// With no damage at all, the run must be silent, clear the header's flag, and end with the same
// free list it started from: the one record that belonged to H.
TEST_F(ValidateTest, HealthyFileSaysNothingAndKeepsAnExactFreeList) {
    const int16_t freed = [&] {
        int16_t r = 0;
        inspect([&](OpenTaxFile& f) { r = f.tf.file.header.free_list_head; });
        return r;
    }();
    ASSERT_GT(freed, 0);
    OpenTaxFile f;
    const ValidationOutcome out = validate(f);
    EXPECT_TRUE(out.ran);
    EXPECT_EQ(out.messages, 0) << f.io.joined();
    EXPECT_FALSE(out.needs_validation);
    EXPECT_TRUE(f.io.messages.empty()) << f.io.joined();
    const StructureReport report = f.check();
    EXPECT_TRUE(report.ok()) << report.describe();
    f.close();
    EXPECT_EQ(folder.word(0, 24), 0);
    // The deleted cell's record is free again, and nothing else is.
    OpenTaxFile back;
    ASSERT_TRUE(back.open(folder.path()));
    EXPECT_EQ(back.tf.file.header.free_list_head, freed);
    // A count of 0 and no next record mean that the list ends at its head, so a live record
    // wrongly freed would show up here.
    EXPECT_EQ(back.tf.file.free_head.count, 0);
    EXPECT_EQ(back.tf.file.free_head.next, kNoRecord);
}

TEST_F(ValidateTest, BackupQuestionCancelledChangesNothing) {
    const std::vector<uint8_t> before = folder.bytes();
    {
        // The inner block ends the file object's life before the bytes are compared, so anything
        // written on the way out would show as well.
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        f.io.messages.clear();
        const ValidationOutcome out = validate_tax_file(f.ctx, true);
        EXPECT_FALSE(out.ran);
        EXPECT_EQ(f.io.of(MessageKind::Caution),
                  std::vector<std::string>{"Before validating the current tax file you should have a backup copy of it."});
    }
    EXPECT_EQ(folder.bytes(), before);
}

TEST_F(ValidateTest, NeedsValidationFlagIsClearedByAProceededRun) {
    // Word 24 of record 0 is the needs-validation flag. It is set by hand here, and the queued Yes
    // answers the backup question so that the run goes ahead.
    folder.put_word(0, 24, 1);
    OpenTaxFile f;
    ASSERT_TRUE(f.open(folder.path()));
    f.io.answers.push_back(Answer::Yes);
    const ValidationOutcome out = validate_tax_file(f.ctx, true);
    EXPECT_TRUE(out.ran);
    f.close();
    EXPECT_EQ(folder.word(0, 24), 0);
}

TEST_F(ValidateTest, TwoLinesOnOneRecordGetCopiesSilently) {
    int shared = 0, income_line1 = 0, deduct_index = 0;
    inspect([&](OpenTaxFile& f) {
        income_line1 = f.line_record(1, 1);
        shared = f.line_record(1, 2);
        // Called for its effect and not its result: it makes Deduct the current form, so that the
        // line index record read next is Deduct's.
        f.line_record(2, 1);
        deduct_index = f.tf.current.line_index_record;
    });
    // Deduct's line 3 ("Fixed", with G) now names Income's line 2 record.
    folder.put_word(deduct_index, 4, shared);
    OpenTaxFile f;
    validate(f);
    // Deduct's line 3 keeps the text of the record it named, with a copy of
    // its own; the cell it shows (D) stays where it first appeared and G,
    // no longer shown, goes to Deduct's row 1.
    EXPECT_TRUE(errors(f).empty()) << f.io.joined();
    // line_records describes the current form only, so Deduct has to be made current before its
    // third line can be looked at.
    ASSERT_TRUE(make_form_current(f.tf, f.io, 2));
    EXPECT_NE(f.tf.current.line_records[2], shared);
    EXPECT_NE(f.tf.current.line_records[2], income_line1);
    EXPECT_EQ(warnings(f), (std::vector<std::string>{
                               "Form: Deduct cell: D appears multiple times. Fixed. ",
                               "Form: Deduct cell: G does not appear anywhere. ",
                               "The missing cell has been placed on row 1 of form: Deduct"}));
    expect_repaired(f);
}

TEST_F(ValidateTest, TwoCellsOnOneRecordMoveTheHigherNumber) {
    int b_record = 0;
    // Record 3 lists the record of each cell, two bytes apiece, so the entry of cell n is at byte
    // 2 * (n - 1): byte 6 for cell 4. Overwriting it leaves nothing that names D's own record.
    inspect([&](OpenTaxFile& f) { b_record = f.record_of(f.cell("Income", "B")); });
    // Cell 4 (D) now claims B's record.
    folder.put_word(3, 2 * 3, b_record);
    OpenTaxFile f;
    const ValidationOutcome out = validate(f);
    EXPECT_TRUE(out.cross_links);
    EXPECT_EQ(errors(f), std::vector<std::string>{"Cross-linked cells fixed."});
    const std::vector<std::string> w = warnings(f);
    ASSERT_GE(w.size(), 2u) << f.io.joined();
    EXPECT_EQ(w[0], "Existence of cross-linked cells indicates probably-serious file corruption.");
    EXPECT_EQ(w[1], "Recommend that you drop back to last good tax file backup.");
    EXPECT_NE(std::find(w.begin(), w.end(), "Form: Income line: 2 references non-existent cell. Fixed."), w.end())
        << f.io.joined();
    EXPECT_NE(std::find(w.begin(), w.end(), "The missing cell has been placed on row 1 of form: Income"), w.end())
        << f.io.joined();
    // The moved copy (cell 8, the lowest free number) owns a record of its own.
    const Cell* moved = cell_at(f.tf, 8);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(is_live(*moved));
    EXPECT_NE(moved->record, b_record);
    EXPECT_EQ(f.record_of(2), b_record);
    EXPECT_FALSE(is_live(*cell_at(f.tf, 4)));
    expect_repaired(f);
}

TEST_F(ValidateTest, CellOnTwoLinesKeepsOnlyTheFirst) {
    int line3 = 0;
    inspect([&](OpenTaxFile& f) { line3 = f.line_record(1, 3); });
    folder.put_word(line3, kLineCells, 1);  // A shown again on Income's empty line 3
    OpenTaxFile f;
    validate(f);
    EXPECT_EQ(warnings(f), std::vector<std::string>{"Form: Income cell: A appears multiple times. Fixed. "});
    f.close();
    EXPECT_EQ(folder.word(line3, kLineCells), 0);
    // The first file was closed so that the repaired slot could be read from disk. expect_repaired
    // needs an open, validated file, hence this second one.
    OpenTaxFile g;
    validate(g);
    expect_repaired(g);
}

TEST_F(ValidateTest, LineNamingMissingCellLosesTheSlot) {
    int line3 = 0;
    inspect([&](OpenTaxFile& f) { line3 = f.line_record(1, 3); });
    // Two kinds of missing cell: number 8 exists but is deleted, and 300 lies beyond the last
    // cell. Each slot gets a message of its own, so the same text is expected twice.
    folder.put_word(line3, kLineCells, 8);      // the deleted cell
    folder.put_word(line3, kLineCells + 2, 300);  // no such cell at all
    OpenTaxFile f;
    validate(f);
    EXPECT_EQ(warnings(f), (std::vector<std::string>{"Form: Income line: 3 references non-existent cell. Fixed.",
                                                     "Form: Income line: 3 references non-existent cell. Fixed."}));
    expect_repaired(f);
}

TEST_F(ValidateTest, OrphanCellIsDeletedWithoutAWord) {
    int g_record = 0, line3 = 0, g = 0;
    inspect([&](OpenTaxFile& f) {
        g = f.cell("Deduct", "G");
        g_record = f.record_of(g);
        line3 = f.line_record(2, 3);
    });
    // Both edits are needed to make G an orphan: form id 99 belongs to no form, and clearing the
    // slot means no line shows the cell. A cell that a line still shows is moved to that line's
    // form instead, as the next test checks.
    folder.put_word(g_record, kCellFormId, 99);
    folder.put_word(line3, kLineCells, 0);
    OpenTaxFile f;
    validate(f);
    EXPECT_TRUE(f.io.messages.empty()) << f.io.joined();
    EXPECT_FALSE(is_live(*cell_at(f.tf, g)));
    expect_repaired(f);
}

TEST_F(ValidateTest, CellInTheWrongFormMovesToTheFormThatShowsIt) {
    int g_record = 0, g = 0;
    inspect([&](OpenTaxFile& f) {
        g = f.cell("Deduct", "G");
        g_record = f.record_of(g);
    });
    // When a cell's form id and the line that shows it disagree, the line wins: G is given
    // Deduct's id and keeps its place.
    folder.put_word(g_record, kCellFormId, 1);  // Income's id; Deduct's line 3 shows it
    OpenTaxFile f;
    validate(f);
    const std::vector<std::string> w = warnings(f);
    ASSERT_EQ(w.size(), 1u) << f.io.joined();
    EXPECT_NE(w[0].find("was moved to form: 'Deduct'."), std::string::npos) << w[0];
    EXPECT_EQ(cell_at(f.tf, g)->rec.form_id, f.tf.forms[2].form_id);
    expect_repaired(f);
}

TEST_F(ValidateTest, DependentsCountsAreRebuilt) {
    struct Case {
        const char* what;
        const char* cell;
        int stored_count;  // written over the right count (A has 2, G has 0)
        std::vector<std::string> expected;
    };
    // A is read by B (A*2) and C (A+B), so its right count is 2; G is read by nobody. A stored 1
    // is therefore too few, and a stored 3 for A or 2 for G too many.
    const std::vector<Case> cases = {
        {"too few", "A", 1, {"Cell: A of form: Income showed too few dependents. Fixed."}},
        {"too many, referenced", "A", 3, {"showed too many dependents. Fixed."}},
        {"too many, unreferenced", "G", 2, {"showed too many dependents. Fixed."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // Each case starts from a newly built file, so the damage and repair of the one before
        // cannot carry over.
        ASSERT_TRUE(build_tax_file(folder.path(), description, error)) << error;
        int record = 0, n = 0;
        inspect([&](OpenTaxFile& f) {
            n = f.cell(c.cell[0] == 'G' ? "Deduct" : "Income", c.cell);
            record = f.record_of(n);
        });
        folder.put_word(record, kCellDependentsCount, c.stored_count);
        // A raised count must come with entries to match. For A the third inline slot, at byte 96,
        // names cell 7 (G), which does not read A; for G the first two slots name cells 1 and 2,
        // which do not read G.
        if (c.stored_count == 3) folder.put_word(record, kCellInline + 4, 7);
        if (c.stored_count == 2 && c.cell[0] == 'G') {
            folder.put_word(record, kCellInline, 1);
            folder.put_word(record, kCellInline + 2, 2);
        }
        OpenTaxFile f;
        validate(f);
        const std::vector<std::string> w = warnings(f);
        ASSERT_EQ(w.size(), c.expected.size()) << f.io.joined();
        for (size_t i = 0; i < w.size(); ++i) EXPECT_NE(w[i].find(c.expected[i]), std::string::npos) << w[i];
        EXPECT_EQ(cell_at(f.tf, n)->rec.dependents_count, c.cell[0] == 'A' ? 2 : 0);
        expect_repaired(f);
    }
}

TEST_F(ValidateTest, FieldsOutOfRange) {
    int g_record = 0, e_record = 0, g = 0, e = 0;
    inspect([&](OpenTaxFile& f) {
        g = f.cell("Deduct", "G");
        e = f.cell("Deduct", "E");
        g_record = f.record_of(g);
        e_record = f.record_of(e);
    });
    // Type 7 is not a known type and is reported when it becomes Text. Column 0 is raised to 1
    // without a message, which is why one warning is expected for two damaged fields.
    folder.put_byte(g_record, kCellType, 7);
    folder.put_byte(e_record, kCellColumn, 0);
    OpenTaxFile f;
    validate(f);
    const std::vector<std::string> w = warnings(f);
    ASSERT_EQ(w.size(), 1u) << f.io.joined();
    EXPECT_NE(w[0].find("was an invalid type. Set to text type."), std::string::npos);
    EXPECT_EQ(cell_at(f.tf, g)->rec.type, static_cast<uint8_t>(CellType::Text));
    EXPECT_EQ(cell_at(f.tf, e)->rec.column, 1);
    expect_repaired(f);
}

TEST_F(ValidateTest, CellThatCannotBeEvaluatedLeavesTheFlagSet) {
    // G now reads a name that no cell has. allow_failures lets the builder write such a file, and
    // since validation cannot mend an equation, the flag must still be 1 on disk after closing.
    description.forms[1].lines[2].cells[0].content = "NOSUCH+1";
    description.allow_failures = true;
    std::string error;
    ASSERT_TRUE(build_tax_file(folder.path(), description, error)) << error;
    OpenTaxFile f;
    const ValidationOutcome out = validate(f);
    EXPECT_TRUE(out.needs_validation);
    f.close();
    EXPECT_EQ(folder.word(0, 24), 1);
}

TEST_F(ValidateTest, UnreferencedCellStaysUnplacedWhenRowOneIsFull) {
    BuiltForm full;
    full.name = "Full";
    BuiltLine row1;
    row1.text = "eight";
    for (int k = 0; k < 8; ++k) row1.cells.push_back(built_cell("K" + std::to_string(k), 1 + 9 * k, "1"));
    full.lines.push_back(row1);
    full.lines.push_back(built_line("ninth", {built_cell("NINE", 10, "9")}));
    description.forms.push_back(full);
    std::string error;
    ASSERT_TRUE(build_tax_file(folder.path(), description, error)) << error;
    int line2 = 0;
    inspect([&](OpenTaxFile& f) { line2 = f.line_record(3, 2); });
    folder.put_word(line2, kLineCells, 0);
    OpenTaxFile f;
    validate(f);
    EXPECT_EQ(warnings(f), std::vector<std::string>{"Form: Full cell: NINE does not appear anywhere. "});
    // Still nowhere to put it: the next run says so again.
    expect_repaired(f, true, 1);
}

TEST_F(ValidateTest, DamagedFreeListNeverHandsOutAnOwnedRecord) {
    int a_record = 0;
    inspect([&](OpenTaxFile& f) { a_record = f.record_of(f.cell("Income", "A")); });
    // The free list's head names A's record; a cross-linked line makes
    // validation allocate before the list is rebuilt.
    folder.put_word(0, 20, a_record);
    int income_index = 0, shared = 0;
    inspect([&](OpenTaxFile& f) {
        shared = f.line_record(1, 1);
        income_index = f.tf.current.line_index_record;
    });
    folder.put_word(income_index, 4, shared);
    OpenTaxFile f;
    validate(f);
    EXPECT_TRUE(errors(f).empty()) << f.io.joined();
    EXPECT_EQ(cell_at(f.tf, 1)->rec.name, "A");
    expect_repaired(f);
    // The checks above looked at the cell in memory; this reads A's name and content back from the
    // saved file.
    OpenTaxFile back;
    ASSERT_TRUE(back.open(folder.path()));
    EXPECT_EQ(cell_at(back.tf, back.cell("Income", "A"))->rec.content, "100");
}

}  // namespace
}  // namespace orvek

namespace orvek {
namespace {

// Structure that names records the file has not handed out, or records
// something else owns, gets records of its own: nothing is left to alias a
// record allocated later.
TEST(ValidateStructure, RecordsSharedOrNotHandedOutAreReplaced) {
    struct Row {
        const char* what;
        std::function<void(TaxFolder&, OpenTaxFile&)> damage;
        // Said again by a second run: cells of a form whose lines were lost
        // stay unplaced, a lost table stays lost.
        int repeated_messages;
    };
    const std::vector<Row> rows = {
        {"line record beyond the file",
         [](TaxFolder& folder, OpenTaxFile& f) {
             f.line_record(1, 1);
             folder.put_word(f.tf.current.line_index_record, 4, 9000);
         },
         0},
        {"line on the header",
         [](TaxFolder& folder, OpenTaxFile& f) {
             f.line_record(1, 1);
             folder.put_word(f.tf.current.line_index_record, 4, 0);
         },
         0},
        {"form record beyond the file",
         [](TaxFolder& folder, OpenTaxFile&) { folder.put_word(1, 2, 9000); }, 3},
        {"form record on another form's line",
         [](TaxFolder& folder, OpenTaxFile& f) { folder.put_word(1, 2, f.line_record(1, 3)); }, 3},
        // The table read from record 1 has lost its name: G's lookup fails each time.
        {"table on the fixed records", [](TaxFolder& folder, OpenTaxFile&) { folder.put_word(2, 0, 1); }, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TaxFolder folder;
        TaxFileDescription d = two_forms();
        d.tables.push_back({"RATES", {{0, 0}, {1000, 100}}});
        // G has to read the table, or losing the table's name would leave no failing cell for the
        // second run to report.
        d.forms[1].lines[2].cells[0].content = "@lookup(RATES, 500)";
        std::string error;
        ASSERT_TRUE(build_tax_file(folder.path(), d, error)) << error;
        {
            // This file is open only to look up record numbers. The damage goes to the disk
            // through folder, and the block ends before validation opens the file anew.
            OpenTaxFile f;
            ASSERT_TRUE(f.open(folder.path()));
            row.damage(folder, f);
        }
        {
            OpenTaxFile f;
            ASSERT_TRUE(f.open(folder.path()));
            validate_tax_file(f.ctx, false);
            // Unplaced cells are accepted, since a form that lost its lines has nowhere to show
            // its cells; the rest of the structure must be sound.
            const StructureReport report = f.check(true);
            EXPECT_TRUE(report.ok()) << report.describe();
        }
        OpenTaxFile again;
        ASSERT_TRUE(again.open(folder.path()));
        again.io.messages.clear();
        const ValidationOutcome second = validate_tax_file(again.ctx, false);
        EXPECT_EQ(second.messages, row.repeated_messages) << again.io.joined();
        const StructureReport report = again.check(true);
        EXPECT_TRUE(report.ok()) << report.describe();
    }
}

}  // namespace
}  // namespace orvek
