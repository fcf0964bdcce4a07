#include "changes/cell_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equations/dependents.h"
#include "equations/recalc.h"
#include "support/tax_model.h"
#include "support/tax_model_on_disk.h"
#include "records/free_list.h"
#include "records/record_io.h"

namespace orvek {
namespace {

using testing::TaxModel;

// Cells with records in a real file: every change can be read back.
class CellChanges : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testing::open_tax_file_on_disk(m, "orvek_cell_changes", dir));
        m.ctx.references = dependents_hooks();
        form = m.add_form("F");
        other = m.add_form("OTHER");
    }
    void TearDown() override { testing::close_tax_file_on_disk(m, dir); }
    int cell(const std::string& name, const std::string& content = "", int on = 0) {
        int n = m.add_cell(on ? on : form, name, CellType::DollarAmount);
        m.cell(n).record = allocate(m.tf.file, m.io, 1);
        EXPECT_TRUE(write_record(m.tf.file, m.io, m.cell(n).record, encode_cell(m.cell(n).rec)));
        if (!content.empty()) {
            EXPECT_EQ(record_cell_content(m.ctx, n, content).status, ChangeStatus::Changed);
        }
        return n;
    }
    CellRecord disk_cell(int n) {
        RecordBytes b{};
        EXPECT_TRUE(read_record(m.tf.file, m.io, m.cell(n).record, b));
        return decode_cell(b);
    }
    std::vector<int16_t> dependents(int n) {
        std::vector<int16_t> out;
        EXPECT_TRUE(read_dependents(m.tf, m.io, n, out));
        return out;
    }
    TaxModel m;
    std::string dir;
    int form = 0, other = 0;
};

TEST_F(CellChanges, ChangeRegistersWritesAndMarksDependents) {
    const int a = cell("A", "5");
    const int b = cell("B", "A*2");
    recalculate_all(m.ctx);
    EXPECT_EQ(m.cell(b).value.amount, 10.0f);

    const ChangeResult r = change_cell_content(m.ctx, a, "  7");
    EXPECT_EQ(r.status, ChangeStatus::Changed);
    EXPECT_TRUE(r.marked);
    EXPECT_FALSE(r.cycle);
    EXPECT_EQ(disk_cell(a).content, "7");  // written at once, leading blanks gone
    EXPECT_TRUE(m.cell(b).pending);        // dependents wait for the recalculation
    EXPECT_EQ(m.cell(b).value.amount, 10.0f);
    EXPECT_TRUE(m.tf.calc);
    recalculate_all(m.ctx);
    EXPECT_EQ(m.cell(b).value.amount, 14.0f);

    // B now reads C instead of A: A loses the dependent, C gains it.
    const int c = cell("C", "1");
    ASSERT_EQ(change_cell_content(m.ctx, b, "C+1").status, ChangeStatus::Changed);
    EXPECT_TRUE(dependents(a).empty());
    EXPECT_EQ(dependents(c), std::vector<int16_t>{static_cast<int16_t>(b)});
    EXPECT_EQ(m.cell(b).value.amount, 2.0f);
}

TEST_F(CellChanges, RefusedContentLeavesCellAndFileAsTheyWere) {
    const int a = cell("A", "5");
    const int b = cell("B", "A+1");
    recalculate_all(m.ctx);
    const CellRecord before = disk_cell(b);
    m.clear_log();
    const ChangeResult r = change_cell_content(m.ctx, b, "NOSUCH+1");
    EXPECT_EQ(r.status, ChangeStatus::CheckFailed);
    EXPECT_FALSE(m.messages.empty());  // the check's message was reported
    EXPECT_EQ(m.cell(b).rec.content, "A+1");
    EXPECT_EQ(m.cell(b).value.amount, 6.0f);
    EXPECT_FALSE(m.cell(b).pending);
    EXPECT_EQ(disk_cell(b).content, before.content);
    EXPECT_EQ(dependents(a), std::vector<int16_t>{static_cast<int16_t>(b)});

    // Kept on purpose: recorded, pending, and the file needs validation.
    const ChangeResult kept = change_cell_content(m.ctx, b, "NOSUCH+1", true);
    EXPECT_EQ(kept.status, ChangeStatus::Changed);
    EXPECT_TRUE(kept.pending);
    EXPECT_TRUE(m.tf.file.header.needs_validation);
    EXPECT_TRUE(dependents(a).empty());

    EXPECT_EQ(change_cell_content(m.ctx, b, std::string(70, '1')).status, ChangeStatus::TooLong);
    EXPECT_EQ(change_cell_content(m.ctx, 99, "1").status, ChangeStatus::NoCell);
}

TEST_F(CellChanges, CycleIsRefusedButTheContentIsKept) {
    const int a = cell("A", "1");
    const int b = cell("B", "A+1");
    m.clear_log();
    const ChangeResult r = change_cell_content(m.ctx, a, "B+1");
    EXPECT_EQ(r.status, ChangeStatus::Changed);
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_NE(m.messages[0].find(" references itself through "), std::string::npos) << m.messages[0];
    EXPECT_EQ(m.cell(a).rec.content, "B+1");
    EXPECT_TRUE(r.cycle);  // told apart from a content that only waits
    EXPECT_TRUE(r.pending);
    EXPECT_FALSE(r.error);
    EXPECT_TRUE(dependents(b).empty());  // the reference that closes the cycle is not recorded
}

// The content that closes a cycle cannot have a current value: it stays
// pending, and recalculating must not give it one from the other cell's
// stale figure.
TEST_F(CellChanges, ContentClosingACycleStaysPendingThroughRecalculation) {
    const int a = cell("A", "100");
    const int total = cell("TOTAL", "A+5");
    recalculate_all(m.ctx);
    ASSERT_EQ(m.cell(total).value.amount, 105.0f);
    m.clear_log();

    const ChangeResult r = record_cell_content(m.ctx, a, "TOTAL");
    ASSERT_EQ(r.status, ChangeStatus::Changed);
    EXPECT_TRUE(r.pending);
    EXPECT_TRUE(r.cycle);
    EXPECT_TRUE(m.cell(a).pending);
    EXPECT_TRUE(m.cell(total).pending);
    EXPECT_EQ(dependents(a), std::vector<int16_t>{static_cast<int16_t>(total)});

    const RecalcResult after = recalculate_all(m.ctx);
    EXPECT_EQ(after.left, 2);
    EXPECT_TRUE(m.cell(a).pending);
    EXPECT_TRUE(m.cell(total).pending);
    EXPECT_TRUE(m.tf.calc);

    // Taking the cycle out again gives both cells their values back. A
    // content reading the pending TOTAL waits: that is no cycle.
    const int reader = cell("READER");
    const ChangeResult waits = record_cell_content(m.ctx, reader, "TOTAL*2");
    EXPECT_TRUE(waits.waiting);
    EXPECT_FALSE(waits.cycle);
    ASSERT_EQ(record_cell_content(m.ctx, a, "300").status, ChangeStatus::Changed);
    recalculate_all(m.ctx);
    EXPECT_FALSE(m.cell(a).pending);
    EXPECT_FALSE(m.cell(total).pending);
    EXPECT_EQ(m.cell(total).value.amount, 305.0f);
}

TEST_F(CellChanges, RenameRewritesReferencesOnlyWhereTheyMeanTheCell) {
    const int a1 = cell("A1", "1");
    const int a10 = cell("A10", "2");
    const int same = cell("S", "A1+A10+F.A1");
    const int far = cell("T", "F.A1*2", other);
    m.clear_log();
    const RenameResult r = rename_cell(m.ctx, a1, "Wages", RenameReferences::Change);
    EXPECT_TRUE(r.renamed);
    EXPECT_EQ(m.cell(same).rec.content, "Wages+A10+F.Wages");
    EXPECT_EQ(m.cell(far).rec.content, "F.Wages*2");
    EXPECT_EQ(disk_cell(same).content, "Wages+A10+F.Wages");
    EXPECT_EQ(disk_cell(a1).name, "Wages");
    EXPECT_EQ(cell_by_name(m.tf, "wages", form), a1);
    EXPECT_EQ(cell_by_name(m.tf, "A1", form), 0);
    EXPECT_EQ(cell_by_name(m.tf, "A10", form), a10);

    // Taken and badly formed names are refused with their messages.
    EXPECT_FALSE(rename_cell(m.ctx, a10, "wages", RenameReferences::Change).renamed);
    EXPECT_NE(m.io.joined().find("The new name 'wages' has already been used by a cell in this form."),
              std::string::npos);
    EXPECT_FALSE(rename_cell(m.ctx, a10, "A.B", RenameReferences::Change).renamed);
    EXPECT_EQ(m.cell(a10).rec.name, "A10");

    // Keeping the references marks the dependents pending instead.
    m.tf.calc = false;
    EXPECT_TRUE(rename_cell(m.ctx, a10, "B", RenameReferences::Keep).renamed);
    EXPECT_EQ(m.cell(same).rec.content, "Wages+A10+F.Wages");
    EXPECT_TRUE(m.cell(same).pending);
    EXPECT_TRUE(m.tf.calc);
}

TEST(ReplaceCellName, Cases) {
    struct Case {
        const char* content;
        const char* form;  // the renamed cell's form
        bool same_form;
        const char* expected;  // nullptr: refused as too long
    } cases[] = {
        {"A1+1", "F", true, "LONGNAME+1"},
        {"A10+A1", "F", true, "A10+LONGNAME"},      // part of a longer name stays
        {"a1*2", "F", true, "LONGNAME*2"},          // case ignored
        {"A1+1", "F", false, "A1+1"},               // a bare name on another form means another cell
        {"OTHER.A1", "OTHER", false, "OTHER.LONGNAME"},
        {"OTHER.A1", "F", true, "OTHER.A1"},        // names the cell of another form
        {"@if(A1>0,A1,0)", "F", true, "@if(LONGNAME>0,LONGNAME,0)"},
        {"A1.X", "F", true, "A1.X"},                // a form named A1, not the cell
    };
    for (const Case& c : cases) {
        std::string content = c.content;
        ASSERT_TRUE(replace_cell_name(content, "A1", "LONGNAME", c.form, c.same_form)) << c.content;
        EXPECT_EQ(content, c.expected) << c.content;
    }
    std::string long_content = "A1+" + std::string(62, '1');  // 65 characters
    const std::string kept = long_content;
    EXPECT_FALSE(replace_cell_name(long_content, "A1", "LONGNAME", "F", true));
    EXPECT_EQ(long_content, kept);
}

TEST_F(CellChanges, CreateAndDeleteReuseTheLowestNumber) {
    const int a = cell("A", "5");
    const int b = cell("B", "A+1");
    const int created = create_cell(m.ctx, form, " NEW ", CellType::Number);
    ASSERT_GT(created, 0);
    EXPECT_EQ(m.cell(created).rec.name, "NEW");
    EXPECT_EQ(m.cell(created).rec.width, 2);
    EXPECT_EQ(create_cell(m.ctx, form, "new", CellType::Text), 0);  // taken on the form
    EXPECT_GT(create_cell(m.ctx, other, "new", CellType::Text), 0);  // free on another

    const int records_before = m.tf.file.header.record_count;
    ASSERT_TRUE(delete_cell(m.ctx, a));
    EXPECT_FALSE(is_live(m.cell(a)));
    EXPECT_TRUE(m.cell(b).pending);
    EXPECT_EQ(cell_by_name(m.tf, "A", form), 0);
    const int again = create_cell(m.ctx, form, "AGAIN", CellType::DollarAmount);
    EXPECT_EQ(again, a);  // the freed number comes back first
    EXPECT_EQ(m.tf.file.header.record_count, records_before);  // and a freed record
}

}  // namespace
}  // namespace orvek
