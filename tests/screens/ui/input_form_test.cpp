/*
 * Drives input forms with scripted keys and checks the screen, the caller's strings and the value
 * the run returns. Sample builds a four-field form over its own strings; apart from the movement
 * table, the tests open, run or nest such forms and close them again. A run returns the index of
 * the button that ended it, so with Sample's own buttons 0 means Ok and 1 means Cancel. A check
 * queued along with a key runs before that key takes effect, so it sees the result of the keys
 * before it. The last test replaces the rig with a device that refills itself with random keys.
 */
#include "ui/input_form.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/fields_rig.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"

namespace orvek {
namespace {

using test::FieldsRig;

// A small form: Name and Age on row 1, Married on row 2, Notes on row 4.
struct Sample {
    // The descriptors below hold the addresses of these strings and the handlers capture this, so
    // a Sample has to stay where it was built: a copy's form would still write to the original's
    // strings and log.
    std::string name = "Smith", age = "42", married = "no", notes = "";
    std::vector<std::string> log;  // handler calls: "<field>:<reason>"
    InputForm form;
    Sample() {
        form.title = " Person ";
        form.row = 3;
        form.col = 5;
        form.height = 12;
        form.width = 60;
        auto field = [&](int row, int col, const char* label, int max, std::string* v, const char* help) {
            FieldDescriptor f;
            f.row = row;
            f.label_col = col;
            f.label = label;
            f.max_length = max;
            f.value = v;
            f.help = help;
            // Returning true accepts the value or the move; tests that need a refusal replace the
            // handler before running the form.
            f.handler = [this](Ui&, InputForm&, int i, int reason) {
                log.push_back(std::to_string(i) + ":" + std::to_string(reason));
                return true;
            };
            form.fields.push_back(f);
        };
        field(1, 1, "Name", 10, &name, "Family name.");
        field(1, 30, "Age", 3, &age, "Age in years.");
        field(2, 1, "Married", 3, &married, "Yes or No.");
        // back() is Married only until the next field is added, so this has to stay ahead of the
        // Notes line.
        form.fields.back().flags |= kFieldYesNo;
        field(4, -12, "Notes", 20, &notes, "Anything else.");
        form.fields[1].flags |= kFieldNumeric;
        form.buttons.push_back({"Ok", kButtonEnter, nullptr, 0, false});
        form.buttons.push_back({"Cancel", kButtonEsc, nullptr, 0, false});
    }
};

TEST(InputForm, LayoutLabelsAndColours) {
    FieldsRig rig("<Esc>");
    Sample s;
    ASSERT_EQ(open_input_form(rig.ui, s.form), 1);
    // Inside of the frame starts at row 4, column 6.
    EXPECT_EQ(s.form.inner_top, 4);
    EXPECT_EQ(s.form.inner_left, 6);
    // Screen columns count from 1 but the row text from 0, so offset 5 is column 6. The 18 cells
    // are the 6 of the label, the 10 of the value's maximum length and 2 blanks beyond it.
    EXPECT_EQ(rig.row(4).substr(5, 18), "Name: Smith       ");
    EXPECT_EQ(field_screen_col(s.form, 0), 6 + 6);
    // Label column 30 is offset 29 from the inside edge, and "Age: " takes 5 more cells, so the
    // value starts at column 40.
    EXPECT_EQ(field_screen_col(s.form, 1), 6 + 29 + 5);
    // A negative label column right-aligns the label before it.
    EXPECT_EQ(field_screen_col(s.form, 3), 6 + 11);
    // Column -12 puts the value at inside offset 11, screen column 17; the seven cells of "Notes:
    // " fill columns 10 to 16 just before it.
    EXPECT_EQ(rig.row(7).substr(9, 7), "Notes: ");
    // The current field in the field colour, the others normal.
    EXPECT_EQ(rig.attr(4, 12), field_colour(rig.ui));
    EXPECT_EQ(rig.attr(4, 40), role_attr(rig.ui, kRoleNormal));
    EXPECT_EQ(rig.attr(4, 6), role_attr(rig.ui, kRoleNormal));
    // The title in the top frame line; the help of the current field on row 24.
    auto [tr, tc] = rig.find(" Person ");
    EXPECT_EQ(tr, 3);
    EXPECT_EQ(rig.row(24).substr(0, 12), "Family name.");
    // Buttons along the bottom inside row.
    EXPECT_EQ(rig.find(" Ok ").first, 4 + 10 - 2);
    // The Esc queued at the start is consumed only here, after the layout checks, and presses
    // Cancel, the button at index 1.
    EXPECT_EQ(run_input_form(rig.ui, s.form), 1);
    close_input_form(rig.ui, s.form);
    EXPECT_TRUE(rig.ui.screen.windows.empty());
    EXPECT_TRUE(rig.ui.screen.saves.empty());
    EXPECT_EQ(gadget_table(rig.ui).highest, 0);
}

TEST(InputForm, WalkingFieldsWithHelpLines) {
    struct Step {
        const char* key;
        int field;
        const char* help;
    };
    const Step steps[] = {
        {"<Tab>", 1, "Age in years."},   {"<Tab>", 2, "Yes or No."},     {"<Tab>", 3, "Anything else."},
        {"<Tab>", 0, "Family name."},    // wraps to the first
        {"<S-Tab>", 3, "Anything else."}, {"<Left>", 2, "Yes or No."},   {"<Right>", 3, "Anything else."},
        {"<Up>", 2, "Yes or No."},       {"<Up>", 0, "Family name."},    // nearest column on the row above
        {"<Up>", 3, "Anything else."},   // from the top: the last field
        {"<Down>", 0, "Family name."},   // from the bottom: the first
        {"<End>", 3, "Anything else."},  {"<PgUp>", 0, "Family name."},  {"<PgDn>", 3, "Anything else."},
        {"<Home>", 0, "Family name."},
    };
    FieldsRig rig;
    Sample s;
    ASSERT_EQ(open_input_form(rig.ui, s.form), 1);
    // Starts at -1 because the first callback runs before any key has been handled and has nothing
    // to check. From then on the callback queued with key n checks the row for key n-1; the last
    // row is covered by the Esc step below, for the current field only.
    int step = -1;
    for (const auto& st : steps) {
        rig.then(st.key, [&rig, &s, &steps, &step] {
            if (step >= 0) {
                EXPECT_EQ(s.form.current, steps[step].field) << "after step " << step;
                std::string help = steps[step].help;
                // The extra blank catches leftovers of a longer text: "Yes or No." drawn over "Age
                // in years." without clearing would be followed by an "r".
                EXPECT_EQ(rig.row(24).substr(0, help.size() + 1), help + " ") << "after step " << step;
                int r = field_screen_row(s.form, s.form.current), c = field_screen_col(s.form, s.form.current);
                EXPECT_EQ(rig.attr(r, c), field_colour(rig.ui)) << "after step " << step;
            }
            ++step;
        });
    }
    rig.then("<Esc>", [&] { EXPECT_EQ(s.form.current, 0); });
    EXPECT_EQ(run_input_form(rig.ui, s.form), 1);
    // A callback that never ran would fail nothing by itself, so the test also has to prove that
    // every queued step was used up.
    EXPECT_TRUE(rig.steps_done());
    EXPECT_TRUE(s.log.empty());  // no field asks for its handler on plain moves
    close_input_form(rig.ui, s.form);
}

TEST(InputForm, MovementTable) {
    Sample s;
    s.form.fields[2].flags &= ~kFieldActive;  // Married skipped
    s.form.fields[0].next = 3;                // Name jumps to Notes
    EXPECT_EQ(next_field(s.form, 0), 3);
    EXPECT_EQ(next_field(s.form, 1), 3);
    // Going back ignores Name's jump and only skips the inactive Married, which leads from Notes
    // to Age.
    EXPECT_EQ(prev_field(s.form, 3), 1);
    // Row 2 holds nothing but the inactive Married, so the search goes on to row 4.
    EXPECT_EQ(field_below(s.form, 0), 3);
    EXPECT_EQ(field_above(s.form, 3), 0);  // column distance prefers Name over Age
    s.form.shown = 2;                         // Notes hidden
    EXPECT_EQ(last_field(s.form), 1);
    // Name's jump target, Notes, is now hidden, so the jump is dropped and the ordinary order
    // gives Age.
    EXPECT_EQ(next_field(s.form, 0), 1);
}

TEST(InputForm, EditingTypingReplacesEnterMovesOn) {
    // The first letter typed replaces the whole old value: "J" discards "Smith" and "7" discards
    // "42". Enter and Tab both accept an edit and move on, so the last Enter arrives on Married
    // with no edit open and acts as the button key.
    FieldsRig rig("Jones<Enter>7<Tab><Enter>");
    Sample s;
    open_input_form(rig.ui, s.form);
    EXPECT_EQ(run_input_form(rig.ui, s.form), 0);  // the final Enter presses Ok
    close_input_form(rig.ui, s.form);
    EXPECT_EQ(s.name, "Jones");
    EXPECT_EQ(s.age, "7");
    // Each accepted edit asks its handler once with reason 64, none on the moves after.
    EXPECT_EQ(s.log, (std::vector<std::string>{"0:64", "1:64"}));
}

TEST(InputForm, RefusingHandlerKeepsTheUserInTheField) {
    // The first Enter is refused and editing goes on with "abc" still there. End then moves the
    // cursor within the text; outside an edit it would jump to the last field and "Lee" would land
    // in Notes.
    FieldsRig rig("abc<Enter><End><BS><BS><BS>Lee<Enter><Esc>");
    Sample s;
    int calls = 0;
    s.form.fields[0].handler = [&](Ui&, InputForm& f, int i, int) {
        ++calls;
        // The handler reads the new text through the value pointer, so the edit has to be stored
        // before the handler is asked.
        return f.fields[i].value->find("abc") == std::string::npos;
    };
    open_input_form(rig.ui, s.form);
    EXPECT_EQ(run_input_form(rig.ui, s.form), 1);
    close_input_form(rig.ui, s.form);
    EXPECT_EQ(s.name, "Lee");
    EXPECT_EQ(calls, 2);
}

TEST(InputForm, CancelledEditPutsTheValueBack) {
    FieldsRig rig("xyz<Esc>y<Esc>");
    Sample s;
    open_input_form(rig.ui, s.form);
    run_input_form(rig.ui, s.form);
    close_input_form(rig.ui, s.form);
    EXPECT_EQ(s.name, "Smith");
}

TEST(InputForm, LeaveHandlerOnMoveCanRefuse) {
    FieldsRig rig("<Tab><Tab><Esc>");
    Sample s;
    int asked = 0;
    s.form.fields[0].flags |= kFieldCallOnLeave;
    s.form.fields[0].handler = [&](Ui&, InputForm&, int, int reason) {
        EXPECT_EQ(reason, kFieldLeft);
        return ++asked > 1;  // the first move is refused
    };
    int at_esc = -1;
    rig.then("", nullptr);
    open_input_form(rig.ui, s.form);
    // Records the current field at the moment Esc presses Cancel; returning true lets the form
    // close. Of the two Tabs the first is refused and the second moves from Name to Age, hence 1.
    s.form.buttons[1].callback = [&](Ui&, InputForm& f, int) {
        at_esc = f.current;
        return true;
    };
    run_input_form(rig.ui, s.form);
    close_input_form(rig.ui, s.form);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(at_esc, 1);
}

TEST(InputForm, ChoiceListPreselectsAndCopies) {
    FieldsRig rig;
    Sample s;
    // Set before opening, so that the form starts on Married, the field with choices.
    s.form.current = 2;
    rig.then("<C-l>");
    rig.then("y", [&] {
        auto [r, c] = rig.find("=>N-No");  // "no" pre-selects "No"
        EXPECT_GT(r, 0);
        EXPECT_TRUE(rig.on_screen("Q-no change"));
        EXPECT_TRUE(rig.on_screen("Yes or No."));
    });
    rig.then("<Esc>", [&] { EXPECT_EQ(s.form.current, 3); });  // accepted: next field
    open_input_form(rig.ui, s.form);
    run_input_form(rig.ui, s.form);
    close_input_form(rig.ui, s.form);
    EXPECT_EQ(s.married, "Yes");
    // A choice from the list reports to the handler just as a typed edit does, once and with the
    // same reason.
    EXPECT_EQ(s.log, std::vector<std::string>{"2:64"});
    EXPECT_TRUE(rig.steps_done());
}

TEST(InputForm, ChoiceWhileEditingIsPasted) {
    // The "x" opens an edit and the list is called up from inside it; the choice must replace the
    // typed text, giving "Yes" and not "xYes".
    FieldsRig rig("x<C-l>y<Esc>");
    Sample s;
    s.form.current = 2;
    open_input_form(rig.ui, s.form);
    run_input_form(rig.ui, s.form);
    close_input_form(rig.ui, s.form);
    EXPECT_EQ(s.married, "Yes");
}

TEST(InputForm, ButtonsHotKeysAndHelpMenu) {
    FieldsRig rig;
    Sample s;
    // Both labels begin with Q. The first button gets that letter and the second falls back to its
    // next one, U, which is why Alt-U presses Query below.
    s.form.buttons = {{"Quit", kButtonEsc, nullptr, 0, false}, {"Query", 0, nullptr, 0, false}};
    int queried = 0;
    s.form.buttons[1].callback = [&](Ui&, InputForm&, int) {
        ++queried;
        return false;  // stays open
    };
    rig.then("<A-u>");
    rig.then("<F1>", [&] { EXPECT_EQ(queried, 1); });
    rig.then("e", [&] {
        EXPECT_TRUE(rig.on_screen("E-last field"));
        EXPECT_TRUE(rig.on_screen("H-first field"));
        EXPECT_TRUE(rig.on_screen("Q-cancel form"));
        EXPECT_TRUE(rig.on_screen("Z-calculator"));
        EXPECT_FALSE(rig.on_screen("L-list choices"));  // Name has no choices
    });
    // The "e" picked "last field" from the help menu, so the current field is Notes before Alt-Q
    // ends the form.
    rig.then("<A-q>", [&] { EXPECT_EQ(s.form.current, 3); });
    open_input_form(rig.ui, s.form);
    EXPECT_EQ(find_gadget(rig.ui, s.form.buttons[0].gadget)->hot_letter, 'Q');
    EXPECT_EQ(find_gadget(rig.ui, s.form.buttons[1].gadget)->hot_letter, 'U');
    EXPECT_EQ(run_input_form(rig.ui, s.form), 0);
    close_input_form(rig.ui, s.form);
    EXPECT_TRUE(rig.steps_done());
}

TEST(InputForm, ShownFieldsAndNesting) {
    FieldsRig rig;
    Sample a, b;
    b.form.row = 8;
    ASSERT_EQ(open_input_form(rig.ui, a.form), 1);
    // Two shown fields leave Name and Age; -1 brings all of them back.
    set_shown_fields(rig.ui, a.form, 2);
    EXPECT_FALSE(rig.on_screen("Married"));
    set_shown_fields(rig.ui, a.form, -1);
    EXPECT_TRUE(rig.on_screen("Married"));
    // Opening returns the nesting depth, or 0 when refused. The new form switches off the one
    // beneath it together with its buttons, and closing it switches them on again.
    ASSERT_EQ(open_input_form(rig.ui, b.form), 2);
    EXPECT_FALSE(a.form.flags & kFormActive);
    EXPECT_FALSE(find_gadget(rig.ui, a.form.buttons[0].gadget)->flags & kGadgetActive);
    close_input_form(rig.ui, b.form);
    EXPECT_TRUE(a.form.flags & kFormActive);
    EXPECT_TRUE(find_gadget(rig.ui, a.form.buttons[0].gadget)->flags & kGadgetActive);
    Sample c, d, e;
    EXPECT_EQ(open_input_form(rig.ui, b.form), 2);
    EXPECT_EQ(open_input_form(rig.ui, c.form), 3);
    EXPECT_EQ(open_input_form(rig.ui, d.form), 4);
    EXPECT_EQ(open_input_form(rig.ui, e.form), 0);  // four at most
    // Closed innermost first; e was never opened, so it is not closed.
    close_input_form(rig.ui, d.form);
    close_input_form(rig.ui, c.form);
    close_input_form(rig.ui, b.form);
    close_input_form(rig.ui, a.form);
    EXPECT_TRUE(rig.ui.screen.windows.empty());
    EXPECT_TRUE(rig.ui.screen.saves.empty());
}

// Any key sequence: nothing crashes, and every window and save is gone at the end.
TEST(InputForm, RandomKeysLeaveTheStacksBalanced) {
    static const char* pool[] = {
        "a", "Z", "5", "$", " ", ".", "<Enter>", "<Esc>", "<Tab>", "<S-Tab>", "<Up>", "<Down>", "<Left>",
        "<Right>", "<Home>", "<End>", "<PgUp>", "<PgDn>", "<Ins>", "<Del>", "<BS>", "<C-BS>", "<C-Left>",
        "<C-Right>", "<F1>", "<F2>", "<F5>", "<C-l>", "<C-a>", "<C-q>", "<A-q>", "<A-u>", "<A-o>", "<A-c>",
        "y", "n", "q", "s", "\xC3\x91", "<S-F3>", "<click:5,14>", "<click:12,20>", "<rclick>",
    };
    // The fixed seed repeats the same key sequence on each run with the same standard library, so
    // a failure can be reproduced.
    std::mt19937 rng(20240917);
    std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
    constexpr int kBatches = 60, kBatchSize = 40;
    int batches = 0;
    HeadlessOptions o;
    // Called when the device runs out of keys. The first 60 refills are 40 random picks each, 2400
    // in all; later ones only try to get out of whatever is open, with a limit so that a form that
    // never closes fails instead of looping forever.
    o.on_exhausted = [&](HeadlessDevice& d) {
        std::string keys;
        if (batches < kBatches) {
            for (int i = 0; i < kBatchSize; ++i) keys += pool[pick(rng)];
        } else {
            // Wind down: leave questions, menus, fields and the form.
            if (batches > kBatches + 200) throw std::runtime_error("the form never closed");
            keys = "<Esc><Enter><Enter>";
        }
        ++batches;
        std::string error;
        // A fatal assertion here returns from this lambda only, not from the test.
        ASSERT_TRUE(d.add_script(keys, error)) << error;
    };
    auto dev = make_headless("", nullptr, o);
    Ui ui;
    // The Ui merely points at the device. dev is declared first and so is destroyed after ui.
    ui.device = dev.get();
    apply_colour_set(ui, 0);
    clear_screen(ui);
    detect_mouse(ui);
    int rounds = 0;
    // Random keys may close a form in the middle of a batch; the keys left over then go to the
    // next Sample. The form open when the batches run out is ended by the wind-down keys.
    while (batches < kBatches) {
        Sample s;
        s.form.buttons.push_back({"List", kButtonList, nullptr, 0, true});
        ASSERT_EQ(open_input_form(ui, s.form), 1);
        run_input_form(ui, s.form);
        close_input_form(ui, s.form);
        ++rounds;
        // Checked after every form, so an imbalance shows up in the round that caused it.
        EXPECT_TRUE(ui.screen.windows.empty());
        EXPECT_TRUE(ui.screen.saves.empty());
        EXPECT_EQ(edit_depth(ui), 0);
        EXPECT_EQ(gadget_table(ui).highest, 0);
        EXPECT_TRUE(gadget_table(ui).saved.empty());
        // size() counts bytes, so the limit of 10 has to hold even though the pool contains a
        // two-byte character.
        EXPECT_LE(int(s.name.size()), 10);
        EXPECT_LE(int(s.age.size()), 3);
        for (char c : s.age) EXPECT_NE(std::string(kNumericChars).find(c), std::string::npos);
    }
    // More than one round shows that random keys alone closed at least one form, not just the
    // wind-down.
    EXPECT_GT(rounds, 1);
}

}  // namespace
}  // namespace orvek
