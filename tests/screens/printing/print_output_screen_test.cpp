/*
 * Prints through a PrintJob tied to a headless screen and checks the file, the pages shown or the
 * fake printer's paper. One pair of tests copies the whole screen with print_screen, which reaches
 * the job through a ScreenPrint joined to it beforehand. The others call begin_print, print lines
 * and close with end_print. The destination comes from the preferences, or from a menu when they
 * say to ask.
 */
#include "printing/print_output_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/print_rig.h"
#include "support/fields_rig.h"
#include "ui/screen.h"
#include "ui/screen_io.h"

namespace orvek {
namespace {

using test::FieldsRig;
using test::FakePrinter;
using test::ScratchDir;

// A print job on the rig's screen.
struct ScreenJob {
    ScratchDir dir;
    Preferences prefs;
    ScreenIo io;
    FakePrinter printer;
    PrintJob job;
    // The job points at the other members and io works on the rig's Ui, so the rig must be created
    // first and outlive this object.
    explicit ScreenJob(Ui& ui) : io(ui) {
        job.prefs = &prefs;
        job.io = &io;
        job.printer = &printer;
        job.directory = dir.path;
    }
};

TEST(PrintScreenThroughEngine, BoxCharactersStarredInTheFile) {
    FieldsRig rig("y");
    draw_box(rig.ui, 3, 4, 10, 20, 2, role_attr(rig.ui, kRoleFrame));
    put_str(rig.ui, 4, 12, role_attr(rig.ui, kRoleNormal), "Az");
    ScreenJob s(rig.ui);
    s.prefs.destination = kDestFile;
    ScreenPrint state;
    join_screen_print(state, s.job);
    rig.then("n", [&] { EXPECT_TRUE(rig.in_box("Can your printer print line-drawing characters?")); });
    print_screen(rig.ui, state);
    EXPECT_TRUE(rig.steps_done());
    const std::string out = s.dir.read("TELMIR.OUT");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 25);
    EXPECT_EQ(out.size(), 25u * 82u);  // 80 characters and CR LF a row
    // Screen row r, column c lies at offset (r - 1) * 82 + c - 1 in the file. This is row 3,
    // column 10, the top edge of the box, 20 characters wide.
    EXPECT_EQ(out.substr(2 * 82 + 9, 20), std::string(20, '*'));
    // Only the frame is replaced by stars; the blank and the text inside it come through as they
    // were.
    EXPECT_EQ(out.substr(3 * 82 + 9, 4), "* Az");
    EXPECT_FALSE(rig.dumps_show("Printing to FILE"));  // the screen print is quiet
    EXPECT_FALSE(s.job.active);
}

TEST(PrintScreenThroughEngine, NotToTheScreen) {
    FieldsRig rig("y");
    put_str(rig.ui, 5, 5, role_attr(rig.ui, kRoleNormal), "keep me");
    ScreenJob s(rig.ui);
    s.prefs.destination = kDestScreen;
    ScreenPrint state;
    join_screen_print(state, s.job);
    rig.then("<Enter>", [&] { EXPECT_TRUE(rig.in_box("Printing screen image to screen not allowed.")); });
    print_screen(rig.ui, state);
    EXPECT_TRUE(rig.steps_done());
    // The refusal's box must give back what it covered.
    EXPECT_TRUE(rig.on_screen("keep me"));
    EXPECT_FALSE(s.job.active);
}

TEST(PrintToScreen, PagesOfTwentyLines) {
    FieldsRig rig;
    ScreenJob s(rig.ui);
    s.prefs.destination = kDestScreen;
    ASSERT_TRUE(begin_print(s.job));
    rig.then(" ", [&] {
        EXPECT_TRUE(rig.on_screen("Strike SPACE BAR to continue"));
        EXPECT_EQ(rig.row(1).substr(0, 7), "line 1 ");
        EXPECT_EQ(rig.row(20).substr(0, 8), "line 20 ");
        EXPECT_EQ(rig.row(3).substr(39, 5), "value");
        EXPECT_EQ(rig.attr(3, 40), role_attr(rig.ui, kRoleHighlight));
    });
    // The short last page also waits for a key, so its single line can be read before the screen
    // goes.
    rig.then(" ", [&] {
        EXPECT_EQ(rig.row(1).substr(0, 8), "line 21 ");
        EXPECT_TRUE(rig.on_screen("Strike SPACE BAR to continue"));
    });
    bool ok = true;
    for (int n = 1; n <= 21; ++n) {
        print_line(s.job, "line " + std::to_string(n), ok);
        // The line has been printed without its end, so it is still the current one. The value
        // goes in at column 40, offset 39 in the row, before "\n" moves on.
        if (n == 3) show_on_current_line(s.job, 40, "value");
        print_line(s.job, "\n", ok);
    }
    end_print(s.job, ok);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(s.printer.paper, "");
}

}  // namespace
}  // namespace orvek

namespace orvek {
namespace {

TEST(PrintOnScreen, DestinationMenuAndPrinterNotReady) {
    FieldsRig rig;
    ScreenJob s(rig.ui);
    s.prefs.destination = kDestQuery;
    rig.then("p", [&] {
        EXPECT_TRUE(rig.in_box("'Printer' output can be directed to a printer, disk file or the screen."));
        EXPECT_TRUE(rig.on_screen("P-send output to the PRINTER"));
        EXPECT_TRUE(rig.on_screen("D-send output to a DISK FILE (TELMIR.OUT)"));
        EXPECT_TRUE(rig.on_screen("C-send output to the SCREEN"));
        EXPECT_TRUE(rig.on_screen("Q-Abort print request"));
    });
    ASSERT_TRUE(begin_print(s.job));
    // The answer is stored in the job; the preference still says to ask.
    EXPECT_EQ(s.job.destination, kTargetPrinter);
    // Two refusals are needed: Continue tries again and meets the second one, which Abort answers.
    s.printer.refuse_next = 2;
    rig.then("c", [&] {
        EXPECT_TRUE(rig.in_box("Printer is not ready."));
        EXPECT_TRUE(rig.on_screen("A-Abort printing"));
    });
    rig.then("a");
    bool ok = true;
    print_text_line(s.job, "x", ok);
    EXPECT_FALSE(ok);  // Continue once, then Abort
    EXPECT_EQ(s.printer.paper, "");
    end_print(s.job, ok);
    EXPECT_TRUE(rig.steps_done());

    // The same job can be begun again after end_print, and the menu comes up once more. Here
    // begin_print fails, so no end_print follows.
    rig.then("q");
    EXPECT_FALSE(begin_print(s.job));  // "Q-Abort print request"
    EXPECT_TRUE(rig.steps_done());
}

}  // namespace
}  // namespace orvek
