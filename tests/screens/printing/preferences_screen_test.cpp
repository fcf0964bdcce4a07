/*
 * Runs the preferences form from queued keys and checks what it shows, what it leaves in the
 * Preferences object and what it writes to TELMIR.CFG. Steps are queued with then() before
 * edit_preferences is called, and a step's check looks at the screen left by the earlier steps,
 * before its own keys act. steps_done() afterwards shows that the dialogue took the expected
 * course, as a question that never came would leave a step over. Each test has its own scratch
 * directory, so a file found there comes from that test.
 */
#include "printing/preferences_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "support/printing_rig.h"
#include "support/fields_rig.h"
#include "ui/screen.h"

namespace orvek {
namespace {

using test::FieldsRig;
using test::ScratchDir;

// The field checks start from a custom printer because the default daisy wheel hides the printer
// fields that two of the cases edit. The type is set before apply_printer_defaults, which works on
// the object as filled in so far.
Preferences custom_printer() {
    Preferences p;
    p.printer_type = kCustomPrinter;
    p.lines_per_page = 66;
    apply_printer_defaults(p);
    return p;
}

TEST(PreferencesScreen, LayoutOfTheForm) {
    FieldsRig rig;
    ScratchDir dir;
    Preferences prefs;
    PreferencesScreen screen{&prefs, dir.path, nullptr, nullptr};
    // A step without keys only looks at the form as it first comes up.
    rig.then("", [&] {
        EXPECT_EQ(rig.find(" User Preferences ").first, 1);
        // The form is 78 wide from column 2; inside from column 3. Values start at form column 27.
        const auto [r, c] = rig.find("Color Choice: 0 - Monochrome");
        EXPECT_EQ(r, 2);
        // The label and its blank take 14 characters and the value starts at screen column 3 + 26
        // = 29, so the label has to start at column 15.
        EXPECT_EQ(c + int(std::string("Color Choice: ").size()), 3 + 26);
        // Offset 49 in the row is screen column 50. The label with its blank takes 23 characters,
        // which puts the value at column 73.
        EXPECT_EQ(rig.row(2).substr(3 + 70 - 1 - 23, 26), "Force unique category: Yes");
        EXPECT_NE(rig.row(9).find(" Printer Preferences "), std::string::npos);
        EXPECT_NE(rig.row(12).find("Printer type: Daisy Wheel"), std::string::npos);
        // A daisy-wheel printer shows no further printer fields.
        EXPECT_FALSE(rig.on_screen("Reset String"));
        EXPECT_TRUE(rig.on_screen(" Printer Test "));
        EXPECT_EQ(rig.row(24).substr(0, 53), "Select either monochrome or one of the color schemes.");
    });
    rig.then("<Esc>");
    edit_preferences(rig.ui, screen);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_TRUE(rig.ui.screen.windows.empty());
}

TEST(PreferencesScreen, FieldChecksAndQuit) {
    struct Case {
        const char* keys;     // from the first field
        const char* message;  // in the box that comes up
        const char* after;    // keys once the box is gone
        const char* shown;    // on screen then
        bool changed;         // Quit asks "Discard all changes?"
    };
    const Case cases[] = {
        // Pause after <FF> is the third field before the last (132-col Mode). The field holds
        // three characters, so a typed "maybe" is "may": only its first letter counts.
        {"<End><S-Tab><S-Tab><S-Tab>m<Enter>", "Please enter at least the first letter of 'Yes' or 'No'.",
         "<Esc>Y", "Pause after <FF>: Yes", false},
        // The 0 stays in the field while it is edited again; Enter accepts it.
        {"<End><S-Tab><S-Tab>-2<Enter>", "Numbers less than 0 are not permitted.", "<Enter>", "Lines per page: 0",
         true},
        {"7<Enter>", "Please enter a number between 0 and 3 inclusive.", "", "Color Choice: 0 - Monochrome", false},
    };
    for (const auto& c : cases) {
        FieldsRig rig;
        ScratchDir dir;
        Preferences prefs = custom_printer();
        // The text form of the settings is kept so that one comparison at the end covers all that
        // would go into the file.
        const std::string before = config_text(prefs);
        PreferencesScreen screen{&prefs, dir.path, nullptr, nullptr};
        rig.then(c.keys);
        // The check finds the message box still up; the Enter of this step then closes it.
        rig.then("<Enter>", [&] { EXPECT_TRUE(rig.in_box(c.message)) << c.keys; });
        rig.then(c.after);
        rig.then("<Esc>", [&] { EXPECT_TRUE(rig.on_screen(c.shown)) << c.keys; });
        // Queued just for the case whose new value was accepted. In the others Quit asks nothing,
        // and the extra step would stay unused and fail steps_done().
        if (c.changed) rig.then("Y", [&] { EXPECT_TRUE(rig.in_box("Discard all changes?")); });
        edit_preferences(rig.ui, screen);
        EXPECT_TRUE(rig.steps_done()) << c.keys;
        // Holds even for the accepted 0 lines per page: discarding puts the old settings back.
        EXPECT_EQ(config_text(prefs), before) << c.keys;
        EXPECT_FALSE(dir.exists("TELMIR.CFG"));
    }
}

TEST(PreferencesScreen, TextsThatNameNoChoiceGiveTheDefault) {
    FieldsRig rig;
    ScratchDir dir;
    Preferences prefs;
    // Both settings start away from the values expected later, so the test can tell a fallback
    // from a field that was left alone.
    prefs.month_first = false;
    prefs.destination = kDestScreen;
    PreferencesScreen screen{&prefs, dir.path, nullptr, nullptr};
    rig.then("<Tab><Tab>x<Enter>");
    rig.then("<End><S-Tab>ask<Enter>", [&] { EXPECT_TRUE(rig.on_screen("Date Format: Month first")); });
    // Alt+U leaves the form and keeps the edited settings in prefs, where the last two checks read
    // them.
    rig.then("<A-u>", [&] { EXPECT_TRUE(rig.on_screen("Printout destination: Query each time")); });
    edit_preferences(rig.ui, screen);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_TRUE(prefs.month_first);
    EXPECT_EQ(prefs.destination, kDestQuery);
}

TEST(PreferencesScreen, CustomPrinterShowsItsFieldsAndSaves) {
    FieldsRig rig;
    ScratchDir dir;
    Preferences prefs;
    PreferencesScreen screen{&prefs, dir.path, nullptr, nullptr};
    int applied = 0;
    screen.applied = [&](Ui&, const Preferences&) { ++applied; };
    // To Printer type, choose Custom.
    rig.then("<End>c<Enter>");
    // The check runs before this step's keys, while 132-col Mode is still No and its two strings
    // are hidden. The y then brings them up for the next check.
    rig.then("<Down><Down><Down><Down><Down>y<Enter>", [&] {
        EXPECT_TRUE(rig.on_screen("Reset String:"));
        EXPECT_TRUE(rig.on_screen("132-col Mode: No"));
        EXPECT_FALSE(rig.on_screen("132-col on string"));
    });
    rig.then("<Enter>", [&] { EXPECT_TRUE(rig.on_screen("132-col off string:")); });
    edit_preferences(rig.ui, screen);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(prefs.printer_type, kCustomPrinter);
    EXPECT_TRUE(prefs.mode_132);
    EXPECT_EQ(applied, 1);
    const std::string saved = dir.read("TELMIR.CFG");
    EXPECT_NE(saved.find("Printer type=Custom\r\n"), std::string::npos) << saved;
    // The two strings are written even when empty, each on its own line ended by CR LF.
    EXPECT_NE(saved.find("132-col Mode=Yes\r\n132-col on string=\r\n132-col off string=\r\n"), std::string::npos)
        << saved;
}

}  // namespace
}  // namespace orvek

namespace orvek {
namespace {

TEST(PreferencesScreen, RestoreReadsTheFileAgainAndAppliesItsColours) {
    FieldsRig rig;
    ScratchDir dir;
    Preferences on_disk;
    on_disk.colour_scheme = 2;
    on_disk.month_first = false;
    RecordingIo io;
    // The file must exist before the form is opened. prefs itself keeps its defaults, so the
    // restored values can come only from the disk.
    ASSERT_TRUE(save_preferences(on_disk, io, dir.path));
    Preferences prefs;
    PreferencesScreen screen{&prefs, dir.path, nullptr, nullptr};
    rig.then("<A-r>");
    rig.then("y", [&] { EXPECT_TRUE(rig.in_box("Restore preferences from TELMIR.CFG disk file?")); });
    rig.then("<A-u>", [&] {
        EXPECT_TRUE(rig.on_screen("Color Choice: 2 - Color Set 2"));
        EXPECT_TRUE(rig.on_screen("Date Format: Day first"));
        EXPECT_EQ(rig.ui.screen.colour_set, 2);  // applied at once, the form drawn again
        EXPECT_TRUE(rig.on_screen(" User Preferences "));
    });
    edit_preferences(rig.ui, screen);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(prefs.colour_scheme, 2);  // Use keeps them for the run
    EXPECT_FALSE(prefs.month_first);
}

TEST(PreferencesScreen, ColourChangedInTheFieldAndPrinterTestButton) {
    FieldsRig rig;
    ScratchDir dir;
    Preferences prefs;
    int tests = 0;
    // The third member is what the Printer Test button calls; here it just counts.
    PreferencesScreen screen{&prefs, dir.path, [&](Ui&) { ++tests; }, nullptr};
    rig.then("3<Enter>");
    rig.then("<A-p>", [&] {
        // The new colours are on the screen as soon as the field is accepted, before the user has
        // decided to keep them.
        EXPECT_EQ(rig.ui.screen.colour_set, 3);
        EXPECT_TRUE(rig.on_screen("Color Choice: 3 - Color Set 3"));
    });
    rig.then("<Esc>");
    rig.then("y", [&] { EXPECT_TRUE(rig.in_box("Discard all changes?")); });
    edit_preferences(rig.ui, screen);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(tests, 1);
    EXPECT_EQ(prefs.colour_scheme, 0);  // Quit put the colours back
    // Discarding has to undo the live screen as well as the stored setting, since the colours were
    // already in use.
    EXPECT_EQ(rig.ui.screen.colour_set, 0);
    EXPECT_FALSE(dir.exists("TELMIR.CFG"));
}

}  // namespace
}  // namespace orvek
