/*
 * Plays scripted keys and mouse clicks into fields, buttons, scroll bars, choice menus and
 * one-line prompts, then compares results, screen contents and beeps with expected values. A
 * FieldsRig holds the simulated device and the Ui: keys come either from a script given at
 * construction or from then() steps, whose checks look at the screen before that step's keys
 * arrive. The editor tests centre on edit_field, which returns an exit code and fills a target
 * string, and on callbacks that run while the edit is open. Most tests that go through the rig
 * build a fresh one for each case, because dumps, beeps and queued keys add up within it.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/fields_rig.h"
#include "ui/field_editor.h"
#include "ui/gadgets.h"
#include "ui/input_form.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orvek {
namespace {

using test::FieldsRig;

// Whether any snapped screen showed the text; blanks, line breaks and frame
// characters are left out of both, since a box wraps long messages.
bool snapped(const FieldsRig& rig, const std::string& text) {
    // Keeps codes 33 to 126, so "Too many" broken across two lines still reads "Toomany". Both
    // bounds matter: a byte above 127 is negative where char is signed and fails the first test,
    // and fails the second where char is unsigned.
    auto squeeze = [](std::string_view s) {
        std::string out;
        for (char c : s)
            if (c > ' ' && c < 127) out.push_back(c);
        return out;
    };
    // Each dump is searched by itself, so a text must be complete within one snapped screen to
    // count as shown.
    for (const auto& d : rig.dev->dumps())
        if (squeeze(d).find(squeeze(text)) != std::string::npos) return true;
    return false;
}

// Runs one edit per row of the table. A refused key that opens a message needs two Enters in its
// script, one to close the box and one to end the field; a key that is merely refused with a beep
// needs one.
TEST(FieldEditor, EditKeysAndExitCommands) {
    struct Case {
        const char* what;
        const char* initial;
        // The cursor is an offset from 0 into the text: at 1, typing B into "AC" gives "ABC". It
        // may equal the text length, which places it after the last character.
        int cursor, max;
        bool numeric;
        // Bit mask of the exit commands the caller permits. A command outside the mask is refused
        // and editing goes on.
        int exits;
        const char* keys;
        const char* text;   // text left in the target
        // The return value of edit_field: 0 when Enter ends the edit, otherwise the single exit
        // bit that ended it. With both backup and fields permitted, Tab returns kExitBackup.
        int exit;
        int beeps;
        const char* message;  // shown on a snapped screen, or nullptr
    };
    // Typing inserts, and trailing blanks count as free room: "AB   " is full at 5, yet XYZ
    // replaces its three blanks. End stops after the last nonblank, so "ab  " becomes "1ab  " and
    // then "1ab2  ". Ins turns "abc" into "a bc" with the cursor still at 1, and X then gives "aX
    // bc". From 13, two Ctrl-Lefts reach offset 4, the start of "two"; Ctrl-Right then goes to the
    // start of "three". Yes to the cancel question restores "abc" but leaves the field open unless
    // kExitCancel is permitted.
    const Case cases[] = {
        {"insert at cursor", "AC", 1, 10, false, 0, "B<Enter>", "ABC", 0, 0, nullptr},
        {"right appends a blank", "AB", 2, 5, false, 0, "<Right>X<Enter>", "AB X", 0, 0, nullptr},
        {"right at the maximum beeps", "ABCDE", 5, 5, false, 0, "<Right><Enter>", "ABCDE", 0, 1, nullptr},
        {"left at the start beeps", "AB", 0, 5, false, 0, "<Left>X<Enter>", "XAB", 0, 1, nullptr},
        {"home and end", "ab  ", 2, 8, false, 0, "<Home>1<End>2<Enter>", "1ab2  ", 0, 0, nullptr},
        {"backspace", "abc", 3, 5, false, 0, "<BS><BS><Enter>", "a", 0, 0, nullptr},
        {"backspace at the start beeps", "abc", 0, 5, false, 0, "<BS><Enter>", "abc", 0, 1, nullptr},
        {"del at the cursor", "abc", 0, 5, false, 0, "<Del><Enter>", "bc", 0, 0, nullptr},
        {"ins opens a blank", "abc", 1, 5, false, 0, "<Ins>X<Enter>", "aX bc", 0, 0, nullptr},
        {"ctrl-left and ctrl-right", "one two three", 13, 20, false, 0, "<C-Left><C-Left>_<C-Right>^<Enter>",
         "one _two ^three", 0, 0, nullptr},
        {"ctrl-backspace then 165 re-types", "one two", 7, 20, false, 0, "<C-BS><Home>\xC3\x91<Enter>",
         "twoone ", 0, 0, nullptr},
        {"control characters beep", "ab", 2, 5, false, 0, "<C-a><C-b>c<Enter>", "abc", 0, 2, nullptr},
        {"initial text cut to the maximum", "ABCDEFG", 0, 5, false, 0, "<Enter>", "ABCDE", 0, 0, nullptr},
        {"16th character refused", "ABCDEFGHIJKLMNO", 15, 15, false, 0, "P<snap><Enter><Enter>",
         "ABCDEFGHIJKLMNO", 0, 1, "Too many characters."},
        {"padding blanks give way", "AB   ", 2, 5, false, 0, "XYZ<Enter>", "ABXYZ", 0, 0, nullptr},
        {"numeric refuses letters", "", 0, 15, true, 0, "A<snap><Enter>$1,234.50-<Enter>", "$1,234.50-", 0, 1,
         "Only numeric characters allowed."},
        {"enter", "x", 0, 5, false, kExitQuit, "<Enter>", "x", 0, 0, nullptr},
        {"tab is backup", "x", 0, 5, false, kExitBackup | kExitFields, "<Tab>", "x", kExitBackup, 0, nullptr},
        {"tab given back", "x", 0, 5, false, kExitFields, "<Tab>", "x", kExitFields, 0, nullptr},
        {"shift-tab given back", "x", 0, 5, false, kExitFields, "<S-Tab>", "x", kExitFields, 0, nullptr},
        {"shift-tab refused", "x", 0, 5, false, 0, "<S-Tab><Enter>", "x", 0, 1, nullptr},
        {"tab refused", "x", 0, 5, false, 0, "<Tab><snap><Enter><Enter>", "x", 0, 1,
         "Backup request not available now."},
        {"up given back", "x", 0, 5, false, kExitUpDown, "<Up>", "x", kExitUpDown, 0, nullptr},
        {"down refused", "x", 0, 5, false, 0, "<Down><Enter>", "x", 0, 1, nullptr},
        {"pgdn", "x", 0, 5, false, kExitNextScreen, "<PgDn>", "x", kExitNextScreen, 0, nullptr},
        {"pgup refused", "x", 0, 5, false, kExitNextScreen, "<PgUp><Enter>", "x", 0, 1, nullptr},
        {"esc quits", "x", 0, 5, false, kExitQuit, "y<Esc>", "yx", kExitQuit, 0, nullptr},
        {"f1 given back", "x", 0, 5, false, kExitHelp, "<F1>", "x", kExitHelp, 0, nullptr},
        {"ctrl-l", "x", 0, 5, false, kExitList, "<C-l>", "x", kExitList, 0, nullptr},
        {"ctrl-l refused", "x", 0, 5, false, 0, "<C-l><snap><Enter><Enter>", "x", 0, 1,
         "List request not available now."},
        {"esc unchanged, nothing allowed", "x", 0, 5, false, 0, "<Esc><snap><Enter><Enter>", "x", 0, 1,
         "Escape request not available now."},
        {"esc after a change: yes restores, editing goes on", "abc", 3, 5, false, 0,
         "d<Esc><snap>y<End>!<Enter>", "abc!", 0, 1, "Cancel edit and restore original contents?"},
        {"esc after a change: no keeps it", "abc", 3, 5, false, 0, "d<Esc>n<Enter>", "abcd", 0, 1, nullptr},
        {"esc with cancel permitted asks even unchanged", "abc", 3, 5, false, kExitCancel, "<Esc>y", "abc",
         kExitCancel, 1, nullptr},
        {"f2 without a calculator beeps", "1", 1, 5, true, 0, "<F2><Enter>", "1", 0, 1, nullptr},
        {"alt+letter with no gadget beeps", "1", 1, 5, false, 0, "<A-x><Enter>", "1", 0, 1, nullptr},
    };
    for (const auto& c : cases) {
        // A new rig per row keeps the beep count, the dumps and unread keys of one case out of the
        // next.
        FieldsRig rig(c.keys);
        FieldEdit f;
        f.row = 10;
        f.col = 5;
        f.initial = c.initial;
        f.cursor = c.cursor;
        f.max_length = c.max;
        f.numeric = c.numeric;
        f.exits = c.exits;
        // A value no row expects, so a match proves that edit_field wrote the target. It does so
        // on exits other than Enter too: "y<Esc>" leaves "yx".
        std::string out = "unset";
        int exit = edit_field(rig.ui, f, out);
        EXPECT_EQ(out, c.text) << c.what;
        EXPECT_EQ(exit, c.exit) << c.what;
        EXPECT_EQ(rig.beeps(), c.beeps) << c.what;
        if (c.message) {
            EXPECT_TRUE(snapped(rig, c.message)) << c.what;
        }
        // The nesting count and the window stack must be back where they started, however the edit
        // ended. A count left too high would use up the levels open to later edits.
        EXPECT_EQ(edit_depth(rig.ui), 0) << c.what;
        EXPECT_TRUE(rig.ui.screen.windows.empty()) << c.what;
        // Unread keys would mean that the field ended earlier than the script intended, even if
        // text and exit code happened to match.
        EXPECT_EQ(rig.dev->remaining(), 0u) << c.what;
    }
}

// When a field ends on a key that its caller should act on, the key goes back to the front of the
// queue, so the caller's next read gets it before anything else.
TEST(FieldEditor, GivenBackKeysGoToTheQueueFront) {
    struct Case {
        const char* keys;
        int exits;
        int key;
    };
    for (auto c : {Case{"<Tab>", kExitFields, kKeyTab}, Case{"<S-Tab>", kExitFields, kKeyShiftTab},
                   Case{"<Down>", kExitUpDown, kKeyDown}}) {
        FieldsRig rig(c.keys);
        push_key_back(rig.ui, kKeyChar, 'z');  // not read: the edit ends first
        // With the queue emptied here, a key found at its front afterwards was put there during
        // the edit.
        rig.ui.keys.queue.clear();
        FieldEdit f;
        f.max_length = 5;
        f.exits = c.exits;
        std::string out;
        edit_field(rig.ui, f, out);
        // Must stop the test on failure, since front() on an empty queue is undefined.
        ASSERT_FALSE(rig.ui.keys.queue.empty()) << c.keys;
        EXPECT_EQ(rig.ui.keys.queue.front().code, c.key) << c.keys;
    }
}

// A default that nobody has touched behaves differently from initial text: the first typed
// character replaces it whole, Enter accepts it, and a cursor key turns it into ordinary text to
// edit.
TEST(FieldEditor, UntouchedDefaultText) {
    {
        FieldsRig rig;
        // The check sees the field as first drawn, before the 7 is delivered.
        rig.then("7<Enter>", [&] {
            // The default shows padded with "_" in the normal colour.
            EXPECT_EQ(rig.row(3).substr(9, 8), "12.50___");
            EXPECT_EQ(rig.attr(3, 10), role_attr(rig.ui, kRoleNormal));
            EXPECT_EQ(rig.ui.screen.cursor_col, 10);
        });
        FieldEdit f;
        f.row = 3;
        // Screen columns count from 1 and the row string from 0, so the field at column 10 is read
        // with substr(9, 8), eight being its maximum length.
        f.col = 10;
        f.max_length = 8;
        f.default_text = "12.50";
        std::string out;
        EXPECT_EQ(edit_field(rig.ui, f, out), 0);
        EXPECT_EQ(out, "7");
        // Typed text shows in the field colour, padded with blanks.
        EXPECT_EQ(rig.row(3).substr(9, 8), "7       ");
        EXPECT_EQ(rig.attr(3, 10), field_colour(rig.ui));
    }
    {
        FieldsRig rig("<Enter>");
        FieldEdit f;
        f.max_length = 8;
        f.default_text = "12.50";
        std::string out;
        edit_field(rig.ui, f, out);
        EXPECT_EQ(out, "12.50");  // Enter takes the default
    }
    {
        // End adopts the default and moves behind its last character, so the 0 is appended:
        // "12.50" becomes "12.500". Without End the 0 would have replaced the default.
        FieldsRig rig("<End>0<Enter>");
        FieldEdit f;
        f.max_length = 8;
        f.default_text = "12.50";
        std::string out;
        edit_field(rig.ui, f, out);
        EXPECT_EQ(out, "12.500");  // a cursor key keeps the default and edits it
    }
}

// F2 runs the calculator hook once, then fetches its result and puts it into the empty field with
// two decimals: 12.5 arrives as "12.50".
TEST(FieldEditor, CalculatorResultFillsAnEmptyNumericField) {
    FieldsRig rig("<F2><Enter>");
    int calls = 0;
    rig.ui.hooks.calculator = [&](Ui&) { ++calls; };
    rig.ui.hooks.calculator_result = [](Ui&) { return 12.5; };
    FieldEdit f;
    f.numeric = true;
    f.max_length = 10;
    std::string out;
    edit_field(rig.ui, f, out);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out, "12.50");
}

// A result that does not fit is refused whole, never shortened, since a shortened amount is still
// a believable number. 123456789.00 needs 12 characters and the field has 8.
TEST(FieldEditor, CalculatorResultTooWideForTheFieldIsRefused) {
    // 123456789.00 cut to eight characters would read as 12345678; 1e40
    // takes 44 characters, more than a field of 40 holds.
    for (auto [value, width] : {std::pair{123456789.0, 8}, {1e40, 40}}) {
        // The first Enter closes the message, the second ends the field, which is still empty.
        FieldsRig rig("<F2><snap><Enter><Enter>");
        rig.ui.hooks.calculator = [](Ui&) {};
        // The init capture copies the value, because a structured binding cannot be captured by
        // name before C++20.
        rig.ui.hooks.calculator_result = [v = value](Ui&) { return v; };
        FieldEdit f;
        f.numeric = true;
        f.max_length = width;
        std::string out;
        edit_field(rig.ui, f, out);
        EXPECT_EQ(out, "") << value;
        EXPECT_TRUE(snapped(rig, "Too many characters.")) << value;
    }
}

// The paste lists reach a field only through its caller: Ctrl-L taken by
// the key callback pastes at the cursor; without it, and without the list
// exit, the field refuses Ctrl-L whatever hook is installed.
TEST(FieldEditor, PasteListOnlyWhereTheCallerTakesCtrlL) {
    // The same keys serve both cases. When the callback takes Ctrl-L, the first Enter already ends
    // the field; when the field refuses it, the first Enter closes the message. That is why unread
    // keys are not checked here.
    struct Case {
        bool caller_takes_it;
        const char* text;
        int beeps;
    };
    for (const Case c : {Case{true, "x+L13a-1", 0}, Case{false, "x+-1", 1}}) {
        FieldsRig rig("<C-l><snap><Enter><Enter>");
        int calls = 0;
        rig.ui.hooks.paste_list = [&](Ui&, std::string& text, int& cursor) {
            ++calls;
            // The hook changes the field's text and cursor in place. Inserting at offset 2 turns
            // "x+-1" into "x+L13a-1", and the cursor moves on by the four characters inserted.
            text.insert(size_t(cursor), "L13a");
            cursor += 4;
            return true;
        };
        FieldEdit f;
        f.initial = "x+-1";
        f.cursor = 2;
        f.max_length = 20;
        if (c.caller_takes_it)
            f.key_callback = [](Ui& u, Key& k) {
                // Returning false hands the key to the field's own handling; returning true ends
                // its processing, so the field neither beeps nor types it.
                if (k.code != kKeyCtrlL) return false;
                paste_list_into_field(u);
                return true;
            };
        std::string out;
        edit_field(rig.ui, f, out);
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(calls, c.caller_takes_it ? 1 : 0);
        EXPECT_EQ(rig.beeps(), c.beeps);
        EXPECT_EQ(snapped(rig, "List request not available now."), !c.caller_takes_it);
    }
}

// Four edits may be open at once. The first three z's are seen at depths 1, 2 and 3 and each opens
// another level; the fourth is seen at depth 4 and its edit is refused. Of the five Enters, one
// closes the message and four end the open edits, innermost first.
TEST(FieldEditor, FifthNestedEditIsRefused) {
    FieldsRig rig("zzzz<snap><Enter><Enter><Enter><Enter><Enter>");
    int deepest = 0;
    int refused = 0;
    FieldEdit f;
    f.max_length = 5;
    f.key_callback = [&](Ui& ui, Key& k) {
        if (k.code != kKeyChar || k.ch != 'z') return false;
        deepest = std::max(deepest, edit_depth(ui));
        // The copy carries the same callback, so a z typed in the inner field nests again. The
        // callback refers to the outer f, which therefore has to outlive all of these edits.
        FieldEdit inner = f;
        std::string out;
        // A refused edit returns kExitQuit and leaves the depth at 4. The inner edits that did
        // open end with Enter and return 0, so they are not counted.
        if (edit_field(ui, inner, out) == kExitQuit && edit_depth(ui) == 4) ++refused;
        return true;
    };
    std::string out;
    edit_field(rig.ui, f, out);
    EXPECT_EQ(deepest, 4);
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(snapped(rig, "Too many edit levels."));
    EXPECT_EQ(edit_depth(rig.ui), 0);
}

// Pastes from inside the key callback, since a paste needs an open field to act on, and checks how
// the mode and the maximum length shape the result.
TEST(FieldEditor, PasteIntoField) {
    struct Case {
        const char* initial;
        // The modes as the rows show them: 0 leaves the text alone, 1 replaces it, 2 adds at the
        // end wherever the cursor is, 3 inserts at the cursor.
        int cursor, max, mode;
        const char* paste;
        const char* text;
    };
    // Text that does not fit is cut: "toolong" in a field of 4 leaves "tool". Trailing blanks are
    // used up first, so "ab" with six blanks takes XYZ at offset 2 and keeps three blanks, still 8
    // long.
    const Case cases[] = {
        {"abcdef", 0, 10, 2, "1234567", "abcdef1234"},  // keeps the 6, adds the first 4
        {"abcdef", 2, 10, 3, "XY", "abXYcdef"},
        {"abcdef", 3, 10, 1, "new", "new"},
        {"abcdef", 3, 10, 0, "new", "abcdef"},
        {"ab      ", 2, 8, 3, "XYZ", "abXYZ   "},  // padding gives way
        {"", 0, 4, 1, "toolong", "tool"},
    };
    for (const auto& c : cases) {
        FieldsRig rig("!<Enter>");
        FieldEdit f;
        f.initial = c.initial;
        f.cursor = c.cursor;
        f.max_length = c.max;
        f.key_callback = [&](Ui& ui, Key& k) {
            // The exclamation mark is just the trigger. Since the callback then returns true, it
            // never lands in the text.
            if (k.code != kKeyChar || k.ch != '!') return false;
            // The last argument is a key to follow the paste; 0 means none, so the scripted Enter
            // ends the edit.
            paste_into_field(ui, c.mode, c.paste, 0);
            return true;
        };
        std::string out;
        edit_field(rig.ui, f, out);
        EXPECT_EQ(out, c.text) << c.initial << " + " << c.paste << " mode " << c.mode;
    }
}

// The script holds no Enter: the one passed along with the paste ends the edit, and with the
// normal result 0.
TEST(FieldEditor, PasteWithEnterEndsTheField) {
    FieldsRig rig("!");
    FieldEdit f;
    f.max_length = 10;
    f.default_text = "old";
    f.key_callback = [](Ui& ui, Key& k) {
        if (k.ch != '!') return false;
        // Mode 3 would insert into existing text, but a paste treats an untouched default as
        // typing does, giving "new" and not a mixture with "old".
        paste_into_field(ui, 3, "new", kKeyEnter);
        return true;
    };
    std::string out;
    EXPECT_EQ(edit_field(rig.ui, f, out), 0);
    EXPECT_EQ(out, "new");  // the untouched default was cleared first
}

// Outside an edit there is no text to change, so the call reports the pasted text and the nesting
// level in a box that waits for Enter.
TEST(FieldEditor, PasteWithNoFieldOpen) {
    FieldsRig rig;
    rig.then("<Enter>", [&] { EXPECT_TRUE(rig.in_box("Trying to paste: abc. edit level = 0")); });
    paste_into_field(rig.ui, 1, "abc", 0);
    EXPECT_TRUE(rig.steps_done());
}

// F1 is not among the permitted exits here, so the field answers it with its own help menu, not by
// ending. The menu lists the editing commands, the caller's help text and the exits that are
// permitted.
TEST(FieldEditor, HelpMenuQueuesTheChosenKey) {
    FieldsRig rig;
    rig.then("e", [&] {
        EXPECT_TRUE(rig.on_screen("D-delete character"));
        EXPECT_TRUE(rig.on_screen("I-insert character"));
        EXPECT_TRUE(rig.on_screen("E-end of text"));
        EXPECT_TRUE(rig.on_screen("H-beginning of text"));
        EXPECT_TRUE(rig.on_screen("B-backup"));
        EXPECT_TRUE(rig.on_screen("Type a name."));
        EXPECT_FALSE(rig.on_screen("Q-quit"));  // not permitted by the caller
    });
    // Typed once the menu has closed. The queued End is read first, so the cursor is at 2, after
    // "ab", when the exclamation mark arrives.
    rig.then("!<Enter>");
    FieldEdit f;
    f.initial = "ab  ";
    f.max_length = 6;
    f.exits = kExitBackup;
    f.help = "Type a name.";
    // Queued before the edit starts, so F1 is read ahead of the scripted keys.
    rig.ui.keys.queue.push_back({kKeyF1, 0});
    std::string out;
    EXPECT_EQ(edit_field(rig.ui, f, out), 0);
    EXPECT_EQ(out, "ab!  ");  // E queued End: the cursor went after "ab"
}

// Gadget numbers run from 1 and a creation returns 0 when the table is full, so 0 can never be
// taken for a gadget.
TEST(Gadgets, TableFillsAt33) {
    FieldsRig rig;
    for (int i = 1; i <= kMaxGadgets; ++i) EXPECT_EQ(create_gadget(rig.ui, 1, 1, i, 1, kClickArea, nullptr), i);
    EXPECT_EQ(create_gadget(rig.ui, 1, 1, 40, 1, kClickArea, nullptr), 0);
    // A freed number is given out again: the next gadget gets 5, the gap, with the others
    // unchanged.
    free_gadget(rig.ui, 5, false);
    EXPECT_EQ(create_gadget(rig.ui, 1, 1, 40, 1, kClickArea, nullptr), 5);
    // Number -1 frees every gadget at once.
    free_gadget(rig.ui, -1, false);
    EXPECT_EQ(gadget_table(rig.ui).highest, 0);
    EXPECT_FALSE(rig.ui.hooks.click);  // hooks go when the last gadget does
}

// Saving a list switches its active gadgets off and remembers which ones they were, as is wanted
// when another window comes up on top. Reactivating restores exactly those.
TEST(Gadgets, SaveAndReactivateLists) {
    FieldsRig rig;
    int a = create_button(rig.ui, 2, 2, kGadgetDefault, "Alpha", 0, nullptr);
    int b = create_button(rig.ui, 2, 20, 0, "Beta", 0, nullptr);
    // Beta is off before the save, so reactivation must not turn it on.
    deactivate_gadget(rig.ui, b);
    int l1 = save_gadget_list(rig.ui);
    EXPECT_EQ(l1, 1);
    EXPECT_FALSE(find_gadget(rig.ui, a)->flags & kGadgetActive);
    // Nothing is active any more, yet the save still takes a list of its own and so needs its own
    // reactivation.
    int l2 = save_gadget_list(rig.ui);
    EXPECT_EQ(l2, 2);
    EXPECT_EQ(save_gadget_list(rig.ui), 0);  // two lists at most
    // Lists are given back in the reverse order of saving.
    reactivate_gadget_list(rig.ui, l2);
    reactivate_gadget_list(rig.ui, l1);
    EXPECT_EQ(find_gadget(rig.ui, a)->flags & (kGadgetActive | kGadgetDefault), kGadgetActive | kGadgetDefault);
    EXPECT_FALSE(find_gadget(rig.ui, b)->flags & kGadgetActive);
    rig.then("<Enter>", [&] { EXPECT_TRUE(rig.in_box("Trying to reactivate bad gadget list.")); });
    // List 1 has been used up by the reactivation above, so naming it again is reported in a box.
    reactivate_gadget_list(rig.ui, 1);
    EXPECT_TRUE(rig.steps_done());
}

// A button takes the first letter of its label that no other button holds. Quit has Q, so Query
// falls back to U.
TEST(Gadgets, HotKeysDefaultButtonAndDrawing) {
    FieldsRig rig;
    std::vector<int> fired;
    // The id is captured by value because it is a parameter of a lambda that has returned by the
    // time the button fires; the vector outlives the callbacks and is captured by reference.
    auto cb = [&](int id) { return [&fired, id](Ui&, int, int, int, int, int, int) { fired.push_back(id); }; };
    int quit = create_button(rig.ui, 5, 10, 0, "Quit", 0, cb(1));
    int query = create_button(rig.ui, 5, 20, kGadgetDefault, "Query", 0, cb(2));
    EXPECT_EQ(find_gadget(rig.ui, quit)->hot_letter, 'Q');
    EXPECT_EQ(find_gadget(rig.ui, query)->hot_letter, 'U');
    // The button: frame around a centred label, the hot letter in its own colour.
    EXPECT_EQ(rig.row(6).substr(9, 8), "\xB3" " Quit \xB3");
    // The cast is needed where char is signed: 218 would otherwise compare as -38.
    EXPECT_EQ(uint8_t(rig.row(5)[9]), 218);
    EXPECT_EQ(rig.attr(6, 12), role_attr(rig.ui, kRoleFrame));     // the Q
    // The frame stands in column 10 and a blank in 11, so the label begins in column 12. For
    // Query, starting at 20, that puts the Q in 22 and the hot u in 23.
    EXPECT_EQ(rig.attr(6, 13), role_attr(rig.ui, kRoleGadget));    // the rest
    EXPECT_EQ(rig.attr(6, 23), role_attr(rig.ui, kRoleFrame));     // the u of Query
    EXPECT_EQ(rig.attr(6, 24), role_attr(rig.ui, kRoleHighlight)); // the default button's label
    // Keyboard Alt+U and Enter reach the buttons through get_key.
    std::string error;
    // Alt+U fires Query, Enter fires it again as the default button, Alt+Q fires Quit, and Alt+Z
    // belongs to nobody: 2, 2, 1.
    rig.dev->add_script("<A-u><Enter><A-q><A-z>", error);
    std::vector<Key> keys;
    for (int i = 0; i < 4; ++i) keys.push_back(get_key(rig.ui, false));
    EXPECT_EQ(fired, (std::vector<int>{2, 2, 1}));
    // A key that a gadget has taken still comes back from get_key, as kKeyAlt with no letter.
    // Enter is reported in the same way, so a caller does not act on it a second time.
    EXPECT_EQ(keys[0], (Key{kKeyAlt, 0}));
    EXPECT_EQ(keys[1], (Key{kKeyAlt, 0}));
    EXPECT_EQ(keys[3], (Key{kKeyAlt, 'Z'}));  // no gadget took it
}

TEST(ScrollBar, ThumbSizeAndPosition) {
    // 16 of 48 rows shown, 8-pixel rows: a 14-row track and a 5-row thumb.
    struct Case {
        int first, pos;
    };
    // The thumb is 14 * 16 / 48 = 4.67, rounded to 5, which leaves 9 rows of travel for 32
    // possible steps. The ends are kept exact: row 2 already shows position 1, though 9 / 32 would
    // round to 0, and row 32 stays at 8, though 31 * 9 / 32 is 8.7. Position 9 is thus kept for
    // row 33, the last possible first row.
    const Case cases[] = {{1, 0}, {2, 1}, {10, 3}, {31, 8}, {32, 8}, {33, 9}};
    for (auto c : cases) {
        Thumb t = compute_thumb(14, 16, 48, c.first, 8, false);
        EXPECT_EQ(t.size, 5) << c.first;
        EXPECT_EQ(t.pos, c.pos) << c.first;
    }
    // Everything shown: the thumb fills the track.
    EXPECT_EQ(compute_thumb(14, 16, 10, 1, 8, false).size, 14);
    // No rows at all must not lead to a division by the total.
    EXPECT_EQ(compute_thumb(14, 16, 0, 1, 8, false).pos, 0);
    EXPECT_EQ(compute_thumb(0, 2, 48, 5, 8, false).size, 0);
    // Graphics mode works in pixels of 14-pixel rows.
    Thumb g = compute_thumb(14, 16, 48, 1, 14, true);
    // The track is 14 * 14 = 196 pixels, and 196 * 16 / 48 = 65.3 gives 65.
    EXPECT_EQ(g.size, 65);
    EXPECT_EQ(g.pos, 0);
}

TEST(ScrollBar, DragGivesFirstRow) {
    // The 72 is the thumb's travel in pixels: 14 track rows less 5 thumb rows, times 8. A drag of
    // 32 moves 32 * 32 / 72 = 14.2 steps, so the first row shown is 15.
    EXPECT_EQ(thumb_drag_first_row(32, 72, 16, 48), 15);
    EXPECT_EQ(thumb_drag_first_row(0, 72, 16, 48), 1);
    EXPECT_EQ(thumb_drag_first_row(72, 72, 16, 48), 33);
    EXPECT_EQ(thumb_drag_first_row(1, 72, 16, 48), 1);
}

// The bar never scrolls anything itself. It reports keys and wanted first rows to its owner, who
// is expected to call update_scroll_bar with the new position.
TEST(ScrollBar, DrawnAndDrivenByTheMouse) {
    FieldsRig rig;
    std::vector<int> keys, firsts;
    ScrollBarOwner owner;
    owner.key = [&](Ui&, int k) { keys.push_back(k); };
    owner.set_first_row = [&](Ui&, int f) { firsts.push_back(f); };
    // Sixteen rows from row 5 put the arrows in rows 5 and 20 and a 14-row track in 6 to 19. With
    // the first row at 1 the thumb fills rows 6 to 10.
    int n = create_scroll_bar(rig.ui, 5, 70, 16, 48, 1, owner);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(rig.ui.screen.chars[5][70], 24);
    EXPECT_EQ(rig.ui.screen.chars[20][70], 25);
    for (int r = 6; r <= 19; ++r) EXPECT_EQ(rig.ui.screen.chars[r][70], r <= 10 ? 176 : 178) << r;
    EXPECT_EQ(rig.attr(8, 70), role_attr(rig.ui, kRoleBackground));
    // First row 33 is the last possible one, so the thumb sits at position 9, rows 15 to 19.
    update_scroll_bar(rig.ui, n, 33);
    for (int r = 6; r <= 19; ++r) EXPECT_EQ(rig.ui.screen.chars[r][70], r >= 15 ? 176 : 178) << r;
    // Back to the top, because the pixel positions below count on the thumb covering pixels 0 to
    // 39 of the track.
    update_scroll_bar(rig.ui, n, 1);

    const ScrollBar* bar = find_scroll_bar(rig.ui, n);
    ASSERT_NE(bar, nullptr);
    const Gadget* track = find_gadget(rig.ui, bar->track);
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->flags & kGadgetPixels);
    // Hands the track's callback a drag and then a release, with pixel positions inside the track.
    // The owner above merely records, so the thumb stays in place between calls. Each pair
    // produces at most one report to the owner.
    auto release = [&](int press_y, int y, int x) {
        GadgetCallback cb = find_gadget(rig.ui, bar->track)->callback;
        cb(rig.ui, kGadgetMouseDrag, press_y, 4, y, x, bar->track);
        cb(rig.ui, kGadgetMouseRelease, press_y, 4, y, x, bar->track);
    };
    release(4, 36, 4);    // thumb top dragged 32 pixels down
    release(4, 36, 4 + 16);  // let go two columns to the right: nothing
    release(60, 60, 4);   // below the thumb: PgDn
    release(60, 20, 4);   // pressed below, released on the thumb: nothing
    EXPECT_EQ(firsts, std::vector<int>{15});
    EXPECT_EQ(keys, std::vector<int>{kKeyPgDn});

    // The arrows give Up and Down; a click on the arrow cell through the mouse.
    detect_mouse(rig.ui);
    set_click_mode(rig.ui, true);
    std::string error;
    rig.dev->add_script("<click:5,70><click:20,70>", error);
    // One read per click: the arrows act while get_key handles the mouse.
    get_key(rig.ui, false);
    get_key(rig.ui, false);
    EXPECT_EQ(keys, (std::vector<int>{kKeyPgDn, kKeyUp, kKeyDown}));

    // Three bars may exist at once; the fourth creation returns 0. The empty owner is accepted, as
    // nothing presses these bars.
    EXPECT_EQ(create_scroll_bar(rig.ui, 1, 1, 5, 10, 1, {}), 2);
    EXPECT_EQ(create_scroll_bar(rig.ui, 1, 2, 5, 10, 1, {}), 3);
    EXPECT_EQ(create_scroll_bar(rig.ui, 1, 3, 5, 10, 1, {}), 0);
    // Freeing a bar also frees the gadgets it is made of, so the gadget table ends up empty.
    for (int i = 1; i <= 3; ++i) free_scroll_bar(rig.ui, i);
    EXPECT_EQ(gadget_table(rig.ui).highest, 0);
}

TEST(ChoiceMenu, RowsLettersAndLayout) {
    ChoiceMenu m;
    // A free capital goes before an earlier small letter: in "change file Name" C is taken, and N
    // is chosen although h comes first.
    m.entries = {"Look elsewhere", "Retry", "Create new file", "change file Name"};
    m.exits = kExitQuit;
    m.help = "Cannot find it. Q-abort file request";
    // A segment such as "Q-abort file request" in the help text relabels that command's row and is
    // left out of the help shown.
    m.initial = 1;
    // Four entries, then the quit row that the exits permit, then the cancel row. The arrow marks
    // the initial entry, counted from 1.
    std::vector<MenuRow> rows = menu_rows(m);
    ASSERT_EQ(rows.size(), 6u);
    const char* expect[] = {
        "=>L-Look elsewhere",
        "  R-Retry",
        "  C-Create new file",
        "  N-change file Name",
        "  Q-abort file request    <Esc>",
        "  S-none of above         <SpcBar>",
    };
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].text, expect[i]) << i;
    EXPECT_EQ(help_without_segments(m.help), "Cannot find it.");

    ChoiceMenu plain;  // no entries, no exits: a plain message
    auto p = menu_rows(plain);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].text, "  S-<SpaceBar> to Continue");

    ChoiceMenu relabel;
    relabel.entries = {"Yes", "No"};
    relabel.help = "S-no change";
    auto r = menu_rows(relabel);
    EXPECT_EQ(r.back().text, "  S-no change");

    // Letters already used by command rows are not given to entries.
    ChoiceMenu clash;
    // Q and S are held by the quit and cancel rows. With no free capital left, the next small
    // letter serves, shown as a capital: U and H.
    clash.entries = {"Quit now", "Show"};
    clash.exits = kExitQuit;
    auto c = menu_rows(clash);
    EXPECT_EQ(c[0].letter, 'U');
    EXPECT_EQ(c[1].letter, 'H');
    // No letter at all shows "~".
    ChoiceMenu none;
    // The first two entries use up A and B, leaving the third with nothing. It can then be reached
    // by the cursor keys but has no letter to press.
    none.entries = {"ab", "ab", "ab"};
    none.cancel_row = false;
    auto n = menu_rows(none);
    EXPECT_EQ(n[2].text, "  ~-ab");
}

TEST(ChoiceMenu, OnScreen) {
    FieldsRig rig;
    ChoiceMenu m;
    m.title = "Choose a printing style.";
    m.entries = {"Full", "Brief", "Summary"};
    m.initial = 2;
    m.exits = kExitQuit;
    // The menu opens on Brief; Down moves the bar to Summary and Enter picks entry 3.
    rig.then("<Down><Enter>", [&] {
        // The window is read by index next, so the test has to stop here if there is none.
        ASSERT_EQ(rig.ui.screen.windows.size(), 1u);
        const Window& w = rig.ui.screen.windows[0];
        EXPECT_EQ(w.width, 35);
        auto [tr, tc] = rig.find("Choose a printing style.");
        EXPECT_EQ(tr, w.top);
        EXPECT_EQ(rig.attr(tr, tc), role_attr(rig.ui, kRoleHighlight));
        auto [hr, hc] = rig.find("=>B-Brief");
        EXPECT_EQ(hr, w.top + 3);  // title, blank line, Full, Brief
        EXPECT_EQ(hc, w.left);
        EXPECT_EQ(rig.attr(hr, hc), role_attr(rig.ui, kRoleFrame));  // the selection bar
        EXPECT_EQ(rig.attr(hr - 1, hc), role_attr(rig.ui, kRoleNormal));
        EXPECT_TRUE(rig.on_screen("  Q-quit"));
    });
    ChoiceResult r = choice_menu(rig.ui, m);
    EXPECT_EQ(r.entry, 3);
    EXPECT_EQ(r.letter, 'U');  // S belongs to the cancel row
    EXPECT_TRUE(rig.ui.screen.windows.empty());
}

TEST(ChoiceMenu, KeysAndResults) {
    struct Case {
        const char* keys;
        // The entry counts from 1 and is 0 when a command or cancel row ended the menu. The exit
        // and key are 0 unless an exit command was chosen.
        int entry, exit, key;
        char letter;
        int beeps;
    };
    // Typing q reports key 27 just as Esc does, so callers see one result for both. The menu opens
    // on Line; two Ups go to Full and then around to the last row, S. An unknown key beeps and
    // leaves the menu open.
    const Case cases[] = {
        {"l", 2, 0, 0, 'L', 0},
        {"L", 2, 0, 0, 'L', 0},
        {" ", 0, 0, 0, 'S', 0},         // Space picks the cancel row
        {"<Esc>", 0, kExitQuit, 27, 'Q', 0},
        {"q", 0, kExitQuit, 27, 'Q', 0},
        {"<Tab>", 0, kExitBackup, 9, 'B', 0},
        {"x<Up><Enter>", 1, 0, 0, 'F', 1},  // from Line up to Full
        {"<Up><Up><Enter>", 0, 0, 0, 'S', 0},  // wraps to the cancel row
        {"<Del>l", 2, 0, 0, 'L', 1},
    };
    for (const auto& c : cases) {
        FieldsRig rig(c.keys);
        ChoiceMenu m;
        m.entries = {"Full", "Line"};
        m.initial = 2;
        m.exits = kExitQuit | kExitBackup;
        ChoiceResult r = choice_menu(rig.ui, m);
        EXPECT_EQ(r.entry, c.entry) << c.keys;
        EXPECT_EQ(r.exit, c.exit) << c.keys;
        EXPECT_EQ(r.key, c.key) << c.keys;
        EXPECT_EQ(r.letter, c.letter) << c.keys;
        EXPECT_EQ(rig.beeps(), c.beeps) << c.keys;
    }
}

// The short form of choice_menu returns the entry number directly and reports cancelling through a
// flag. It shows ten entries at most and drops the rest.
TEST(ChoiceMenu, ArgumentListTakesTen) {
    FieldsRig rig;
    rig.then(" ", [&] {
        EXPECT_TRUE(rig.on_screen("-c10"));
        EXPECT_FALSE(rig.on_screen("-c11"));
    });
    bool cancelled = false;
    int r = choice_menu(rig.ui, -1, -1, "", "Pick one",
                        {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11", "c12"}, &cancelled);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(cancelled);
    FieldsRig esc("<Esc>");
    choice_menu(esc.ui, -1, -1, "", "Pick one", {"Continue as is", "Modify system date"}, &cancelled);
    EXPECT_TRUE(cancelled);
    FieldsRig pick("m");
    EXPECT_EQ(choice_menu(pick.ui, -1, -1, "", "Pick one", {"Continue as is", "Modify system date"}, &cancelled), 2);
    // The flag was still true from the call before, so false here shows that a normal choice
    // clears it.
    EXPECT_FALSE(cancelled);
}

TEST(AskString, PromptFieldAndHelp) {
    FieldsRig rig;
    clear_status(rig.ui, 23);
    // Remembered before the prompt opens, because the help text is written over this row and has
    // to be undone.
    const std::string under = rig.row(24);
    AskString a;
    a.row = 23;
    a.col = 1;
    a.prompt = "Tax file name (&path): ";
    a.max_length = 12;
    a.help = "Enter name and optionally location of TELMIR tax file.";
    std::string text = "TELMIR.TAX";
    rig.then("<BS><BS><BS>OLD<Enter>", [&] {
        EXPECT_EQ(rig.row(23).substr(0, 23), a.prompt);
        EXPECT_EQ(rig.attr(23, 1), role_attr(rig.ui, kRoleStatus));
        EXPECT_EQ(rig.row(23).substr(23, 12), "TELMIR.TAX  ");
        EXPECT_EQ(rig.row(24).substr(0, a.help.size()), a.help);
        // The prompt is 23 characters long, so the field starts in column 24. The ten characters
        // of "TELMIR.TAX" put the cursor in column 34.
        EXPECT_EQ(rig.ui.screen.cursor_col, 24 + 10);  // after the text
    });
    EXPECT_TRUE(ask_string(rig.ui, a, text));
    EXPECT_EQ(text, "TELMIR.OLD");
    EXPECT_EQ(rig.row(24), under);  // the rows under the prompt come back
    // The saved screen area has been used up as well as drawn back, so repeated prompts do not
    // pile up saves.
    EXPECT_TRUE(rig.ui.screen.saves.empty());
}

// The string is both the initial text and the result, so callers rely on it staying as it was when
// the answer is false.
TEST(AskString, CancelDefaultEmptyAndOverlong) {
    {
        FieldsRig rig("abc<Esc>");
        std::string text = "keep";
        AskString a;
        EXPECT_FALSE(ask_string(rig.ui, a, text));
        EXPECT_EQ(text, "keep");
    }
    {
        FieldsRig rig("<Enter>");
        std::string text;
        AskString a;
        // With an empty string the default is shown, and Enter alone returns it.
        a.default_text = "A:";
        EXPECT_TRUE(ask_string(rig.ui, a, text));
        EXPECT_EQ(text, "A:");
    }
    {
        FieldsRig rig("<Enter>x<Enter>");
        std::string text;
        AskString a;
        // The first Enter is refused with a beep and the prompt stays open until something is
        // typed.
        a.allow_empty = false;
        EXPECT_TRUE(ask_string(rig.ui, a, text));
        EXPECT_EQ(text, "x");
        EXPECT_EQ(rig.beeps(), 1);
    }
    {
        // Every character past the maximum is refused with its own message.
        FieldsRig rig("ABCDEFG<Enter><Enter><Enter>");
        std::string text;
        AskString a;
        a.max_length = 5;
        EXPECT_TRUE(ask_string(rig.ui, a, text));
        EXPECT_EQ(text, "ABCDE");
        EXPECT_EQ(rig.beeps(), 2);
    }
}

}  // namespace
}  // namespace orvek
