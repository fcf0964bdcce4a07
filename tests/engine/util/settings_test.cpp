/*
 * Checks how settings text becomes a Settings value and a list of problem messages, first from a
 * string and then from a real file with an environment value laid over it. parse_settings numbers
 * its messages by line, and read_settings puts the path in front of them. The caller owns the
 * problems vector, so the tests clear it, or find it empty, before a read whose messages they
 * compare. The fixture gives each file test its own folder under /tmp and removes it afterwards.
 */
#include "util/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvek {
namespace {

TEST(Settings, DefaultsWithoutAFileAndFromAnEmptyOne) {
    std::vector<std::string> problems;
    // A file that does not exist is not reported as a problem: the defaults come back and the list
    // stays empty.
    const Settings none = read_settings("/nonexistent/orvek/config", nullptr, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_FALSE(none.auto_recalc);
    EXPECT_TRUE(none.backups);
    EXPECT_EQ(none.undo_depth, 1000);
    EXPECT_FALSE(none.exact_cents);
    const Settings empty = parse_settings("", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(empty.undo_depth, 1000);
}

TEST(Settings, LinesAndTheirProblems) {
    struct Case {
        const char* text;
        bool auto_recalc, backups, exact_cents;
        int undo_depth;
        std::vector<std::string> problems;
    };
    // A refused value leaves the default standing: "undo_depth = 0" still gives 1000. "12x" is
    // refused whole, not read as 12, and 100001 is the first number above the range.
    const Case cases[] = {
        {"auto_recalc = on\nbackups=off\nundo_depth = 5000\nexact_cents = yes\n", true, false, true, 5000, {}},
        // case of names, comments, blank lines, CR LF line ends, tabs
        {"# mine\r\n\r\n\tAuto_Recalc\t=\tTRUE\r\nEXACT_CENTS = 1\r\n", true, true, true, 1000, {}},
        {"undo_depth = 0\n", false, true, false, 1000,
         {"line 1: undo_depth takes a whole number from 1 to 100000, not \"0\""}},
        {"undo_depth = 12x\nundo_depth=100001\n", false, true, false, 1000,
         {"line 1: undo_depth takes a whole number from 1 to 100000, not \"12x\"",
          "line 2: undo_depth takes a whole number from 1 to 100000, not \"100001\""}},
        {"colour = blue\nauto_recalc\nbackups = maybe\n", false, true, false, 1000,
         {"line 1: unknown setting \"colour\"", "line 2: no \"=\" in \"auto_recalc\"",
          "line 3: backups takes on or off, not \"maybe\""}},
        // a bad line leaves the good ones after it alone
        {"nonsense\nauto_recalc = on\n", true, true, false, 1000, {"line 1: no \"=\" in \"nonsense\""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const Settings s = parse_settings(c.text, problems);
        EXPECT_EQ(s.auto_recalc, c.auto_recalc) << c.text;
        EXPECT_EQ(s.backups, c.backups) << c.text;
        EXPECT_EQ(s.exact_cents, c.exact_cents) << c.text;
        EXPECT_EQ(s.undo_depth, c.undo_depth) << c.text;
        EXPECT_EQ(problems, c.problems) << c.text;
    }
}

TEST(Settings, WhereTheFileIs) {
    EXPECT_EQ(settings_path("/x/conf", "/home/u"), "/x/conf/orvek/config");
    EXPECT_EQ(settings_path(nullptr, "/home/u"), "/home/u/.config/orvek/config");
    // An empty first folder counts as not given, so the path is built from the home folder.
    EXPECT_EQ(settings_path("", "/home/u"), "/home/u/.config/orvek/config");
    EXPECT_EQ(settings_path("relative", "/home/u"), "/home/u/.config/orvek/config");  // only an absolute one counts
    EXPECT_EQ(settings_path(nullptr, nullptr), "");
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the name it chose over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/orvek_settings_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/config";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir, path;
};

TEST_F(SettingsFile, ReadFromTheFileWithTheEnvironmentOnTop) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before read_settings opens it.
    std::ofstream(path) << "auto_recalc = on\nbogus\n";
    std::vector<std::string> problems;
    Settings s = read_settings(path, nullptr, problems);
    EXPECT_TRUE(s.auto_recalc);
    EXPECT_TRUE(s.backups);
    EXPECT_EQ(problems, std::vector<std::string>{path + ": line 2: no \"=\" in \"bogus\""});

    problems.clear();
    s = read_settings(path, "off", problems);
    EXPECT_FALSE(s.backups);
    problems.clear();
    std::ofstream(path) << "backups = off\n";
    s = read_settings(path, "on", problems);  // the environment only turns them off
    EXPECT_FALSE(s.backups);
    EXPECT_TRUE(problems.empty());
    s = read_settings(path, "sometimes", problems);
    // This message comes from the environment value, not from a line of the file, so it has
    // neither path nor line number.
    EXPECT_EQ(problems, std::vector<std::string>{"ORVEK_BACKUP takes on or off, not \"sometimes\""});
}

TEST_F(SettingsFile, AFifoOrAFolderIsRefusedWithoutWaiting) {
    // A plain blocking open of a FIFO for reading waits until some process opens it for writing.
    // Nothing here does, so such an open would hang the test.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::vector<std::string> problems;
    const Settings s = read_settings(path, nullptr, problems);  // returns: no writer is waited for
    EXPECT_EQ(s.undo_depth, 1000);
    EXPECT_EQ(problems, std::vector<std::string>{path + " is not a regular file"});
    // The folder takes the same path, so the FIFO has to be removed first.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    problems.clear();
    read_settings(path, nullptr, problems);
    ASSERT_EQ(problems.size(), 1u);
}

}  // namespace
}  // namespace orvek
