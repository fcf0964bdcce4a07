// The tax file survives crashes, full disks and other programs: a
// conversion, a validation or a save reaches it whole or not at all, and a
// file changed behind the program's back is never written into blindly.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

struct Step {
    FaultOp op;
    FaultKind kind;
    int nth;
};

const std::vector<Step>& commit_steps() {
    static const std::vector<Step> steps = {
        {FaultOp::Create, FaultKind::Fail, 1}, {FaultOp::Write, FaultKind::Fail, 1},
        {FaultOp::Write, FaultKind::Short, 1}, {FaultOp::Write, FaultKind::NoSpace, 1},
        {FaultOp::Sync, FaultKind::Fail, 1},   {FaultOp::Rename, FaultKind::Fail, 1},
    };
    return steps;
}

// Runs body in a child process with a Kill fault armed; the child ends at
// that call (exit code 137) or finishes (0).
int run_killed_at(FaultOp op, int nth, const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        clear_faults();
        inject_fault(op, nth, FaultKind::Kill);
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FileSafety : public ::testing::Test {
protected:
    TaxFolder folder;
    std::vector<uint8_t> old_file;        // version "A"
    std::vector<uint8_t> converted_file;  // what a clean conversion leaves

    void SetUp() override {
        clear_faults();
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
    void TearDown() override { clear_faults(); }
};

TEST_F(FileSafety, ConversionFailingAtAnyStepLeavesTheOldFile) {
    for (const Step& step : commit_steps()) {
        SCOPED_TRACE(static_cast<int>(step.op) * 10 + static_cast<int>(step.kind));
        folder.put(old_file);
        {
            Converting f;
            inject_fault(step.op, step.nth, step.kind);
            ASSERT_TRUE(f.open(folder.path()));
            clear_faults();
            EXPECT_EQ(f.io.of(MessageKind::Error), std::vector<std::string>{kConversionFailed}) << f.io.joined();
            EXPECT_TRUE(f.tf.file.writes_disabled);
        }
        EXPECT_EQ(folder.bytes(), old_file);
        EXPECT_FALSE(std::filesystem::exists(staging_name(folder.path())));
        // The next open converts the old file once, as if nothing had happened.
        {
            Converting f;
            ASSERT_TRUE(f.open(folder.path()));
        }
        EXPECT_EQ(folder.bytes(), converted_file);
    }
}

TEST_F(FileSafety, ConversionKilledAtAnyStepLeavesTheOldOrTheNewFile) {
    int killed = 0;
    for (FaultOp op : {FaultOp::Create, FaultOp::Write, FaultOp::Sync, FaultOp::Rename, FaultOp::Read}) {
        for (int nth = 1; nth <= (op == FaultOp::Read ? 12 : 2); ++nth) {
            SCOPED_TRACE(static_cast<int>(op) * 100 + nth);
            folder.put(old_file);
            const int code = run_killed_at(op, nth, [&] {
                Converting f;
                f.open(folder.path());
            });
            if (code == 137) ++killed;
            ASSERT_TRUE(code == 137 || code == 0) << code;
            const std::vector<uint8_t> after = folder.bytes();
            EXPECT_TRUE(after == old_file || after == converted_file);
            std::filesystem::remove(staging_name(folder.path()));
            Converting f;
            ASSERT_TRUE(f.open(folder.path()));
            f.close();
            EXPECT_EQ(folder.bytes(), converted_file);
        }
    }
    EXPECT_GE(killed, 6);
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
        folder.put(damaged);
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        inject_fault(step.op, step.nth, step.kind);
        const ValidationOutcome out = validate_tax_file(f.ctx, false);
        clear_faults();
        EXPECT_TRUE(out.write_failed);
        EXPECT_NE(f.io.joined().find(kTaxFileNotWritten), std::string::npos);
        f.close();
        EXPECT_EQ(folder.bytes(), damaged);
    }
    for (FaultOp op : {FaultOp::Create, FaultOp::Write, FaultOp::Sync, FaultOp::Rename}) {
        folder.put(damaged);
        const int code = run_killed_at(op, 1, [&] {
            OpenTaxFile f;
            f.open(folder.path());
            validate_tax_file(f.ctx, false);
        });
        EXPECT_EQ(code, 137);
        const std::vector<uint8_t> after = folder.bytes();
        EXPECT_TRUE(after == damaged || after == repaired) << static_cast<int>(op);
    }
}

TEST_F(FileSafety, CreatingOnAFullDiskLeavesNothingBehind) {
    const std::string path = folder.path("NEW.TAX");
    for (FaultKind kind : {FaultKind::NoSpace, FaultKind::Short, FaultKind::Fail}) {
        RecordingIo io;
        TaxFile tf;
        TaxFileSession s;
        s.tax = &tf;
        s.io = &io;
        std::string directory = folder.dir;
        inject_fault(FaultOp::Write, 1, kind);
        EXPECT_FALSE(create_new_tax_file(s, directory, "NEW.TAX"));
        clear_faults();
        EXPECT_FALSE(std::filesystem::exists(path)) << static_cast<int>(kind);
        EXPECT_FALSE(std::filesystem::exists(staging_name(path)));
        EXPECT_FALSE(io.of(MessageKind::Error).empty());
    }
    RecordingIo io;
    TaxFile tf;
    TaxFileSession s;
    s.tax = &tf;
    s.io = &io;
    std::string directory = folder.dir;
    ASSERT_TRUE(create_new_tax_file(s, directory, "NEW.TAX"));
    close_tax_file(s);
    EXPECT_EQ(std::filesystem::file_size(path), 400u);
}

// Another program truncates, replaces or removes the file under the
// running program: the save notices, warns, and writes the file back, to
// a new name, or not at all, as the user chooses.
TEST_F(FileSafety, SaveNoticesAFileChangedBehindItsBack) {
    folder.put(converted_file);
    struct Row {
        const char* what;
        std::function<void(const TaxFolder&)> meddle;
        Answer answer;
        const char* new_name;  // for Answer::No
    } rows[] = {
        {"truncated, written back", [](const TaxFolder& f) { std::filesystem::resize_file(f.path(), 0); },
         Answer::Yes, nullptr},
        {"replaced, written back",
         [](const TaxFolder& f) {
             f.put({1, 2, 3}, "OTHER");
             std::filesystem::rename(f.path("OTHER"), f.path());
         },
         Answer::Yes, nullptr},
        {"removed, written back", [](const TaxFolder& f) { std::filesystem::remove(f.path()); }, Answer::Yes,
         nullptr},
        {"truncated, to a new name", [](const TaxFolder& f) { std::filesystem::resize_file(f.path(), 0); },
         Answer::No, "COPY.TAX"},
        {"truncated, refused", [](const TaxFolder& f) { std::filesystem::resize_file(f.path(), 0); },
         Answer::Cancel, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        folder.put(converted_file);
        std::filesystem::remove(folder.path("COPY.TAX"));
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        const int a = f.cell("Form1", "C0");
        ASSERT_GT(a, 0);
        row.meddle(folder);
        const std::vector<uint8_t> meddled =
            std::filesystem::exists(folder.path()) ? folder.bytes() : std::vector<uint8_t>{};
        f.io.messages.clear();
        f.io.answers.push_back(row.answer);
        if (row.new_name) f.io.texts.push_back(folder.path(row.new_name));
        // A change the user makes, then the save.
        ASSERT_EQ(change_cell_content(f.ctx, a, "11").status,
                  row.answer == Answer::Cancel ? ChangeStatus::WriteFailed : ChangeStatus::Changed)
            << f.io.joined();
        const bool saved = close_tax_file(f.s);
        const std::vector<std::string> w = f.io.of(MessageKind::Warning);
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w[0], "TELMIR.TAX has been changed by another program since ORVEK last read or wrote it.");
        const std::string written = row.new_name ? folder.path(row.new_name) : folder.path();
        if (row.answer == Answer::Cancel) {
            EXPECT_NE(f.io.joined().find("Nothing more will be written to TELMIR.TAX in this run."), std::string::npos);
            EXPECT_TRUE(f.tf.file.writes_disabled);
            EXPECT_EQ(folder.bytes(), meddled);
            continue;
        }
        EXPECT_TRUE(saved) << f.io.joined();
        if (row.new_name) {
            EXPECT_EQ(folder.bytes(), meddled);  // the meddled file is left alone
        }
        OpenTaxFile back;
        ASSERT_TRUE(back.open(written));
        EXPECT_TRUE(back.loaded);
        EXPECT_EQ(cell_at(back.tf, a)->rec.content, "11");
        EXPECT_EQ(cell_count(back.tf), 10);
        const StructureReport report = back.check();
        EXPECT_TRUE(report.ok()) << report.describe();
    }
}

}  // namespace
}  // namespace orvek

namespace orvek {
namespace {

// A save that puts a new file in place keeps the old file's permissions;
// in a folder that takes no new file it writes the file in place instead.
void save_a_change(bool read_only_folder) {
    TaxFolder folder;
    std::string error;
    ASSERT_TRUE(build_tax_file(folder.path(), formats_file(), error)) << error;
    const auto mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read;
    std::filesystem::permissions(folder.path(), mode);
    {
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        if (read_only_folder)
            std::filesystem::permissions(folder.dir,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        const int c = f.cell("Form1", "C0");
        ASSERT_EQ(change_cell_content(f.ctx, c, "77").status, ChangeStatus::Changed) << f.io.joined();
        EXPECT_TRUE(close_tax_file(f.s)) << f.io.joined();
    }
    std::filesystem::permissions(folder.dir, std::filesystem::perms::owner_all);
    EXPECT_EQ(std::filesystem::status(folder.path()).permissions(), mode);
    OpenTaxFile back;
    ASSERT_TRUE(back.open(folder.path()));
    EXPECT_EQ(cell_at(back.tf, back.cell("Form1", "C0"))->rec.content, "77");
}

TEST(SaveInPlace, NewFileKeepsThePermissions) { save_a_change(false); }

TEST(SaveInPlace, ReadOnlyFolderStillSaves) {
    if (!orvek::test::run_as_ordinary_user()) return;  // root may create files in a 0555 folder
    save_a_change(true);
}

}  // namespace
}  // namespace orvek
