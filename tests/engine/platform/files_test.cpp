/*
 * Exercises the file layer against real files in a temporary folder: turning DOS-style names into
 * paths on disk, then creating, reading, writing, locking and mapping what they name. Each test
 * gets its own folder from the fixture, prepares files there with plain library calls, and checks
 * results the same way, so the layer is not its own witness. Failures come from real permissions
 * and odd file types, or from FaultyFiles, a wrapper passed at open that makes a chosen call fail,
 * fall short or end the process. Tests that need permissions to bite, or locks to exist, stop
 * early where they do not.
 */
#include "support/ordinary_user.h"
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/faulty_files.h"

namespace orvek {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X characters in place with the name it
        // made.
        char pattern[] = "/tmp/orvek_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // Gives the owner full rights again before deleting, as a folder that cannot be written
        // would keep its entries. Errors go to ec, so a failed cleanup does not throw out of
        // TearDown.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    void put(const std::string& rel, const std::string& content) {
        fs::create_directories(fs::path(dir + "/" + rel).parent_path());
        // The stream is a temporary, closed at the end of this statement, so the content is in the
        // file before the test goes on. A file that exists is replaced.
        std::ofstream(dir + "/" + rel, std::ios::binary) << content;
    }
    // A missing file reads as an empty string too, so a test that expects empty content has to
    // check existence separately.
    std::string slurp(const std::string& rel) {
        std::ifstream in(dir + "/" + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temp dir written the DOS way.
    std::string dos(const std::string& rel) {
        std::string s = dir + "\\" + rel;
        // The temp dir's own slashes turn as well: /tmp/d and Data\F become \tmp\d\Data\F, a full
        // path from the root.
        for (char& c : s)
            if (c == '/') c = '\\';
        return s;
    }
    std::string dir;
};

TEST_F(FilesTest, ResolvesDosNamesCaseInsensitivelyComponentByComponent) {
    put("Data/TELMIR.TAX", "x");
    put("lower/telmir.cfg", "y");
    struct Row {
        std::string name;      // relative to the temp dir, DOS style
        std::string expected;  // relative path on disk
    } rows[] = {
        {"Data\\TELMIR.TAX", "Data/TELMIR.TAX"},   // exact
        {"data\\telmir.tax", "Data/TELMIR.TAX"},   // both components differ in case
        {"DATA/Telmir.Tax", "Data/TELMIR.TAX"},    // forward slash accepted too
        {"LOWER\\TELMIR.CFG", "lower/telmir.cfg"},
        {"data\\NEW.TAX", "Data/NEW.TAX"},         // missing file keeps the typed case
        {"nowhere\\Sub\\f.txt", "nowhere/Sub/f.txt"},  // missing folder: the rest as typed
        {"data\\\\telmir.tax", "Data/TELMIR.TAX"},  // doubled separator
        {"data\\", "Data/"},                         // a folder keeps its trailing separator
        {".\\data\\..\\Data\\telmir.tax", "./Data/../Data/TELMIR.TAX"},
    };
    // The dot components in the last row stay in the result; they are not folded away, while a
    // doubled separator becomes one.
    for (const Row& row : rows) {
        std::string path;
        ASSERT_TRUE(resolve_path(dos(row.name), path)) << row.name;
        EXPECT_EQ(path, dir + "/" + row.expected) << row.name;
    }
}

// Needs a file system that tells names apart by case; elsewhere the second put would overwrite the
// first and only one name would exist.
TEST_F(FilesTest, ExactMatchWinsOverCaseVariants) {
    put("MIXED.TXT", "upper");
    put("Mixed.txt", "mixed");
    std::string path;
    ASSERT_TRUE(resolve_path(dos("Mixed.txt"), path));
    EXPECT_EQ(path, dir + "/Mixed.txt");
    ASSERT_TRUE(resolve_path(dos("MIXED.TXT"), path));
    EXPECT_EQ(path, dir + "/MIXED.TXT");
    // No exact match: the lowest name in byte order, whatever the directory order.
    ASSERT_TRUE(resolve_path(dos("mixed.TXT"), path));
    // The names first differ in their second letter, and I (73) comes before i (105).
    EXPECT_EQ(path, dir + "/MIXED.TXT");
}

TEST_F(FilesTest, RelativeNamesResolveFromTheCurrentFolder) {
    put("Sub/Report.OUT", "z");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string path;
    bool ok = resolve_path("sub\\report.out", path);
    // Goes back before anything about the result is asserted: a failed ASSERT returns at once and
    // would leave the process in a folder that TearDown deletes, upsetting later tests.
    ASSERT_EQ(chdir(old), 0);
    ASSERT_TRUE(ok);
    // The result stays relative; the current folder is not put in front.
    EXPECT_EQ(path, "Sub/Report.OUT");
}

TEST_F(FilesTest, DriveLettersAndEmptyNamesDoNotResolve) {
    for (const char* name : {"C:\\TELMIR.TAX", "a:", "A:TELMIR.TAX", "z:/x", ""}) {
        // Preset to show that a refused name leaves the caller's path as it was.
        std::string path = "unchanged";
        EXPECT_FALSE(resolve_path(name, path)) << name;
        EXPECT_EQ(path, "unchanged") << name;
    }
    bool exists = true;
    int64_t size = 7;
    // False means that the name itself cannot be looked up. A well-formed name with no file behind
    // it gives true with exists set to false, as LookupReportsExistenceAndSize shows.
    EXPECT_FALSE(file_lookup("C:\\TELMIR.TAX", exists, size));
    FileHandle h;
    EXPECT_FALSE(file_create("C:\\TELMIR.TAX", h));
    EXPECT_FALSE(h.is_open());
    // -1 keeps a name that leads nowhere apart from a full disk, which would be 0.
    EXPECT_EQ(free_space("C:\\"), -1);
    EXPECT_FALSE(directory_exists("C:\\"));
}

TEST_F(FilesTest, CreateOpenReadWriteSeek) {
    put("old.tax", "previous content");
    FileHandle h;
    ASSERT_TRUE(file_create(dos("OLD.TAX"), h));  // found ignoring case, then emptied
    EXPECT_EQ(file_size(h), 0);
    ASSERT_EQ(file_write(h, "0123456789", 10), 10);
    // A seek returns the position reached, so callers compare it with the one they asked for.
    EXPECT_EQ(file_seek(h, 4), 4);
    char buf[16] = {};
    EXPECT_EQ(file_read(h, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "456");
    // Fewer bytes at the end of the file, none beyond it.
    EXPECT_EQ(file_seek(h, 8), 8);
    EXPECT_EQ(file_read(h, buf, 5), 2);
    EXPECT_EQ(file_read(h, buf, 5), 0);
    EXPECT_EQ(file_seek(h, 0, true), 10);
    // Counted from the end: 10 - 3 = 7.
    EXPECT_EQ(file_seek(h, -3, true), 7);
    // A target before the start of the file is an error, not a move to 0.
    EXPECT_EQ(file_seek(h, -1), -1);
    EXPECT_EQ(file_size(h), 10);
    EXPECT_TRUE(file_close(h));
    EXPECT_FALSE(h.is_open());
    // Read under the lower-case name: the create reused the existing file and did not make an
    // OLD.TAX beside it.
    EXPECT_EQ(slurp("old.tax"), "0123456789");
    EXPECT_FALSE(file_close(h));  // closing twice is an error, not a crash
    EXPECT_EQ(file_read(h, buf, 1), -1);
    EXPECT_EQ(file_write(h, buf, 1), -1);
    EXPECT_EQ(file_seek(h, 0), -1);

    EXPECT_FALSE(file_open(dos("missing.tax"), OpenMode::ReadWrite, h));
    EXPECT_FALSE(file_open(dos("missing.tax"), OpenMode::ReadOnly, h));
    // The handle was closed above, and failed opens leave it closed.
    EXPECT_FALSE(h.is_open());
    EXPECT_FALSE(file_open(dir, OpenMode::ReadOnly, h));  // a folder is not a file
}

// A new file never takes the place of one that exists, in whatever case
// its name was typed; a name that is free is created empty.
TEST_F(FilesTest, CreateNewRefusesATakenName) {
    put("next.tax", "kept");
    FileHandle h;
    EXPECT_FALSE(file_create_new(dos("next.tax"), h));
    // On a file system that tells case apart, an exclusive create of NEXT.TAX as typed would
    // succeed, so the name has to be matched ignoring case first.
    EXPECT_FALSE(file_create_new(dos("NEXT.TAX"), h));
    EXPECT_FALSE(h.is_open());
    EXPECT_EQ(slurp("next.tax"), "kept");
    ASSERT_TRUE(file_create_new(dos("OTHER.TAX"), h));
    EXPECT_EQ(file_size(h), 0);
    ASSERT_EQ(file_write(h, "new", 3), 3);
    EXPECT_TRUE(file_close(h));
    EXPECT_EQ(slurp("OTHER.TAX"), "new");
    FaultyFiles faults;
    faults.arm(FaultOp::Create, 1, FaultKind::Fail);
    EXPECT_FALSE(file_create_new(dos("THIRD.TAX"), h, &faults));
    EXPECT_FALSE(fs::exists(dir + "/THIRD.TAX"));
}

TEST_F(FilesTest, ReadOnlyOpenCannotWriteAndAppendGoesToTheEnd) {
    put("telmir.out", "first\r\n");
    FileHandle h;
    ASSERT_TRUE(file_open(dos("TELMIR.OUT"), OpenMode::ReadOnly, h));
    // The open itself succeeds; it is the write that reports -1.
    EXPECT_EQ(file_write(h, "x", 1), -1);
    file_close(h);

    ASSERT_TRUE(file_open_append(dos("TELMIR.OUT"), h));
    file_seek(h, 0);  // appending ignores the position
    EXPECT_TRUE(write_text_line(h, "second"));
    file_close(h);
    EXPECT_EQ(slurp("telmir.out"), "first\r\nsecond\r\n");

    ASSERT_TRUE(file_open_append(dos("NEW.OUT"), h));  // a missing print file is created
    EXPECT_TRUE(write_text_line(h, ""));
    file_close(h);
    EXPECT_EQ(slurp("NEW.OUT"), "\r\n");
}

TEST_F(FilesTest, TextLines) {
    // The 255 letters and the CR make 256 bytes counted from the start of this line, so the LF is
    // byte 257. A reader that forgot the CR between blocks would return it as part of the line or
    // add an empty line.
    std::string longer(255, 'L');  // CR ends one read-ahead block, LF starts the next
    put("cfg", "a\r\nbb\r\n\r\n" + longer + "\r\nunix\nlast");
    FileHandle h;
    ASSERT_TRUE(file_open(dos("cfg"), OpenMode::ReadOnly, h));
    std::vector<std::string> lines;
    std::string line;
    while (read_text_line(h, line)) lines.push_back(line);
    // Line ends are stripped whether CR LF or LF alone, an empty line in the middle is kept, and
    // the last line counts though nothing ends it.
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "bb", "", longer, "unix", "last"}));
    EXPECT_FALSE(read_text_line(h, line));
    file_close(h);

    ASSERT_TRUE(file_create(dos("w"), h));
    EXPECT_TRUE(write_text_line(h, "Label=1"));
    EXPECT_TRUE(write_text_line(h, ""));
    file_close(h);
    EXPECT_EQ(slurp("w"), "Label=1\r\n\r\n");

    put("empty", "");
    ASSERT_TRUE(file_open(dos("empty"), OpenMode::ReadOnly, h));
    // An empty file has no lines, not one empty line.
    EXPECT_FALSE(read_text_line(h, line));
    file_close(h);
}

TEST_F(FilesTest, LookupReportsExistenceAndSize) {
    put("Data/TELMIR.REG", std::string(1234, 'r'));
    struct Row {
        std::string name;
        bool ok, exists;
        int64_t size;
    } rows[] = {
        {"data\\telmir.reg", true, true, 1234},
        {"data\\telmir.tax", true, false, 0},
        {"nodir\\telmir.tax", true, false, 0},
        {"data", true, false, 0},                      // a folder is no file of that name
        {"data\\telmir.reg\\x", true, false, 0},       // a file used as a folder
    };
    for (const Row& row : rows) {
        // Both results start out wrong on purpose, so a lookup that returned without setting them
        // would fail the row.
        bool exists = !row.exists;
        int64_t size = -5;
        EXPECT_EQ(file_lookup(dos(row.name), exists, size), row.ok) << row.name;
        EXPECT_EQ(exists, row.exists) << row.name;
        EXPECT_EQ(size, row.size) << row.name;
    }
    EXPECT_TRUE(directory_exists(dos("DATA")));
    EXPECT_FALSE(directory_exists(dos("data\\telmir.reg")));
    EXPECT_FALSE(directory_exists(dos("none")));
    EXPECT_TRUE(directory_exists(""));  // the current folder
    EXPECT_TRUE(directory_writable(dos("data")));
    EXPECT_FALSE(directory_writable(dos("none")));
}

TEST_F(FilesTest, ReadOnlyFileIsWriteProtected) {
    if (!orvek::test::run_as_ordinary_user()) return;  // root opens a 0444 file for writing regardless
    put("TELMIR.TAX", "tax");
    // Checked before the chmod, so that the refusal below can only come from the changed mode.
    EXPECT_TRUE(file_writable(dos("telmir.tax")));
    ASSERT_EQ(chmod((dir + "/TELMIR.TAX").c_str(), 0444), 0);
    // The probe reads the cleared write bits, so this holds for every account.
    EXPECT_FALSE(file_writable(dos("telmir.tax")));
    EXPECT_FALSE(file_writable(dos("missing.tax")));
    EXPECT_FALSE(file_writable(dir));
    FileHandle h;
    EXPECT_TRUE(file_open(dos("telmir.tax"), OpenMode::ReadOnly, h));
    file_close(h);
    EXPECT_FALSE(file_open(dos("telmir.tax"), OpenMode::ReadWrite, h));
}

TEST_F(FilesTest, ReadOnlyFolderRefusesNewFiles) {
    if (!orvek::test::run_as_ordinary_user()) return;  // root may create files in a 0555 folder
    fs::create_directory(dir + "/ro");
    // Mode 0555 still lets the folder be listed and entered, so the name resolves and only the
    // making of a file is refused. The folder stays empty, and TearDown can remove it with the
    // rights on its parent alone.
    ASSERT_EQ(chmod((dir + "/ro").c_str(), 0555), 0);
    EXPECT_FALSE(directory_writable(dos("ro")));
    FileHandle h;
    EXPECT_FALSE(file_create(dos("ro\\TELMIR.TAX"), h));
}

TEST_F(FilesTest, FreeSpaceOfFilesAndOfFilesNotYetCreated) {
    put("a.tax", "x");
    int64_t of_file = free_space(dos("a.tax"));
    EXPECT_GT(of_file, 0);
    // Neither folder exists, yet the answer is a real figure, not the -1 that an unusable name
    // gets.
    EXPECT_GT(free_space(dos("not\\yet\\made.tax")), 0);
    EXPECT_GT(free_space(""), 0);
}

TEST_F(FilesTest, InjectedFaultsHitTheNthCallOnly) {
    FaultyFiles faults;
    FileHandle h;
    ASSERT_TRUE(file_create(dos("f"), h, &faults));
    EXPECT_EQ(h.service, &faults);  // later calls pass through the wrapper too
    ASSERT_EQ(file_write(h, "abcdefgh", 8), 8);

    // Calls are counted from the arming, so the write of eight bytes above does not count and "34"
    // is the second. Several faults may wait at once, each with its own number.
    faults.arm(FaultOp::Write, 2, FaultKind::Fail);
    faults.arm(FaultOp::Write, 3, FaultKind::Short);
    EXPECT_EQ(file_write(h, "12", 2), 2);
    EXPECT_EQ(file_write(h, "34", 2), -1);
    EXPECT_EQ(file_write(h, "5678", 4), 2);  // comes back short, as on a full disk
    EXPECT_EQ(file_write(h, "9", 1), 1);
    // 8 + 2 + 0 + 2 + 1: the failed write added nothing and the short one half of its four bytes.
    EXPECT_EQ(file_size(h), 13);

    faults.arm(FaultOp::Read, 1, FaultKind::Fail);
    faults.arm(FaultOp::Read, 2, FaultKind::Short);
    char buf[8];
    file_seek(h, 0);
    EXPECT_EQ(file_read(h, buf, 4), -1);
    // The failed read before it did not move the position: the short one still starts at the first
    // byte and gives half of the four asked for.
    EXPECT_EQ(file_read(h, buf, 4), 2);
    EXPECT_EQ(std::string(buf, 2), "ab");
    EXPECT_EQ(file_read(h, buf, 4), 4);

    faults.arm(FaultOp::Seek, 1, FaultKind::Fail);
    faults.arm(FaultOp::Seek, 2, FaultKind::Short);
    EXPECT_EQ(file_seek(h, 5), -1);
    int64_t reached = file_seek(h, 5);
    // A short seek reports a position that is valid but not the one asked for, so a caller that
    // only looks for -1 would miss it.
    EXPECT_NE(reached, 5);
    EXPECT_GE(reached, 0);
    EXPECT_EQ(file_seek(h, 5), 5);

    faults.arm(FaultOp::Read, 1, FaultKind::Fail);
    faults.clear();
    // The fault armed for this first read was dropped by clear().
    EXPECT_EQ(file_read(h, buf, 1), 1);

    // A fault for another file's name leaves this one alone.
    faults.arm(FaultOp::Write, 1, FaultKind::Fail, "other");
    // It would have been the first write, but the fault is bound to a name that is not this
    // file's.
    EXPECT_EQ(file_write(h, "x", 1), 1);
    faults.clear();
    file_close(h);

    // The creating opens, syncs and removals meet theirs; a file opened
    // without the wrapper meets none.
    faults.arm(FaultOp::Create, 1, FaultKind::Fail);
    EXPECT_FALSE(file_create(dos("g"), h, &faults));
    // The fault strikes before the file is made, so nothing is left behind. It is then used up,
    // and the same create succeeds next.
    EXPECT_FALSE(fs::exists(dir + "/g"));
    ASSERT_TRUE(file_create(dos("g"), h, &faults));
    faults.arm(FaultOp::Sync, 1, FaultKind::Fail);
    EXPECT_FALSE(file_sync(h));
    EXPECT_TRUE(file_sync(h));
    file_close(h);
    faults.arm(FaultOp::Remove, 1, FaultKind::Fail);
    EXPECT_FALSE(file_remove(dos("g"), &faults));
    EXPECT_TRUE(fs::exists(dir + "/g"));
    faults.arm(FaultOp::Write, 1, FaultKind::Fail);
    // Opened without the wrapper, though the handle variable went through it before, so the write
    // fault armed just above is not met.
    ASSERT_TRUE(file_open(dos("g"), OpenMode::ReadWrite, h));
    EXPECT_EQ(file_write(h, "y", 1), 1);
    file_close(h);
}

// Kill ends the process before the call does anything, as kill -9 would;
// Change counts every call that changes the disk, on any file.
TEST_F(FilesTest, KillEndsTheProcessBeforeTheNthChange) {
    for (int nth = 1; nth <= 3; ++nth) {
        // The kill ends a whole process, so each round runs in a child. The child leaves by _exit
        // on every path: returning would run the fixture's cleanup there and delete the folder the
        // parent still checks.
        const pid_t pid = fork();
        if (pid == 0) {
            FaultyFiles faults;
            faults.arm(FaultOp::Change, nth, FaultKind::Kill);
            FileHandle h;
            if (!file_create(dos("k"), h, &faults)) _exit(1);  // change 1
            file_write(h, "ab", 2);                             // change 2
            file_write(h, "cd", 2);                             // change 3
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // The child must have exited with a status, not died of a signal; 137 is 128 + 9, the
        // status a shell reports for kill -9.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 137) << nth;
        EXPECT_EQ(fs::exists(dir + "/k"), nth > 1) << nth;
        if (nth > 1) {
            // With nth 2 only the create happened and the file is empty; with nth 3 the first
            // write did too, giving 2 * (3 - 2) = 2 bytes, "ab".
            EXPECT_EQ(slurp("k"), std::string("abcd").substr(0, 2 * (nth - 2)));
        }
        // The next round must start without the file, or its existence would prove nothing.
        fs::remove(dir + "/k");
    }
}

TEST_F(FilesTest, NamesThatAreNoPlainFileAreRefusedWithoutWaiting) {
    // Nobody has the other end of this pipe. A plain blocking open for reading would wait for a
    // writer and hang the test.
    ASSERT_EQ(mkfifo((dir + "/TELMIR.CFG").c_str(), 0600), 0);
    fs::create_directory(dir + "/TELMIR.TAX");
    struct Row {
        const char* name;
        OpenKind kind;
    } rows[] = {
        {"TELMIR.CFG", OpenKind::ReadOnly}, {"TELMIR.CFG", OpenKind::ReadWrite}, {"TELMIR.CFG", OpenKind::Append},
        {"TELMIR.CFG", OpenKind::Create},   {"TELMIR.TAX", OpenKind::ReadWrite}, {"TELMIR.TAX", OpenKind::Create},
    };
    for (const Row& row : rows) {
        FileHandle h;
        // Returns 0 on success and an error number otherwise, the reverse of the bool that
        // file_open gives.
        const int error = file_open_as(dos(row.name), row.kind, h);
        EXPECT_NE(error, 0) << row.name << " " << static_cast<int>(row.kind);
        EXPECT_FALSE(h.is_open());
    }
    // Each value starts as the opposite of what is expected. The pipe is reported as existing but
    // not regular, which tells it from a free name.
    bool exists = false, regular = true;
    int64_t size = -1;
    EXPECT_TRUE(file_lookup(dos("TELMIR.CFG"), exists, size, regular));
    EXPECT_TRUE(exists);
    EXPECT_FALSE(regular);
    FileHandle h;
    // A device opens without trouble on most systems, so an error here comes from the check of the
    // file's type.
    EXPECT_FALSE(file_open_as("/dev/null", OpenKind::ReadOnly, h) == 0);
}

TEST_F(FilesTest, CreateNewNeitherEmptiesAFileNorFollowsALink) {
    put("target", "kept");
    fs::create_symlink(dir + "/target", dir + "/link");
    FileHandle h;
    EXPECT_EQ(file_open_as(dos("target"), OpenKind::CreateNew, h), EEXIST);
    // The link is itself a taken name; following it would reach the target's content. ReadNoLink
    // refuses it as well, though the target is an ordinary file.
    EXPECT_NE(file_open_as(dos("link"), OpenKind::CreateNew, h), 0);
    EXPECT_NE(file_open_as(dos("link"), OpenKind::ReadNoLink, h), 0);
    EXPECT_EQ(slurp("target"), "kept");
    ASSERT_EQ(file_open_as(dos("fresh"), OpenKind::CreateNew, h), 0);
    // Truncating to more than the current size lengthens the file: it was empty and now has 7
    // bytes.
    EXPECT_TRUE(file_truncate(h, 7));
    EXPECT_EQ(file_size(h), 7);
    file_close(h);
}

// The lock belongs to the open file: a second open of the same file (as a
// second copy of the program makes) finds it held, and can name who holds it.
TEST_F(FilesTest, LockIsHeldAgainstASecondOpenUntilClosed) {
    put("TELMIR.TAX", "x");
    FileHandle first, second, reader;
    ASSERT_TRUE(file_open(dos("TELMIR.TAX"), OpenMode::ReadWrite, first));
    ASSERT_TRUE(file_open(dos("TELMIR.TAX"), OpenMode::ReadWrite, second));
    ASSERT_TRUE(file_open(dos("TELMIR.TAX"), OpenMode::ReadOnly, reader));
    // The state is kept so that a file system without locks skips the test here, before any check
    // that relies on one.
    const LockState taken = file_lock(first);
    if (taken == LockState::Unsupported) GTEST_SKIP() << "no locks on this file system";
    EXPECT_EQ(taken, LockState::Taken);
    EXPECT_EQ(file_lock(second), LockState::Held);
    EXPECT_TRUE(file_lock_held(reader));
    // rfind with position 0 tests how the text begins. All the opens are in this process, so the
    // holder named is its own id.
    EXPECT_EQ(lock_holder(second).rfind("process " + std::to_string(getpid()), 0), 0u) << lock_holder(second);
    file_close(first);
    // Asking only looks: the reader's question leaves no lock behind, as the second handle can
    // take it right after.
    EXPECT_FALSE(file_lock_held(reader));
    EXPECT_EQ(file_lock(second), LockState::Taken);
    file_close(second);
    file_close(reader);
    MemoryFile memory;
    FileHandle m = memory_handle(memory);
    // A memory file grants the lock as well, so callers need no separate case for it.
    EXPECT_EQ(file_lock(m), LockState::Taken);
}

TEST_F(FilesTest, MappingGivesTheBytesOrRefuses) {
    put("M.BIN", std::string("0123456789", 10));
    FileHandle h;
    ASSERT_TRUE(file_open(dir + "/M.BIN", OpenMode::ReadWrite, h));
    {
        FileMapping whole;
        ASSERT_TRUE(file_map(h, 10, whole));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.data), 10), "0123456789");
        // The mapping object is still in use; accepting it again would lose the first mapping
        // before it was given back.
        EXPECT_FALSE(file_map(h, 10, whole)) << "a mapping is made once";
        file_unmap(whole);
        EXPECT_EQ(whole.data, nullptr);
        // A length below the file's size is allowed and maps just the start.
        ASSERT_TRUE(file_map(h, 4, whole)) << "and again once given back";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.data), 4), "0123");
    }
    FileMapping too_long, none, faulted;
    EXPECT_FALSE(file_map(h, 11, too_long));  // past the end: the caller reads instead
    EXPECT_FALSE(file_map(h, 0, none));
    file_close(h);
    FaultyFiles faults;
    ASSERT_TRUE(file_open(dir + "/M.BIN", OpenMode::ReadWrite, h, &faults));
    // The fifth seek never comes; that a fault is waiting is enough. Reading mapped memory makes
    // no call the wrapper could count, so armed faults would be passed by.
    faults.arm(FaultOp::Seek, 5, FaultKind::Fail);  // any armed fault: the reads stay reads
    EXPECT_FALSE(file_map(h, 10, faulted));
    EXPECT_EQ(faulted.data, nullptr);
    faults.clear();
    file_close(h);
    FileMapping closed;
    EXPECT_FALSE(file_map(h, 10, closed));
}

TEST_F(FilesTest, ForgottenPagesOfAMappingReadTheSameAgain) {
    // 12,388 bytes, so with pages of 4096 the last one is only partly filled.
    std::string text(3 * 4096 + 100, ' ');
    // The i / 4096 term helps set the pages apart: their first letters are a, v, q and l, so a
    // page that came back in the wrong place would show.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    put("BIG.BIN", text);
    FileHandle h;
    ASSERT_TRUE(file_open(dir + "/BIG.BIN", OpenMode::ReadOnly, h));
    FileMapping whole;
    const int64_t size = static_cast<int64_t>(text.size());
    ASSERT_TRUE(file_map(h, size, whole));
    // Copies every byte, which touches each page and brings back those that were forgotten.
    auto mapped = [&] { return std::string(reinterpret_cast<const char*>(whole.data), text.size()); };
    ASSERT_EQ(mapped(), text);
    // Forgets the two middle pages and leaves the first and last, whose bytes must not suffer.
    // Since the mapping is backed by the file, dropped pages can be read from it again.
    file_map_forget(whole, 4096, 2 * 4096);
    EXPECT_EQ(mapped(), text);
    file_map_forget(whole, 0, size);
    EXPECT_EQ(mapped(), text);
    // Parts outside the mapping are left alone.
    file_map_forget(whole, 4096, size);
    // The call above starts inside but would end at 4096 + 12,388 = 16,484, past the mapping; this
    // one starts before it.
    file_map_forget(whole, -4096, 4096);
    EXPECT_EQ(mapped(), text);
    file_unmap(whole);
    file_map_forget(whole, 0, 4096);  // nothing mapped: nothing to do
    file_close(h);
}

}  // namespace
}  // namespace orvek
