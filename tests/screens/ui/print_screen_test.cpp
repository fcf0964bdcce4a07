/*
 * Runs print_screen against a recording engine and checks what is printed, what is asked and
 * whether the screen comes back. Control goes from the first question to output.begin, then to the
 * line-drawing menu if the answer is unknown, then to one print_text_line call per screen row, and
 * finally to output.end. ScreenPrint carries the line-drawing answer from one request to the next.
 * Keys and checks are queued on the rig before the call, because print_screen returns only once
 * its dialogs are answered. The last tests reach the same path through Ctrl+M inside a pause or a
 * menu.
 */
#include "ui/print_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fields_rig.h"
#include "ui/pause.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orvek {
namespace {

using test::FieldsRig;

// Stands in for the print engine: records what reaches the paper.
struct FakeEngine {
    int destination = kPrintToPrinter;
    // What begin reports back; false stands for a job that cannot go on.
    bool may_go_on = true;
    int begun = 0, ended = 0;
    std::vector<std::string> lines;

    // The callbacks capture this engine's address, so it must stay in place as long as state may
    // call them. They read the fields when called, so a value changed after join still counts.
    void join(ScreenPrint& state) {
        state.output.begin = [this](Ui&) {
            ++begun;
            return may_go_on;
        };
        state.output.destination = [this](Ui&) { return destination; };
        // The line is copied into a string because a string_view owns nothing and its buffer may
        // not outlast the call. The bool is left as the caller set it.
        state.output.print_text_line = [this](Ui&, std::string_view line, bool&) { lines.emplace_back(line); };
        state.output.end = [this](Ui&, bool) { ++ended; };
    }
};

// A screen with a double-line box, letters at both ends of the range kept
// and the characters just outside it.
void draw_sample(Ui& ui) {
    // Later checks depend on these positions. Rows and columns count from 1 but printed lines from
    // 0, so the box corner at row 3, column 10 is lines[2] offset 9, and the "A" at row 4, column
    // 12 is lines[3] offset 11.
    draw_box(ui, 3, 4, 10, 20, 2, role_attr(ui, kRoleFrame));
    put_str(ui, 4, 12, role_attr(ui, kRoleNormal), "Az {~}");
    put_str(ui, 25, 70, role_attr(ui, kRoleNormal), "last row");
}

struct ScreenImage {
    // The extra row and column make room for indexes that start at 1. The dimensions must match
    // the screen's own arrays, since memcpy takes its size from these.
    uint8_t chars[kScreenRows + 1][kScreenCols + 1];
    uint8_t attrs[kScreenRows + 1][kScreenCols + 1];
    // The text on the device is kept besides the shadow buffer, because the two can differ: a
    // screen put back only in the buffer would still compare unequal here.
    std::vector<std::string> device;
    explicit ScreenImage(const FieldsRig& rig) {
        std::memcpy(chars, rig.ui.screen.chars, sizeof chars);
        std::memcpy(attrs, rig.ui.screen.attrs, sizeof attrs);
        for (int r = 1; r <= kScreenRows; ++r) device.push_back(rig.dev->row_text(r));
    }
    bool operator==(const ScreenImage& o) const {
        return std::memcmp(chars, o.chars, sizeof chars) == 0 && std::memcmp(attrs, o.attrs, sizeof attrs) == 0 &&
               device == o.device;
    }
};

// Takes the bytes unconverted from column 1, with an explicit length, so line-drawing characters
// stay comparable with what the engine received.
std::string raw_row(const Ui& ui, int row) {
    return std::string(reinterpret_cast<const char*>(&ui.screen.chars[row][1]), kScreenCols);
}

TEST(PrintScreen, PrintableLine) {
    struct Case {
        std::string row;
        int answer;
        std::string printed;
    };
    // Only the answer No filters. With Yes or Unknown the row passes unchanged, even a brace,
    // which is 123 and would otherwise become a star.
    const Case cases[] = {
        {"Az09 !", kLineDrawingNo, "Az09 !"},
        // Below 32 and above 122 ('z') become stars: braces and tilde too.
        {"\x1f{|}~\x7f", kLineDrawingNo, "******"},
        {"\xc9\xcd\xbb\xb1", kLineDrawingNo, "****"},
        {"\xc9\xcd\xbb{", kLineDrawingYes, "\xc9\xcd\xbb{"},
        {"\xc9\xcd\xbb{", kLineDrawingUnknown, "\xc9\xcd\xbb{"},
    };
    for (const auto& c : cases) EXPECT_EQ(printable_line(c.row, c.answer), c.printed) << c.row;
}

TEST(PrintScreen, NoIsTheDefaultAnswer) {
    FieldsRig rig;
    draw_sample(rig.ui);
    ScreenImage before(rig);
    ScreenPrint state;
    FakeEngine engine;
    engine.join(state);
    // The check runs while the dialog is open, before its key is typed, so it sees the box that
    // Enter is about to answer.
    rig.then("<Enter>", [&] { EXPECT_TRUE(rig.in_box("Print the current screen?")); });
    print_screen(rig.ui, state);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(engine.begun, 0);
    EXPECT_TRUE(engine.lines.empty());
    EXPECT_TRUE(ScreenImage(rig) == before);
}

TEST(PrintScreen, LineDrawingAnswers) {
    struct Case {
        const char* pick;  // in the line-drawing menu
        int answer;        // kept afterwards
        bool printed;
        bool starred;
    };
    // Only Yes and No are remembered. Maybe prints unfiltered like Yes but leaves the answer
    // unknown, and giving up leaves it unknown too.
    const Case cases[] = {
        {"y", kLineDrawingYes, true, false},
        {"n", kLineDrawingNo, true, true},
        {"<Enter>", kLineDrawingUnknown, true, false},  // "Maybe - try it" is highlighted first
        {"<Esc>", kLineDrawingUnknown, false, false},
        {"q", kLineDrawingUnknown, false, false},       // the abort row
        {" ", kLineDrawingUnknown, false, false},       // the cancel row
    };
    for (const auto& c : cases) {
        FieldsRig rig("y");
        draw_sample(rig.ui);
        // Taken before any dialog can cover row 3, so it is the user's own screen that the printed
        // line must match.
        const std::string box_top = raw_row(rig.ui, 3);
        ScreenImage before(rig);
        ScreenPrint state;
        FakeEngine engine;
        engine.join(state);
        rig.then(c.pick, [&] {
            EXPECT_TRUE(rig.in_box("Can your printer print line-drawing characters?")) << c.pick;
            EXPECT_TRUE(rig.on_screen("=>M-Maybe - try it")) << c.pick;
            EXPECT_TRUE(rig.on_screen("Q-abort print request")) << c.pick;
        });
        print_screen(rig.ui, state);
        EXPECT_TRUE(rig.steps_done()) << c.pick;
        EXPECT_EQ(state.line_drawing, c.answer) << c.pick;
        // The job is begun before the menu appears, so even an aborted request has begun once and
        // must be ended once.
        EXPECT_EQ(engine.begun, 1) << c.pick;
        EXPECT_EQ(engine.ended, 1) << c.pick;
        // It is all 25 rows or none. The assertion also stops the test before the indexing below
        // could run past an empty vector.
        ASSERT_EQ(engine.lines.size(), c.printed ? 25u : 0u) << c.pick;
        if (c.printed) {
            // The screen as the user had it, not the dialogs over it.
            EXPECT_EQ(engine.lines[2], c.starred ? printable_line(box_top, kLineDrawingNo) : box_top) << c.pick;
            EXPECT_EQ(engine.lines[2].substr(9, 3), c.starred ? "***" : "\xc9\xcd\xcd") << c.pick;
            // The blank survives the filter because 32 is the lowest character kept; only the
            // three characters above "z" turn into stars.
            EXPECT_EQ(engine.lines[3].substr(11, 6), c.starred ? "Az ***" : "Az {~}") << c.pick;
            EXPECT_EQ(engine.lines[24].substr(69, 8), "last row") << c.pick;
        }
        EXPECT_TRUE(ScreenImage(rig) == before) << c.pick;
    }
}

TEST(PrintScreen, AnswerNoHoldsForLaterPrintsMaybeAsksAgain) {
    {
        ScreenPrint state;
        state.line_drawing = kLineDrawingNo;
        FakeEngine engine;
        engine.join(state);
        FieldsRig rig("y");
        rig.spare_waits = 0;
        draw_sample(rig.ui);
        print_screen(rig.ui, state);  // no second question: "y" was all it took
        ASSERT_EQ(engine.lines.size(), 25u);
        EXPECT_EQ(engine.lines[2].substr(9, 3), "***");
    }
    {
        ScreenPrint state;
        FakeEngine engine;
        engine.join(state);
        // These two keys serve the first print, with Enter choosing Maybe. The steps queued below
        // serve the second, so asked counts only the repeated question.
        FieldsRig rig("y<Enter>");
        int asked = 0;
        rig.then("y", [&] {});
        rig.then("<Enter>", [&] { asked += rig.in_box("Can your printer print line-drawing characters?"); });
        print_screen(rig.ui, state);
        print_screen(rig.ui, state);
        EXPECT_TRUE(rig.steps_done());
        EXPECT_EQ(asked, 1) << "asked again at the second print";
        EXPECT_EQ(engine.lines.size(), 50u);
    }
}

TEST(PrintScreen, ToTheScreenIsRefused) {
    FieldsRig rig("y");
    draw_sample(rig.ui);
    ScreenImage before(rig);
    ScreenPrint state;
    FakeEngine engine;
    engine.destination = kPrintToScreen;
    engine.join(state);
    // Must come after join, which would overwrite it. The end callback from join stays in place,
    // so ended is still counted.
    state.output.begin = [&](Ui& ui) {
        ++engine.begun;
        clear_screen(ui);  // the engine may draw; the screen still comes back
        return true;
    };
    rig.then("<Enter>", [&] { EXPECT_TRUE(rig.in_box("Printing screen image to screen not allowed.")); });
    print_screen(rig.ui, state);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(engine.ended, 1);
    EXPECT_TRUE(engine.lines.empty());
    EXPECT_EQ(state.line_drawing, kLineDrawingUnknown) << "no line-drawing question";
    EXPECT_TRUE(ScreenImage(rig) == before);
}

// When begin returns false no row is sent, and the script holds a key for the first question only.
TEST(PrintScreen, JobThatCannotGoOnPrintsNothing) {
    FieldsRig rig("y");
    rig.spare_waits = 0;
    ScreenPrint state;
    FakeEngine engine;
    engine.may_go_on = false;
    engine.join(state);
    print_screen(rig.ui, state);
    EXPECT_TRUE(engine.lines.empty());
    EXPECT_EQ(state.line_drawing, kLineDrawingUnknown);
}

// No engine is joined, so the output callbacks stay as ScreenPrint sets them up. Both questions
// are still asked before the message appears.
TEST(PrintScreen, WithoutThePrintEngineSaysSoAndLeavesTheScreen) {
    FieldsRig rig("y");
    draw_sample(rig.ui);
    ScreenImage before(rig);
    ScreenPrint state;
    rig.then("n", [] {});
    rig.then("<Enter>", [&] { EXPECT_TRUE(rig.in_box("Printing is not available yet.")); });
    print_screen(rig.ui, state);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(state.line_drawing, kLineDrawingNo) << "the answer is kept all the same";
    EXPECT_TRUE(ScreenImage(rig) == before);
    EXPECT_TRUE(rig.ui.screen.saves.empty());
}

TEST(PrintScreen, CtrlMDuringAPauseLeavesThePauseAsItWas) {
    FieldsRig rig("<C-m>");
    ScreenPrint state;
    // With the answer already known, the only dialog is the first question, and a single "y"
    // completes the print.
    state.line_drawing = kLineDrawingYes;
    FakeEngine engine;
    engine.join(state);
    install_print_screen(rig.ui, state);
    draw_sample(rig.ui);
    std::vector<std::string> seen;
    rig.then("y", [&] { EXPECT_TRUE(rig.in_box("Print the current screen?")); });
    // Runs when the pause is waiting again after the print, so it records the row as restored. The
    // space then ends the pause.
    rig.then(" ", [&] { seen.push_back(rig.row(kPauseRow)); });
    PauseResult r = wait_for_space(rig.ui);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(r.ch, ' ');
    ASSERT_EQ(engine.lines.size(), 25u);
    EXPECT_EQ(engine.lines[kPauseRow - 1].substr(0, 34), "Strike SPACE BAR to continue . . .");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].substr(0, 34), "Strike SPACE BAR to continue . . .") << "the pause row came back";
    EXPECT_EQ(rig.dev->row_text(kPauseRow), std::string(80, ' '));
}

TEST(PrintScreen, CtrlMInsideItsOwnQuestionOnlyBeeps) {
    FieldsRig rig("<C-m>");
    ScreenPrint state;
    FakeEngine engine;
    engine.join(state);
    install_print_screen(rig.ui, state);
    int boxes = 0;
    // The second Ctrl+M arrives while the first question is open. It beeps and opens nothing, so
    // the same box is seen before and after it and boxes reaches 2.
    rig.then("<C-m>", [&] { boxes += rig.in_box("Print the current screen?"); });
    rig.then("<Enter>", [&] {
        boxes += rig.in_box("Print the current screen?");
        EXPECT_EQ(rig.ui.screen.windows.size(), 1u) << "no second question";
    });
    rig.then("<Enter>", [] {});  // the pause after the command
    PauseResult r = wait_for_space(rig.ui);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(r.command, kPauseNone);
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(rig.beeps(), 1);
    EXPECT_EQ(engine.begun, 0);
    EXPECT_FALSE(state.running);
}

TEST(PrintScreen, InsideALetteredMenu) {
    // Answer unknown: the question would need a second menu, so only a beep.
    {
        FieldsRig rig("<C-m>b");
        rig.spare_waits = 0;
        ScreenPrint state;
        FakeEngine engine;
        engine.join(state);
        install_print_screen(rig.ui, state);
        bool cancelled = false;
        EXPECT_EQ(choice_menu(rig.ui, -1, -1, "Pick", "", {"Alpha", "Beta"}, &cancelled), 2);
        EXPECT_EQ(rig.beeps(), 1);
        // Here the refusal comes before the job is begun, unlike an abort in the line-drawing
        // menu, where begun is already 1.
        EXPECT_EQ(engine.begun, 0);
    }
    // Answer known: printed, and the menu is back for the next key.
    {
        FieldsRig rig;
        ScreenPrint state;
        state.line_drawing = kLineDrawingNo;
        FakeEngine engine;
        engine.join(state);
        install_print_screen(rig.ui, state);
        int menu_row = 0;
        std::string menu_text;
        rig.then("<C-m>", [&] {
            // Recorded before Ctrl+M is typed, so this is the menu row as first drawn, for
            // comparison after the print.
            menu_row = rig.find("B-Beta").first;
            menu_text = rig.dev->row_text(menu_row);
        });
        rig.then("y", [&] { EXPECT_TRUE(rig.in_box("Print the current screen?")); });
        rig.then("b", [&] {
            // Zero would mean the first step never found the row. A failed assertion leaves only
            // this lambda; the menu still gets its "b" and the test goes on.
            ASSERT_NE(menu_row, 0);
            EXPECT_EQ(rig.dev->row_text(menu_row), menu_text) << "menu redrawn";
        });
        EXPECT_EQ(choice_menu(rig.ui, -1, -1, "Pick", "", {"Alpha", "Beta"}), 2);
        EXPECT_TRUE(rig.steps_done());
        EXPECT_EQ(engine.lines.size(), 25u);
    }
}

}  // namespace
}  // namespace orvek
