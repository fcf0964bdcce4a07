// The tax file survives crashes, full disks and other programs: a
// conversion, a validation, a create and a save reach it whole or not at
// all, a journal left behind is played back or refused, and a file changed
// behind the program's back is never written into.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/ordinary_user.h"
#include "changes/cell_changes.h"
#include "support/tax_file_rig.h"
#include "taxfile/validate.h"

namespace orvek {
namespace {

using testing::OpenTaxFile;
using testing::TaxFolder;
using testing::built_cell;
using testing::built_line;

namespace fs = std::filesystem;

TaxFileDescription formats_file() {
    TaxFileDescription d;
    for (int f = 0; f < 2; ++f) {
        BuiltForm form;
        form.name = "Form" + std::to_string(f + 1);
        const uint8_t formats[] = {kFormatPrinting, kFormatHidden, kFormatFootnote, kFormatCentered, kFormatNewpage};
        for (int l = 0; l < 5; ++l) {
            BuiltLine line = built_line("Line " + std::to_string(l), {});
            line.print_format = formats[l];
            line.cells.push_back(built_cell("C" + std::to_string(l), 20, l == 0 ? "10" : "C" + std::to_string(l - 1) + "+1"));
            form.lines.push_back(line);
        }
        d.forms.push_back(form);
    }
    return d;
}

// Opens with Proceed to the conversion question; validation after it.
struct Converting : OpenTaxFile {
    Converting() {
        io.answers.push_back(Answer::Yes);
        s.validate_after_conversion = true;
    }
};

// The steps of a commit that can fail: the journal's creation, its writes
// and its sync, then the file's own writes and its sync.
struct Step {
    FaultOp op;
    FaultKind kind;
    const char* only;  // the file whose calls count; null: any
};

const std::vector<Step>& commit_steps() {
    static const std::vector<Step> steps = {
        {FaultOp::Create, FaultKind::Fail, nullptr},      {FaultOp::Write, FaultKind::Fail, nullptr},
        {FaultOp::Write, FaultKind::Short, nullptr},      {FaultOp::Write, FaultKind::NoSpace, nullptr},
        {FaultOp::Sync, FaultKind::Fail, nullptr},        {FaultOp::Write, FaultKind::Fail, kTaxFileName},
        {FaultOp::Write, FaultKind::Short, kTaxFileName}, {FaultOp::Write, FaultKind::NoSpace, kTaxFileName},
        {FaultOp::Sync, FaultKind::Fail, kTaxFileName},
    };
    return steps;
}

void arm(FaultyFiles& faults, const Step& step) { faults.arm(step.op, 1, step.kind, step.only ? step.only : ""); }

std::string trace(const Step& step) {
    return std::to_string(static_cast<int>(step.op)) + "/" + std::to_string(static_cast<int>(step.kind)) +
           (step.only ? std::string(" on ") + step.only : std::string());
}

// Runs body in a child process: its exit code, 137 when a fault ended it.
int in_child(const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Opens the file for writing and gives up before loading it (a version "A"
// file: at the conversion question), as the next start would: a journal
// beside it is dealt with. Whether the user was told it was restored.
bool put_right(const TaxFolder& folder) {
    OpenTaxFile look;
    look.open(folder.path());
    return look.io.joined().find(restored_text(kTaxFileName)) != std::string::npos;
}

class FileSafety : public ::testing::Test {
protected:
    TaxFolder folder;
    std::vector<uint8_t> old_file;        // version "A"
    std::vector<uint8_t> converted_file;  // what a clean conversion leaves

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(build_tax_file(folder.path(), formats_file(), error)) << error;
        ASSERT_TRUE(make_version_a(folder.path(), error)) << error;
        old_file = folder.bytes();
        {
            Converting f;
            ASSERT_TRUE(f.open(folder.path()));
            ASSERT_TRUE(f.io.of(MessageKind::Error).empty()) << f.io.joined();
        }
        converted_file = folder.bytes();
        ASSERT_NE(converted_file, old_file);
        ASSERT_EQ(converted_file[0], 'B');
        folder.put(old_file);
    }
};

TEST_F(FileSafety, ConversionFailingAtAnyStepLeavesTheOldFile) {
    for (const Step& step : commit_steps()) {
        SCOPED_TRACE(trace(step));
        folder.put(old_file);
        {
            Converting f;
            arm(f.faults, step);
            ASSERT_TRUE(f.open(folder.path()));
            f.faults.clear();
            EXPECT_EQ(f.io.of(MessageKind::Error), std::vector<std::string>{kConversionFailed}) << f.io.joined();
            EXPECT_TRUE(f.tf.file.writes_disabled);
        }
        EXPECT_EQ(folder.bytes(), old_file);
        EXPECT_FALSE(fs::exists(journal_name(folder.path())));
        // The next open converts the old file once, as if nothing had happened.
        {
            Converting f;
            ASSERT_TRUE(f.open(folder.path()));
            EXPECT_EQ(f.io.joined().find("restored"), std::string::npos);
        }
        EXPECT_EQ(folder.bytes(), converted_file);
    }
}

TEST_F(FileSafety, ConversionKilledAtAnyChangeLeavesTheOldOrTheNewFile) {
    int killed = 0, restored = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        folder.put(old_file);
        const int code = in_child([&] {
            Converting f;
            f.faults.arm(FaultOp::Change, nth, FaultKind::Kill);
            f.open(folder.path());
        });
        ASSERT_TRUE(code == 137 || code == 0) << code;
        if (put_right(folder)) ++restored;
        EXPECT_FALSE(fs::exists(journal_name(folder.path())));
        const std::vector<uint8_t> after = folder.bytes();
        EXPECT_TRUE(after == old_file || after == converted_file);
        {
            Converting f;
            ASSERT_TRUE(f.open(folder.path()));
        }
        EXPECT_EQ(folder.bytes(), converted_file);
        if (code == 0) break;
        ++killed;
        ASSERT_LT(nth, 100) << "the conversion never finished";
    }
    // The journal's creation, its writes and syncs, the file's writes and
    // sync, the journal's removal.
    EXPECT_GE(killed, 8);
    EXPECT_GE(restored, 1);
}

TEST_F(FileSafety, ValidationKilledOrFailingLeavesTheFileBeforeOrAfter) {
    folder.put(converted_file);
    // Damage for validation to repair: a line naming no cell.
    int line = 0;
    {
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        line = f.line_record(1, 2);
    }
    folder.put_word(line, 86, 300);
    const std::vector<uint8_t> damaged = folder.bytes();
    {
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        validate_tax_file(f.ctx, false);
    }
    const std::vector<uint8_t> repaired = folder.bytes();
    ASSERT_NE(repaired, damaged);
    for (const Step& step : commit_steps()) {
        SCOPED_TRACE(trace(step));
        folder.put(damaged);
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        arm(f.faults, step);
        const ValidationOutcome out = validate_tax_file(f.ctx, false);
        f.faults.clear();
        EXPECT_TRUE(out.write_failed);
        EXPECT_NE(f.io.joined().find(kTaxFileNotWritten), std::string::npos);
        f.close();
        EXPECT_EQ(folder.bytes(), damaged);
        EXPECT_FALSE(fs::exists(journal_name(folder.path())));
    }
    int killed = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        folder.put(damaged);
        const int code = in_child([&] {
            OpenTaxFile f;
            f.open(folder.path());
            f.faults.arm(FaultOp::Change, nth, FaultKind::Kill);
            validate_tax_file(f.ctx, false);
            f.faults.clear();
        });
        ASSERT_TRUE(code == 137 || code == 0) << code;
        put_right(folder);
        const std::vector<uint8_t> after = folder.bytes();
        EXPECT_TRUE(after == damaged || after == repaired);
        if (code == 0) break;
        ++killed;
        ASSERT_LT(nth, 100);
    }
    EXPECT_GE(killed, 8);
}

// A new file is written whole under another name and renamed into place:
// whatever fails, nothing is left under either name, and a file it was to
// replace is still there.
TEST_F(FileSafety, CreatingThatFailsLeavesNothingBehind) {
    const std::string path = folder.path("NEW.TAX");
    struct Row {
        const char* what;
        FaultOp op;
        FaultKind kind;
    } rows[] = {
        {"the new file cannot be made", FaultOp::Create, FaultKind::Fail},
        {"full disk", FaultOp::Write, FaultKind::NoSpace},
        {"short write", FaultOp::Write, FaultKind::Short},
        {"failed write", FaultOp::Write, FaultKind::Fail},
        {"failed sync", FaultOp::Sync, FaultKind::Fail},
        {"failed rename", FaultOp::Rename, FaultKind::Fail},
    };
    for (bool replacing : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (replacing ? ", over an old file" : ""));
            fs::remove(path);
            if (replacing) folder.put({'o', 'l', 'd'}, "NEW.TAX");
            FaultyFiles faults;
            RecordingIo io;
            TaxFile tf;
            TaxFileSession s;
            s.tax = &tf;
            s.io = &io;
            s.files = &faults;
            std::string directory = folder.dir;
            faults.arm(row.op, 1, row.kind);
            EXPECT_FALSE(create_new_tax_file(s, directory, "NEW.TAX"));
            faults.clear();
            EXPECT_EQ(fs::exists(path), replacing);
            if (replacing) {
                EXPECT_EQ(folder.bytes("NEW.TAX"), (std::vector<uint8_t>{'o', 'l', 'd'}));
            }
            EXPECT_FALSE(fs::exists(path + "-new"));
            EXPECT_FALSE(fs::exists(journal_name(path)));
            EXPECT_EQ(io.of(MessageKind::Error),
                      std::vector<std::string>{"Unable to write the new tax file NEW.TAX; nothing was created."});
        }
    }
    // Killed at any change: no file, or the whole new one.
    int killed = 0;
    for (int nth = 1;; ++nth) {
        fs::remove(path);
        const int code = in_child([&] {
            FaultyFiles faults;
            RecordingIo io;
            TaxFile tf;
            TaxFileSession s;
            s.tax = &tf;
            s.io = &io;
            s.files = &faults;
            std::string directory = folder.dir;
            faults.arm(FaultOp::Change, nth, FaultKind::Kill);
            if (!create_new_tax_file(s, directory, "NEW.TAX")) _exit(1);
        });
        ASSERT_TRUE(code == 0 || code == 137) << code;
        if (fs::exists(path)) {
            EXPECT_EQ(fs::file_size(path), 400u) << nth;
        }
        if (code == 0) break;
        ++killed;
        ASSERT_LT(nth, 50);
    }
    EXPECT_GE(killed, 3);
    RecordingIo io;
    TaxFile tf;
    TaxFileSession s;
    s.tax = &tf;
    s.io = &io;
    std::string directory = folder.dir;
    fs::remove(path);
    fs::create_symlink(folder.path("ELSEWHERE"), path + "-new");  // left behind: removed, not followed
    ASSERT_TRUE(create_new_tax_file(s, directory, "NEW.TAX"));
    close_tax_file(s);
    EXPECT_EQ(fs::file_size(path), 400u);
    EXPECT_FALSE(fs::exists(folder.path("ELSEWHERE")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + "-new")));
}

// Another program truncates, replaces or removes the file under the
// running program: the change after it is not written, the user is told
// once, and nothing more is written to the file in the run. Without a copy
// of the whole file in memory there is nothing to write back.
TEST_F(FileSafety, AFileChangedBehindItsBackIsNotWrittenAgain) {
    struct Row {
        const char* what;
        std::function<void(const TaxFolder&)> meddle;
    } rows[] = {
        {"truncated", [](const TaxFolder& f) { fs::resize_file(f.path(), 0); }},
        {"grown", [](const TaxFolder& f) { fs::resize_file(f.path(), fs::file_size(f.path()) + 100); }},
        {"replaced",
         [](const TaxFolder& f) {
             f.put({1, 2, 3}, "OTHER");
             fs::rename(f.path("OTHER"), f.path());
         }},
        {"removed", [](const TaxFolder& f) { fs::remove(f.path()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        folder.put(converted_file);
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        const int a = f.cell("Form1", "C0");
        ASSERT_GT(a, 0);
        row.meddle(folder);
        const std::vector<uint8_t> meddled = fs::exists(folder.path()) ? folder.bytes() : std::vector<uint8_t>{};
        f.io.messages.clear();
        EXPECT_EQ(change_content(f.session, a, "11").status, ChangeStatus::WriteFailed);
        EXPECT_EQ(f.io.of(MessageKind::Warning),
                  std::vector<std::string>{"TELMIR.TAX has been changed by another program since ORVEK last read or wrote it."});
        EXPECT_EQ(f.io.of(MessageKind::Error),
                  std::vector<std::string>{"Nothing more will be written to TELMIR.TAX in this run."});
        EXPECT_TRUE(f.tf.file.writes_disabled);
        f.close();
        EXPECT_EQ(fs::exists(folder.path()) ? folder.bytes() : std::vector<uint8_t>{}, meddled);
        EXPECT_FALSE(fs::exists(journal_name(folder.path())));
    }
}

// A journal the program did not leave: a link (its target is never
// touched), a folder, another file's journal, one that does not check.
// Each is left alone, said so, and the file opens read-only.
TEST_F(FileSafety, AForeignJournalIsRefusedAndNeverFollowed) {
    folder.put(converted_file);
    // A real journal of another file: one a crash left beside a copy.
    TaxFolder elsewhere;
    elsewhere.put(converted_file);
    ASSERT_EQ(in_child([&] {
                  OpenTaxFile f;
                  if (!f.open(elsewhere.path())) _exit(1);
                  f.faults.arm(FaultOp::Write, 1, FaultKind::Kill, kTaxFileName);
                  change_content(f.session, f.cell("Form1", "C0"), "55");
              }),
              137);
    ASSERT_TRUE(fs::exists(journal_name(elsewhere.path())));
    const std::vector<uint8_t> foreign = elsewhere.bytes(std::string(kTaxFileName) + "-journal");

    const std::string journal = journal_name(folder.path());
    struct Row {
        const char* what;
        std::function<void()> plant;
    } rows[] = {
        {"a link to a file", [&] { fs::create_symlink(folder.path("PRECIOUS"), journal); }},
        {"a dangling link", [&] { fs::create_symlink(folder.path("NOWHERE"), journal); }},
        {"a folder", [&] { fs::create_directory(journal); }},
        {"another file's journal", [&] { folder.put(foreign, fs::path(journal).filename().string()); }},
        {"not a journal", [&] { folder.put(std::vector<uint8_t>(200, 'x'), fs::path(journal).filename().string()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        folder.put(converted_file);
        folder.put({'k', 'e', 'p', 't'}, "PRECIOUS");
        fs::remove_all(journal);
        row.plant();
        {
            OpenTaxFile f;
            ASSERT_TRUE(f.open(folder.path()));
            EXPECT_TRUE(f.loaded);
            const std::vector<std::string> w = f.io.of(MessageKind::Warning);
            ASSERT_EQ(w.size(), 1u) << f.io.joined();
            EXPECT_EQ(w[0], "TELMIR.TAX-journal is not a journal of TELMIR.TAX; it is left alone and TELMIR.TAX is "
                            "opened read-only. Remove TELMIR.TAX-journal to write to TELMIR.TAX again.");
            EXPECT_TRUE(f.s.read_only);
            EXPECT_EQ(change_content(f.session, f.cell("Form1", "C0"), "66").status, ChangeStatus::WriteFailed);
        }
        EXPECT_EQ(folder.bytes(), converted_file);
        EXPECT_EQ(folder.bytes("PRECIOUS"), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
        EXPECT_TRUE(fs::exists(fs::symlink_status(journal)));
        EXPECT_FALSE(fs::exists(folder.path("NOWHERE")));
    }
}

// A journal whose count was never written was torn before the file was
// touched: it goes without a word. One with its count is played back, and
// the user told once.
TEST_F(FileSafety, AJournalLeftByACrashIsDeletedOrPlayedBack) {
    folder.put(converted_file);
    struct Row {
        const char* what;
        FaultOp op;
        const char* only;
        bool restored;
    } rows[] = {
        {"killed at the journal's records", FaultOp::Write, "TELMIR.TAX-journal", false},
        {"killed at the journal's first sync", FaultOp::Sync, "TELMIR.TAX-journal", false},
        {"killed at the file's first write", FaultOp::Write, kTaxFileName, true},
        {"killed at the file's sync", FaultOp::Sync, kTaxFileName, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        folder.put(converted_file);
        const int nth = row.op == FaultOp::Write && !row.restored ? 2 : 1;  // the header is the first write
        ASSERT_EQ(in_child([&] {
                      OpenTaxFile f;
                      if (!f.open(folder.path())) _exit(1);
                      f.faults.arm(row.op, nth, FaultKind::Kill, row.only);
                      change_content(f.session, f.cell("Form1", "C0"), "55");
                  }),
                  137);
        ASSERT_TRUE(fs::exists(journal_name(folder.path())));
        {
            OpenTaxFile f;
            ASSERT_TRUE(f.open(folder.path()));
            const std::string said = f.io.joined();
            EXPECT_EQ(said.find(restored_text(kTaxFileName)) != std::string::npos, row.restored) << said;
            EXPECT_FALSE(f.s.read_only);
            EXPECT_EQ(cell_at(f.tf, f.cell("Form1", "C0"))->rec.content, "10");
            EXPECT_TRUE(f.check().ok());
        }
        EXPECT_FALSE(fs::exists(journal_name(folder.path())));
        EXPECT_EQ(folder.bytes(), converted_file);
    }
}

}  // namespace
}  // namespace orvek

namespace orvek {
namespace {

// Saves write in place: a link stays a link, hard links share the change,
// the mode and the owner stay.
TEST(SaveInPlace, KeepsTheFileItsLinksItsModeAndItsOwner) {
    TaxFolder folder;
    std::string error;
    ASSERT_TRUE(build_tax_file(folder.path(), formats_file(), error)) << error;
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(folder.path(), mode);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(folder.path().c_str(), 4321, 4321), 0);
    }
    fs::create_hard_link(folder.path(), folder.path("HARD.TAX"));
    fs::create_symlink(folder.path(), folder.path("LINK.TAX"));
    struct stat before{};
    ASSERT_EQ(stat(folder.path().c_str(), &before), 0);
    {
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path("LINK.TAX")));
        ASSERT_EQ(change_content(f.session, f.cell("Form1", "C0"), "77").status, ChangeStatus::Changed)
            << f.io.joined();
        EXPECT_EQ(save_tax_file(f.session), SaveOutcome::Saved);
    }
    EXPECT_TRUE(fs::is_symlink(folder.path("LINK.TAX")));
    struct stat after{};
    ASSERT_EQ(stat(folder.path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(fs::status(folder.path()).permissions(), mode);
    if (root) {
        EXPECT_EQ(after.st_uid, 4321u);
        EXPECT_EQ(after.st_gid, 4321u);
    }
    EXPECT_EQ(folder.bytes("HARD.TAX"), folder.bytes());
    EXPECT_FALSE(fs::exists(folder.path("LINK.TAX-journal")));
    OpenTaxFile back;
    ASSERT_TRUE(back.open(folder.path("HARD.TAX")));
    EXPECT_EQ(cell_at(back.tf, back.cell("Form1", "C0"))->rec.content, "77");
}

// The journal goes beside the file: a folder that no longer takes a new
// file lets nothing be written, and says so.
TEST(SaveInPlace, AFolderThatTakesNoJournalLeavesTheFileAsItWas) {
    if (!orvek::test::run_as_ordinary_user()) return;  // root may create files in a 0555 folder
    TaxFolder folder;
    std::string error;
    ASSERT_TRUE(build_tax_file(folder.path(), formats_file(), error)) << error;
    const std::vector<uint8_t> before = folder.bytes();
    {
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        fs::permissions(folder.dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(change_content(f.session, f.cell("Form1", "C0"), "77").status, ChangeStatus::WriteFailed);
        EXPECT_NE(f.io.joined().find(kTaxFileNotWritten), std::string::npos) << f.io.joined();
    }
    fs::permissions(folder.dir, fs::perms::owner_all);
    EXPECT_EQ(folder.bytes(), before);
}

// Opening, reading every form and line, recalculating, the intermediate
// save and the close of a file only looked at change nothing on the disk:
// not a byte, not the time, not even a journal made and removed.
TEST(LookingOnly, AFileOnlyLookedAtKeepsItsBytesAndItsTime) {
    TaxFolder folder;
    std::string error;
    ASSERT_TRUE(build_tax_file(folder.path(), formats_file(), error)) << error;
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(folder.path(), long_ago);
    const std::vector<uint8_t> before = folder.bytes();
    {
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        for (int p = 1; p <= form_count(f.tf); ++p) {
            ASSERT_TRUE(make_form_current(f.session, p));
            FormLine line;
            for (int k = 1; k <= f.tf.current.line_count; ++k) ASSERT_TRUE(read_line(f.session, k, line));
        }
        recalculate(f.session);
        EXPECT_EQ(save_tax_file(f.session), SaveOutcome::Saved);
        EXPECT_EQ(f.faults.changes, 0);
    }
    EXPECT_EQ(folder.bytes(), before);
    EXPECT_EQ(fs::last_write_time(folder.path()), long_ago);
}

// A second copy of the program on the same file is told who holds it; it
// opens read-only or not at all, and neither loses the other's saved work.
TEST(SecondCopy, IsOfferedTheFileReadOnlyOrNotAtAll) {
    TaxFolder folder;
    std::string error;
    ASSERT_TRUE(build_tax_file(folder.path(), formats_file(), error)) << error;
    OpenTaxFile first;
    ASSERT_TRUE(first.open(folder.path()));
    if (!first.tf.file.disk.locked) GTEST_SKIP() << "no locks on this file system";
    const std::string in_use = "TELMIR.TAX is in use by process " + std::to_string(getpid());
    {
        OpenTaxFile second;
        second.io.answers.push_back(Answer::No);
        EXPECT_FALSE(second.open(folder.path()));
        const std::vector<std::string> asked = second.io.of(MessageKind::Question);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].rfind(in_use, 0), 0u) << asked[0];
        EXPECT_NE(asked[0].find("Open it read-only?"), std::string::npos);
        EXPECT_EQ(second.s.held_by.rfind("process ", 0), 0u);
    }
    {
        OpenTaxFile second;
        second.io.answers.push_back(Answer::Yes);
        ASSERT_TRUE(second.open(folder.path()));
        EXPECT_TRUE(second.s.read_only);
        EXPECT_EQ(change_content(first.session, first.cell("Form1", "C0"), "21").status, ChangeStatus::Changed);
        EXPECT_EQ(change_content(second.session, second.cell("Form1", "C1"), "99").status, ChangeStatus::WriteFailed);
        EXPECT_EQ(save_tax_file(second.session), SaveOutcome::NotSaved);
    }
    first.close();
    OpenTaxFile after;
    ASSERT_TRUE(after.open(folder.path()));
    EXPECT_EQ(cell_at(after.tf, after.cell("Form1", "C0"))->rec.content, "21");
    EXPECT_EQ(cell_at(after.tf, after.cell("Form1", "C1"))->rec.content, "C0+1");
    EXPECT_TRUE(after.io.of(MessageKind::Question).empty());
}

}  // namespace
}  // namespace orvek
