/*
 * Runs the file search, the choice of a place for a new file and the probes beneath them against
 * real temporary folders. A TempDir supplies the folder, permission bits or missing folders set up
 * the trouble, and a FieldsRig answers the questions that follow. locate_file and
 * choose_new_file_place both change the directory they are given, so the tests check it along with
 * the outcome. Several steps alter the disk inside a then() check, which runs while the dialog
 * waits and before its key is delivered.
 */
#include "support/ordinary_user.h"
#include "ui/file_dialogs.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/fields_rig.h"
#include "ui/field_editor.h"

namespace orvek {
namespace {

namespace fs = std::filesystem;
using test::FieldsRig;

// Write permission bits stop root only through the attribute probe, not
// through the system calls themselves.

struct TempDir {
    // Empty when the folder could not be made; otherwise names can be appended to it directly.
    std::string path;  // ends in "/"
    TempDir() {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/orvdlg_XXXXXX";
        char* made = mkdtemp(tmpl);
        if (made) path = std::string(made) + "/";
    }
    // Gives the owner full rights on everything inside before removing it. Tests leave folders at
    // mode 0555, and an ordinary user could not delete files out of those.
    ~TempDir() {
        if (path.empty()) return;
        // Passing an error code keeps these calls from throwing inside a destructor.
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(path, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    // The folder has to exist already, since a stream does not create one. The full path is
    // returned so that a chmod can be wrapped around the call.
    std::string write(const std::string& rel, const std::string& content) const {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the path is returned.
        std::ofstream(path + rel, std::ios::binary) << content;
        return path + rel;
    }
    // Creates missing parents too, and returns the path with its closing slash, ready to serve as
    // a request's directory.
    std::string mkdir(const std::string& rel) const {
        fs::create_directories(path + rel);
        return path + rel + "/";
    }
};

// A file that cannot be opened reads as an empty string, so a test that cares about the difference
// checks existence separately.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) { return fs::exists(path); }

// Keys that empty a field whose cursor stands after n characters.
std::string backspaces(size_t n) {
    std::string keys;
    for (size_t i = 0; i < n; ++i) keys += "<BS>";
    return keys;
}

// Blanks around the text go first. A lone letter gets a colon; a text already ending in a colon,
// slash or backslash stays as it is; anything else gets a backslash, even a path written with
// slashes: "/tmp/tax" becomes "/tmp/tax\".
TEST(NormalizeDirectory, Table) {
    struct Case {
        const char* text;
        const char* normal;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"a", "a:"},        // a lone letter is a drive
        {" B ", "B:"},
        {"C:", "C:"},
        {"C:\\", "C:\\"},
        {"C:\\TAX", "C:\\TAX\\"},
        {"  C:\\TAX\\  ", "C:\\TAX\\"},
        {"data", "data\\"},
        {"ab", "ab\\"},
        {".", ".\\"},       // not a drive letter: the current folder
        {"/tmp/tax/", "/tmp/tax/"},
        {"/tmp/tax", "/tmp/tax\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_directory(c.text), c.normal) << '"' << c.text << '"';
}

// A probe looks without asking or changing anything. Whatever is not found comes back with size 0
// and not writable, whether the file, its folder or the drive is missing.
TEST(ProbeFile, Outcomes) {
    TempDir t;
    ASSERT_FALSE(t.path.empty());
    t.write("plain.dat", "12345");
    t.write("locked.dat", "ab");
    // Mode 0444 makes the file read-only for the probe even when the tests run as root.
    chmod((t.path + "locked.dat").c_str(), 0444);
    t.mkdir("Sub");
    t.write("Sub/INNER.DAT", "xyz");

    struct Case {
        std::string path;
        bool exists, writable;
        int64_t size;
    };
    const Case cases[] = {
        {t.path + "plain.dat", true, true, 5},
        {t.path + "PLAIN.DAT", true, true, 5},  // names compare ignoring case
        {t.path + "locked.dat", true, false, 2},
        {t.path + "missing.dat", false, false, 0},
        {t.path + "nofolder/plain.dat", false, false, 0},
        {t.path + "Sub\\INNER.DAT", true, true, 3},  // backslashes separate folders
        {"A:\\TELMIR.TAX", false, false, 0},         // no drives here
        {t.path + "Sub", false, false, 0},           // a folder is not a file
    };
    for (const auto& c : cases) {
        FileProbe p = probe_file(c.path);
        EXPECT_EQ(p.exists, c.exists) << c.path;
        EXPECT_EQ(p.writable, c.writable) << c.path;
        EXPECT_EQ(p.size, c.size) << c.path;
        // Free space is expected just for files that were found.
        if (c.exists) {
            EXPECT_GT(p.free_bytes, 0) << c.path;
        }
    }
}

// The file's own mode allows writing here; the folder's mode 0555 alone makes the probe answer no.
TEST(ProbeFile, FileInReadOnlyFolderIsNotWritable) {
    if (!orvek::test::run_as_ordinary_user()) return;  // root writes into a folder without write permission
    TempDir t;
    std::string dir = t.mkdir("ro");
    t.write("ro/f.dat", "x");
    chmod(dir.c_str(), 0555);
    FileProbe p = probe_file(dir + "f.dat");
    EXPECT_TRUE(p.exists);
    EXPECT_FALSE(p.writable);
}

// Tries whether a file can be created and grown to the given offset, and leaves it empty
// afterwards.
TEST(CreateProbe, Outcomes) {
    TempDir t;
    t.write("old.dat", "old contents");
    struct Case {
        std::string path;
        int64_t offset;
        bool ok;
    };
    const Case cases[] = {
        {t.path + "new.dat", 1, true},
        {t.path + "zero.dat", 0, true},
        {t.path + "far.dat", 700, true},
        {t.path + "old.dat", 1, true},
        {t.path + "nofolder/new.dat", 1, false},
        {"A:\\NEW.DAT", 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(create_probe(c.path, c.offset), c.ok) << c.path;
        if (c.ok) {
            // This holds for old.dat as well: the probe empties a file that already exists, so a
            // caller must settle whether the old contents may go before using it.
            EXPECT_EQ(fs::file_size(c.path), 0u) << c.path << ": created empty";
        }
    }
}

TEST(CreateProbe, ReadOnlyFolderFails) {
    if (!orvek::test::run_as_ordinary_user()) return;  // root creates files in a folder without write permission
    TempDir t;
    std::string dir = t.mkdir("ro");
    chmod(dir.c_str(), 0555);
    EXPECT_FALSE(create_probe(dir + "new.dat", 1));
}

// A folder can accept a new name and still have no room for data. The probe must notice that, and
// must not leave the empty file behind.
TEST(CreateProbe, FullDiskFails) {
    TempDir t;
    std::string dir = t.mkdir("small");
    // Mounting normally needs root, so elsewhere the test is skipped and not failed.
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "needs a small file system of its own (mount not permitted here)";
    // Declared after the TempDir and therefore destroyed before it, so the file system is
    // unmounted before the folder tree is removed, also when an assertion leaves early.
    struct Unmount {
        std::string dir;
        ~Unmount() { umount(dir.c_str()); }
    } unmount{dir};
    {
        // The inner scope closes the stream, so the disk is filled for certain before the probes
        // run.
        std::ofstream fill(dir + "fill", std::ios::binary);
        std::string block(4096, 'x');
        // Up to 64 blocks of 4096 bytes make 256 KiB, four times the disk's size; the loop stops
        // as soon as a write fails.
        for (int i = 0; i < 64 && fill; ++i) fill << block;
    }
    EXPECT_FALSE(create_probe(dir + "new.dat", 1));
    EXPECT_FALSE(exists(dir + "new.dat")) << "an empty file left behind would read as a damaged one";
    // Offset 0 asks for no data, so even the full disk can satisfy it.
    EXPECT_TRUE(create_probe(dir + "zero.dat", 0));
}

// ---- locate_file ----

FileRequest request_for(const std::string& dir, const std::string& name, int offers = 0) {
    // The offers are a bit mask. With the default 0 a missing file brings up no menu, and fields
    // not set here keep their defaults.
    FileRequest r;
    r.directory = dir;
    r.name = name;
    r.offers = offers;
    return r;
}

// A menu is permitted but never appears, because it is meant for a missing file.
TEST(LocateFile, OpensAnExistingFileAtItsStart) {
    TempDir t;
    t.write("TELMIR.TAX", "HEADER");
    FieldsRig rig;
    FileRequest req = request_for(t.path, "TELMIR.TAX", kOfferMenu);
    FileOutcome out = locate_file(rig.ui, req);
    EXPECT_EQ(rig.dev->exhausted_waits(), 0) << "no questions";
    // Has to stop the test on failure, as the handle is used from here on.
    ASSERT_EQ(out.outcome, kFileOpened);
    ASSERT_TRUE(out.handle.is_open());
    EXPECT_TRUE(out.writable);
    EXPECT_GT(out.free_bytes, 0);
    char buf[3] = {};
    EXPECT_EQ(file_read(out.handle, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "HEA");
    // Reading and writing share one position, so after reading "HEA" the mark replaces the D:
    // "HEA!ER".
    EXPECT_EQ(file_write(out.handle, "!", 1), 1);  // read-write
    // Closed before the file is read back, so that the comparison sees what was really written.
    file_close(out.handle);
    EXPECT_EQ(contents(t.path + "TELMIR.TAX"), "HEA!ER");
}

// Without a flag the file keeps its length and is overwritten from the start: "new" over "old123"
// gives "new123". Replace empties it first, and append writes behind the 6 bytes already there.
TEST(LocateFile, OpenModes) {
    struct Case {
        bool replace, append;
        const char* after;  // the file after writing "new"
    };
    const Case cases[] = {
        {false, false, "new123"},
        {true, false, "new"},
        {false, true, "old123new"},
    };
    for (const auto& c : cases) {
        TempDir t;
        t.write("F.DAT", "old123");
        FieldsRig rig;
        FileRequest req = request_for(t.path, "F.DAT");
        req.replace = c.replace;
        req.append = c.append;
        FileOutcome out = locate_file(rig.ui, req);
        ASSERT_EQ(out.outcome, kFileOpened);
        EXPECT_EQ(file_write(out.handle, "new", 3), 3);
        file_close(out.handle);
        EXPECT_EQ(contents(t.path + "F.DAT"), c.after) << c.replace << c.append;
    }
}

// A caller that can work with a read-only file says so beforehand and is spared the question. The
// outcome still reports that the file is not writable.
TEST(LocateFile, ReadOnlyFileAcceptedWithoutAsking) {
    TempDir t;
    chmod(t.write("R.DAT", "data").c_str(), 0444);
    FieldsRig rig;
    FileRequest req = request_for(t.path, "R.DAT");
    req.accept_read_only = true;
    FileOutcome out = locate_file(rig.ui, req);
    EXPECT_EQ(rig.dev->exhausted_waits(), 0);
    ASSERT_EQ(out.outcome, kFileOpened);
    EXPECT_FALSE(out.writable);
    EXPECT_LT(file_write(out.handle, "x", 1), 1) << "opened read-only";
    file_close(out.handle);
    EXPECT_EQ(contents(t.path + "R.DAT"), "data");
}

// Yes opens the file read-only, while C and Esc give up and count as cancelled. The create offer
// plays no part, since the file exists.
TEST(LocateFile, ReadOnlyQuestion) {
    struct Case {
        const char* keys;
        int outcome;
        bool cancelled;
    };
    const Case cases[] = {
        {"<Enter>", kFileOpened, false},  // Yes is the default
        {"y", kFileOpened, false},
        {"c", kFileGaveUp, true},
        {"<Esc>", kFileGaveUp, true},
    };
    for (const auto& c : cases) {
        TempDir t;
        chmod(t.write("TELMIR.TAX", "data").c_str(), 0444);
        FieldsRig rig;
        rig.then(c.keys, [&] { EXPECT_TRUE(rig.in_box("Do you want TELMIR.TAX opened in read-only mode?")); });
        FileRequest req = request_for(t.path, "TELMIR.TAX", kOfferMenu | kOfferCreate);
        FileOutcome out = locate_file(rig.ui, req);
        EXPECT_TRUE(rig.steps_done()) << c.keys;
        EXPECT_EQ(out.outcome, c.outcome) << c.keys;
        EXPECT_EQ(out.cancelled, c.cancelled) << c.keys;
        EXPECT_EQ(out.handle.is_open(), c.outcome == kFileOpened) << c.keys;
        // False in every row: after giving up there is no file open, and after Yes the handle is
        // read-only.
        EXPECT_FALSE(out.writable) << c.keys;
        if (out.handle.is_open()) {
            EXPECT_LT(file_write(out.handle, "x", 1), 1) << c.keys;
            file_close(out.handle);
        }
    }
}

// Answering No shows a warning and then probes the file again. Both rounds find it protected until
// the second warning, during which the mode changes; the next probe finds it writable and opens it
// without another question.
TEST(LocateFile, NoToReadOnlyAsksAgainUntilTheProtectionIsRemoved) {
    TempDir t;
    const std::string file = t.write("TELMIR.TAX", "data");
    chmod(file.c_str(), 0444);
    FieldsRig rig;
    int questions = 0, warnings = 0;
    // A box that matches adds 1, so the totals also show that each text appeared at its own step.
    auto question = [&] { questions += rig.in_box("Do you want TELMIR.TAX opened in read-only mode?"); };
    auto warning = [&] { warnings += rig.in_box("Make file write-enabled then continue."); };
    rig.then("n", question);
    rig.then("<Enter>", warning);
    rig.then("n", question);
    rig.then("<Enter>", [&] {
        warning();
        chmod(file.c_str(), 0644);  // the user makes it writable, then continues
    });
    FileRequest req = request_for(t.path, "TELMIR.TAX", kOfferMenu);
    FileOutcome out = locate_file(rig.ui, req);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(warnings, 2);
    ASSERT_EQ(out.outcome, kFileOpened);
    EXPECT_TRUE(out.writable);
    EXPECT_EQ(file_write(out.handle, "D", 1), 1);
    file_close(out.handle);
    // The four waits are the four steps above, two questions and two warnings.
    EXPECT_EQ(rig.dev->exhausted_waits(), 4) << "no question after the protection went";
}

// Mode 0000 lets the file be found but not opened. Accepting read-only does not help, so a message
// is shown and the request is given up.
TEST(LocateFile, FoundButCannotAccess) {
    if (!orvek::test::run_as_ordinary_user()) return;  // root reads a file without read permission
    TempDir t;
    chmod(t.write("X.DAT", "data").c_str(), 0000);
    FieldsRig rig;
    rig.then("<Enter>", [&] { EXPECT_TRUE(rig.in_box("Found but cannot access file: X.DAT")); });
    FileRequest req = request_for(t.path, "X.DAT");
    req.accept_read_only = true;
    FileOutcome out = locate_file(rig.ui, req);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(out.outcome, kFileGaveUp);
    EXPECT_FALSE(out.handle.is_open());
}

// Optional files are looked for like this: no menu offered, no question asked. Cancelled stays
// false because the user decided nothing, and the request is handed back unchanged.
TEST(LocateFile, MissingWithoutMenuGivesUpSilently) {
    TempDir t;
    FieldsRig rig;
    FileRequest req = request_for(t.path + "nofolder/", "TELMIR.CFG");
    FileOutcome out = locate_file(rig.ui, req);
    EXPECT_EQ(rig.dev->exhausted_waits(), 0);
    EXPECT_EQ(out.outcome, kFileGaveUp);
    EXPECT_FALSE(out.cancelled);
    EXPECT_EQ(req.directory, t.path + "nofolder/");
    EXPECT_EQ(req.name, "TELMIR.CFG");
}

// Creating has to be permitted by the create offer or by replace. No menu is offered in these
// cases, so a missing file that may not be created is given up silently.
TEST(LocateFile, MissingAppendFileIsCreatedWithoutAQuestion) {
    struct Case {
        bool replace;
        int offers;
        bool created;
    };
    const Case cases[] = {
        {false, kOfferCreate, true},  // the print file
        {true, 0, true},
        {false, 0, false},            // append alone does not create
    };
    for (const auto& c : cases) {
        TempDir t;
        FieldsRig rig;
        FileRequest req = request_for(t.path, "TELMIR.OUT", c.offers);
        req.append = true;
        req.replace = c.replace;
        FileOutcome out = locate_file(rig.ui, req);
        EXPECT_EQ(rig.dev->exhausted_waits(), 0);
        EXPECT_EQ(out.outcome, c.created ? kFileOpened : kFileGaveUp);
        EXPECT_EQ(exists(t.path + "TELMIR.OUT"), c.created);
        if (out.handle.is_open()) {
            EXPECT_EQ(file_write(out.handle, "line", 4), 4);
            file_close(out.handle);
            EXPECT_EQ(contents(t.path + "TELMIR.OUT"), "line");
        }
    }
}

// The menu is on offer here, yet a failed creation in append mode does not bring it up. The
// create_failed flag lets the caller tell this from a file that was merely missing.
TEST(LocateFile, AppendFileInMissingFolderGivesUp) {
    TempDir t;
    FieldsRig rig;
    FileRequest req = request_for(t.path + "nofolder/", "TELMIR.OUT", kOfferMenu | kOfferCreate);
    req.append = true;
    FileOutcome out = locate_file(rig.ui, req);
    EXPECT_EQ(rig.dev->exhausted_waits(), 0) << "the failed creation gives up";
    EXPECT_EQ(out.outcome, kFileGaveUp);
    EXPECT_TRUE(out.create_failed) << "so that the caller can say so";
    EXPECT_FALSE(out.cancelled);
}

// A pipe, a device or a folder under the file's name is never opened, so
// nothing waits on it, and no question is asked about it: the caller says
// what it is.
TEST(LocateFile, ANameThatIsNoPlainFileIsGivenUpAtOnce) {
    TempDir t;
    // Opening a pipe for reading normally blocks until somebody writes to it, so a mistaken open
    // would hang the test.
    ASSERT_EQ(mkfifo((t.path + "TELMIR.CFG").c_str(), 0600), 0);
    t.mkdir("TELMIR.TAX");
    struct Case {
        const char* name;
        bool append;
    } cases[] = {{"TELMIR.CFG", false}, {"TELMIR.CFG", true}, {"TELMIR.TAX", false}};
    for (const Case& c : cases) {
        FieldsRig rig;
        FileRequest req = request_for(t.path, c.name, kOfferMenu | kOfferCreate);
        req.append = c.append;
        FileOutcome out = locate_file(rig.ui, req);
        EXPECT_EQ(rig.dev->exhausted_waits(), 0) << c.name;
        EXPECT_EQ(out.outcome, kFileGaveUp) << c.name;
        EXPECT_TRUE(out.not_regular) << c.name;
        EXPECT_FALSE(out.handle.is_open()) << c.name;
        // The opening step on its own must notice this too, without relying on the probe made
        // before it.
        EXPECT_EQ(open_located(req).not_regular, true) << c.name;
    }
    // Such a name does not count as existing, so code that checks exists alone would take it for a
    // missing file. The not_regular flag is what tells them apart.
    EXPECT_TRUE(probe_file(t.path + "TELMIR.CFG").not_regular);
    EXPECT_FALSE(probe_file(t.path + "TELMIR.CFG").exists);
}

// Look elsewhere, Retry and Q belong to each menu. The rename offer brings the create entry with
// it, even when the create offer is not set.
TEST(LocateFile, MenuEntriesFollowTheOffers) {
    struct Case {
        int offers;
        bool create, rename;
    };
    const Case cases[] = {
        {kOfferMenu, false, false},
        {kOfferMenu | kOfferCreate, true, false},
        {kOfferMenu | kOfferRename, true, true},
        {kOfferMenu | kOfferCreate | kOfferRename, true, true},
    };
    for (const auto& c : cases) {
        TempDir t;
        FieldsRig rig;
        rig.then("<Esc>", [&] {
            EXPECT_TRUE(rig.in_box("Cannot find: TELMIR.TAX on " + t.path)) << c.offers;
            EXPECT_TRUE(rig.on_screen("=>L-Look elsewhere")) << c.offers;
            EXPECT_TRUE(rig.on_screen("R-Retry")) << c.offers;
            EXPECT_EQ(rig.on_screen("C-Create new file"), c.create) << c.offers;
            EXPECT_EQ(rig.on_screen("N-change file Name"), c.rename) << c.offers;
            EXPECT_TRUE(rig.on_screen("Q-abort file request")) << c.offers;
        });
        FileRequest req = request_for(t.path, "TELMIR.TAX", c.offers);
        FileOutcome out = locate_file(rig.ui, req);
        EXPECT_TRUE(rig.steps_done());
        EXPECT_EQ(out.outcome, kFileGaveUp);
        EXPECT_TRUE(out.cancelled);
        EXPECT_TRUE(rig.ui.screen.windows.empty());
    }
}

// Creating and renaming are handed back as outcomes for the caller to carry out; locate_file
// itself leaves the disk alone. Space picks the cancel row and ends like Q.
TEST(LocateFile, MenuChoices) {
    struct Case {
        const char* keys;
        int outcome;
        bool cancelled;
    };
    const Case cases[] = {
        {"c", kFileCreateNew, false},
        {"n", kFileChangeName, false},
        {"q", kFileGaveUp, true},
        {" ", kFileGaveUp, true},
    };
    for (const auto& c : cases) {
        TempDir t;
        FieldsRig rig(c.keys);
        rig.spare_waits = 0;
        FileRequest req = request_for(t.path, "TELMIR.TAX", kOfferMenu | kOfferRename);
        FileOutcome out = locate_file(rig.ui, req);
        EXPECT_EQ(out.outcome, c.outcome) << c.keys;
        EXPECT_EQ(out.cancelled, c.cancelled) << c.keys;
        EXPECT_FALSE(out.handle.is_open()) << c.keys;
        EXPECT_FALSE(exists(t.path + "TELMIR.TAX")) << c.keys << ": nothing created";
    }
}

// A menu ended by one of the caller's own exit commands gives up as well, and the exit field tells
// the caller which command it was.
TEST(LocateFile, CallersExitCommandEndsTheMenu) {
    TempDir t;
    FieldsRig rig("<Tab>");
    rig.spare_waits = 0;
    FileRequest req = request_for(t.path, "TELMIR.TAX", kOfferMenu);
    req.exits = kExitBackup;
    FileOutcome out = locate_file(rig.ui, req);
    EXPECT_EQ(out.outcome, kFileGaveUp);
    EXPECT_EQ(out.exit, kExitBackup);
}

// There is no folder to name in the message, so fixed words stand in its place.
TEST(LocateFile, EmptyDirectoryIsTheDefaultPlace) {
    FieldsRig rig;
    rig.then("<Esc>", [&] {
        EXPECT_TRUE(rig.in_box("Cannot find: NO_SUCH_FILE.XYZ on default drive and directory."));
    });
    FileRequest req = request_for("", "NO_SUCH_FILE.XYZ", kOfferMenu);
    locate_file(rig.ui, req);
    EXPECT_TRUE(rig.steps_done());
}

// The file is written while the menu waits, just before the r arrives, so the retry is the first
// search that can find it.
TEST(LocateFile, RetryFindsAFileThatAppeared) {
    TempDir t;
    FieldsRig rig;
    rig.then("r", [&] { t.write("TELMIR.REG", "reg"); });
    FileRequest req = request_for(t.path, "TELMIR.REG", kOfferMenu);
    FileOutcome out = locate_file(rig.ui, req);
    EXPECT_TRUE(rig.steps_done());
    ASSERT_EQ(out.outcome, kFileOpened);
    file_close(out.handle);
}

// A failed retry returns to the menu, which is why Esc is needed as a second step.
TEST(LocateFile, RetryWhileStillMissingShowsTheMenuAgain) {
    TempDir t;
    FieldsRig rig;
    int menus = 0;
    auto menu = [&] { menus += rig.in_box("Cannot find: TELMIR.REG"); };
    rig.then("r", menu);
    rig.then("<Esc>", menu);
    FileRequest req = request_for(t.path, "TELMIR.REG", kOfferMenu);
    EXPECT_EQ(locate_file(rig.ui, req).outcome, kFileGaveUp);
    EXPECT_EQ(menus, 2);
}

// The prompt opens with the old directory in it and the cursor at its end, so as many backspaces
// as it has characters clear it. The answer ends in the file's own name, in small letters; that
// part is recognised and removed, leaving the folder.
TEST(LocateFile, LookElsewhereWithTheFileNameTyped) {
    TempDir t;
    const std::string other = t.mkdir("other");
    t.write("other/TELMIR.TAX", "found");
    const std::string start = t.path + "missing/";
    FieldsRig rig;
    rig.then("l", [] {});
    rig.then(backspaces(start.size()) + other + "telmir.tax<Enter>", [&] {
        EXPECT_TRUE(rig.on_screen(" Enter new drive specification: " + start));
        EXPECT_TRUE(rig.on_screen("Enter new drive (& optionally path) to look for file."));
    });
    FileRequest req = request_for(start, "TELMIR.TAX", kOfferMenu);
    FileOutcome out = locate_file(rig.ui, req);
    EXPECT_TRUE(rig.steps_done());
    ASSERT_EQ(out.outcome, kFileOpened);
    EXPECT_EQ(req.directory, other) << "the name typed is cut off";
    char buf[5];
    EXPECT_EQ(file_read(out.handle, buf, 5), 5);
    // The buffer has no terminating zero, so the length is given explicitly.
    EXPECT_EQ(std::string(buf, 5), "found");
    file_close(out.handle);
}

// The answer "a" is normalized to "a:" and searched at once. Nothing is there, so the menu returns
// and names the new place. The directory stays changed although the request is then given up.
TEST(LocateFile, LookElsewhereAtADriveLetter) {
    FieldsRig rig;
    int menus = 0;
    rig.then("l", [&] { menus += rig.in_box("Cannot find: TELMIR.TAX on default drive and directory."); });
    rig.then("a<Enter>", [] {});
    rig.then("<Esc>", [&] { menus += rig.in_box("Cannot find: TELMIR.TAX on a:"); });
    FileRequest req = request_for("", "TELMIR.TAX", kOfferMenu);
    FileOutcome out = locate_file(rig.ui, req);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(menus, 2);
    EXPECT_EQ(out.outcome, kFileGaveUp);
    EXPECT_EQ(req.directory, "a:") << "the place chosen is handed back";
}

// Esc at the prompt abandons the whole request and does not go back to the menu. The directory is
// untouched, since no answer was accepted.
TEST(LocateFile, LookElsewhereCancelled) {
    TempDir t;
    FieldsRig rig("l<Esc>");
    rig.spare_waits = 0;
    FileRequest req = request_for(t.path, "TELMIR.TAX", kOfferMenu);
    FileOutcome out = locate_file(rig.ui, req);
    EXPECT_EQ(out.outcome, kFileGaveUp);
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(req.directory, t.path);
}

// The file itself may be written, but its folder may not, and that is enough to bring the
// read-only question.
TEST(LocateFile, FileInReadOnlyFolderAsksAboutReadOnly) {
    if (!orvek::test::run_as_ordinary_user()) return;  // root writes into a folder without write permission
    TempDir t;
    std::string dir = t.mkdir("ro");
    t.write("ro/TELMIR.TAX", "x");
    chmod(dir.c_str(), 0555);
    FieldsRig rig;
    rig.then("y", [&] { EXPECT_TRUE(rig.in_box("opened in read-only mode?")); });
    FileRequest req = request_for(dir, "TELMIR.TAX", kOfferMenu);
    FileOutcome out = locate_file(rig.ui, req);
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(out.outcome, kFileOpened);
    EXPECT_FALSE(out.writable);
    file_close(out.handle);
}

// ---- choose_new_file_place ----

const char* kNewPlacePrompt = "Enter the drive and path for the new file: ";

// The directory is both input and output. If it is given and can take the file, the function
// returns true with no dialog at all.
TEST(NewFilePlace, GivenDirectoryIsUsedWithoutAsking) {
    TempDir t;
    FieldsRig rig;
    std::string dir = t.path;
    EXPECT_TRUE(choose_new_file_place(rig.ui, dir, "TELMIR.TAX", 1));
    EXPECT_EQ(rig.dev->exhausted_waits(), 0);
    EXPECT_EQ(dir, t.path);
    // Only the place is tried; the file is put there whole when it is written.
    EXPECT_FALSE(exists(t.path + "TELMIR.TAX"));
}

// The typed answer includes the file name, which is cut off so that the caller can append it again
// without doubling it.
TEST(NewFilePlace, EmptyDirectoryAsks) {
    TempDir t;
    FieldsRig rig;
    rig.then(t.path + "TELMIR.TAX<Enter>", [&] {
        EXPECT_TRUE(rig.on_screen(kNewPlacePrompt));
        EXPECT_TRUE(rig.on_screen("Enter any legal, available (not write-protected) device"));
    });
    std::string dir;
    EXPECT_TRUE(choose_new_file_place(rig.ui, dir, "TELMIR.TAX", 1));
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(dir, t.path) << "the file name typed is cut off";
    EXPECT_FALSE(exists(t.path + "TELMIR.TAX"));
}

// False means that no place was chosen, and the empty directory is left as it was.
TEST(NewFilePlace, EscAtThePromptCreatesNothing) {
    FieldsRig rig("<Esc>");
    rig.spare_waits = 0;
    std::string dir;
    EXPECT_FALSE(choose_new_file_place(rig.ui, dir, "NO_SUCH_FILE.XYZ", 1));
    EXPECT_EQ(dir, "");
    EXPECT_FALSE(exists("NO_SUCH_FILE.XYZ"));
}

TEST(NewFilePlace, ExistingFile) {
    struct Case {
        const char* answer;  // to "Destroy old one?"
        // The value returned, meaning that the place was accepted. The new file itself is not
        // written by this call.
        bool created;
        bool asked_again;
    };
    const Case cases[] = {
        {"y", true, false},
        {"<Enter>", false, true},  // "No" is highlighted first
        {"n", false, true},
        {"<Esc>", false, false},
    };
    for (const auto& c : cases) {
        TempDir t;
        t.write("TELMIR.TAX", "precious");
        FieldsRig rig;
        bool asked_again = false;
        rig.then(c.answer, [&] {
            EXPECT_TRUE(rig.in_box("File TELMIR.TAX already exists on " + t.path + ". Destroy old one?")) << c.answer;
            EXPECT_TRUE(rig.on_screen("=>N-No")) << c.answer;
        });
        // Added just for the answers that lead back to the prompt; otherwise a step would be left
        // over and steps_done would fail.
        if (c.asked_again)
            rig.then("<Esc>", [&] { asked_again = rig.on_screen(kNewPlacePrompt + t.path); });
        std::string dir = t.path;
        EXPECT_EQ(choose_new_file_place(rig.ui, dir, "TELMIR.TAX", 1), c.created) << c.answer;
        EXPECT_TRUE(rig.steps_done()) << c.answer;
        EXPECT_EQ(asked_again, c.asked_again) << c.answer;
        // The old file stays until a new one takes its place whole.
        EXPECT_EQ(contents(t.path + "TELMIR.TAX"), "precious") << c.answer;
    }
}

// Enter at the empty prompt accepts the default place, where the file is then found. The question
// leaves out the "on" part, as there is no folder to name.
TEST(NewFilePlace, ExistingFileInTheDefaultPlace) {
    // The test runs in the build folder: a file of its own there, removed afterwards.
    const std::string name = "ORVEK_DIALOGS_TEST.TMP";
    std::ofstream(name) << "x";
    FieldsRig rig;
    rig.then("<Enter>", [] {});
    rig.then("<Esc>", [&] { EXPECT_TRUE(rig.in_box("File " + name + " already exists. Destroy old one?")); });
    std::string dir;
    EXPECT_FALSE(choose_new_file_place(rig.ui, dir, name, 1));
    EXPECT_TRUE(rig.steps_done());
    std::remove(name.c_str());
}

// The given folder is tried first, without asking. It fails with one beep and a message, and only
// then does the prompt open, holding the bad folder, which the backspaces clear before the good
// one is typed.
TEST(NewFilePlace, FailedCreationSaysSoAndAsksAgain) {
    TempDir t;
    const std::string bad = t.path + "nofolder/";
    FieldsRig rig;
    rig.then("<Enter>", [&] { EXPECT_TRUE(rig.in_box("Could not create file: " + bad + "TELMIR.TAX.")); });
    rig.then(backspaces(bad.size()) + t.path + "<Enter>", [&] { EXPECT_TRUE(rig.on_screen(kNewPlacePrompt + bad)); });
    std::string dir = bad;
    EXPECT_TRUE(choose_new_file_place(rig.ui, dir, "TELMIR.TAX", 1));
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(dir, t.path);
    EXPECT_FALSE(exists(t.path + "TELMIR.TAX"));
    EXPECT_EQ(rig.beeps(), 1);
}

// The message joins the normalized "a:" and the name with nothing between them. Esc then returns
// false, but the directory keeps the last place tried and does not go back to empty.
TEST(NewFilePlace, DriveLetterAnswer) {
    FieldsRig rig;
    rig.then("a<Enter>", [] {});
    rig.then("<Enter>", [&] { EXPECT_TRUE(rig.in_box("Could not create file: a:TELMIR.TAX.")); });
    rig.then("<Esc>", [] {});
    std::string dir;
    EXPECT_FALSE(choose_new_file_place(rig.ui, dir, "TELMIR.TAX", 1));
    EXPECT_TRUE(rig.steps_done());
    EXPECT_EQ(dir, "a:");
}

TEST(NewFilePlace, ReadOnlyFolderCannotTakeTheFile) {
    if (!orvek::test::run_as_ordinary_user()) return;  // root creates files in a folder without write permission
    TempDir t;
    std::string dir = t.mkdir("ro");
    chmod(dir.c_str(), 0555);
    FieldsRig rig;
    rig.then("<Enter>", [&] { EXPECT_TRUE(rig.in_box("Could not create file: " + dir + "TELMIR.TAX.")); });
    rig.then("<Esc>", [] {});
    // A separate copy is passed because the function may change it, while the expected message
    // still needs the original folder.
    std::string d = dir;
    EXPECT_FALSE(choose_new_file_place(rig.ui, d, "TELMIR.TAX", 1));
    EXPECT_TRUE(rig.steps_done());
}

}  // namespace
}  // namespace orvek
