#include "printing/print_forms_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/print_output_screen.h"
#include "support/print_rig.h"
#include "support/fields_rig.h"
#include "support/tax_model.h"
#include "ui/screen_io.h"

namespace orvek {
namespace {

using test::FieldsRig;
using test::ScratchDir;

// Two forms of one line each, printed to TELMIR.OUT through the program's screen.
struct CommandRig {
    FieldsRig rig;
    testing::TaxModel model;
    ScratchDir dir;
    Preferences prefs;
    // Built from rig.ui, so rig has to be declared above it. The job and the callbacks keep
    // pointers into this object, so a copy would still work on the original's members.
    ScreenIo io{rig.ui};
    PrintJob job;
    PrintFormsCommand command;
    // Indexed by form number from 1; entry 0 stays empty.
    std::vector<std::vector<FormLine>> lines{{}, {}, {}};
    int recalculated = 0;
    bool calc_after_recalc = false;

    CommandRig() {
        prefs.destination = kDestFile;
        job.prefs = &prefs;
        job.io = &io;
        job.directory = dir.path;
        for (const char* name : {"ONE", "TWO"}) {
            model.add_form(name);
            FormLine l;
            l.text = std::string("Form ") + name;
            // The count just after add_form is the new form's number: ONE goes to lines[1] and TWO
            // to lines[2].
            lines[form_count(model.tf)].push_back(l);
        }
        command.tax = &model.tf;
        command.job = &job;
        command.source.tax = &model.tf;
        command.source.make_current = [this](int p) {
            model.tf.current.position = p;
            model.tf.current.line_count = int(lines[p].size());
            return true;
        };
        // Reads from the form that make_current chose last, so that call has to come first. Lines
        // are numbered from 1.
        command.source.read_line = [this](int k, FormLine& l) {
            l = lines[model.tf.current.position][k - 1];
            return true;
        };
        command.recalculate = [this](Ui&) {
            ++recalculated;
            // Leaving the flag set plays a recalculation that could not finish, which brings up
            // the second question.
            model.tf.calc = calc_after_recalc;
        };
    }
    std::string out() const { return dir.read("TELMIR.OUT"); }
};

TEST(PrintFormsCommand, RecalculationQuestion) {
    struct Case {
        const char* keys;  // to the first question, then to the second if asked
        bool still_pending;
        int recalculated;
        bool printed;
    };
    const Case cases[] = {
        {"<Esc>", false, 0, false},        // Cancel prints nothing
        {"n", false, 0, true},             // No prints without recalculating
        {"y", false, 1, true},
        {"y", true, 1, false},             // then No to "Print anyway?"
    };
    for (const auto& c : cases) {
        CommandRig r;
        // The pending flag is what makes the command ask before printing.
        r.model.tf.calc = true;
        r.calc_after_recalc = c.still_pending;
        r.rig.then(c.keys, [&] {
            EXPECT_TRUE(r.rig.in_box("Not all cells have current values. Re-calculate before printing?"));
        });
        if (c.still_pending)
            r.rig.then("n", [&] { EXPECT_TRUE(r.rig.in_box("Not all cells could be calculated. Print anyway?")); });
        // The choosers come up only when printing goes ahead. Queued for the other cases, these
        // steps would never be used.
        if (c.printed) {
            r.rig.then("<Enter>", [&] { EXPECT_TRUE(r.rig.on_screen("Print which form(s)?")); });
            r.rig.then("<Enter>", [&] { EXPECT_TRUE(r.rig.on_screen("Choose a printing style.")); });
        }
        print_forms(r.rig.ui, r.command);
        EXPECT_TRUE(r.rig.steps_done()) << c.keys;
        EXPECT_EQ(r.recalculated, c.recalculated) << c.keys;
        EXPECT_EQ(r.dir.exists("TELMIR.OUT"), c.printed) << c.keys;
    }
}

TEST(PrintFormsCommand, AllFormsOrOneAndTheStyleIsRemembered) {
    CommandRig r;
    r.rig.then("<Enter>");          // All Forms
    r.rig.then("<Down><Enter>");    // style 3
    print_forms(r.rig.ui, r.command);
    // Each 8-character text is padded with 70 blanks to 78 characters, and each form is followed
    // by its own form feed mark.
    EXPECT_EQ(r.out(), "Form ONE" + std::string(70, ' ') + "\r\n<< FORM FEED >>\r\nForm TWO" + std::string(70, ' ') +
                           "\r\n<< FORM FEED >>\r\n");
    EXPECT_EQ(r.command.style, kStyleFootnotes);

    CommandRig one;
    // The style chooser starts on the remembered style, so a plain Enter is enough to take it.
    one.command.style = kStyleFootnotes;
    // The list starts on All Forms; two Downs pass ONE and reach TWO.
    one.rig.then("<Down><Down><Enter>");  // the second form
    one.rig.then("<Enter>", [&] { EXPECT_TRUE(one.rig.on_screen("=>")); });
    print_forms(one.rig.ui, one.command);
    EXPECT_EQ(one.out(), "Form TWO" + std::string(70, ' ') + "\r\n<< FORM FEED >>\r\n");
    EXPECT_TRUE(one.rig.steps_done());
    // The chooser starts on the form printed last.
    one.rig.then("<Esc>", [&] { EXPECT_TRUE(one.rig.on_screen("=>T-TWO")); });
    print_forms(one.rig.ui, one.command);
    EXPECT_EQ(one.command.own_chooser.remembered, 2);
}

TEST(PrintFormsCommand, NoForms) {
    CommandRig r;
    // Only the count is cleared; the forms added by the rig are still in the model.
    r.model.tf.file.header.form_count = 0;
    r.rig.then("<Enter>", [&] { EXPECT_TRUE(r.rig.in_box("There are no forms defined.")); });
    print_forms(r.rig.ui, r.command);
    EXPECT_TRUE(r.rig.steps_done());
    EXPECT_FALSE(r.dir.exists("TELMIR.OUT"));
}

}  // namespace
}  // namespace orvek
