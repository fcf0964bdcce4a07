#include "ui/pause.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fields_rig.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace orvek {
namespace {

using test::FieldsRig;

TEST(Pause, PermittingNothingHasNoHelpAndRefusesEsc) {
    FieldsRig rig("<F1>");
    rig.then("<Enter>", [&] { EXPECT_TRUE(rig.in_box("Sorry, no help available here.")); });
    rig.then("<Esc>", [&] {
        // Still pausing after the message.
        EXPECT_TRUE(rig.ui.screen.windows.empty());
        EXPECT_EQ(rig.row(kPauseRow).substr(0, 34), "Strike SPACE BAR to continue . . .");
        EXPECT_EQ(rig.beeps(), 1);  // the error box
    });
    rig.then("x", [&] { EXPECT_EQ(rig.beeps(), 2) << "Esc beeps"; });
    PauseResult r = pause_for_key(rig.ui, "", 0);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(r.command, kPauseNone);
    EXPECT_EQ(r.ch, 'x');
}

TEST(Pause, WaitForSpaceKeys) {
    struct Case {
        const char* keys;
        int command;
        int ch;
        int beeps;
    };
    const Case cases[] = {
        {" ", kPauseNone, ' ', 0},
        {"q", kPauseNone, 'q', 0},
        {"Z", kPauseNone, 'Z', 0},
        {"<Enter>", kPauseNone, 0, 0},
        {"<Esc>", kPauseQuit, 0, 0},
        {"<F10>", kPauseQuit, 0, 0},  // F10 is Esc everywhere
        {"<F3>", kPauseNone, 0, 0},   // any other key ends it too
        {"<PgDn>", kPauseNone, 0, 0},
        // Commands the pause does not permit beep and keep it waiting.
        {"<Tab><Del><Ins>a", kPauseNone, 'a', 3},
    };
    for (const auto& c : cases) {
        FieldsRig rig(c.keys);
        rig.spare_waits = 0;
        PauseResult r = wait_for_space(rig.ui);
        EXPECT_EQ(r.command, c.command) << c.keys;
        EXPECT_EQ(r.ch, c.ch) << c.keys;
        EXPECT_EQ(rig.beeps(), c.beeps) << c.keys;
        EXPECT_EQ(rig.dev->remaining(), 0u) << c.keys;
    }
}

TEST(Pause, PermittedCommandsEndThePause) {
    struct Case {
        int commands;
        const char* keys;
        int command;
    };
    const Case cases[] = {
        {kPauseBackup, "<Tab>", kPauseBackup},
        {kPauseDelete, "<Del>", kPauseDelete},
        {kPauseInsert, "<Ins>", kPauseInsert},
        {kPauseQuit, "<Esc>", kPauseQuit},
        {kPauseHelp, "<F1>", kPauseHelp},
        // F1 for the caller wins over the help menu.
        {kPauseHelp | kPauseQuit | kPauseBackup, "<F1>", kPauseHelp},
        // The right button is F1.
        {kPauseHelp, "<rclick>", kPauseHelp},
        {kPauseDelete, "<Tab>x", kPauseNone},
    };
    for (const auto& c : cases) {
        FieldsRig rig(c.keys);
        detect_mouse(rig.ui);
        rig.spare_waits = 0;
        EXPECT_EQ(pause_for_key(rig.ui, "Go on", c.commands).command, c.command) << c.keys;
    }
}

TEST(Pause, ShowsItsTextAndClearsThePauseRow) {
    FieldsRig rig;
    put_str(rig.ui, kPauseRow, 1, role_attr(rig.ui, kRoleStatus), std::string(80, '#'));
    rig.then(" ", [&] {
        EXPECT_EQ(rig.row(kPauseRow).substr(0, 18), "Look it over . . .");
        // The blinking marker right after the dots.
        EXPECT_EQ(rig.ui.screen.chars[kPauseRow][19], rig.ui.screen.shading);
        EXPECT_EQ(rig.attr(kPauseRow, 19), blink_attr(role_attr(rig.ui, kRoleStatus)));
    });
    pause_for_key(rig.ui, "Look it over", 0);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(rig.row(kPauseRow), std::string(80, ' '));
}

TEST(Pause, HelpMenuListsThePermittedCommands) {
    struct Case {
        const char* pick;  // typed in the help menu, then (if the pause goes on) a space
        int command;
        int calculator_runs;
    };
    const Case cases[] = {
        {"b", kPauseBackup, 0},    // the command is typed for the user: Tab
        {"q", kPauseQuit, 0},
        {"z ", kPauseNone, 1},     // F2: the calculator, and the pause goes on
        {"  ", kPauseNone, 0},     // the "none of above" row: back to the pause
    };
    for (const auto& c : cases) {
        FieldsRig rig("<F1>");
        int calculator = 0;
        rig.ui.hooks.calculator = [&](Ui&) { ++calculator; };
        rig.then(c.pick, [&] {
            EXPECT_TRUE(rig.on_screen("B-backup")) << c.pick;
            EXPECT_TRUE(rig.on_screen("Q-quit")) << c.pick;
            EXPECT_TRUE(rig.on_screen("Z-calculator")) << c.pick;
            EXPECT_FALSE(rig.on_screen("D-delete")) << c.pick;
            EXPECT_FALSE(rig.on_screen("I-insert")) << c.pick;
        });
        rig.spare_waits = 0;
        PauseResult r = pause_for_key(rig.ui, "", kPauseBackup | kPauseQuit | kPauseCalculator);
        EXPECT_TRUE(rig.steps_done());
        EXPECT_EQ(r.command, c.command) << c.pick;
        EXPECT_EQ(calculator, c.calculator_runs) << c.pick;
        EXPECT_TRUE(rig.ui.screen.windows.empty());
        EXPECT_TRUE(rig.ui.keys.queue.empty());
    }
}

TEST(Pause, F2OpensTheCalculatorAndGoesOn) {
    FieldsRig rig("<F2><F2>y");
    int calculator = 0;
    rig.ui.hooks.calculator = [&](Ui&) { ++calculator; };
    PauseResult r = wait_for_space(rig.ui);
    EXPECT_EQ(calculator, 2);
    EXPECT_EQ(r.command, kPauseNone);
    EXPECT_EQ(r.ch, 'y');
}

}  // namespace
}  // namespace orvek
