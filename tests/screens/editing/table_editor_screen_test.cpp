// The table editor driven by keys over a tax file built on disk.
#include "editing/table_editor_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "support/load_rig.h"
#include "equations/dependents.h"
#include "tables/tax_table.h"

namespace orvek::testing {
namespace {

class TableEditorScreen : public ::testing::Test {
protected:
    void SetUp() override {
        TaxFileDescription d;
        d.tables = {{"T", {{0, 0}, {10000, 1500}, {20000, 4000}}}, {"U", {{0, 0}, {100, 1}}}};
        BuiltForm f;
        f.name = "Main";
        f.lines = {{"", kFormatPrinting, {{"INCOME", CellType::DollarAmount, 60, 12, "15000", false}}},
                   {"", kFormatPrinting, {{"TAXT", CellType::DollarAmount, 60, 12, "@lookup(T,INCOME)", false}}},
                   {"", kFormatPrinting, {{"TOTAL", CellType::DollarAmount, 60, 12, "TAXT+1", false}}}};
        d.forms = {f};
        std::string error;
        ASSERT_TRUE(build_tax_file(dir.file(), d, error)) << error;
        ctx.references = dependents_hooks();
        rig.s.eval = &ctx;
        ASSERT_TRUE(rig.open_and_load(dir.file()));
    }
    // Runs the command on keys, table T chosen first unless the keys say
    // otherwise; whatever waits after them gets Enter.
    bool run(const std::string& keys, const std::string& choice = "t") {
        std::string error;
        EXPECT_TRUE(rig.dev->add_script(choice + keys, error)) << error;
        return edit_tax_tables(rig.ui, rig.session);
    }
    // Whether a centred box showed the text: columns 23 to 57 of every
    // snapped screen, rows joined, blanks and frames collapsed (the grid
    // and the buttons beside a box would split its lines otherwise).
    bool boxed(const std::string& text) const {
        for (const auto& dump : rig.dev->dumps()) {
            std::string all;
            size_t at = 0;
            while (at < dump.size()) {
                size_t end = dump.find('\n', at);
                if (end == std::string::npos) end = dump.size();
                std::u32string row;
                for (size_t i = at; i < end;) {
                    unsigned char c = dump[i];
                    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                    row.push_back(c < 0x80 ? c : U' ');
                    i += len;
                }
                for (size_t col = 22; col < 57 && col < row.size(); ++col) {
                    char ch = static_cast<char>(row[col]);
                    if (ch == ' ' && (all.empty() || all.back() == ' ')) continue;
                    all.push_back(ch);
                }
                if (!all.empty() && all.back() != ' ') all.push_back(' ');
                at = end + 1;
            }
            if (all.find(text) != std::string::npos) return true;
        }
        return false;
    }
    const Cell& cell(const char* name) { return *cell_at(rig.tf, cell_by_name(rig.tf, name, 0)); }
    const TaxTable& table(int t) { return rig.tf.tables[t]; }

    TempDir dir;
    LoadRig rig;
    EvaluationContext ctx;
};

TEST_F(TableEditorScreen, TypedRowsAreSortedOnQuitAndTheUsersMarked) {
    // Row 1 gets (30000, 7000) and row 2 (25000, 5000); Quit is Alt+Q.
    EXPECT_TRUE(run("30000<Tab>7000<Enter><Left>25000<Tab>5000<Enter><snap><A-q>"));
    const TaxTable& t = table(1);
    const float taxable[] = {0, 10000, 20000, 25000, 30000};
    const float taxes[] = {0, 1500, 4000, 5000, 7000};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t.taxable[15 + i], taxable[i]) << i;
        EXPECT_EQ(t.taxes[15 + i], taxes[i]) << i;
    }
    EXPECT_EQ(t.highest, 30000.0f);
    EXPECT_EQ(t.rows, kTableRows);
    EXPECT_FALSE(rig.tf.table_changed[1]) << "written on leaving";
    EXPECT_TRUE(cell("TAXT").pending);
    EXPECT_TRUE(cell("TOTAL").pending);
    EXPECT_TRUE(rig.tf.calc);
    EXPECT_TRUE(rig.saw("30000 7000 -"));  // row 1 before sorting: its bracket is "-"
    EXPECT_TRUE(rig.saw("25000 5000 -"));
}

TEST_F(TableEditorScreen, EnterEditsTheShownTextAndEscInTheFieldCancels) {
    // Row 19 is (10000, 1500): Enter opens on "10000", which becomes
    // "10005"; then row 20 is typed over and the edit cancelled.
    std::string keys;
    for (int i = 1; i < 19; ++i) keys += "<Down>";
    EXPECT_TRUE(run(keys + "<Enter><BS>5<Enter>9<Esc>y<Esc>"));
    EXPECT_EQ(table(1).taxable[18], 10005.0f);
    EXPECT_EQ(table(1).taxable[19], 20000.0f);
}

// The grid shows whole dollars: Enter and Enter again on an entry with
// cents leaves the entry as it was, in both columns, and nothing that uses
// the table becomes pending. A changed text is stored.
TEST_F(TableEditorScreen, EnterEnterKeepsTheStoredFigure) {
    rig.tf.tables[1].taxable[19] = 20000.5f;  // shown as 20000
    rig.tf.tables[1].highest = 20000.5f;
    rig.tf.tables[1].taxes[19] = 4000.75f;    // shown as 4001
    std::string down;
    for (int i = 1; i < 20; ++i) down += "<Down>";
    EXPECT_FALSE(run(down + "<Enter><Enter><Tab><Enter><Enter><snap><Esc>"));  // nothing marked
    EXPECT_EQ(table(1).taxable[19], 20000.5f);
    EXPECT_EQ(table(1).taxes[19], 4000.75f);
    EXPECT_TRUE(rig.saw("20000 4001"));
    EXPECT_FALSE(cell("TAXT").pending);
    EXPECT_FALSE(rig.tf.calc);

    EXPECT_TRUE(run(down + "<Tab><Enter><BS>2<Enter><Esc>"));
    EXPECT_EQ(table(1).taxes[19], 4002.0f);
    EXPECT_EQ(table(1).taxable[19], 20000.5f);
    EXPECT_TRUE(cell("TAXT").pending);
}

TEST_F(TableEditorScreen, ReadOnlyFileRefusesEdits) {
    rig.tf.file.writes_disabled = true;
    EXPECT_FALSE(run("5<snap><Enter><Esc>", "<snap>t"));
    EXPECT_TRUE(boxed("Tax file was openned for read only. Edits are not allowed."));
    EXPECT_EQ(table(1).taxable[0], 0.0f);
    EXPECT_FALSE(rig.saw("Create New table")) << "no creation offered";
}

TEST_F(TableEditorScreen, FallingTaxesKeepTheEditorOnTheTable) {
    // Row 1 gets (50000, 100): sorted last, below 4000 at 20000. The
    // editor stays; with 9000 in the sorted row 20 it can be left.
    std::string down;
    for (int i = 2; i < 20; ++i) down += "<Down>";
    EXPECT_TRUE(run("50000<Tab>100<Enter><Esc><snap><Enter>" + down + "9000<Enter><Esc>"));
    EXPECT_TRUE(boxed("Puttting the taxable amounts in order leaves tax-due amounts out of order."));
    EXPECT_EQ(table(1).taxable[19], 50000.0f);
    EXPECT_EQ(table(1).taxes[19], 9000.0f);
    EXPECT_EQ(table(1).rows, kTableRows);
}

TEST_F(TableEditorScreen, OtherTableAndCreateTable) {
    // To U through "Other Table...", then a new table made and left empty.
    EXPECT_FALSE(run("<A-o><snap>u<A-c><snap>Fresh<Enter><snap><A-q>"));
    EXPECT_TRUE(boxed("Change to which table?"));
    EXPECT_TRUE(rig.saw("Name of table to create:"));
    ASSERT_EQ(table_count(rig.tf), 3);
    EXPECT_EQ(table(3).name, "Fresh");
    EXPECT_EQ(table(3).rows, kTableRows) << "left through finish";
    EXPECT_TRUE(rig.saw("Fresh"));
}

TEST_F(TableEditorScreen, ReferencesAndDeleteFromTheCommandMenu) {
    EXPECT_TRUE(run("<A-s><snap><Enter><F1>d<snap><Enter>"));
    EXPECT_TRUE(rig.saw("This table is referenced by the following cells:"));
    EXPECT_TRUE(rig.saw("Main.TAXT"));
    EXPECT_TRUE(boxed("You have requested to delete a table which is referenced by 1 cell(s)."));
    ASSERT_EQ(table_count(rig.tf), 1);
    EXPECT_EQ(table(1).name, "U");
    EXPECT_TRUE(cell("TAXT").pending);
}

TEST_F(TableEditorScreen, CreateNewTableFromTheChooser) {
    EXPECT_FALSE(run("T<Enter><snap><Enter><BS>New<Enter><Esc>", "<snap>c"));
    EXPECT_TRUE(boxed("C-Create New table"));
    EXPECT_TRUE(boxed("New table name must not be identical to or contained within another table name."));
    ASSERT_EQ(table_count(rig.tf), 3);
    EXPECT_EQ(table(3).name, "New");
}

TEST(TableChooser, NoTablesAndNoCreation) {
    LoadRig rig;
    EXPECT_EQ(choose_table(rig.ui, rig.tf, false, "Change to which table?", 1), 0);
    EXPECT_TRUE(rig.saw("There are no tables defined."));
}

}  // namespace
}  // namespace orvek::testing
