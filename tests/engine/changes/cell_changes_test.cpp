/*
 * Exercises changes to cells (contents, names, types, widths, columns, creation, deletion and
 * undoing an edit) on a TaxModel whose records lie in a real file. Tests make cells with the
 * fixture's helper, apply one change and then compare the cell in memory, its record read back
 * from disk and the stored list of cells that depend on it. A change leaves the cells that read
 * the changed one pending and sets the calc flag; their values move only at recalculate_all, so
 * the order of change, check and recalculation matters throughout.
 */
#include "changes/cell_changes.h"

#include <gtest/gtest.h>

#include <functional>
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
    // The file has to be open before any cell is made, because cell() allocates records in it. The
    // hooks make content changes keep the lists of dependents that dependents() reads back. The
    // form name F matters too, since equations in the tests refer to it as in F.A1.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testing::open_tax_file_on_disk(m, "orvek_cell_changes", dir));
        m.ctx.references = dependents_hooks();
        form = m.add_form("F");
        other = m.add_form("OTHER");
    }
    void TearDown() override { testing::close_tax_file_on_disk(m, dir); }
    // Makes a Dollar amount cell on the given form, or on F when on is 0. The record is allocated
    // and written before any content is recorded, so the cell has a place in the file even when
    // its content stays empty. The checks are EXPECT because the function returns the cell's
    // number.
    int cell(const std::string& name, const std::string& content = "", int on = 0) {
        int n = m.add_cell(on ? on : form, name, CellType::DollarAmount);
        m.cell(n).record = allocate(m.tf.file, m.io, 1);
        EXPECT_TRUE(write_record(m.tf.file, m.io, m.cell(n).record, encode_cell(m.cell(n).rec)));
        if (!content.empty()) {
            EXPECT_EQ(record_cell_content(m.ctx, n, content).status, ChangeStatus::Changed);
        }
        return n;
    }
    // Reads the record itself and not the model's copy, which is how a test tells a change that
    // was written from one made in memory only. The buffer starts zeroed, so a failed read decodes
    // zeros and not leftover bytes.
    CellRecord disk_cell(int n) {
        RecordBytes b{};
        EXPECT_TRUE(read_record(m.tf.file, m.io, m.cell(n).record, b));
        return decode_cell(b);
    }
    // The list holds cell numbers as 16-bit integers, hence the casts where tests build the
    // expected lists.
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

    // The leading blanks are there to be dropped. B keeps its old 5*2 = 10 until the recalculation
    // makes it 7*2 = 14.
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
    // B gets its value at once, 1+1 = 2, because C is up to date; only cells that read a changed
    // cell have to wait.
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
    // Drops what the setup reported, so a message found afterwards must come from the refused
    // change.
    m.clear_log();
    const ChangeResult r = change_cell_content(m.ctx, b, "NOSUCH+1");
    EXPECT_EQ(r.status, ChangeStatus::CheckFailed);
    EXPECT_FALSE(m.messages.empty());  // the check's message was reported
    EXPECT_EQ(m.cell(b).rec.content, "A+1");
    EXPECT_EQ(m.cell(b).value.amount, 6.0f);
    EXPECT_FALSE(m.cell(b).pending);
    EXPECT_EQ(disk_cell(b).content, before.content);
    // The refusal comes before the references are touched, so A still lists B.
    EXPECT_EQ(dependents(a), std::vector<int16_t>{static_cast<int16_t>(b)});

    // Kept on purpose: recorded, pending, and the file needs validation.
    const ChangeResult kept = change_cell_content(m.ctx, b, "NOSUCH+1", true);
    // The last argument of true records content that fails its check. B no longer reads A after
    // that, so A's list is emptied, and B stays without a current value.
    EXPECT_EQ(kept.status, ChangeStatus::Changed);
    EXPECT_TRUE(kept.pending);
    EXPECT_TRUE(m.tf.file.header.needs_validation);
    EXPECT_TRUE(dependents(a).empty());

    // The limit is 69 characters, so 70 is the shortest content that is too long. Cell 99 was
    // never made.
    EXPECT_EQ(change_cell_content(m.ctx, b, std::string(70, '1')).status, ChangeStatus::TooLong);
    EXPECT_EQ(change_cell_content(m.ctx, 99, "1").status, ChangeStatus::NoCell);
}

TEST_F(CellChanges, CycleIsRefusedButTheContentIsKept) {
    const int a = cell("A", "1");
    const int b = cell("B", "A+1");
    m.clear_log();
    // B reads A, and now A reads B. The status is Changed as for a good content, so a caller has
    // to look at the cycle flag to learn that the cell has no usable value.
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

    // Taking TOTAL's old figure would give A 105, then TOTAL 110, and both would grow with each
    // recalculation. Both cells therefore stay pending.
    const ChangeResult r = record_cell_content(m.ctx, a, "TOTAL");
    ASSERT_EQ(r.status, ChangeStatus::Changed);
    EXPECT_TRUE(r.pending);
    EXPECT_TRUE(r.cycle);
    EXPECT_TRUE(m.cell(a).pending);
    EXPECT_TRUE(m.cell(total).pending);
    // A still lists TOTAL from before the change, which is how the pending mark reaches TOTAL.
    EXPECT_EQ(dependents(a), std::vector<int16_t>{static_cast<int16_t>(total)});

    const RecalcResult after = recalculate_all(m.ctx);
    // The two cells of the cycle are counted as left over, and calc stays set because the file is
    // still not up to date.
    EXPECT_EQ(after.left, 2);
    EXPECT_TRUE(m.cell(a).pending);
    EXPECT_TRUE(m.cell(total).pending);
    EXPECT_TRUE(m.tf.calc);

    // Taking the cycle out again gives both cells their values back. A
    // content reading the pending TOTAL waits: that is no cycle.
    const int reader = cell("READER");
    // READER depends on the cycle without being part of it, so it is reported as waiting and not
    // as a cycle.
    const ChangeResult waits = record_cell_content(m.ctx, reader, "TOTAL*2");
    EXPECT_TRUE(waits.waiting);
    EXPECT_FALSE(waits.cycle);
    // A plain figure ends the cycle: A is 300 and TOTAL becomes 300+5 = 305 at the next
    // recalculation.
    ASSERT_EQ(record_cell_content(m.ctx, a, "300").status, ChangeStatus::Changed);
    recalculate_all(m.ctx);
    EXPECT_FALSE(m.cell(a).pending);
    EXPECT_FALSE(m.cell(total).pending);
    EXPECT_EQ(m.cell(total).value.amount, 305.0f);
}

TEST_F(CellChanges, RenameRewritesReferencesOnlyWhereTheyMeanTheCell) {
    const int a1 = cell("A1", "1");
    const int a10 = cell("A10", "2");
    // Holds the three ways to meet the name on the same form: bare A1, which changes; A10, which
    // only begins with it; and F.A1, which names the form as well. T on the other form can reach
    // the cell only through F.A1.
    const int same = cell("S", "A1+A10+F.A1");
    const int far = cell("T", "F.A1*2", other);
    m.clear_log();
    const RenameResult r = rename_cell(m.ctx, a1, "Wages", RenameReferences::Change);
    EXPECT_TRUE(r.renamed);
    EXPECT_EQ(m.cell(same).rec.content, "Wages+A10+F.Wages");
    EXPECT_EQ(m.cell(far).rec.content, "F.Wages*2");
    EXPECT_EQ(disk_cell(same).content, "Wages+A10+F.Wages");
    EXPECT_EQ(disk_cell(a1).name, "Wages");
    // Names are found whatever their case, and a name that is not on the form gives 0.
    EXPECT_EQ(cell_by_name(m.tf, "wages", form), a1);
    EXPECT_EQ(cell_by_name(m.tf, "A1", form), 0);
    EXPECT_EQ(cell_by_name(m.tf, "A10", form), a10);

    // Taken and badly formed names are refused with their messages.
    EXPECT_FALSE(rename_cell(m.ctx, a10, "wages", RenameReferences::Change).renamed);
    EXPECT_NE(m.io.joined().find("The new name 'wages' has already been used by a cell in this form."),
              std::string::npos);
    // The dot separates form and cell in a reference, so it cannot be part of a cell's name.
    EXPECT_FALSE(rename_cell(m.ctx, a10, "A.B", RenameReferences::Change).renamed);
    EXPECT_EQ(m.cell(a10).rec.name, "A10");

    // Keeping the references marks the dependents pending instead.
    m.tf.calc = false;
    // S still says A10 although that cell is now called B, so its content no longer matches a name
    // and its value cannot stay current. The flag was cleared just before to show that this rename
    // sets it.
    EXPECT_TRUE(rename_cell(m.ctx, a10, "B", RenameReferences::Keep).renamed);
    EXPECT_EQ(m.cell(same).rec.content, "Wages+A10+F.Wages");
    EXPECT_TRUE(m.cell(same).pending);
    EXPECT_TRUE(m.tf.calc);
}

TEST(ReplaceCellName, Cases) {
    // The content is edited in place. Two facts decide what a reference means: same_form tells
    // whether a bare name can be the renamed cell, and form is the name a qualified reference has
    // to carry.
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
    // Replacing the 2 characters of A1 by the 8 of LONGNAME makes 65 - 2 + 8 = 71, over the limit
    // of 69. The string must come back unchanged, not half rewritten.
    std::string long_content = "A1+" + std::string(62, '1');  // 65 characters
    const std::string kept = long_content;
    EXPECT_FALSE(replace_cell_name(long_content, "A1", "LONGNAME", "F", true));
    EXPECT_EQ(long_content, kept);
}

TEST_F(CellChanges, CreateAndDeleteReuseTheLowestNumber) {
    const int a = cell("A", "5");
    const int b = cell("B", "A+1");
    // The blanks around the name are dropped before it is stored, and the width comes from the
    // type, 2 for a Number.
    const int created = create_cell(m.ctx, form, " NEW ", CellType::Number);
    ASSERT_GT(created, 0);
    EXPECT_EQ(m.cell(created).rec.name, "NEW");
    EXPECT_EQ(m.cell(created).rec.width, 2);
    // A taken name is compared without regard to case and gives 0, which is no cell's number.
    EXPECT_EQ(create_cell(m.ctx, form, "new", CellType::Text), 0);  // taken on the form
    EXPECT_GT(create_cell(m.ctx, other, "new", CellType::Text), 0);  // free on another

    // Counted after the cells above are made, so it can only move through the delete and the
    // create that follow. The delete frees one record and the create takes one, which leaves the
    // count as it was.
    const int records_before = m.tf.file.header.record_count;
    ASSERT_TRUE(delete_cell(m.ctx, a));
    EXPECT_FALSE(is_live(m.cell(a)));
    // B still refers to A by name, so deleting A takes its value away until the content is put
    // right.
    EXPECT_TRUE(m.cell(b).pending);
    EXPECT_EQ(cell_by_name(m.tf, "A", form), 0);
    const int again = create_cell(m.ctx, form, "AGAIN", CellType::DollarAmount);
    EXPECT_EQ(again, a);  // the freed number comes back first
    EXPECT_EQ(m.tf.file.header.record_count, records_before);  // and a freed record
}

// --- A cell's properties -----------------------------------------------------

TEST_F(CellChanges, PropertyChangesRefuseOrStoreAndWrite) {
    // One property change and its outcome. The change is a function of the context and the cell's
    // number, because the cell is made only when its row runs; check is null where the record must
    // stay as it was.
    struct Case {
        const char* what;
        CellType type;    // of the cell before the change
        bool protect;     // the cell is protected before the change
        std::function<CellEdit(EvaluationContext&, int)> change;
        CellEdit expected;
        const char* warning;  // the warning told, "" for none
        std::function<void(const CellRecord&)> check;  // the record on disk afterwards
    };
    // These helpers fix the argument now and leave the cell open. The inner functions capture by
    // value, since the outer parameter is gone by the time the row is run.
    auto set_protection = [](bool on) { return [on](EvaluationContext& c, int n) { return set_cell_protection(c, n, on); }; };
    auto set_type = [](CellType t) { return [t](EvaluationContext& c, int n) { return set_cell_type(c, n, t); }; };
    auto set_width = [](int w) { return [w](EvaluationContext& c, int n) { return set_cell_width(c, n, w); }; };
    auto set_column = [](int col) { return [col](EvaluationContext& c, int n) { return set_cell_column(c, n, col); }; };
    const char* dollar_limits = "Dollar amount cell length must be >3 and <15.";
    const char* other_limits = "Invalid maximum cell length.";
    using T = CellType;
    // The rows stand on both sides of each limit: a Dollar amount takes widths 3 to 15, a Text 1
    // to 80, and Number and Yes/no have one fixed width. Protection blocks type and width but not
    // the column. A column past the text is not refused but pulled back, 90 to 78.
    const Case cases[] = {
        {"protection on", T::DollarAmount, false, set_protection(true), CellEdit::Changed, "",
         [](const CellRecord& r) { EXPECT_EQ(r.protection, 1); }},
        {"protection off", T::DollarAmount, true, set_protection(false), CellEdit::Changed, "",
         [](const CellRecord& r) { EXPECT_EQ(r.protection, 0); }},
        {"protection as it was", T::DollarAmount, true, set_protection(true), CellEdit::Unchanged, "", nullptr},
        {"type of a protected cell", T::DollarAmount, true, set_type(T::Text), CellEdit::Protected, "", nullptr},
        {"type as it was", T::Number, false, set_type(T::Number), CellEdit::Unchanged, "", nullptr},
        {"type to Text takes its width", T::Number, false, set_type(T::Text), CellEdit::Changed, "",
         [](const CellRecord& r) {
             EXPECT_EQ(r.type, static_cast<uint8_t>(CellType::Text));
             EXPECT_EQ(r.width, 10);
         }},
        {"type to Check mark takes width 1", T::DollarAmount, false, set_type(T::CheckMark), CellEdit::Changed, "",
         [](const CellRecord& r) { EXPECT_EQ(r.width, 1); }},
        {"width of a protected cell", T::DollarAmount, true, set_width(12), CellEdit::Protected, "", nullptr},
        {"width fixed by Number", T::Number, false, set_width(5), CellEdit::FixedWidth, "", nullptr},
        {"width fixed by Yes/no", T::YesNo, false, set_width(5), CellEdit::FixedWidth, "", nullptr},
        {"dollar width 2", T::DollarAmount, false, set_width(2), CellEdit::BadWidth, dollar_limits, nullptr},
        {"dollar width 16", T::DollarAmount, false, set_width(16), CellEdit::BadWidth, dollar_limits, nullptr},
        {"dollar width 3", T::DollarAmount, false, set_width(3), CellEdit::Changed, "",
         [](const CellRecord& r) { EXPECT_EQ(r.width, 3); }},
        {"dollar width 15", T::DollarAmount, false, set_width(15), CellEdit::Changed, "",
         [](const CellRecord& r) { EXPECT_EQ(r.width, 15); }},
        {"text width 0", T::Text, false, set_width(0), CellEdit::BadWidth, other_limits, nullptr},
        {"text width 81", T::Text, false, set_width(81), CellEdit::BadWidth, other_limits, nullptr},
        {"text width 80", T::Text, false, set_width(80), CellEdit::Changed, "",
         [](const CellRecord& r) { EXPECT_EQ(r.width, 80); }},
        {"width as it was", T::Text, false, set_width(10), CellEdit::Unchanged, "", nullptr},
        {"a protected cell still moves", T::DollarAmount, true, set_column(40), CellEdit::Changed, "",
         [](const CellRecord& r) { EXPECT_EQ(r.column, 40); }},
        {"column past the text", T::DollarAmount, false, set_column(90), CellEdit::Changed, "",
         [](const CellRecord& r) { EXPECT_EQ(r.column, 78); }},
        {"column as it was", T::DollarAmount, false, set_column(1), CellEdit::Unchanged, "", nullptr},
    };
    int k = 0;
    for (const Case& c : cases) {
        const int n = cell("C" + std::to_string(++k), c.type == T::Text ? "words" : "1");
        Cell& made = m.cell(n);
        // The starting state is set directly and not through the functions under test. Writing it
        // out is needed because the record read back next serves as the state before the change,
        // for the disk and the model alike.
        made.rec.type = static_cast<uint8_t>(c.type);
        made.rec.width = static_cast<uint8_t>(default_width(c.type));
        made.rec.column = 1;
        made.rec.protection = c.protect ? 1 : 0;
        ASSERT_TRUE(write_record(m.tf.file, m.io, made.record, encode_cell(made.rec)));
        const CellRecord before = disk_cell(n);
        m.clear_log();
        EXPECT_EQ(c.change(m.ctx, n), c.expected) << c.what;
        const std::vector<std::string> warnings = m.io.of(MessageKind::Warning);
        // An empty string begins with its terminating zero, so this asks whether the row expects a
        // warning at all.
        if (*c.warning != 0) {
            EXPECT_EQ(warnings, std::vector<std::string>{c.warning}) << c.what;
        } else {
            EXPECT_TRUE(warnings.empty()) << c.what;
        }
        const CellRecord after = disk_cell(n);
        if (c.expected == CellEdit::Changed) {
            // Whole encoded records are compared, so a change to a field the row does not mention
            // is noticed too. A change must have reached the disk, agree with the model and leave
            // the cell not dirty.
            EXPECT_NE(encode_cell(after), encode_cell(before)) << c.what << ": the record on disk changed";
            EXPECT_EQ(encode_cell(after), encode_cell(m.cell(n).rec)) << c.what << ": as the model holds it";
            EXPECT_FALSE(m.cell(n).dirty) << c.what;
            if (c.check) c.check(after);
        } else {
            EXPECT_EQ(encode_cell(after), encode_cell(before)) << c.what << ": the record on disk did not change";
            // A refusal must not leave the new value in memory either, where a later write of the
            // cell would store it.
            EXPECT_EQ(encode_cell(m.cell(n).rec), encode_cell(before)) << c.what << ": nor the model";
        }
    }
    // A number without a cell is answered with NoCell by each of the four functions.
    EXPECT_EQ(set_cell_protection(m.ctx, 99, true), CellEdit::NoCell);
    EXPECT_EQ(set_cell_type(m.ctx, 99, T::Text), CellEdit::NoCell);
    EXPECT_EQ(set_cell_width(m.ctx, 99, 5), CellEdit::NoCell);
    EXPECT_EQ(set_cell_column(m.ctx, 99, 5), CellEdit::NoCell);
}

// The value of a cell belongs to its type: a new type evaluates the content
// again and the cells that read it wait for the next recalculation.
TEST_F(CellChanges, ATypeChangeEvaluatesTheContentAgainAndMarksTheDependents) {
    const int a = cell("A", "1+1");
    const int b = cell("B", "A*2");
    recalculate_all(m.ctx);
    ASSERT_EQ(m.cell(b).value.amount, 4.0f);
    // The amount is 2 while the whole number is still 0, so a 2 found there later can only come
    // from evaluating the content again.
    ASSERT_EQ(m.cell(a).value.whole, 0) << "a Dollar amount keeps its value as an amount";
    // Set to something other than a Number's width, so that the 2 read from disk must come from
    // the type change. calc is cleared for the same reason.
    m.cell(a).rec.width = 14;
    m.tf.calc = false;
    ASSERT_EQ(set_cell_type(m.ctx, a, CellType::Number), CellEdit::Changed);
    EXPECT_EQ(cell_type(m.cell(a)), CellType::Number);
    EXPECT_EQ(m.cell(a).value.whole, 2) << "evaluated as a Number";
    EXPECT_FALSE(m.cell(a).pending);
    EXPECT_EQ(disk_cell(a).width, 2) << "the width of the new type";
    EXPECT_EQ(disk_cell(a).type, static_cast<uint8_t>(CellType::Number));
    EXPECT_TRUE(m.cell(b).pending);
    EXPECT_TRUE(m.tf.calc);
    EXPECT_EQ(dependents(a), std::vector<int16_t>{static_cast<int16_t>(b)}) << "the references stay registered";

    ASSERT_EQ(set_cell_type(m.ctx, a, CellType::YesNo), CellEdit::Changed);
    // The content 1+1 gives 2, which as a Yes/no is stored as 1.
    EXPECT_EQ(m.cell(a).value.whole, 1) << "evaluated as Yes/no";
    EXPECT_EQ(disk_cell(a).width, 3);
}

TEST_F(CellChanges, ANewCellKeptGoesToTheCursorColumnWhereItFits) {
    // The column is the cursor's or 81 minus the width, whichever is smaller, but at least 1.
    // Width 15 at cursor 78 gives 81 - 15 = 66; width 80 gives 81 - 80 = 1.
    struct Case {
        int width, cursor, column;
    } cases[] = {
        {10, 5, 5},
        {10, 71, 71},   // 71 + 10 is below 82
        {10, 72, 71},   // 81 minus the width
        {15, 78, 66},
        {1, 78, 78},
        {80, 3, 1},     // never before column 1
    };
    for (const Case& c : cases) {
        // Cursor and width both go into the name because a name may be used once per form and
        // cursor 78 occurs twice.
        const int n = create_cell(m.ctx, form, "N" + std::to_string(c.cursor) + "W" + std::to_string(c.width),
                                  CellType::Text);
        ASSERT_GT(n, 0);
        m.cell(n).rec.width = static_cast<uint8_t>(c.width);
        // Both flags are cleared first, so finding them set shows that keeping the cell marks the
        // index and the header for writing.
        m.tf.changed.cell_index = false;
        m.tf.file.header_changed = false;
        ASSERT_EQ(keep_new_cell(m.ctx, n, c.cursor), CellEdit::Changed);
        EXPECT_EQ(disk_cell(n).column, c.column) << c.width << " at " << c.cursor;
        EXPECT_TRUE(m.tf.changed.cell_index);
        EXPECT_TRUE(m.tf.file.header_changed);
    }
}

TEST_F(CellChanges, RestoringACellPutsBackItsNameReferencesAndFields) {
    const int a = cell("A", "5");
    const int b = cell("B", "A+1");
    recalculate_all(m.ctx);
    // A copy and not a reference, since the edits below change the cell it is taken from.
    const Cell kept = m.cell(a);
    const CellRecord on_disk = disk_cell(a);

    // What an edit window may have done before Cancel.
    ASSERT_TRUE(rename_cell(m.ctx, a, "WAGES", RenameReferences::Change).renamed);
    ASSERT_EQ(m.cell(b).rec.content, "WAGES+1");
    ASSERT_EQ(set_cell_width(m.ctx, a, 12), CellEdit::Changed);
    ASSERT_EQ(set_cell_protection(m.ctx, a, true), CellEdit::Changed);
    // By now the name, width, protection and content all differ, and B's content has been
    // rewritten to follow the name.
    ASSERT_EQ(record_cell_content(m.ctx, a, "7").status, ChangeStatus::Changed);

    // The rename has to be undone together with B's reference: with only the name put back, B
    // would go on reading WAGES, a cell that no longer exists.
    EXPECT_EQ(restore_cell(m.ctx, a, kept, true, true), CellEdit::Changed);
    EXPECT_EQ(encode_cell(disk_cell(a)), encode_cell(on_disk)) << "the record as it was";
    EXPECT_EQ(m.cell(b).rec.content, "A+1") << "the reference follows the name back";
    EXPECT_EQ(disk_cell(b).content, "A+1");
    EXPECT_EQ(cell_by_name(m.tf, "A", form), a);
    EXPECT_EQ(dependents(a), std::vector<int16_t>{static_cast<int16_t>(b)});

    // Nothing changed: nothing is written.
    m.cell(a).rec.width = 11;  // as if changed in memory only
    // With both flags false the model still gets its width back from the kept copy, but the record
    // is left alone and the result is Unchanged.
    EXPECT_EQ(restore_cell(m.ctx, a, kept, false, false), CellEdit::Unchanged);
    EXPECT_EQ(encode_cell(disk_cell(a)), encode_cell(on_disk));
    EXPECT_EQ(m.cell(a).rec.width, kept.rec.width);
    EXPECT_EQ(restore_cell(m.ctx, 99, kept, false, true), CellEdit::NoCell);
}

}  // namespace
}  // namespace orvek
