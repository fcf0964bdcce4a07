#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equations/dependents.h"
#include "support/load_rig.h"
#include "support/headless_ui.h"
#include "taxfile/validate.h"
#include "ui/keyboard.h"

namespace orvek {
namespace {

using testing::LoadRig;
using testing::TempDir;

// Each stage: the cleared screen, title on row 10 and label on row 11 in
// the background colour, the counter at its column in colour role 0.
TEST(ValidateScreen, StageTitlesLabelsAndCounters) {
    struct Row {
        ProgressKind kind;
        int title_col;
        std::string title;
        int label_col;
        std::string label;
        int field;
        int counter_col;
        std::string counter;  // for 7 to go
    };
    const std::vector<Row> rows = {
        {ProgressKind::CheckingCrossLinks, 27, " Checking for cross links. ", 30, " Number to go:       ", 0, 45, "   7"},
        {ProgressKind::CheckingDependentsPass1, 23, " Checking cell dependents - Pass 1. ", 30, " Number to go:       ", 0,
         45, "   7"},
        {ProgressKind::CheckingDependentsPass2, 23, " Checking cell dependents - Pass 2. ", 30, " Number to go:       ", 0,
         45, "   7"},
        {ProgressKind::CheckingFormReferences, 22, " Checking form cell references. ", 19,
         " Number to go Forms:     Lines: ", 0, 41, " 7"},
        {ProgressKind::CheckingFormReferences, 22, " Checking form cell references. ", 19,
         " Number to go Forms:     Lines: ", 1, 52, "   7"},
        {ProgressKind::CheckingUnreferencedCells, 24, " Checking for unreferenced cells. ", 30, " Number to go:       ", 0,
         45, "   7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        test::HeadlessUi h;
        put_str(h.ui, 5, 1, 0x4F, "left over from before");
        h.io.progress_begin(row.kind);
        h.io.progress_count(row.kind, row.field, 7);
        h.io.draw_counts();  // as before the screen is next shown
        EXPECT_EQ(read_text(h.ui, 5, 1, 21), std::string(21, ' '));
        EXPECT_EQ(read_text(h.ui, 10, row.title_col, static_cast<int>(row.title.size())), row.title);
        EXPECT_EQ(read_text(h.ui, 11, row.label_col, 14), row.label.substr(0, 14));
        EXPECT_EQ(read_attr(h.ui, 10, row.title_col), role_attr(h.ui, kRoleBackground));
        EXPECT_EQ(read_text(h.ui, 11, row.counter_col, static_cast<int>(row.counter.size())), row.counter);
        EXPECT_EQ(read_attr(h.ui, 11, row.counter_col + static_cast<int>(row.counter.size()) - 1),
                  role_attr(h.ui, kRoleStatus));
        h.io.progress_end(row.kind);
    }
}

// The pointer is hidden from the first stage to the end of the last, and
// comes back as it was.
TEST(ValidateScreen, PointerHiddenWhileValidationRuns) {
    test::HeadlessSetup setup;
    setup.mouse = true;
    test::HeadlessUi h("", setup);
    pointer_state(h.ui, 4 | 8);
    const ProgressKind stages[] = {ProgressKind::CheckingCrossLinks, ProgressKind::CheckingDependentsPass1,
                                   ProgressKind::CheckingDependentsPass2, ProgressKind::CheckingFormReferences,
                                   ProgressKind::CheckingUnreferencedCells};
    for (ProgressKind kind : stages) {
        h.io.progress_begin(kind);
        EXPECT_FALSE(h.ui.keys.pointer_shown);
        h.io.progress_end(kind);
    }
    EXPECT_TRUE(h.ui.keys.pointer_shown);
    EXPECT_TRUE(h.ui.keys.click_mode);
}

// A version "A" file: Proceed converts it, validation runs without the
// backup question, and the file no longer says that it needs validating,
// neither now nor at the next open.
TEST(ValidateScreen, ConvertedFileIsValidatedOnce) {
    TempDir dir;
    TaxFileDescription d;
    BuiltForm form;
    form.name = "Old";
    BuiltLine line;
    line.text = "Line";
    BuiltCell a;
    a.name = "A";
    a.content = "5";
    BuiltCell b;
    b.name = "B";
    b.column = 20;
    b.content = "A*2";
    line.cells = {a, b};
    form.lines = {line};
    d.forms = {form};
    std::string error;
    ASSERT_TRUE(build_tax_file(dir.file(), d, error)) << error;
    ASSERT_TRUE(make_version_a(dir.file(), error)) << error;

    {
        LoadRig rig;
        EvaluationContext ctx;
        ctx.tax = &rig.tf;
        ctx.io = &rig.io;
        ctx.references = dependents_hooks();
        rig.s.eval = &ctx;
        rig.s.validate_after_conversion = true;
        rig.answers = {"<Enter>", "<Enter>"};  // the name prompt, then Proceed
        ASSERT_TRUE(rig.open_and_load(dir.file()));
        EXPECT_FALSE(rig.saw("Before validating"));
        EXPECT_FALSE(rig.saw("This file needs to be validated")) << rig.shown();
        EXPECT_EQ(rig.tf.file.header.needs_validation, false);
    }
    EXPECT_EQ(testing::word_at(testing::file_bytes(dir.file()), 24), 0);
    LoadRig again;
    ASSERT_TRUE(again.open_and_load(dir.file()));
    EXPECT_FALSE(again.saw("This file needs to be validated"));
    EXPECT_FALSE(again.saw("CAUTION"));
}

}  // namespace
}  // namespace orvek
