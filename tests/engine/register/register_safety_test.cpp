// The register file is never grown, never written once another program
// changed or replaced it, and no edit is dropped without a word.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "register/loans.h"
#include "support/register_fixture.h"

namespace orvek::test {
namespace {

class RegisterSafety : public RegisterFileTest {
protected:
    // Loads the sample file and changes the first loan and an expense.
    void load_and_edit() {
        write(sample_description());
        load();
        ASSERT_TRUE(reg.register_loaded);
        load_loans_savings(reg);
        reg.loans.entries[1].term = 24;
        reg.loans.entries[1].changed = true;
        reg.expenses[1].budget[3] = 12345;
        reg.expenses[1].changed = 1;
    }
};

TEST_F(RegisterSafety, WritesRefusedWhenTheFileChangedBehindIt) {
    struct Row {
        const char* what;
        std::function<void(const std::string&)> meddle;
        const char* message;
    } rows[] = {
        {"truncated", [](const std::string& p) { std::filesystem::resize_file(p, 2000); }, kRegisterChanged},
        {"grown by another program",
         [](const std::string& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) + 10); },
         kRegisterChanged},
        {"replaced",
         [](const std::string& p) {
             std::filesystem::copy_file(p, p + ".other");
             std::filesystem::rename(p + ".other", p);
         },
         kRegisterChanged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        reset();
        std::filesystem::remove(path_);
        ASSERT_NO_FATAL_FAILURE(load_and_edit());
        row.meddle(path_);
        const std::vector<uint8_t> meddled = file_bytes();
        save_loans_savings(reg);
        save_changed_categories(reg);
        EXPECT_TRUE(has_message(RegisterMessage::Error, row.message));
        EXPECT_EQ(file_bytes(), meddled);  // not a byte written, and never grown
        // The edits are still marked: nothing was dropped as if written.
        EXPECT_TRUE(reg.loans.entries[1].changed);
        EXPECT_TRUE(reg.expenses[1].changed);
        EXPECT_TRUE(reg.register_read_only);
        close_register_file(reg);
        EXPECT_EQ(file_bytes(), meddled);
    }
}

// A short file that still looks like the one opened (the identity is taken
// again, as after a write of ours): the write past its end is refused.
TEST_F(RegisterSafety, WritePastTheEndIsRefused) {
    ASSERT_NO_FATAL_FAILURE(load_and_edit());
    std::filesystem::resize_file(path_, 100);
    reg.identity_known = file_identity(reg.disk.handle, reg.identity);
    save_loans_savings(reg);
    EXPECT_TRUE(has_message(RegisterMessage::Error, kRegisterTooShort));
    EXPECT_EQ(std::filesystem::file_size(path_), 100u);
    EXPECT_TRUE(reg.loans.entries[1].changed);
}

TEST_F(RegisterSafety, ReadOnlyFileSaysSoInsteadOfDroppingEdits) {
    ASSERT_NO_FATAL_FAILURE(load_and_edit());
    const std::vector<uint8_t> before = file_bytes();
    reg.register_read_only = true;  // as after two failed writes
    save_loans_savings(reg);
    EXPECT_TRUE(has_message(RegisterMessage::Error, kRegisterNotWritable));
    EXPECT_TRUE(reg.loans.entries[1].changed);
    EXPECT_EQ(file_bytes(), before);
}

// Each write of a register save failing in turn: the user hears of it, and
// the record whose write failed stays changed for the next save.
TEST_F(RegisterSafety, FailedWritesAreToldAndKeepTheirEdits) {
    for (FaultKind kind : {FaultKind::Fail, FaultKind::Short, FaultKind::NoSpace}) {
        SCOPED_TRACE(static_cast<int>(kind));
        reset();
        std::filesystem::remove(path_);
        ASSERT_NO_FATAL_FAILURE(load_and_edit());
        faults.arm(FaultOp::Write, 1, kind, kRegisterFileName);
        save_loans_savings(reg);
        faults.clear();
        EXPECT_EQ(count_kind(RegisterMessage::Internal), 1);
        EXPECT_TRUE(reg.loans.entries[1].changed);
        // The next save writes it.
        save_loans_savings(reg);
        EXPECT_FALSE(reg.loans.entries[1].changed);
        close_register_file(reg);
    }
}

// The register file is locked while it is open for writing: a second
// opener is asked whether to read it only, and told who has it.
TEST_F(RegisterSafety, ASecondOpenerIsOfferedTheFileReadOnly) {
    ASSERT_NO_FATAL_FAILURE(load_and_edit());
    if (!reg.disk.locked) GTEST_SKIP() << "no locks on this file system";
    RegisterData second;
    second.directory = dir_;
    second.io = &rig_io;
    answers.push_back(1);  // yes: read-only
    ASSERT_EQ(load_register_data(second), RegisterOutcome::Loaded);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].rfind("TELMIR.REG is in use by process " + std::to_string(getpid()), 0), 0u) << questions[0];
    EXPECT_TRUE(second.register_read_only);
    second.expenses[1].budget[4] = 1;
    second.expenses[1].changed = 1;
    const std::vector<uint8_t> before = file_bytes();
    save_changed_categories(second);
    EXPECT_EQ(file_bytes(), before);
    close_register_file(second);
    release_register_tables(second);
    // The first one's save still goes through.
    save_changed_categories(reg);
    EXPECT_FALSE(reg.expenses[1].changed);
    EXPECT_NE(file_bytes(), before);
}

// A write-back killed in the middle: the next open puts the file back as
// it was and says so once; a journal of another file is refused and the
// file opened read-only.
TEST_F(RegisterSafety, AJournalLeftBehindIsPlayedBackOrRefused) {
    write(sample_description());
    const std::vector<uint8_t> before = file_bytes();
    const pid_t pid = fork();
    if (pid == 0) {
        load();
        reg.expenses[1].budget[3] = 999;
        reg.expenses[1].changed = 1;
        reg.accounts[1].confirmed_balance = 5;
        reg.accounts[1].changed = 1;
        faults.arm(FaultOp::Write, 2, FaultKind::Kill, kRegisterFileName);  // after the first range
        close_register_file(reg);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 137);
    ASSERT_NE(file_bytes(), before);
    ASSERT_TRUE(std::filesystem::exists(journal_name(path_)));
    const std::vector<uint8_t> journal = [&] {
        std::vector<uint8_t> b;
        read_bytes_file(journal_name(path_), b);
        return b;
    }();
    load();
    EXPECT_EQ(file_bytes(), before);
    EXPECT_FALSE(std::filesystem::exists(journal_name(path_)));
    EXPECT_TRUE(has_message(RegisterMessage::Warning, restored_text(kRegisterFileName)));
    EXPECT_FALSE(reg.register_read_only);
    close_register_file(reg);

    // The same journal beside a copy of the file: another inode (made while
    // the first still exists, so it cannot take its number).
    reset();
    ASSERT_TRUE(write_bytes_file(path_ + ".copy", before));
    std::filesystem::rename(path_ + ".copy", path_);
    write_bytes_file(journal_name(path_), journal);
    load();
    EXPECT_TRUE(reg.register_loaded);
    EXPECT_TRUE(reg.register_read_only);
    EXPECT_EQ(count_kind(RegisterMessage::Warning), 1);
    EXPECT_TRUE(std::filesystem::exists(journal_name(path_)));
    EXPECT_EQ(file_bytes(), before);
}

TEST_F(RegisterSafety, UnchangedFileTakesTheWrites) {
    ASSERT_NO_FATAL_FAILURE(load_and_edit());
    save_loans_savings(reg);
    save_changed_categories(reg);
    // A second round after our own writes: the file is still ours.
    reg.loans.entries[1].term = 36;
    reg.loans.entries[1].changed = true;
    save_loans_savings(reg);
    EXPECT_EQ(count_kind(RegisterMessage::Error), 0);
    EXPECT_FALSE(reg.loans.entries[1].changed);
    close_register_file(reg);
    reset();
    load();
    load_loans_savings(reg);
    EXPECT_EQ(reg.loans.entries[1].term, 36);
    EXPECT_EQ(reg.expenses[1].budget[3], 12345);
}

}  // namespace
}  // namespace orvek::test
