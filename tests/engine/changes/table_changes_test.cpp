// The table editor's changes on a tax file built on disk and loaded as the
// program loads it: what they do to the model, what reaches the file, and
// which cells become pending and what they calculate afterwards.
#include "changes/table_changes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "equations/dependents.h"
#include "equations/recalc.h"
#include "support/tax_model.h"
#include "util/text.h"
#include "tables/tax_table.h"
#include "taxfile/tax_builder.h"
#include "taxfile/tax_file_io.h"

namespace orvek::testing {
namespace {

// Both strings come in by value and are moved into the cell, so a literal and kLongEquation can be
// passed alike; the constant is copied on the way in and stays intact.
BuiltCell amount(std::string name, std::string content) {
    return BuiltCell{std::move(name), CellType::DollarAmount, 60, 12, std::move(content), false};
}

// A 68-character equation: one more character in its table name passes the limit.
const std::string kLongEquation = "@lookup(T,INCOME)+@lookup(T,INCOME)+@lookup(T,INCOME)+INCOME+INCOME1";

// The figures are chosen so that results can be checked by hand. INCOME 15000 lies halfway between
// T's rows 10000 and 20000, so TAXT is 1500 + 2500 * 5000 / 10000 = 2750 and the rate there is 25
// %; OTHER reads TX and gets 15000 * 1000 / 100000 = 150. The cells differ in how they name the
// table: other case, inner blanks, a longer name, an indirect use through TAXT, and a Text cell.
TaxFileDescription description() {
    TaxFileDescription d;
    // Rows given here end up at the bottom of the table's 20 rows: the tests below find T's
    // (20000, 4000) in row 20, index 19.
    d.tables = {{"T", {{0, 0}, {10000, 1500}, {20000, 4000}}}, {"TX", {{0, 0}, {100000, 1000}}}};
    BuiltForm f;
    f.name = "Main";
    // Wraps one cell in a line of its own, so the cells are numbered in the order of this list,
    // which is the order pending() reports them in.
    auto line = [](BuiltCell c) { return BuiltLine{"", kFormatPrinting, {std::move(c)}}; };
    f.lines = {
        line(amount("INCOME", "15000")),
        line(amount("INCOME1", "0")),
        line(amount("TAXT", "@lookup(T,INCOME)")),
        line(amount("RATE", "@%lookup(t, INCOME)")),
        line(amount("SPACE", "@lookup( T ,INCOME)")),
        line(amount("OTHER", "@lookup(TX,INCOME)")),
        line(amount("TOTAL", "TAXT+1")),
        line(amount("LONG", kLongEquation)),
        line(BuiltCell{"NOTE", CellType::Text, 1, 30, "@lookup(T,INCOME)", false}),
    };
    d.forms = {f};
    return d;
}

// Owns a directory of its own for one test, so tests running side by side do not share a tax file;
// the directory and its contents go when the object does.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/orvek_table_changes_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path = std::string(made ? made : "/tmp") + "/";
    }
    ~TempDir() {
        // With an error code the removal reports a failure instead of throwing, which a destructor
        // must not let out.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file() const { return path + kTaxFileName; }
};

// The file opened and loaded as the program does; every message and
// question of the load and the recalculation goes to the recorder.
struct Loaded {
    // The session and the context hold the addresses of these members, so a Loaded must stay where
    // it was built; the fixture keeps it behind a unique_ptr for that reason.
    RecordingIo io;
    TaxFile tf_;
    TaxFileSession s;
    EvaluationContext ctx;
    bool loaded = false;
    // The pointers are wired up before the load, because the session reaches the model, the
    // recorder and the evaluation context through them. The three steps then run in order and stop
    // at the first that fails, which leaves loaded false for open() to report.
    explicit Loaded(const std::string& path) {
        ctx.tax = &tf_;
        ctx.io = &io;
        ctx.references = dependents_hooks();
        s.tax = &tf_;
        s.io = &io;
        s.eval = &ctx;
        loaded = find_and_open(s, false, false, path) && read_header_and_directories(s) == TaxFileOutcome::Opened &&
                 load_cells(s) == TaxFileOutcome::Opened;
    }
    ~Loaded() {
        // A load that failed early may have no open file, hence the test. Closing comes before the
        // release because closing saves, and the model has to be whole while it does.
        if (s.open) close_tax_file(s);
        release_cell_store(tf_);
    }
    TaxFile& tf() { return tf_; }
    // The name must exist in the file: the result of the lookup is dereferenced without a test.
    Cell& cell(const std::string& name) { return *cell_at(tf_, cell_by_name(tf_, name, 0)); }
    // Gives the table's number, counted from 1, or 0 when no table has that name.
    int table(const std::string& name) { return find_tax_table(tf_, name); }
    void recalc() { recalculate_all(ctx); }
    // Errors alone; warnings and cautions have to be asked for by their own kind.
    std::vector<std::string> messages() const { return io.of(MessageKind::Error); }
};

// Each test starts from a freshly built file. Table changes are made on the loaded model, and
// reopen() then shows whether they reached the disk.
class TableChanges : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(build_tax_file(dir.file(), description(), error)) << error;
        open();
        ASSERT_EQ(table_count(m->tf()), 2);
    }
    void open() {
        // The old model must be gone before the new one is built, since its destructor closes and
        // saves the same file. Assigning the new pointer directly would open the file first and
        // save the old one afterwards. References into the old model are invalid from here on.
        m.reset();
        m = std::make_unique<Loaded>(dir.file());
        ASSERT_TRUE(m->loaded) << m->io.joined();
    }
    // Closes (saving as the program does) and loads the file again.
    void reopen() { ASSERT_NO_FATAL_FAILURE(open()); }
    // Lists the pending cells in order of cell number, so the expected lists below must follow the
    // order of the cells in description().
    std::vector<std::string> pending() {
        std::vector<std::string> names;
        for (int n = 1; n <= cell_count(m->tf()); ++n)
            if (cell_at(m->tf(), n)->pending) names.push_back(cell_at(m->tf(), n)->rec.name);
        return names;
    }

    // Declared before m and so destroyed after it: the tax file is closed while its directory
    // still exists.
    TempDir dir;
    std::unique_ptr<Loaded> m;
    // Receives what the table changes themselves say and supplies their answers; messages of
    // loading and recalculating go to m->io instead.
    RecordingIo io;
};

// The rows are sorted before they are tested, so a refused table is left in sorted order too:
// every case is typed from row 1 down and looked for at the bottom.
TEST(TableRows, FinishSortsAndTests) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> rows;  // rows 1.. in typed order; the rest (0, 0)
        const char* message;                        // nullptr: leaving is allowed
        std::vector<std::pair<float, float>> last;  // the last rows after sorting
    } cases[] = {
        {"sorted with the empty rows first", {{20000, 4000}, {10000, 1500}}, nullptr, {{0, 0}, {10000, 1500}, {20000, 4000}}},
        {"taxes that fall", {{10000, 100}, {20000, 50}},
         "Puttting the taxable amounts in order leaves tax-due amounts out of order.", {{10000, 100}, {20000, 50}}},
        {"equal taxable amounts", {{5000, 10}, {5000, 20}}, "Two or more taxable amounts should not have the same value.",
         {{5000, 10}, {5000, 20}}},
        {"empty rows may repeat", {{0, 0}, {0, 0}, {100, 10}}, nullptr, {{0, 0}, {100, 10}}},
        {"a negative amount sorts before the empty rows", {{100, 10}, {-50, -5}}, nullptr, {{0, 0}, {100, 10}}},
    };
    for (const auto& c : cases) {
        TaxModel model;
        int t = model.add_table("T", {}, false);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            // The figures go straight into the arrays, past store_table_entry, so that only the
            // sort and the tests of finish_table are at work.
            model.tf.tables[t].taxable[i] = c.rows[i].first;
            model.tf.tables[t].taxes[i] = c.rows[i].second;
        }
        RecordingIo io;
        EXPECT_EQ(finish_table(model.tf, io, t), c.message == nullptr) << c.what;
        if (c.message) {
            EXPECT_EQ(io.of(MessageKind::Error), std::vector<std::string>{c.message}) << c.what;
        }
        const TaxTable& table = model.tf.tables[t];
        for (size_t i = 0; i < c.last.size(); ++i) {
            // Index of the i-th of the last rows: with three expected rows out of 20, k runs 17,
            // 18, 19, which are rows 18 to 20.
            size_t k = kTableRows - c.last.size() + i;
            EXPECT_EQ(table.taxable[k], c.last[i].first) << c.what << " row " << k + 1;
            EXPECT_EQ(table.taxes[k], c.last[i].second) << c.what << " row " << k + 1;
        }
        // The row count is set only when the table is accepted; a refused new table keeps 0.
        EXPECT_EQ(table.rows, c.message ? 0 : kTableRows) << c.what;
    }
    // Lowest and highest come from all 20 rows.
    TaxModel model;
    int t = model.add_table("T", {}, false);
    // One typed row leaves 19 empty ones, and these give the lowest amount of 0.
    model.tf.tables[t].taxable[0] = 20000;
    model.tf.tables[t].taxes[0] = 4000;
    RecordingIo io;
    ASSERT_TRUE(finish_table(model.tf, io, t));
    EXPECT_EQ(model.tf.tables[t].lowest, 0.0f);
    EXPECT_EQ(model.tf.tables[t].highest, 20000.0f);
    EXPECT_TRUE(model.tf.table_changed[t]);
}

TEST(TableRows, GridTextsAndBrackets) {
    TaxModel model;
    // Five rows fill rows 16 to 20. A bracket is the rise to the next row in percent: row 16 gives
    // 1500 / 10000 = 15.0, row 17 gives (4000 - 1500) / 10000 = 25.0, and row 18 would be
    // negative, as the taxes go from 4000 to 3000.
    int t = model.add_table("T", {{0, 0}, {10000, 1500}, {20000, 4000}, {30000, 3000}, {30000, 3500}});
    const TaxTable& table = model.tf.tables[t];
    struct Case {
        int row, column;
        const char* text;
    } cases[] = {
        {16, 1, "       0"}, {17, 1, "   10000"}, {17, 2, "    1500"},
        {16, 3, " 15.0"},  // from rows 16 and 17
        {17, 3, " 25.0"},
        {18, 3, "  -  "},  // the taxes fall to row 19
        {19, 3, "  -  "},  // equal taxable amounts
        {20, 3, "  -  "},  // the last row
        {1, 3, "  -  "},   // empty rows
    };
    for (const auto& c : cases) EXPECT_EQ(table_cell_text(table, c.row, c.column), c.text) << c.row << "," << c.column;
    // Ten digits do not fit the eight columns of an amount, so the cell is filled with asterisks
    // rather than showing a cut figure.
    model.tf.tables[t].taxable[0] = 1e9f;
    EXPECT_EQ(table_cell_text(model.tf.tables[t], 1, 1), "********");
    EXPECT_DOUBLE_EQ(table_bracket(table, 17), 25.0);
}

// The cases share one table and build on each other: the second still expects the 20000 that the
// first stored in row 1. Dollar signs and commas are skipped, and text without a number is stored
// as 0.
TEST(TableRows, TypedEntries) {
    TaxModel model;
    int t = model.add_table("T", {{0, 0}});
    struct Case {
        int row, column;
        const char* typed;
        float taxable, taxes;
    } cases[] = {
        {1, 1, "$20,000", 20000, 0}, {1, 2, "1234.5", 20000, 1234.5f}, {2, 1, "abc", 0, 0}, {2, 2, "", 0, 0},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that each store has to set it again, even where the figure
        // stays 0.
        model.tf.table_changed[t] = false;
        store_table_entry(model.tf, t, c.row, c.column, c.typed);
        EXPECT_TRUE(model.tf.table_changed[t]) << c.typed;
        EXPECT_EQ(model.tf.tables[t].taxable[c.row - 1], c.taxable) << c.typed;
        EXPECT_EQ(model.tf.tables[t].taxes[c.row - 1], c.taxes) << c.typed;
    }
}

// An edit started from the shown text (whole dollars) that comes back as
// it started leaves the figure and the changed flag alone; any other text
// is stored as typed.
TEST(TableRows, EditsFromTheShownText) {
    // The cases run on one row and change it as they go. The sixth is no change only because the
    // fifth stored 186601, which is then also the shown text.
    TaxModel model;
    const int t = model.add_table("T", {{0, 0}, {693750, 186601.5f}});
    TaxTable& table = model.tf.tables[t];
    struct Case {
        int column;
        const char* typed;  // after Enter on row 20, which shows its figures in whole dollars
        bool stored;
        float taxable, taxes;   // the row afterwards
    } cases[] = {
        {2, "186602", false, 693750, 186601.5f},   // the shown text, as it was
        {2, " 186602 ", false, 693750, 186601.5f}, // blanks are no change
        {1, "693750", false, 693750, 186601.5f},
        {2, "186601.5", true, 693750, 186601.5f},  // typed out: stored (and flagged) though equal
        {2, "186601", true, 693750, 186601},
        {2, "186601", false, 693750, 186601},      // now shown as 186601
        {1, "", true, 0, 186601},                  // cleared: no number is 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        model.tf.table_changed[t] = false;
        // Taken anew in each pass, since the text follows the figure stored before; the padding of
        // the grid is trimmed off as an edit field would start without it.
        const std::string shown = trim(table_cell_text(table, 20, c.column));
        EXPECT_EQ(store_edited_table_entry(model.tf, t, 20, c.column, shown, c.typed), c.stored);
        EXPECT_EQ(model.tf.table_changed[t], c.stored);
        EXPECT_EQ(table.taxable[19], c.taxable);
        EXPECT_EQ(table.taxes[19], c.taxes);
    }
}

// The steps have to come in this order: the entry is stored in memory, finish_table sorts and
// tests the table, and finish_table_changes marks the users, writes the table and clears its
// changed flag.
TEST_F(TableChanges, LeavingAnEditedTableMarksItsUsersAndWritesIt) {
    int t = m->table("T");
    ASSERT_NO_FATAL_FAILURE(m->recalc());
    // With nothing pending at the start, the list below can only come from the edit.
    ASSERT_TRUE(pending().empty());
    EXPECT_EQ(m->cell("TAXT").value.amount, 2750.0f);
    // The top row goes from (20000, 4000) to (20000, 5000): the slope is 35 %.
    store_table_entry(m->tf(), t, 20, 2, "5000");
    ASSERT_TRUE(finish_table(m->tf(), io, t));
    ASSERT_TRUE(finish_table_changes(m->tf(), io));
    // TOTAL does not name T but uses TAXT, so it is pending as well. OTHER reads TX, and NOTE is
    // only text.
    EXPECT_EQ(pending(), (std::vector<std::string>{"TAXT", "RATE", "SPACE", "TOTAL", "LONG"}));
    EXPECT_TRUE(m->tf().calc);
    EXPECT_FALSE(m->tf().table_changed[t]);
    m->recalc();
    // Works out to 1500 + 3500 * 5000 / 10000 = 3250. Cell amounts are floats, so the expected
    // values are narrowed before they are compared.
    const double taxt = 1500 + (5000.0 - 1500) * (15000 - 10000) / (20000 - 10000);
    EXPECT_EQ(m->cell("TAXT").value.amount, static_cast<float>(taxt));
    EXPECT_EQ(m->cell("RATE").value.amount, 35.0f);
    EXPECT_EQ(m->cell("TOTAL").value.amount, static_cast<float>(taxt + 1));
    // On the file: a fresh load calculates the same.
    ASSERT_NO_FATAL_FAILURE(reopen());
    EXPECT_EQ(m->tf().tables[m->table("T")].taxes[19], 5000.0f);
    EXPECT_EQ(m->cell("TAXT").value.amount, static_cast<float>(taxt));
}

TEST_F(TableChanges, RenameRewritesTheReferencesOnFile) {
    int t = m->table("T");
    // SPACE is left out of the table's list, as a 21st user would be.
    TaxTable& table = m->tf().tables[t];
    auto space = std::find(table.dependents.begin(), table.dependents.end(),
                           static_cast<int16_t>(cell_by_name(m->tf(), "SPACE", 0)));
    ASSERT_NE(space, table.dependents.end());
    // Moves the later entries down over SPACE; together with the lower count this removes it from
    // the list, so the rename can find the cell only by its equation.
    std::copy(space + 1, table.dependents.end(), space);
    --table.dependents_count;
    // The blanks around the new name are dropped before it is used.
    io.texts = {"  U  "};
    io.answers = {Answer::Yes};  // the caution
    ASSERT_TRUE(rename_table(m->tf(), io, t));
    EXPECT_EQ(io.of(MessageKind::Caution),
              std::vector<std::string>{"Changing the name of a tax table will cause all dependent cells to be updated."});
    EXPECT_EQ(m->tf().tables[t].name, "U");
    // The contents below are read back from disk, so they show what the rename wrote and not just
    // what it left in memory. The reference table is invalid after this.
    ASSERT_NO_FATAL_FAILURE(reopen());
    struct Case {
        const char* cell;
        const char* content;
    } cases[] = {
        {"TAXT", "@lookup(U,INCOME)"},
        {"RATE", "@%lookup(U, INCOME)"},
        {"SPACE", "@lookup( U ,INCOME)"},  // read as U, so rewritten too, listed or not
        {"NOTE", "@lookup(T,INCOME)"},     // a Text cell's content is its text
        {"OTHER", "@lookup(TX,INCOME)"},   // another table whose name begins alike
        {"TOTAL", "TAXT+1"},
    };
    for (const auto& c : cases) EXPECT_EQ(m->cell(c.cell).rec.content, c.content) << c.cell;
    // A rename keeps the table's number; the old name is then unknown and gives 0.
    EXPECT_EQ(m->table("U"), t);
    EXPECT_EQ(m->table("T"), 0);
    EXPECT_EQ(m->cell("TAXT").value.amount, 2750.0f) << "the renamed table still answers";
    EXPECT_TRUE(m->messages().empty()) << m->io.joined();
}

// The name counts only as the first argument of a lookup, whatever its case; blanks around it are
// kept. A name that is itself calculated, as by @text_cell, is not touched.
TEST(TableReferences, Rewriting) {
    struct Case {
        const char* before;
        const char* after;  // nullptr: not changed
    } cases[] = {
        {"@lookup(T,x)", "@lookup(NEW,x)"},
        {"@LOOKUP(t,x)+@%lookup(T ,y)", "@LOOKUP(NEW,x)+@%lookup(NEW ,y)"},
        {"@look(T,x)", "@look(NEW,x)"},   // what the evaluator takes for @lookup
        {"@lookup(TX,x)", nullptr},
        {"@lookup(@text_cell(N),x)", nullptr},
        {"@if(T>1,@lookup(T,x),0)", "@if(T>1,@lookup(NEW,x),0)"},  // a cell named T is not a table
        {"@lookup(T,@lookup(T,1))", "@lookup(NEW,@lookup(NEW,1))"},
        {"T+1", nullptr},
    };
    for (const auto& c : cases) {
        std::string content = c.before;
        // The return value tells whether anything was replaced; when it is false the content must
        // come back exactly as it was.
        EXPECT_EQ(rewrite_table_references(content, "T", "NEW"), c.after != nullptr) << c.before;
        EXPECT_EQ(content, c.after ? c.after : c.before);
    }
}

// LONG names T three times, so "TT" takes it from 68 to 71 characters. The lengths must be settled
// before anything is rewritten: TAXT would have room for the new name, yet it keeps the old one.
TEST_F(TableChanges, RenameThatWouldMakeAnEquationTooLongChangesNothing) {
    int t = m->table("T");
    io.texts = {"TT"};
    io.answers = {Answer::Yes};
    EXPECT_FALSE(rename_table(m->tf(), io, t));
    // Has to be an ASSERT, because the next line takes the first element.
    ASSERT_EQ(io.of(MessageKind::Warning).size(), 1u);
    const std::string warning = io.of(MessageKind::Warning)[0];
    EXPECT_EQ(warning, cell_description(m->tf(), cell_by_name(m->tf(), "LONG", 0)) + std::string(kRenameTooLong));
    EXPECT_EQ(m->tf().tables[t].name, "T");
    ASSERT_NO_FATAL_FAILURE(reopen());
    EXPECT_EQ(m->table("T"), t);
    EXPECT_EQ(m->cell("TAXT").rec.content, "@lookup(T,INCOME)");
    EXPECT_EQ(m->cell("LONG").rec.content, kLongEquation);
}

// The caution is answered once, while the name is asked for until it can be used: "tx" collides
// with TX regardless of case, "A+B" holds an operator, and "V" passes.
TEST_F(TableChanges, RenameAsksAgainForAUsableNewName) {
    int t = m->table("T");
    io.texts = {"tx", "A+B", "V"};
    io.answers = {Answer::Yes};
    ASSERT_TRUE(rename_table(m->tf(), io, t));
    EXPECT_EQ(io.of(MessageKind::Warning),
              (std::vector<std::string>{std::string(kTableNameTaken),
                                        "Names must not contain any of the following characters: + - / * ( ) :"}));
    EXPECT_EQ(m->tf().tables[t].name, "V");
    // Its own name, in other letters, is allowed.
    io.texts = {"v"};
    io.answers = {Answer::Yes};
    EXPECT_TRUE(rename_table(m->tf(), io, t));
    EXPECT_EQ(m->tf().tables[t].name, "v");
}

// The count of 4 is TAXT, RATE, SPACE and LONG, the cells that name T themselves; TOTAL, which
// only uses TAXT, is not in it.
TEST_F(TableChanges, RenameAndDeleteCanBeCancelledOrRefused) {
    int t = m->table("T");
    // No answers queued: the caution gets Cancel Request.
    EXPECT_FALSE(rename_table(m->tf(), io, t));
    EXPECT_FALSE(delete_table(m->tf(), io, t));
    EXPECT_EQ(io.of(MessageKind::Caution).back(), "You have requested to delete a table which is referenced by 4 cell(s).");
    EXPECT_EQ(table_count(m->tf()), 2);
    EXPECT_EQ(m->tf().tables[t].name, "T");
    m->tf().file.writes_disabled = true;
    // Drops the cautions from above, so that the list of errors below holds one entry for each of
    // the four calls, in the order they are made.
    io.messages.clear();
    EXPECT_FALSE(rename_table(m->tf(), io, t));
    EXPECT_FALSE(delete_table(m->tf(), io, t));
    EXPECT_FALSE(table_edits_allowed(m->tf(), io));
    // A good name is queued, so the 0 returned comes from the write protection and not from a
    // missing answer.
    io.texts = {"NEW"};
    EXPECT_EQ(create_table(m->tf(), io), 0);
    EXPECT_EQ(table_count(m->tf()), 2);
    EXPECT_EQ(io.of(MessageKind::Error), (std::vector<std::string>{std::string(kTablesWriteProtected),
                                                                   std::string(kTablesWriteProtected),
                                                                   std::string(kTablesReadOnly),
                                                                   std::string(kTablesWriteProtected)}));
    // Lifted again before the fixture closes the file, which saves it.
    m->tf().file.writes_disabled = false;
}

TEST_F(TableChanges, DeleteLeavesItsUsersPendingAndTheOtherTableInPlace) {
    int t = m->table("T");
    ASSERT_NO_FATAL_FAILURE(m->recalc());
    // RATE is left out of the table's list, as a 21st user would be: its
    // equation still names the table.
    TaxTable& table = m->tf().tables[t];
    // Makes sure that index 1 really is RATE before the copy below overwrites that entry.
    ASSERT_EQ(table.dependents[1], cell_by_name(m->tf(), "RATE", 0));
    std::copy(table.dependents.begin() + 2, table.dependents.end(), table.dependents.begin() + 1);
    --table.dependents_count;
    io.answers = {Answer::Yes};
    ASSERT_TRUE(delete_table(m->tf(), io, t));
    // Still four, although the list now holds three: cells whose equations name the table are
    // counted as well as the listed ones.
    EXPECT_EQ(io.of(MessageKind::Caution).back(), "You have requested to delete a table which is referenced by 4 cell(s).");
    EXPECT_EQ(pending(), (std::vector<std::string>{"TAXT", "RATE", "SPACE", "TOTAL", "LONG"}));
    EXPECT_EQ(table_count(m->tf()), 1);
    // Tables are numbered from 1 without gaps, so the one that remains is number 1, with its
    // figures intact.
    EXPECT_EQ(m->tf().tables[1].name, "TX");
    EXPECT_EQ(m->tf().tables[1].taxes[19], 1000.0f);
    // Leaves only the messages of the recalculation that follows.
    m->io.messages.clear();
    m->recalc();
    // A cell whose table cannot be found stays pending instead of taking a wrong value, while
    // OTHER is calculated from TX as before.
    EXPECT_TRUE(m->cell("TAXT").pending);
    EXPECT_FALSE(m->cell("OTHER").pending);
    EXPECT_NE(m->io.joined().find("Could not find tax table: T"), std::string::npos) << m->io.joined();
    // The table's records are free for the next table.
    io.texts = {"NEW"};
    int made = create_table(m->tf(), io);
    ASSERT_EQ(made, 2);
    ASSERT_NO_FATAL_FAILURE(reopen());
    EXPECT_EQ(table_count(m->tf()), 2);
    EXPECT_EQ(m->tf().tables[1].name, "TX");
    EXPECT_EQ(m->tf().tables[2].name, "NEW");
    EXPECT_EQ(m->cell("OTHER").value.amount, 150.0f);
}

// Freeing the number as it stands would put the table directory on the free list, and a later
// allocation could then overwrite it.
TEST_F(TableChanges, DeleteFreesNoRecordADamagedDirectoryNames) {
    // The table's first record number points at the table directory.
    int t = m->table("T");
    m->tf().table_records[t] = kTableDirectoryRecordNumber;
    // Taken before the delete: an unchanged head and count afterwards show that no record at all
    // was freed.
    const int16_t free_head = m->tf().file.header.free_list_head;
    const int free_count = m->tf().file.free_head.count;
    io.answers = {Answer::Yes};
    ASSERT_TRUE(delete_table(m->tf(), io, t));
    EXPECT_EQ(m->tf().file.header.free_list_head, free_head);
    EXPECT_EQ(m->tf().file.free_head.count, free_count);
    // The load reads the table directory, so it would fail or miss TX if that record had been
    // damaged.
    ASSERT_NO_FATAL_FAILURE(reopen());
    EXPECT_EQ(table_count(m->tf()), 1);
    EXPECT_EQ(m->tf().tables[1].name, "TX");
}

// "12" is refused because it would read as a number in an equation, and "t" because T exists; only
// the third name makes a table.
TEST_F(TableChanges, CreateChecksTheNameAndTheLimit) {
    io.texts = {"12", "t", "Brackets 2027"};
    int t = create_table(m->tf(), io);
    ASSERT_EQ(t, 3);
    EXPECT_EQ(io.of(MessageKind::Warning),
              (std::vector<std::string>{
                  "Names must contain at least one non-numeric character to distinquish from numbers.",
                  std::string(kTableNameTaken)}));
    const TaxTable& made = m->tf().tables[t];
    EXPECT_EQ(made.name, "Brackets 2027");
    EXPECT_EQ(made.rows, 0);
    EXPECT_EQ(made.creation_words[0], 1);
    // Giving up creates nothing.
    EXPECT_EQ(create_table(m->tf(), io), 0);
    EXPECT_EQ(table_count(m->tf()), 3);
    // Fills the remaining numbers, each new table taking the next one. The call after the loop
    // must fail on the limit, and its error is the only one recorded, since giving up above
    // counted as none.
    for (int i = 4; i <= kMaxTables; ++i) {
        io.texts = {"Table " + std::to_string(i)};
        ASSERT_EQ(create_table(m->tf(), io), i);
    }
    EXPECT_EQ(create_table(m->tf(), io), 0);
    EXPECT_EQ(io.of(MessageKind::Error), std::vector<std::string>{"Maximum number of tables already defined."});
    ASSERT_NO_FATAL_FAILURE(reopen());
    EXPECT_EQ(table_count(m->tf()), kMaxTables);
    EXPECT_EQ(m->tf().tables[3].name, "Brackets 2027");
    EXPECT_EQ(m->tf().tables[10].name, "Table 10");
    EXPECT_EQ(m->tf().tables[3].rows, 0);
}

// Names come with their form in front, and only cells that name the table are listed, so TOTAL is
// absent from T's users. The stored list and the equations are combined, without naming a cell
// twice.
TEST_F(TableChanges, UserNames) {
    EXPECT_EQ(table_user_names(m->tf(), m->table("TX")), std::vector<std::string>{"Main.OTHER"});
    EXPECT_EQ(table_user_names(m->tf(), m->table("T")),
              (std::vector<std::string>{"Main.TAXT", "Main.RATE", "Main.SPACE", "Main.LONG"}));
    // A cell number the file got wrong is left out; the cell whose equation
    // names the table is found all the same.
    m->tf().tables[m->table("TX")].dependents[0] = 999;
    EXPECT_EQ(table_user_names(m->tf(), m->table("TX")), std::vector<std::string>{"Main.OTHER"});
    m->tf().tables[m->table("TX")].dependents_count = 0;
    EXPECT_EQ(table_user_names(m->tf(), m->table("TX")), std::vector<std::string>{"Main.OTHER"});
}

}  // namespace
}  // namespace orvek::testing
