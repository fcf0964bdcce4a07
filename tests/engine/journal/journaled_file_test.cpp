// The journaled file on its own: what a transaction's reads see, what its
// commit writes (and when it writes nothing), the journal's bytes, and what
// the next open makes of a journal a crash, a tear or another program left.
#include "journal/journaled_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/faulty_files.h"
#include "util/bytes.h"

namespace orvek {
namespace {

namespace fs = std::filesystem;

struct Reported : WriteReport {
    std::vector<std::string> said;
    void seek_missed(int64_t sought, int64_t found) override {
        said.push_back("seek " + std::to_string(sought) + " " + std::to_string(found));
    }
    void write_short(int64_t requested, int64_t written, int64_t offset) override {
        said.push_back("short " + std::to_string(requested) + " " + std::to_string(written) + " " +
                       std::to_string(offset));
    }
    void failed(std::string_view text) override { said.emplace_back(text); }
};

std::vector<uint8_t> pattern(size_t n, int seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 31 + static_cast<size_t>(seed) * 7) & 0xFF);
    return b;
}

class JournaledFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char made[] = "/tmp/orvek_journal_XXXXXX";
        ASSERT_NE(mkdtemp(made), nullptr);
        dir = made;
        path = dir + "/DATA.TAX";
        original = pattern(2050, 1);  // twenty pages and a half
        put(original);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);  // a private file
    }
    void TearDown() override {
        journal_close(file);
        fs::remove_all(dir);
    }
    void put(const std::vector<uint8_t>& b, const std::string& at = {}) {
        std::ofstream out(at.empty() ? path : at, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    std::vector<uint8_t> bytes(const std::string& at = {}) {
        std::ifstream in(at.empty() ? path : at, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Opens the file for writing through faults, as an open would.
    OpenCheck open(bool writable = true) {
        journal_close(file);
        FileHandle h;
        EXPECT_TRUE(file_open(path, writable ? OpenMode::ReadWrite : OpenMode::ReadOnly, h, &faults));
        journal_attach(file, h, path);
        return check_at_open(file, writable, io, held_by);
    }
    std::vector<uint8_t> read_all() {
        std::vector<uint8_t> b(static_cast<size_t>(file.end), 0);
        const int64_t n = std::min(file.size, file.end);
        if (n > 0) {
            EXPECT_EQ(file_read_at(file.handle, 0, b.data(), n), n);
        }
        overlay_read(file, 0, b.data(), file.end);
        return b;
    }
    // In a child: a transaction over `writes`, ended by a kill at the
    // nth change of the disk (or finished when there are fewer).
    int killed_at(int nth, const std::vector<std::pair<int64_t, std::vector<uint8_t>>>& writes,
                  const char* only = nullptr) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            FaultyFiles child_faults;
            FileHandle h;
            if (!file_open(path, OpenMode::ReadWrite, h, &child_faults)) _exit(1);
            JournaledFile f;
            journal_attach(f, h, path);
            RecordingIo quiet;
            std::string holder;
            if (check_at_open(f, true, quiet, holder) != OpenCheck::Writable) _exit(2);
            child_faults.arm(only ? FaultOp::Write : FaultOp::Change, nth, FaultKind::Kill, only ? only : "");
            begin_transaction(f);
            for (const auto& [at, b] : writes) overlay_write(f, at, b.data(), static_cast<int64_t>(b.size()));
            Reported r;
            _exit(end_transaction(f, r) == CommitResult::Written ? 0 : 3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir, path;
    std::vector<uint8_t> original;
    FaultyFiles faults;
    RecordingIo io;
    std::string held_by;
    JournaledFile file;
};

TEST_F(JournaledFileTest, ReadsSeeTheTransactionsWritesAndTheFileElsewhere) {
    ASSERT_EQ(open(), OpenCheck::Writable);
    begin_transaction(file);
    const std::vector<uint8_t> a = pattern(30, 2), b = pattern(250, 3), c = pattern(40, 4);
    ASSERT_TRUE(overlay_write(file, 120, a.data(), 30));   // inside a page
    ASSERT_TRUE(overlay_write(file, 390, b.data(), 250));  // across four pages
    ASSERT_TRUE(overlay_write(file, 2200, c.data(), 40));  // past the end, leaving a gap
    std::vector<uint8_t> expected = original;
    std::copy(a.begin(), a.end(), expected.begin() + 120);
    std::copy(b.begin(), b.end(), expected.begin() + 390);
    expected.resize(2240, 0);
    std::copy(c.begin(), c.end(), expected.begin() + 2200);
    EXPECT_EQ(file.end, 2240);
    EXPECT_EQ(read_all(), expected);
    EXPECT_TRUE(overlay_covers(file, 400, 200));
    EXPECT_FALSE(overlay_covers(file, 0, 100));
    EXPECT_EQ(bytes(), original);  // nothing reaches the disk before the commit

    // An inner transaction only ends; the outer one commits.
    begin_transaction(file);
    Reported r;
    EXPECT_EQ(end_transaction(file, r), CommitResult::Nested);
    EXPECT_EQ(bytes(), original);
    EXPECT_EQ(end_transaction(file, r), CommitResult::Written);
    EXPECT_TRUE(r.said.empty());
    EXPECT_EQ(bytes(), expected);
    EXPECT_EQ(file.size, 2240);
    EXPECT_FALSE(fs::exists(journal_name(path)));
    EXPECT_TRUE(file.pages.empty());
}

TEST_F(JournaledFileTest, ACommitThatChangesNoByteWritesNothing) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));
    const auto before = fs::last_write_time(path);
    ASSERT_EQ(open(), OpenCheck::Writable);
    faults.changes = 0;
    begin_transaction(file);
    ASSERT_TRUE(overlay_write(file, 200, original.data() + 200, 300));  // the same bytes again
    ASSERT_TRUE(overlay_write(file, 2049, original.data() + 2049, 1));
    Reported r;
    EXPECT_EQ(end_transaction(file, r), CommitResult::Nothing);
    EXPECT_EQ(faults.changes, 0);  // no journal made, no sync
    EXPECT_EQ(fs::last_write_time(path), before);
    // Writing and writing back in one transaction is no change either.
    begin_transaction(file);
    const std::vector<uint8_t> other = pattern(100, 9);
    ASSERT_TRUE(overlay_write(file, 300, other.data(), 100));
    ASSERT_TRUE(overlay_write(file, 300, original.data() + 300, 100));
    EXPECT_EQ(end_transaction(file, r), CommitResult::Nothing);
    EXPECT_EQ(faults.changes, 0);
    EXPECT_EQ(bytes(), original);
}

// The journal on the disk, as the commit leaves it when the process ends
// at the first write of the file itself: the pages written, not those far
// between them.
TEST_F(JournaledFileTest, TheJournalHoldsTheOriginalPagesAndTheSizeBefore) {
    const std::vector<uint8_t> a = pattern(150, 5), grow = pattern(60, 6);
    ASSERT_EQ(killed_at(1, {{250, a}, {2040, grow}}, "DATA.TAX"), 137);
    const std::vector<uint8_t> j = bytes(journal_name(path));
    ASSERT_GE(j.size(), static_cast<size_t>(kJournalFixedHeader));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(j.data()), 8), "ORVEKJNL");
    EXPECT_EQ(get32(j.data() + 8), 1);     // version
    EXPECT_EQ(get32(j.data() + 12), 100);  // page size
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    auto get64 = [&](size_t at) {
        uint64_t v = 0;
        for (int k = 7; k >= 0; --k) v = (v << 8) | j[at + k];
        return v;
    };
    EXPECT_EQ(get64(24), static_cast<uint64_t>(st.st_dev));
    EXPECT_EQ(get64(32), static_cast<uint64_t>(st.st_ino));
    EXPECT_EQ(get64(40), 2050u);  // the size before
    // Pages 2, 3 and 20 (the last, 50 bytes long): records + 1.
    EXPECT_EQ(get32(j.data() + kJournalCountOffset), 4);
    const size_t name_length = static_cast<size_t>(get16(j.data() + 56));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(j.data() + kJournalFixedHeader), name_length), path);
    const size_t first = kJournalFixedHeader + name_length;
    ASSERT_EQ(j.size(), first + 3 * kJournalRecordSize);
    const int64_t pages[] = {2, 3, 20};
    for (int i = 0; i < 3; ++i) {
        const uint8_t* r = j.data() + first + static_cast<size_t>(i) * kJournalRecordSize;
        uint64_t page = 0;
        for (int k = 7; k >= 0; --k) page = (page << 8) | r[k];
        EXPECT_EQ(page, static_cast<uint64_t>(pages[i]));
        const int length = get16(r + 8);
        EXPECT_EQ(length, pages[i] == 20 ? 50 : 100);
        EXPECT_TRUE(std::equal(r + 10, r + 10 + length, original.begin() + pages[i] * 100));
    }
    EXPECT_EQ(bytes(), original);  // the file was not touched yet
    struct stat js{};
    ASSERT_EQ(stat(journal_name(path).c_str(), &js), 0);
    EXPECT_EQ(js.st_mode & 0777, st.st_mode & 0777);  // it holds the file's bytes

    // The next open plays it back, says so once, and removes it.
    ASSERT_EQ(open(), OpenCheck::Writable);
    EXPECT_EQ(io.of(MessageKind::Warning), std::vector<std::string>{restored_text("DATA.TAX")});
    EXPECT_EQ(bytes(), original);
    EXPECT_FALSE(fs::exists(journal_name(path)));
}

// A kill at every change of a commit that rewrites pages and grows the
// file: the next open always finds the file before or after, never between.
TEST_F(JournaledFileTest, AKillAtAnyChangeLeavesTheFileBeforeOrAfter) {
    const std::vector<uint8_t> a = pattern(320, 7), grow = pattern(500, 8);
    std::vector<uint8_t> after = original;
    std::copy(a.begin(), a.end(), after.begin() + 90);
    after.resize(2600, 0);
    std::copy(grow.begin(), grow.end(), after.begin() + 2100);
    int kills = 0, played_back = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        put(original);
        const int code = killed_at(nth, {{90, a}, {2100, grow}});
        ASSERT_TRUE(code == 0 || code == 137) << code;
        io.messages.clear();
        ASSERT_EQ(open(), OpenCheck::Writable);
        journal_close(file);
        if (!io.messages.empty()) ++played_back;
        EXPECT_FALSE(fs::exists(journal_name(path)));
        const std::vector<uint8_t> now = bytes();
        EXPECT_TRUE(now == original || now == after) << now.size();
        if (code == 0) {
            EXPECT_EQ(now, after);
            break;
        }
        ++kills;
        ASSERT_LT(nth, 50);
    }
    // Create, header and records, count, two syncs and a folder sync, the
    // file's two writes and its sync, the removal.
    EXPECT_GE(kills, 10);
    EXPECT_GE(played_back, 3);
}

// A journal torn before its count was written tells nothing: deleted, not
// played back, whatever it holds. One that does not check with its count
// written is not this program's to play back.
TEST_F(JournaledFileTest, TornJournalsAreDeletedAndDamagedOnesRefused) {
    ASSERT_EQ(killed_at(1, {{250, pattern(150, 5)}}, "DATA.TAX"), 137);
    const std::vector<uint8_t> whole = bytes(journal_name(path));
    const size_t first = static_cast<size_t>(kJournalFixedHeader + get16(whole.data() + 56));
    auto with_count = [&](std::vector<uint8_t> b, int count) {
        put32(b.data() + kJournalCountOffset, count);
        return b;
    };
    std::vector<uint8_t> bad_record = whole;
    bad_record[first + 20] ^= 0xFF;
    std::vector<uint8_t> bad_header = whole;
    bad_header[30] ^= 0xFF;  // the inode
    struct Row {
        const char* what;
        std::vector<uint8_t> journal;
        bool refused;
    } rows[] = {
        {"empty", {}, false},
        {"a few bytes of the magic", std::vector<uint8_t>(whole.begin(), whole.begin() + 5), false},
        {"the header cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + 40), false},
        {"no count yet", with_count(whole, 0), false},
        {"records cut short, no count", with_count(std::vector<uint8_t>(whole.begin(), whole.end() - 30), 0), false},
        {"a record that does not check", bad_record, true},
        {"records missing for the count", std::vector<uint8_t>(whole.begin(), whole.end() - 30), true},
        {"another file's inode", bad_header, true},
        {"not a journal at all", std::vector<uint8_t>(100, 'x'), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        put(row.journal, journal_name(path));
        io.messages.clear();
        const OpenCheck check = open();
        EXPECT_EQ(check, row.refused ? OpenCheck::ReadOnly : OpenCheck::Writable);
        EXPECT_EQ(fs::exists(journal_name(path)), row.refused);
        EXPECT_EQ(io.messages.size(), row.refused ? 1u : 0u) << io.joined();
        EXPECT_EQ(bytes(), original);
        journal_close(file);
        fs::remove(journal_name(path));
    }
}

// Opened read-only, or while its writer holds it, a file with a journal
// reads as the journal says it was; the journal stays for its writer.
TEST_F(JournaledFileTest, AReadOnlyOpenReadsThroughAJournal) {
    const std::vector<uint8_t> a = pattern(150, 5), grow = pattern(60, 6);
    // Killed after the file's first write: the file holds the new bytes.
    ASSERT_EQ(killed_at(2, {{250, a}, {2040, grow}}, "DATA.TAX"), 137);
    ASSERT_NE(bytes(), original);
    ASSERT_EQ(open(false), OpenCheck::ReadOnly);
    EXPECT_EQ(io.of(MessageKind::Warning).size(), 1u) << io.joined();  // not restored: read as before
    EXPECT_EQ(file.size, 2050);
    EXPECT_EQ(read_all(), original);
    EXPECT_TRUE(fs::exists(journal_name(path)));
    journal_close(file);
    io.messages.clear();
    ASSERT_EQ(open(), OpenCheck::Writable);
    EXPECT_EQ(bytes(), original);
    EXPECT_EQ(io.of(MessageKind::Warning), std::vector<std::string>{restored_text("DATA.TAX")});
}

TEST_F(JournaledFileTest, ASecondWriterIsAskedAndTheJournalOfTheFirstLeftAlone) {
    ASSERT_EQ(open(), OpenCheck::Writable);
    if (!file.locked) GTEST_SKIP() << "no locks on this file system";
    JournaledFile second;
    FileHandle h;
    ASSERT_TRUE(file_open(path, OpenMode::ReadWrite, h));
    journal_attach(second, h, path);
    RecordingIo asked;
    std::string holder;
    asked.answers.push_back(Answer::No);
    EXPECT_EQ(check_at_open(second, true, asked, holder), OpenCheck::Stop);
    EXPECT_EQ(holder.rfind("process " + std::to_string(getpid()), 0), 0u) << holder;
    ASSERT_EQ(asked.of(MessageKind::Question).size(), 1u);
    EXPECT_EQ(asked.of(MessageKind::Question)[0], in_use_text("DATA.TAX", holder) + " Open it read-only?");
    asked.answers.push_back(Answer::Yes);
    // The first writer's journal, as it would be in the middle of a commit.
    put(pattern(10, 1), journal_name(path));
    EXPECT_EQ(check_at_open(second, true, asked, holder), OpenCheck::ReadOnly);
    EXPECT_TRUE(fs::exists(journal_name(path)));
    journal_close(second);
}

// A memory file takes the same transactions, written straight into it.
TEST(JournaledMemoryFile, CommitsIntoMemoryWithoutAJournal) {
    MemoryFile memory;
    memory.bytes = pattern(3000, 1);
    FaultyFiles faults;
    faults.name_memory(memory, "MEM.TAX");
    JournaledFile f;
    journal_attach(f, memory_handle(memory, &faults), "MEM.TAX");
    RecordingIo io;
    std::string holder;
    EXPECT_EQ(check_at_open(f, true, io, holder), OpenCheck::Writable);
    begin_transaction(f);
    const std::vector<uint8_t> a = pattern(20, 4);
    ASSERT_TRUE(overlay_write(f, 2990, a.data(), 20));
    Reported r;
    EXPECT_EQ(end_transaction(f, r), CommitResult::Written);
    ASSERT_EQ(memory.bytes.size(), 3010u);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), memory.bytes.begin() + 2990));
    EXPECT_EQ(faults.changes, 1);  // the one write: no journal, no sync
    // A write that fails puts back what was there. Writes close together
    // go as one; those far apart as two.
    const std::vector<uint8_t> before = memory.bytes;
    begin_transaction(f);
    const std::vector<uint8_t> b = pattern(100, 8);
    ASSERT_TRUE(overlay_write(f, 100, b.data(), 100));
    ASSERT_TRUE(overlay_write(f, 250, b.data(), 100));
    ASSERT_TRUE(overlay_write(f, 2500, b.data(), 100));
    faults.arm(FaultOp::Write, 2, FaultKind::Short, "MEM.TAX");
    EXPECT_EQ(end_transaction(f, r), CommitResult::Failed);
    ASSERT_EQ(r.said.size(), 1u);
    EXPECT_EQ(r.said[0], "short 100 50 2500");
    EXPECT_EQ(memory.bytes, before);
}

}  // namespace
}  // namespace orvek
