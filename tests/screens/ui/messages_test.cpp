#include "ui/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/fields_rig.h"
#include "ui/gadgets.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace orvek {
namespace {

using test::FieldsRig;

std::vector<std::string> wrapped(std::string_view text, int width) {
    std::vector<std::string> out;
    for (const auto& l : wrap(text, width)) out.emplace_back(text.substr(l.start, l.length));
    return out;
}

TEST(Wrap, Lines) {
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", 10, {}},
        {"short", 10, {"short"}},
        {"exactly10!", 10, {"exactly10!"}},
        // The last blank of the span lies in its second half: the line ends there.
        {"aaaaaa bbbbbb", 10, {"aaaaaa ", "bbbbbb"}},
        // The only blank is in the first half: cut at the full width.
        {"aa bbbbbbbbbbbb", 10, {"aa bbbbbbb", "bbbbb"}},
        // A blank exactly at start + width - width / 2 still counts.
        {"abcde fghijkl", 10, {"abcde ", "fghijkl"}},
        {"abcd efghijklm", 10, {"abcd efghi", "jklm"}},
        // A newline ends the line and is skipped.
        {"one\ntwo", 10, {"one", "two"}},
        {"one\n\ntwo", 10, {"one", "", "two"}},
        // A newline right after a full line is skipped, not an empty line.
        {"abcdefghij\nk", 10, {"abcdefghij", "k"}},
        // Widths below 5 are taken as 5.
        {"abcdefgh", 2, {"abcde", "fgh"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrapped(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

TEST(Wrap, LongTextCoversEveryCharacterOnce) {
    std::string text;
    while (text.size() < 200) text += "lorem ipsum dolor sit amet ";
    text.resize(200);
    int expect_start = 0;
    const auto lines = wrap(text, 33);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        EXPECT_EQ(l.start, expect_start);
        EXPECT_LE(l.length, 33);
        if (i + 1 < lines.size()) {
            EXPECT_GT(l.length, 16);  // breaks only in the second half of the span
            EXPECT_EQ(text[l.start + l.length - 1], ' ');
        }
        expect_start = l.start + l.length;
    }
    EXPECT_EQ(expect_start, 200);
}

TEST(MessageBox, OneButtonClosesOnSpaceEnterAndHotLetter) {
    struct Case {
        const char* keys;
        int beeps;  // keys that chose nothing beep
    };
    const Case cases[] = {
        {" ", 0},
        {"<Enter>", 0},  // the default button through the keyboard's Enter
        {"o", 0},
        {"O", 0},
        {"<A-o>", 0},
        {"x<Tab><Esc> ", 3},
    };
    for (const auto& c : cases) {
        FieldsRig rig(c.keys);
        EXPECT_EQ(message_box(rig.ui, 0, "", "Hello", {"%D Ok "}), 0) << c.keys;
        EXPECT_EQ(rig.beeps(), c.beeps) << c.keys;
        EXPECT_TRUE(rig.ui.screen.windows.empty());
        EXPECT_TRUE(rig.ui.screen.saves.empty());
        EXPECT_EQ(gadget_table(rig.ui).highest, 0) << "buttons freed";
    }
}

TEST(MessageBox, QueuedEnterChoosesTheDefaultButton) {
    FieldsRig rig;
    push_key_back(rig.ui, kKeyEnter, 0);
    EXPECT_EQ(message_box(rig.ui, 0, "", "Which?", {"One", "%DTwo", "Three"}), 1);
}

TEST(MessageBox, EnterWithoutDefaultButtonBeeps) {
    FieldsRig rig("<Enter>t");
    EXPECT_EQ(message_box(rig.ui, 0, "", "Which?", {"One", "Two"}), 1);
    EXPECT_EQ(rig.beeps(), 1);
}

TEST(MessageBox, HotLettersQuitAndQuery) {
    EXPECT_EQ(choose_hot_letters({"Quit", "Query"}), "QU");
    EXPECT_EQ(choose_hot_letters({" Ok "}), "O");
    EXPECT_EQ(choose_hot_letters({"Proceed", "Cancel Request"}), "PC");
    EXPECT_EQ(choose_hot_letters({"cHar ins/del mode"}), "H");
    EXPECT_EQ(choose_hot_letters({"saVings names"}), "V");
    // No capital left: the first free upper-cased character, blanks never count.
    EXPECT_EQ(choose_hot_letters({"Ab", "AB", "a b"}), std::string("AB\0", 3));

    FieldsRig rig("u");
    EXPECT_EQ(message_box(rig.ui, 0, "", "Leave?", {"Quit", "Query"}), 1);
}

TEST(MessageBox, LayoutTitleTextAndButtons) {
    FieldsRig rig;
    std::string text(200, 'x');
    for (size_t i = 7; i < text.size(); i += 8) text[i] = ' ';
    rig.then("<Enter>", [&] {
        ASSERT_EQ(rig.ui.screen.windows.size(), 1u);
        const Window& w = rig.ui.screen.windows[0];
        EXPECT_EQ(w.width, 35);  // one button: the narrowest box
        // Title centred on the first inside row in the highlight role.
        auto [tr, tc] = rig.find(" Error ");
        EXPECT_EQ(tr, w.top);
        EXPECT_EQ(tc, w.left + (35 - 7) / 2);
        EXPECT_EQ(rig.attr(tr, tc), role_attr(rig.ui, kRoleHighlight));
        // The text wraps at 33 columns, one column in from the frame.
        const int lines = int(wrap(text, 33).size());
        EXPECT_EQ(w.height, lines + 2 + 3);
        for (int i = 0; i < lines; ++i) {
            std::string r = rig.row(w.top + 1 + i).substr(w.left - 1, 35);
            EXPECT_EQ(r[0], ' ');
            EXPECT_EQ(r[34], ' ');
        }
        // The button's label row, two rows below the last text line, centred.
        auto [br, bc] = rig.find(" Ok ");
        EXPECT_EQ(br, w.top + 1 + lines + 2);
        EXPECT_EQ(bc, w.left + (35 - 6) / 2 + 1);
    });
    error_box(rig.ui, text);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(rig.beeps(), 1);  // the error beep
}

TEST(MessageBox, ManyButtonsWidenTheBox) {
    FieldsRig rig;
    std::vector<std::string> labels = {"Alpha123", "Bravo123", "Charlie1", "Delta123", "Echo1234"};
    rig.then("e", [&] {
        ASSERT_EQ(rig.ui.screen.windows.size(), 1u);
        EXPECT_EQ(rig.ui.screen.windows[0].width, 2 * 5 + 5 * 12);
        // Buttons spread with spacing (70 - 60) / 5 = 2 from column (70 - 4*2 - 60) / 2 + 1.
        const Window& w = rig.ui.screen.windows[0];
        auto [r1, c1] = rig.find("Alpha123");
        auto [r2, c2] = rig.find("Bravo123");
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(c1, w.left + 1 + 2);   // button at inside column 2, label 2 further in
        EXPECT_EQ(c2 - c1, 12 + 2);
    });
    EXPECT_EQ(message_box(rig.ui, 0, "", std::string(100, 'y'), labels), 4);
}

TEST(MessageBox, PlacementFlags) {
    struct Case {
        int flags;
        int top;  // inside top row; 0: centred
    };
    for (auto c : {Case{kBoxTop, 2}, Case{kBoxBottom, 25 - 1 - 5}, Case{0, 0}}) {
        FieldsRig rig;
        int seen = -1, height = 0;
        rig.then(" ", [&] {
            seen = rig.ui.screen.windows.at(0).top;
            height = rig.ui.screen.windows.at(0).height;
        });
        note_box_at(rig.ui, c.flags, "Note");
        EXPECT_EQ(height, 5);  // one text line, no title, a button
        EXPECT_EQ(seen, c.top ? c.top : (25 - height) / 2 + 1) << c.flags;
    }
}

TEST(MessageBox, ScreenComesBackUnlessAskedNot) {
    for (bool keep : {false, true}) {
        FieldsRig rig(" ");
        put_str(rig.ui, 12, 1, 0x07, std::string(80, '#'));
        std::string before = rig.row(12);
        note_box_at(rig.ui, keep ? kBoxNoRepaint : 0, "Covering row twelve");
        EXPECT_EQ(rig.row(12), before);  // the shadow buffer is put back either way
        EXPECT_EQ(rig.dev->row_text(12) == before, !keep);
    }
}

TEST(YesNoBox, AnswersAndExtras) {
    struct Case {
        int flags, extras;
        const char* keys;
        bool yes;
        int special;
        int beeps;
    };
    const Case cases[] = {
        {kYesDefault, 0, "<Enter>", true, 0, 0},
        {0, 0, "<Enter>", false, 0, 0},
        {0, 0, "y", true, 0, 0},
        {0, 0, "N", false, 0, 0},
        // Without the Cancel extra Esc chooses nothing.
        {0, 0, "<Esc>y", true, 0, 1},
        {0, kExtraCancel, "<Esc>", false, kExtraCancel, 0},
        {0, kExtraBackup | kExtraCancel, "<Tab>", false, kExtraBackup, 0},
        {0, kExtraBackup, "b", false, kExtraBackup, 0},
        {0, kExtraBackup, "<Esc>n", false, 0, 1},
    };
    for (const auto& c : cases) {
        FieldsRig rig(c.keys);
        int special = -1;
        EXPECT_EQ(yes_no_box(rig.ui, c.flags, "Sure?", c.extras, &special), c.yes) << c.keys;
        EXPECT_EQ(special, c.special) << c.keys;
        EXPECT_EQ(rig.beeps(), c.beeps) << c.keys;
    }
}

TEST(CautionBox, EscIsCancelRequest) {
    struct Case {
        const char* keys;
        bool proceed;
    };
    for (auto c : {Case{"<Esc>", false}, Case{"<Enter>", true}, Case{"c", false}, Case{"p", true}}) {
        FieldsRig rig;
        rig.then(c.keys, [&] {
            EXPECT_TRUE(rig.on_screen(" CAUTION "));
            EXPECT_TRUE(rig.on_screen("Proceed"));
            EXPECT_TRUE(rig.on_screen("Cancel Request"));
        });
        push_key_back(rig.ui, kKeyChar, 'z');  // typed ahead: discarded
        EXPECT_EQ(caution_box(rig.ui, "Delete everything?"), c.proceed) << c.keys;
        EXPECT_TRUE(rig.steps_done());
    }
}

TEST(InternalError, NearTheTopWithSupportSentence) {
    FieldsRig rig;
    push_key_back(rig.ui, kKeyChar, 'q');
    rig.then("<Enter>", [&] {
        ASSERT_EQ(rig.ui.screen.windows.size(), 1u);
        EXPECT_EQ(rig.ui.screen.windows[0].top, 2);
        EXPECT_TRUE(rig.on_screen(" Internal Error "));
        EXPECT_TRUE(rig.on_screen("Odd state."));
        std::string inside;  // the box's text, lines joined
        const Window& w = rig.ui.screen.windows[0];
        for (int r = w.top + 1; r < w.top + w.height; ++r) inside += rig.row(r).substr(w.left, w.width - 1);
        std::string squeezed;
        for (char ch : inside)
            if (ch != ' ') squeezed += ch;
        EXPECT_NE(squeezed.find("Oddstate.PleasereportthistoORVEKsupport."), std::string::npos) << inside;
        EXPECT_TRUE(rig.ui.keys.queue.empty());
    });
    internal_error(rig.ui, "Odd state.");
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(rig.beeps(), 1);
}

TEST(MessageBox, F2OpensTheCalculatorOrBeeps) {
    {
        FieldsRig rig("<F2> ");
        int calls = 0;
        rig.ui.hooks.calculator = [&](Ui& ui) {
            ++calls;
            put_str(ui, 25, 1, 0x07, "EXPRSN:");
        };
        note_box(rig.ui, "Sum?");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(rig.row(25).substr(0, 7), "       ");  // row 25 cleared afterwards
        EXPECT_EQ(rig.beeps(), 0);
    }
    {
        FieldsRig rig("<F2> ");
        note_box(rig.ui, "Sum?");
        EXPECT_EQ(rig.beeps(), 1);
    }
}

TEST(MessageBox, MouseClickOnAButton) {
    // Where the button is: open the same box once and read the screen.
    int row = 0, col = 0;
    {
        FieldsRig probe;
        probe.then("s", [&] { std::tie(row, col) = probe.find("Second"); });
        message_box(probe.ui, 0, "", "Pick", {"First", "Second"});
    }
    ASSERT_GT(row, 0);
    FieldsRig rig("<click:" + std::to_string(row) + "," + std::to_string(col) + ">");
    detect_mouse(rig.ui);
    EXPECT_EQ(message_box(rig.ui, 0, "", "Pick", {"First", "Second"}), 1);
    EXPECT_EQ(rig.beeps(), 0);
}

TEST(OkBox, SpaceEndsOtherKeysBeep) {
    FieldsRig rig("ab ");
    ok_box(rig.ui, 0, 10, 10);
    EXPECT_EQ(rig.beeps(), 2);
    EXPECT_EQ(gadget_table(rig.ui).highest, 0);
}

TEST(MessageBox, SuspendsAndRestoresTheGadgetList) {
    FieldsRig rig("q");
    int fired = 0;
    int outer = create_button(rig.ui, 2, 2, 0, "Quit", 0, [&](Ui&, int, int, int, int, int, int) { ++fired; });
    ASSERT_NE(outer, 0);
    // The outer Quit button is set aside: 'q' goes to the box's own Quit.
    EXPECT_EQ(message_box(rig.ui, 0, "", "Really?", {"Quit", "Stay"}), 0);
    EXPECT_EQ(fired, 0);
    const Gadget* g = find_gadget(rig.ui, outer);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->flags & kGadgetActive);
    EXPECT_TRUE(gadget_table(rig.ui).saved.empty());
    EXPECT_TRUE(press_hotkey(rig.ui, 'Q'));
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace orvek

namespace orvek {
namespace {

// Without a device nobody can answer: the box must not wait forever but take
// the escape button, else the default one.
TEST(MessageBoxWithoutDevice, TakesTheSafeAnswer) {
    Ui ui;
    apply_colour_set(ui, 0);
    EXPECT_EQ(message_box(ui, 0, "", "text", {"Yes", "%DNo", "%ECancel"}), 2);
    EXPECT_EQ(message_box(ui, 0, "", "text", {"Yes", "%DNo"}), 1);
    EXPECT_FALSE(caution_box(ui, "risky"));  // Cancel Request
    int special = 0;
    EXPECT_FALSE(yes_no_box(ui, kYesDefault, "question", kExtraCancel, &special));
    EXPECT_EQ(special, 4);
    EXPECT_TRUE(ui.screen.windows.empty());
}

}  // namespace
}  // namespace orvek
