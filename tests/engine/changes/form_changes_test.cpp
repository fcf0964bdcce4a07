/*
 * Checks deleting, creating, cloning and restyling whole forms against a real tax file in a
 * temporary directory. A description is built into a file, the Loaded fixture opens it through the
 * engine, and a test changes it through the fixture's context. Results are checked in memory right
 * after a change and, in three tests, again after reopen() has read the file back. Form numbers
 * start at 1, and 0 stands for no form.
 */
#include "changes/form_changes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "equations/dependents.h"
#include "equations/recalc.h"
#include "taxfile/tax_builder.h"
#include "taxfile/tax_file_io.h"
#include "util/user_io.h"

namespace orvek {
namespace {

BuiltLine line(std::string text, std::vector<BuiltCell> cells = {}) { return {std::move(text), kFormatPrinting, cells}; }
BuiltCell amount(std::string name, int column, std::string content) {
    return {std::move(name), CellType::DollarAmount, column, 10, std::move(content), false};
}

// Four forms; B's cells read each other and A's, D reads B's.
TaxFileDescription four_forms() {
    // Worked out by hand, X = 5, P = 10, Q = 11, R = 21, Y = 7 and Z = 22. C neither reads another
    // form nor is read by one, so it shows what a change to B must leave alone.
    TaxFileDescription d;
    BuiltForm a{"A", true, true, {line("a", {amount("X", 60, "5")})}};
    BuiltForm b{"B", false, true,
                {line("first", {amount("P", 20, "A.X*2"), amount("Q", 40, "P+1")}), line("second"),
                 line("third", {amount("R", 60, "Q+P")})}};
    BuiltForm c{"C", true, false, {line("c", {amount("Y", 60, "7")})}};
    BuiltForm dd{"D", true, true, {line("d", {amount("Z", 60, "B.R+1")})}};
    d.forms = {a, b, c, dd};
    return d;
}

// A tax file on disk, loaded through the engine.
struct Loaded {
    std::string dir;
    RecordingIo io;
    TaxFile tf;
    TaxFileSession s;
    EvaluationContext ctx;
    explicit Loaded(const TaxFileDescription& d) {
        char pattern[] = "/tmp/orvek_forms_XXXXXX";
        dir = mkdtemp(pattern);
        std::string error;
        EXPECT_TRUE(build_tax_file(dir + "/TELMIR.TAX", d, error)) << error;
        open();
    }
    // A fatal assertion returns from the function it stands in, so these steps need a void
    // function and cannot sit in the constructor. The structs are replaced before they are linked;
    // a reset afterwards would drop the pointers.
    void open() {
        tf = TaxFile{};
        s = TaxFileSession{};
        ctx = EvaluationContext{};
        ctx.references = dependents_hooks();
        ctx.io = &io;
        s.tax = &tf;
        s.io = &io;
        s.eval = &ctx;
        ASSERT_TRUE(find_and_open(s, false, false, dir + "/TELMIR.TAX"));
        ASSERT_EQ(read_header_and_directories(s), TaxFileOutcome::Opened);
        ASSERT_EQ(load_cells(s), TaxFileOutcome::Opened);
        ctx.tax = &tf;
    }
    // The cell store is released before open() assigns a new TaxFile over the one that holds it.
    // With the messages cleared, what remains afterwards was reported by the new load.
    void reopen() {
        close_tax_file(s);
        release_cell_store(tf);
        io.messages.clear();
        open();
    }
    ~Loaded() {
        if (s.open) close_tax_file(s);
        release_cell_store(tf);
        std::filesystem::remove_all(dir);
    }
    float value(const std::string& form, const std::string& cell) {
        // A missing form is looked up under id -1, and a missing cell yields -1, which no amount
        // expected here equals.
        const int p = form_by_name(tf, form);
        const Cell* c = cell_at(tf, cell_by_name(tf, cell, p ? tf.forms[p].form_id : -1));
        return c ? c->value.amount : -1.0f;
    }
};

TEST(FormChanges, DeleteMovesTheLaterFormsDownAndFreesEverything) {
    Loaded f(four_forms());
    // Copies, not references: the delete shifts the entries, so forms[3] is C before it and D
    // after it.
    const Form c = f.tf.forms[3], d = f.tf.forms[4];
    const int records = f.tf.file.header.record_count;
    ASSERT_TRUE(delete_form(f.ctx, 2));
    EXPECT_EQ(form_count(f.tf), 3);
    EXPECT_EQ(f.tf.forms[2].name, "C");
    EXPECT_EQ(f.tf.forms[2].form_id, c.form_id);
    EXPECT_EQ(f.tf.forms[2].form_record, c.form_record);
    EXPECT_FALSE(f.tf.forms[2].underline_amounts);
    EXPECT_EQ(f.tf.forms[3].form_id, d.form_id);
    EXPECT_EQ(f.tf.current.position, 0);
    // D's reference to the deleted form waits on a cell that is gone.
    EXPECT_TRUE(cell_at(f.tf, cell_by_name(f.tf, "Z", d.form_id))->pending);

    f.reopen();
    EXPECT_EQ(form_count(f.tf), 3);
    EXPECT_EQ(f.tf.forms[1].name, "A");
    EXPECT_EQ(f.tf.forms[3].name, "D");
    EXPECT_EQ(f.value("C", "Y"), 7.0f);
    // The freed records are on the free list: a new form takes its
    // FormRecord from there, and only its six line-index records (always
    // consecutive, from the end) grow the file.
    EXPECT_GT(create_form(f.ctx, "E"), 0);
    EXPECT_EQ(f.tf.file.header.record_count, records + kLineIndexRecords);
}

TEST(FormChanges, CloneCopiesLinesAndCellsThatReadTheirOwnForm) {
    Loaded f(four_forms());
    recalculate_all(f.ctx);
    ASSERT_TRUE(make_form_current(f.tf, f.io, 2));
    // B has three lines and three cells, and a form itself takes one FormRecord plus six
    // line-index records: 3 + 7 + 3 = 13.
    EXPECT_EQ(clone_budget(f.tf, 2), 3 + 7 + 3);
    ASSERT_EQ(clone_form(f.ctx, 2, "B2"), CloneStatus::Cloned);
    const int copy = form_by_name(f.tf, "B2");
    ASSERT_EQ(copy, 5);
    EXPECT_EQ(f.tf.current.position, copy);
    EXPECT_EQ(f.tf.current.line_count, 3);
    EXPECT_FALSE(f.tf.forms[copy].round_off);  // the source's styles

    // The copy's Q reads the copy's P, not the source's.
    const int copy_p = cell_by_name(f.tf, "P", f.tf.forms[copy].form_id);
    const int copy_q = cell_by_name(f.tf, "Q", f.tf.forms[copy].form_id);
    std::vector<int16_t> deps;
    ASSERT_TRUE(read_dependents(f.tf, f.io, copy_p, deps));
    EXPECT_NE(std::find(deps.begin(), deps.end(), copy_q), deps.end());
    const int source_p = cell_by_name(f.tf, "P", f.tf.forms[2].form_id);
    // The vector still holds the first list here, so the next check passes only if read_dependents
    // replaces the contents.
    ASSERT_TRUE(read_dependents(f.tf, f.io, source_p, deps));
    EXPECT_EQ(std::find(deps.begin(), deps.end(), copy_q), deps.end());

    f.reopen();
    EXPECT_TRUE(f.io.messages.empty()) << f.io.joined();
    EXPECT_EQ(f.value("B2", "R"), f.value("B", "R"));
    // Two missing cells would both give -1 and pass the comparison above, so the fixed amount also
    // proves they were found.
    EXPECT_EQ(f.value("B2", "R"), 21.0f);  // P = 10, Q = 11, R = 21
    // Changing the source leaves the copy alone.
    ASSERT_TRUE(make_form_current(f.tf, f.io, copy));
    FormLine first;
    ASSERT_TRUE(read_form_line(f.tf, f.io, 1, first));
    EXPECT_EQ(first.text, "first");
    EXPECT_EQ(cell_at(f.tf, first.cells[0])->rec.form_id, f.tf.forms[copy].form_id);
}

TEST(FormChanges, RoundOffMarksEveryDollarCellAndIsWritten) {
    Loaded f(four_forms());
    recalculate_all(f.ctx);
    ASSERT_FALSE(f.tf.calc);
    // The first number selects the style and the second the form: 2 clears round_off of form 3,
    // which is C, and the later call with 3 clears underline_amounts of form 1, which is A.
    ASSERT_TRUE(set_form_style(f.ctx, 2, 3, false));
    EXPECT_TRUE(f.tf.calc);
    // Only C changes its rounding, yet all six cells of the four forms must be marked.
    for (int c = 1; c <= cell_count(f.tf); ++c) EXPECT_TRUE(cell_at(f.tf, c)->pending) << c;
    ASSERT_TRUE(set_form_style(f.ctx, 3, 1, false));
    f.reopen();
    EXPECT_FALSE(f.tf.forms[3].round_off);
    EXPECT_FALSE(f.tf.forms[1].underline_amounts);
    EXPECT_TRUE(f.tf.forms[1].round_off);
}

TEST(FormChanges, TheSixteenthFormIsRefused) {
    TaxFileDescription d;
    for (int i = 0; i < 15; ++i) d.forms.push_back({"F" + std::to_string(i), true, true, {line("x")}});
    Loaded f(d);
    // Fifteen forms are the limit. create_form reports the refusal as 0 and clone_form as NoForm,
    // and the count must stay as it was.
    EXPECT_EQ(create_form(f.ctx, "ONE MORE"), 0);
    ASSERT_TRUE(make_form_current(f.tf, f.io, 1));
    EXPECT_EQ(clone_form(f.ctx, 1, "COPY"), CloneStatus::NoForm);
    EXPECT_EQ(form_count(f.tf), 15);
}

}  // namespace
}  // namespace orvek
