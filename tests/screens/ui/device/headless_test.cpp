/*
 * Drives an in-memory 25 by 80 screen device with key scripts and checks what it shows, reads and
 * dumps. The tests write cells with put, then drain the script through read_key and read_mouse. A
 * snap is taken only inside wait_input, so the order of writes, reads and waits decides what a
 * dump contains. Shutdown adds a final dump, which is why expected dump counts exceed the snaps by
 * one. Later tests also go through real files, environment variables and a child process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "ui/device/cp437.h"
#include "ui/device/headless.h"

namespace orvek {
namespace {

// The process id keeps test processes running side by side from sharing a file; within one process
// the name alone must tell files apart.
std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("orvek_device_" + std::to_string(::getpid()) + "_" + name)).string();
}

// A file that can't be opened yields an empty string, which the dump tests rely on when no dump
// file is expected.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Row and column count from 1. The text is raw CP437 bytes, one per cell, and each cell gets the
// same attribute.
void put(HeadlessDevice& d, int row, int col, std::string_view text, uint8_t attr) {
    std::string attrs(text.size(), char(attr));
    d.write_cells(row, col, reinterpret_cast<const uint8_t*>(text.data()),
                  reinterpret_cast<const uint8_t*>(attrs.data()), int(text.size()));
}

// Code points in a UTF-8 text.
size_t code_points(const std::string& s) {
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so the three bytes E2 95 94 of ╔
    // count once.
    for (char c : s) n += (uint8_t(c) & 0xC0) != 0x80;
    return n;
}

TEST(Headless, DumpShowsTwentyFiveRowsOfEightyAndTheBeeps) {
    auto d = make_headless("");
    ASSERT_TRUE(d);
    put(*d, 1, 1, "\xC9\xCD\xBB", 0x1F);     // ╔═╗
    put(*d, 25, 78, "ab\xB1", 0x07);         // last cells of the screen
    // Columns 79 and 80 take x and y; z would land in column 81.
    put(*d, 3, 79, "xyz", 0x07);             // cut at the row's end
    put(*d, 26, 1, "no", 0x07);              // off the screen: nothing
    put(*d, 0, 1, "no", 0x07);
    d->beep(400, 1);
    d->beep(400, 1);
    std::string dump = d->dump_text();
    std::vector<std::string> lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // 25 rows plus the beep line. The final newline adds no extra entry, because getline stops at
    // the end of the text.
    ASSERT_EQ(lines.size(), 26u);
    // Counted in code points because the dump is UTF-8: row 1 holds three box characters of three
    // bytes each, so its size is 86 bytes for 80 cells.
    for (int i = 0; i < 25; ++i) EXPECT_EQ(code_points(lines[i]), 80u) << "row " << i + 1;
    EXPECT_EQ(lines[0], "╔═╗" + std::string(77, ' '));
    EXPECT_EQ(lines[2], std::string(78, ' ') + "xy");
    EXPECT_EQ(lines[24], std::string(77, ' ') + "ab▒");
    EXPECT_EQ(lines[25], "-- beeps: 2");
    EXPECT_EQ(dump.back(), '\n');
    EXPECT_EQ(d->row_text(1), lines[0]);
    EXPECT_EQ(d->char_at(25, 80), 0xB1);
    EXPECT_EQ(d->attr_at(1, 2), 0x1F);
    EXPECT_EQ(d->attr_at(2, 1), 0x07);  // untouched cells: blank, light grey on black
    EXPECT_EQ(d->char_at(26, 1), ' ');
}

TEST(Headless, KeysInOrderAndSnapsWhenTheProgramWaits) {
    auto d = make_headless("a<snap><Enter><snap><snap>");
    ASSERT_TRUE(d);
    RawKey k;
    EXPECT_TRUE(d->key_ready());
    ASSERT_TRUE(d->read_key(k));
    EXPECT_EQ(k, (RawKey{'a', 30}));
    put(*d, 1, 1, "one", 7);
    // The snap waits for the program to wait; reading alone does not take it.
    EXPECT_FALSE(d->key_ready());
    EXPECT_FALSE(d->read_key(k));
    EXPECT_TRUE(d->dumps().empty());
    EXPECT_TRUE(d->wait_input(100));
    ASSERT_EQ(d->dumps().size(), 1u);
    EXPECT_EQ(d->dumps()[0].substr(0, 3), "one");
    ASSERT_TRUE(d->read_key(k));
    EXPECT_EQ(k, (RawKey{13, 28}));
    put(*d, 1, 1, "two", 7);
    // One wait takes every snap at the front of the script, so the dumps go from 1 to 3 with the
    // same screen before the wait reports failure.
    EXPECT_FALSE(d->wait_input(100));  // both snaps, then nothing left
    ASSERT_EQ(d->dumps().size(), 3u);
    EXPECT_EQ(d->dumps()[2].substr(0, 3), "two");
    EXPECT_EQ(d->exhausted_waits(), 1);
    EXPECT_EQ(d->remaining(), 0u);
    d->shutdown();
    d->shutdown();  // once only
    // Three snaps plus the one dump made by the first shutdown.
    EXPECT_EQ(d->dumps().size(), 4u);
}

TEST(Headless, ClicksPressThenRelease) {
    auto d = make_headless("<click:3,10>x<rclick><click:25,80>");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->mouse_present());
    EXPECT_FALSE(d->key_ready());  // a click is not a key
    EXPECT_TRUE(d->wait_input(0));
    // The argument is the height of a character cell in pixels; columns are 8 pixels wide whatever
    // it is.
    MouseReading m = d->read_mouse(14);
    EXPECT_EQ(m.buttons, 1);
    EXPECT_EQ(m.x, 72);   // (10 - 1) * 8
    EXPECT_EQ(m.y, 28);   // (3 - 1) * 14
    EXPECT_TRUE(d->wait_input(0));  // the release is still to come
    m = d->read_mouse(14);
    EXPECT_EQ(m.buttons, 0);
    EXPECT_EQ(m.x, 72);
    // The key comes before the next click.
    m = d->read_mouse(8);
    // With a key at the front of the script, a mouse reading reports the idle pointer and consumes
    // nothing.
    EXPECT_EQ(m.buttons, 0);
    RawKey k;
    ASSERT_TRUE(d->read_key(k));
    EXPECT_EQ(k.ch, 'x');
    m = d->read_mouse(8);
    EXPECT_EQ(m.buttons, 2);  // right button where the pointer is
    // The right click names no cell, so it stays on row 3 from the first click: (3 - 1) * 8 = 16.
    EXPECT_EQ(m.y, 16);
    EXPECT_EQ(d->read_mouse(8).buttons, 0);
    m = d->read_mouse(8);
    EXPECT_EQ(m.buttons, 1);
    // The last cell, from its top left corner: (80 - 1) * 8 = 632 and (25 - 1) * 8 = 192.
    EXPECT_EQ(m.x, 632);
    EXPECT_EQ(m.y, 192);
    EXPECT_EQ(d->read_mouse(8).buttons, 0);
}

TEST(Headless, WheelStepsAreReadOneAtATimeWhereThePointerIs) {
    auto d = make_headless("<wheel-down:4,6><wheel-up:5,7>x");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->key_ready());
    EXPECT_TRUE(d->wait_input(0));
    MouseReading m = d->read_mouse(8);
    // Down is +1 and up is -1. Each reading uses up one step and moves the pointer to the cell
    // named with it, here (6 - 1) * 8 = 40 across and (4 - 1) * 8 = 24 down.
    EXPECT_EQ(m.wheel, 1);
    EXPECT_EQ(m.buttons | m.pressed, 0);
    EXPECT_EQ(m.x, 40);
    EXPECT_EQ(m.y, 24);
    m = d->read_mouse(8);
    EXPECT_EQ(m.wheel, -1);
    EXPECT_EQ(m.x, 48);
    EXPECT_EQ(d->read_mouse(8).wheel, 0);  // the key comes next
    RawKey k;
    ASSERT_TRUE(d->read_key(k));
    EXPECT_EQ(k.ch, 'x');
}

TEST(Headless, PressHeldUntilTheProgramWaits) {
    auto d = make_headless("<press:4,6><release:5,7>x");
    ASSERT_TRUE(d);
    MouseReading m = d->read_mouse(8);
    EXPECT_EQ(m.buttons, 1);
    // The buttons field tells the state, while pressed marks only the reading that first sees the
    // press.
    EXPECT_EQ(m.pressed, 1);
    EXPECT_EQ(m.x, 40);
    EXPECT_EQ(m.y, 24);
    // Readings without a wait between them see the button held, not pressed.
    for (int k = 0; k < 3; ++k) {
        m = d->read_mouse(8);
        EXPECT_EQ(m.buttons, 1);
        EXPECT_EQ(m.pressed, 0);
    }
    EXPECT_FALSE(d->key_ready());  // the release comes first
    // This wait is what frees the release; without it read_mouse would go on reporting the button
    // as held. A click needs no such wait, as its release comes with the next reading.
    EXPECT_TRUE(d->wait_input(0));
    m = d->read_mouse(8);
    EXPECT_EQ(m.buttons, 0);
    EXPECT_EQ(m.pressed, 0);
    EXPECT_EQ(m.x, 48);  // where it was let go
    RawKey k;
    ASSERT_TRUE(d->read_key(k));
    EXPECT_EQ(k.ch, 'x');
    // A click is a press reported once, then its release.
    d = make_headless("<click:2,2>");
    EXPECT_EQ(d->read_mouse(8).pressed, 1);
    m = d->read_mouse(8);
    EXPECT_EQ(m.buttons | m.pressed, 0);
    std::string error;
    // Row 26 is off the screen, so the script is refused when it is parsed and no device is made.
    EXPECT_FALSE(make_headless("<press:26,1>", &error));
}

TEST(Headless, ExhaustedScriptCallsTheTestHook) {
    HeadlessOptions options;
    int calls = 0;
    // Called from wait_input when the script has run out. Only the first call adds input, so the
    // second wait finds nothing and returns false. The counter is captured by reference and must
    // outlive the device.
    options.on_exhausted = [&calls](HeadlessDevice& dev) {
        std::string error;
        if (++calls == 1) dev.add_script("z", error);
    };
    auto d = make_headless("", nullptr, options);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->wait_input(0));  // the hook added a key
    RawKey k;
    ASSERT_TRUE(d->read_key(k));
    EXPECT_EQ(k.ch, 'z');
    EXPECT_FALSE(d->wait_input(0));
    EXPECT_EQ(calls, 2);
    std::string error;
    EXPECT_FALSE(d->add_script("<Nope>", error));
    EXPECT_EQ(error, "line 1, column 1: unknown key name <Nope>");
}

TEST(Headless, CursorAndShape) {
    auto d = make_headless("");
    d->set_cursor(3, 1);
    d->set_cursor_shape(32, 0);
    // Hiding goes through the shape, and the position set before it still reads back.
    EXPECT_EQ(d->cursor_row(), 3);
    EXPECT_EQ(d->cursor_col(), 1);
    EXPECT_FALSE(d->cursor_visible());
    d->set_cursor_shape(6, 7);
    EXPECT_TRUE(d->cursor_visible());
}

TEST(Headless, BadScriptGivesNoDevice) {
    std::string error;
    EXPECT_FALSE(make_headless("x<Whatever>", &error));
    EXPECT_EQ(error, "line 1, column 2: unknown key name <Whatever>");
}

TEST(Headless, ScriptedRunEndsWithExitCodeThreeAndAFinalDump) {
    std::string keys = temp_path("keys.txt"), screen = temp_path("screen.txt");
    {
        std::ofstream(keys) << "ab<snap>\n";
    }
    std::remove(screen.c_str());
    // The device ends the process itself, so the script runs in a child process and the parent
    // sees only the exit code and the dump file. Codes 9 and 8 tell a device that failed to open
    // from a loop that ended without exiting.
    EXPECT_EXIT(
        {
            HeadlessOptions options;
            options.dump_path = screen;
            options.exit_when_exhausted = true;
            std::string error;
            auto d = open_headless(keys, options, error);
            if (!d) std::exit(9);
            RawKey k;
            while (d->wait_input(-1)) {
                while (d->read_key(k)) {
                    put(*d, 1, 1, std::string(1, char(k.ch)), 7);
                    d->beep(400, 1);
                }
            }
            std::exit(8);  // not reached: the script ends the program
        },
        testing::ExitedWithCode(3), "");
    std::string dump = read_all(screen);
    // The b overwrote the a in the first cell, with one beep for each. The newline that ends the
    // script file is no key, or there would be a third beep.
    std::string one = "b" + std::string(79, ' ') + "\n";
    for (int i = 1; i < 25; ++i) one += std::string(80, ' ') + "\n";
    one += "-- beeps: 2\n";
    EXPECT_EQ(dump, one + one);  // the snap, then the dump at the end
    std::remove(keys.c_str());
    std::remove(screen.c_str());
}

// A scripted run keeps no dump in memory, yet its dump file gets every
// one; a test's device keeps them all.
TEST(Headless, DumpsAreKeptInMemoryOnlyWhereAsked) {
    const std::string screen = temp_path("kept.txt");
    for (const bool keep : {true, false}) {
        for (const bool to_file : {true, false}) {
            // Clears the previous round's dump, so that a round without a dump path must find no
            // file.
            std::remove(screen.c_str());
            HeadlessOptions options;
            options.keep_dumps = keep;
            if (to_file) options.dump_path = screen;
            std::string error;
            auto d = make_headless("a<snap>", &error, options);
            ASSERT_TRUE(d) << error;
            put(*d, 2, 3, "kept", 7);
            RawKey k;
            ASSERT_TRUE(d->read_key(k));
            EXPECT_FALSE(d->wait_input(0));  // takes the snap; the script is then exhausted
            // Nothing is drawn between the snap and shutdown, so this one text stands for both
            // dumps, in memory and in the file.
            const std::string shown = d->dump_text();
            d->shutdown();
            EXPECT_EQ(d->dumps().size(), keep ? 2u : 0u) << keep << to_file;
            if (keep) {
                EXPECT_EQ(d->dumps().back(), shown);
            }
            EXPECT_EQ(read_all(screen), to_file ? shown + shown : std::string()) << keep << to_file;
        }
    }
    std::remove(screen.c_str());
}

TEST(Headless, OpenDeviceReadsTheScriptNamedInTheEnvironment) {
    std::string keys = temp_path("bad.txt");
    {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before open_device reads it. The bad key follows x and y on the second line, hence
        // column 3.
        std::ofstream(keys) << "abc\nxy<F99>";
    }
    ::setenv("ORVEK_KEYS", keys.c_str(), 1);
    ::unsetenv("ORVEK_SCREEN");
    std::string error;
    auto d = open_device(error);
    EXPECT_FALSE(d);
    EXPECT_EQ(error, "Key script " + keys + ", line 2, column 3: unknown key name <F99>");

    { std::ofstream(keys) << "<C-x>"; }
    error.clear();
    d = open_device(error);
    ASSERT_TRUE(d) << error;
    RawKey k;
    ASSERT_TRUE(d->read_key(k));
    // Ctrl with a letter gives its place in the alphabet, and x is the 24th.
    EXPECT_EQ(k, (RawKey{24, 45}));

    std::string missing = temp_path("missing.txt");
    ::setenv("ORVEK_KEYS", missing.c_str(), 1);
    d = open_device(error);
    EXPECT_FALSE(d);
    EXPECT_EQ(error, "Cannot read the key script " + missing + ".");
    // On some systems a directory opens like a file and fails only when read, so it is tried apart
    // from the missing file and must give the same message.
    const std::string folder = temp_path("folder");
    std::filesystem::create_directory(folder);
    ::setenv("ORVEK_KEYS", folder.c_str(), 1);
    d = open_device(error);
    EXPECT_FALSE(d);
    EXPECT_EQ(error, "Cannot read the key script " + folder + ".");
    std::filesystem::remove(folder);
    ::unsetenv("ORVEK_KEYS");
    std::remove(keys.c_str());
}

}  // namespace
}  // namespace orvek
