#include "records/record_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/free_list.h"
#include "support/faulty_files.h"
#include "util/user_io.h"

namespace orvek {
namespace {

class RecordIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvek_records_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/TELMIR.TAX";
        FileHandle h;
        ASSERT_TRUE(file_create(path, h, &faults));
        ASSERT_TRUE(record_file_attach(rf, h, 1000000));
        ASSERT_TRUE(write_empty_tax_file(rf, io));
    }
    void TearDown() override {
        faults.clear();
        record_file_close(rf);
        std::filesystem::remove_all(dir);
    }

    std::vector<uint8_t> disk() {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    int16_t disk_word(int64_t offset) {
        std::vector<uint8_t> d = disk();
        if (offset + 1 >= static_cast<int64_t>(d.size())) return 0x5A5A;  // not on disk
        return static_cast<int16_t>(d[offset] | (d[offset + 1] << 8));
    }
    FreeListRecord disk_free_block(int record) {
        std::vector<uint8_t> d = disk();
        RecordBytes b{};
        EXPECT_GE(d.size(), size_t(record_offset(record) + kRecordSize));
        if (d.size() >= size_t(record_offset(record) + kRecordSize))
            std::copy_n(d.begin() + record_offset(record), kRecordSize, b.begin());
        return decode_free_list(b);
    }
    // Gives the file `records` records on disk, all zero.
    void grow_to(int records) {
        std::vector<uint8_t> zeros(size_t(records) * kRecordSize - 400, 0);
        ASSERT_TRUE(write_bytes(rf, io, 400, zeros.data(), int64_t(zeros.size())));
        rf.header.record_count = static_cast<int16_t>(records);
        rf.header_changed = true;
        ASSERT_TRUE(write_header(rf, io));
    }
    // Messages shown so far that contained text.
    int shown(const std::string& text) {
        int n = 0;
        for (const auto& [kind, message] : io.messages)
            if (message.find(text) != std::string::npos) ++n;
        return n;
    }
    int count(MessageKind kind) const { return static_cast<int>(io.of(kind).size()); }
    int messages() const { return static_cast<int>(io.messages.size()); }

    std::string dir, path;
    FaultyFiles faults;
    RecordingIo io;
    RecordFile rf;
};

TEST_F(RecordIoTest, NewFileIs400BytesAndGrowsOnlyAsRecordsAreWritten) {
    EXPECT_EQ(disk(), empty_tax_file_image());
    EXPECT_EQ(rf.file_size, 400);
    EXPECT_EQ(rf.header.record_count, 6);
    EXPECT_EQ(rf.header.free_list_head, -1);

    EXPECT_EQ(allocate(rf, io, 1), 6);  // records 4 and 5 are skipped, never written
    EXPECT_EQ(disk_word(12), 7);        // the header is rewritten at once
    EXPECT_EQ(disk().size(), 400u);
    EXPECT_EQ(allocate(rf, io, 5), 7);  // a tax table
    EXPECT_EQ(allocate(rf, io, 6), 12); // a line index
    EXPECT_EQ(disk_word(12), 18);

    RecordBytes rec;
    rec.fill(0xAB);
    int64_t space = rf.disk_space;
    ASSERT_TRUE(write_record(rf, io, 6, rec));
    std::vector<uint8_t> d = disk();
    ASSERT_EQ(d.size(), 700u);
    EXPECT_EQ(d[599], 0);
    EXPECT_EQ(d[600], 0xAB);
    EXPECT_EQ(rf.file_size, 700);
    EXPECT_EQ(rf.disk_space, space - 100);
    ASSERT_TRUE(write_record(rf, io, 6, rec));  // a rewrite does not grow anything
    EXPECT_EQ(rf.disk_space, space - 100);
    EXPECT_EQ(messages(), 0);
}

TEST_F(RecordIoTest, ReadsOutsideTheFile) {
    RecordBytes rec;
    ASSERT_TRUE(read_record(rf, io, 3, rec));
    EXPECT_EQ(decode_cell_index(rec).next, -1);

    // Beyond the end, negative, huge: fail without a word.
    struct Row {
        int64_t offset;
    } silent[] = {{401}, {-1}, {-100}, {int64_t{1} << 40}, {record_offset(32767)}};
    for (const Row& row : silent) {
        EXPECT_FALSE(read_bytes(rf, io, row.offset, rec.data(), kRecordSize)) << row.offset;
    }
    EXPECT_FALSE(read_record(rf, io, -1, rec));
    EXPECT_FALSE(read_record(rf, io, 5, rec));  // reserved, never written, past the end
    EXPECT_EQ(messages(), 0);

    // Exactly at the end: attempted, and reported as incomplete.
    EXPECT_FALSE(read_bytes(rf, io, 400, rec.data(), kRecordSize));
    EXPECT_EQ(messages(), 1);
    EXPECT_EQ(count(MessageKind::Internal), 1);
    EXPECT_EQ(shown("Incomplete read: num requested=100;  num read=0;  offset=400"), 1);

    // Straddling the end: a short count.
    EXPECT_FALSE(read_bytes(rf, io, 350, rec.data(), kRecordSize));
    EXPECT_EQ(shown("Incomplete read: num requested=100;  num read=50;  offset=350"), 1);
}

TEST_F(RecordIoTest, PositioningIsRetriedOnceAndReportedOnce) {
    RecordBytes rec;
    faults.arm(FaultOp::Seek, 1, FaultKind::Short);
    EXPECT_TRUE(read_record(rf, io, 1, rec));  // the second attempt lands
    EXPECT_EQ(messages(), 1);
    EXPECT_EQ(shown("Lseek on read failed. Sought=100 found=99"), 1);

    faults.arm(FaultOp::Seek, 1, FaultKind::Fail);
    faults.arm(FaultOp::Seek, 2, FaultKind::Fail);
    EXPECT_FALSE(read_record(rf, io, 2, rec));
    EXPECT_EQ(messages(), 2);
    EXPECT_EQ(shown("Lseek on read failed. Sought=200 found=-1"), 1);

    faults.arm(FaultOp::Seek, 1, FaultKind::Fail);
    rec.fill(7);
    EXPECT_TRUE(write_record(rf, io, 1, rec));
    EXPECT_EQ(shown("Lseek on write failed. Sought=100 found=-1"), 1);
    EXPECT_EQ(disk()[100], 7);
    EXPECT_EQ(rf.write_failures, 0);
}

TEST_F(RecordIoTest, SecondFailedWriteDisablesWriting) {
    RecordBytes rec;
    rec.fill(0x11);
    faults.arm(FaultOp::Write, 1, FaultKind::Short);
    EXPECT_FALSE(write_record(rf, io, 1, rec));
    EXPECT_EQ(messages(), 1);  // only the internal error
    EXPECT_EQ(shown("Incomplete write: num requested=100;  num written=50;  offset=100"), 1);
    EXPECT_EQ(count(MessageKind::Internal), 1);
    EXPECT_EQ(shown("Error during writing"), 0);
    EXPECT_EQ(rf.write_failures, 1);
    EXPECT_FALSE(rf.writes_disabled);

    EXPECT_TRUE(write_record(rf, io, 1, rec));  // a good write does not reset the count
    EXPECT_EQ(rf.write_failures, 1);

    faults.arm(FaultOp::Seek, 1, FaultKind::Fail);
    faults.arm(FaultOp::Seek, 2, FaultKind::Fail);
    EXPECT_FALSE(write_record(rf, io, 2, rec));
    EXPECT_EQ(rf.write_failures, 2);
    EXPECT_TRUE(rf.writes_disabled);
    EXPECT_EQ(shown("Lseek on write failed. Sought=200 found=-1"), 1);
    EXPECT_EQ(shown("Error during writing to TELMIR tax file. Please exit, make copy of file, and retry "
                    "operation."),
              1);
    EXPECT_EQ(count(MessageKind::Internal), 2);
    int seen = messages();

    // From now on nothing reaches the file, quietly.
    std::vector<uint8_t> before = disk();
    EXPECT_FALSE(write_record(rf, io, 3, rec));
    rf.header.cell_count = 5;
    rf.header_changed = true;
    EXPECT_FALSE(write_header(rf, io));
    rf.header.record_count = 20;
    free_record(rf, io, 10);
    free_record(rf, io, 11);
    int16_t r;
    take_record(rf, io, 1, r);
    allocate(rf, io, 6);
    rf.free_list_changed = true;
    EXPECT_FALSE(write_free_list_head(rf, io));
    EXPECT_EQ(disk(), before);
    EXPECT_EQ(messages(), seen);
    EXPECT_EQ(rf.write_failures, 2);

    // The state outlives a change of tax file.
    record_file_close(rf);
    FileHandle h;
    ASSERT_TRUE(file_open(path, OpenMode::ReadWrite, h));
    ASSERT_TRUE(record_file_attach(rf, h, -1));
    EXPECT_TRUE(rf.writes_disabled);
    EXPECT_FALSE(write_record(rf, io, 1, rec));
    EXPECT_EQ(disk(), before);
}

TEST_F(RecordIoTest, DamagedOffsetsFailAsWrites) {
    RecordBytes rec{};
    EXPECT_FALSE(write_record(rf, io, -1, rec));
    EXPECT_EQ(rf.write_failures, 1);
    EXPECT_FALSE(rf.writes_disabled);
    // Past what 32-bit offsets address: the file must not grow to it.
    EXPECT_FALSE(write_bytes(rf, io, kMaxFileOffset, rec.data(), kRecordSize));
    EXPECT_TRUE(rf.writes_disabled);
    EXPECT_EQ(rf.file_size, 400);
    EXPECT_EQ(disk().size(), 400u);
}

TEST_F(RecordIoTest, FreeListFillsAHeadBlockThenPushesANewOne) {
    grow_to(120);
    free_record(rf, io, 10);  // the first freed record becomes the head block, empty
    EXPECT_EQ(rf.header.free_list_head, 10);
    EXPECT_EQ(rf.free_head.next, -1);
    EXPECT_EQ(rf.free_head.reclaimed, -1);
    EXPECT_EQ(rf.free_head.count, 0);
    EXPECT_TRUE(rf.header_changed);
    EXPECT_TRUE(rf.free_list_changed);
    EXPECT_EQ(disk_word(20), -1);  // written at the next save, not now
    EXPECT_EQ(disk_word(1000), 0);

    for (int r = 11; r <= 57; ++r) free_record(rf, io, r);  // 47 entries fill it
    EXPECT_EQ(rf.header.free_list_head, 10);
    EXPECT_EQ(rf.free_head.count, 47);
    EXPECT_EQ(rf.free_head.entries[0], 11);
    EXPECT_EQ(rf.free_head.entries[46], 57);

    free_record(rf, io, 58);  // the 49th: a new head block
    EXPECT_EQ(rf.header.free_list_head, 58);
    EXPECT_EQ(rf.free_head.next, 10);
    EXPECT_EQ(rf.free_head.reclaimed, -1);
    EXPECT_EQ(rf.free_head.count, 0);
    // The full block went to disk naming the new head in its reclaimed slot.
    EXPECT_EQ(disk_word(1000), -1);   // link
    EXPECT_EQ(disk_word(1002), 58);   // reclaimed slot
    EXPECT_EQ(disk_word(1004), 47);   // count
    EXPECT_EQ(disk_word(1006), 11);   // entry 1
    EXPECT_EQ(disk_word(1098), 57);   // entry 47

    ASSERT_TRUE(write_header(rf, io));
    ASSERT_TRUE(write_free_list_head(rf, io));
    EXPECT_FALSE(rf.free_list_changed);
    EXPECT_EQ(disk_word(20), 58);
    EXPECT_EQ(disk_word(5800), 10);
    EXPECT_EQ(disk_word(5802), -1);
    EXPECT_EQ(disk_word(5804), 0);

    // The head block is empty but linked: its own record comes back (by way
    // of the next block's reclaimed slot) and the next block is the head.
    int16_t r = 0;
    ASSERT_TRUE(take_record(rf, io, 1, r));
    EXPECT_EQ(r, 58);
    EXPECT_EQ(rf.header.free_list_head, 10);
    EXPECT_EQ(disk_word(20), 10);     // header written at once
    EXPECT_EQ(disk_word(1002), -1);   // reclaimed slot cleared on disk
    EXPECT_EQ(rf.free_head.count, 47);

    ASSERT_TRUE(take_record(rf, io, 1, r));
    EXPECT_EQ(r, 57);  // the last entry first
    EXPECT_EQ(disk_word(1004), 46);
    for (int expect = 56; expect >= 11; --expect) {
        ASSERT_TRUE(take_record(rf, io, 1, r));
        ASSERT_EQ(r, expect);
    }
    EXPECT_EQ(disk_word(1004), 0);
    ASSERT_TRUE(take_record(rf, io, 1, r));  // empty, unlinked: the block itself
    EXPECT_EQ(r, 10);
    EXPECT_EQ(rf.header.free_list_head, -1);
    EXPECT_EQ(disk_word(20), -1);
    EXPECT_FALSE(take_record(rf, io, 1, r));
    EXPECT_EQ(allocate(rf, io, 1), 120);  // nothing free: appended
    EXPECT_EQ(disk_word(12), 121);
    EXPECT_EQ(messages(), 0);
}

// A rebuild from scratch: whatever the list held goes, and the records come
// in as free_record would take them one by one, ascending runs without a
// search, anything else through free_record's own checks.
TEST_F(RecordIoTest, RefillEmptiesTheListAndFreesAsOneByOne) {
    grow_to(200);
    free_record(rf, io, 150);
    free_record(rf, io, 151);
    std::vector<int> records;
    for (int r = 7; r <= 70; ++r) records.push_back(r);
    for (int r : {100, 100, 90, 3, 500}) records.push_back(r);
    refill_free_list(rf, io, records);

    EXPECT_EQ(rf.header.free_list_head, 55);  // 7 the first head, 8..54 its entries, 55 the next head
    EXPECT_EQ(rf.free_head.next, 7);
    EXPECT_EQ(rf.free_head.reclaimed, -1);
    ASSERT_EQ(rf.free_head.count, 17);  // 56..70, 100 and 90; not 100 twice, not 3 or 500
    EXPECT_EQ(rf.free_head.entries[0], 56);
    EXPECT_EQ(rf.free_head.entries[14], 70);
    EXPECT_EQ(rf.free_head.entries[15], 100);
    EXPECT_EQ(rf.free_head.entries[16], 90);
    EXPECT_TRUE(rf.header_changed);
    EXPECT_TRUE(rf.free_list_changed);
    EXPECT_EQ(messages(), 1);
    EXPECT_EQ(shown("Trying to add already-free record to list: 100"), 1);

    const FreeListRecord first = disk_free_block(7);  // written when 55 took over
    EXPECT_EQ(first.next, -1);
    EXPECT_EQ(first.reclaimed, 55);
    EXPECT_EQ(first.count, 47);
    EXPECT_EQ(first.entries[0], 8);
    EXPECT_EQ(first.entries[46], 54);

    // What the list held before is gone from it: 150 and 151 are not handed out.
    std::vector<int> handed;
    int16_t r = 0;
    while (take_record(rf, io, 1, r)) handed.push_back(r);
    EXPECT_EQ(handed.size(), 66u);
    EXPECT_EQ(std::count(handed.begin(), handed.end(), 150), 0);
    EXPECT_EQ(std::count(handed.begin(), handed.end(), 151), 0);

    refill_free_list(rf, io, {});
    EXPECT_EQ(rf.header.free_list_head, -1);
    EXPECT_EQ(rf.free_head.count, 0);
}

TEST_F(RecordIoTest, MultiRecordRequestsAlwaysAppend) {
    grow_to(50);
    free_record(rf, io, 30);
    free_record(rf, io, 31);
    int16_t r;
    EXPECT_FALSE(take_record(rf, io, 6, r));
    EXPECT_EQ(allocate(rf, io, 6), 50);
    EXPECT_EQ(rf.header.record_count, 56);
    EXPECT_EQ(disk_word(12), 56);
    EXPECT_EQ(rf.header.free_list_head, 30);
    EXPECT_EQ(rf.free_head.count, 1);
    EXPECT_EQ(allocate(rf, io, 1), 31);  // a single record still comes off the list
    EXPECT_EQ(allocate(rf, io, 1), 30);
    EXPECT_EQ(allocate(rf, io, 1), 56);
    EXPECT_EQ(allocate(rf, io, 0), -1);
}

TEST_F(RecordIoTest, FreeingTwiceIsReportedAndIgnored) {
    grow_to(50);
    free_record(rf, io, 30);  // head block
    free_record(rf, io, 31);  // entry
    free_record(rf, io, 30);
    free_record(rf, io, 31);
    EXPECT_EQ(messages(), 2);
    EXPECT_EQ(shown("Trying to add already-free record to list: 30"), 1);
    EXPECT_EQ(shown("Trying to add already-free record to list: 31"), 1);
    EXPECT_EQ(rf.header.free_list_head, 30);
    EXPECT_EQ(rf.free_head.count, 1);

    // Not records of the free kind: silently ignored.
    for (int r : {-1, 0, 1, 3, 5, 50, 32767}) free_record(rf, io, r);
    EXPECT_EQ(rf.free_head.count, 1);
    EXPECT_EQ(messages(), 2);
}

TEST_F(RecordIoTest, DamagedFreeListNeverHandsOutABadRecord) {
    grow_to(60);
    struct Row {
        int16_t head;
        int16_t count;  // stored in the head block
        bool loads;
    } rows[] = {
        {-1, 0, true},
        {20, 3, true},
        {20, 48, false},    // impossible count
        {20, -2, false},
        {2, 0, false},      // a fixed record
        {60, 0, false},     // beyond record_count
        {-7, 0, false},
        {32767, 0, false},
    };
    for (const Row& row : rows) {
        FreeListRecord block;
        block.count = row.count;
        block.entries[0] = 40;
        block.entries[1] = 41;
        block.entries[2] = 42;
        ASSERT_TRUE(write_record(rf, io, 20, encode_free_list(block)));
        rf.header.free_list_head = row.head;
        rf.header_changed = false;
        EXPECT_EQ(load_free_list_head(rf, io), row.loads) << row.head << " " << row.count;
        if (!row.loads) {
            EXPECT_EQ(rf.header.free_list_head, -1);
            // Dropped in memory only: opening a damaged file must not rewrite it.
            EXPECT_FALSE(rf.header_changed);
            EXPECT_EQ(rf.free_head.count, 0);
        }
    }
    EXPECT_EQ(messages(), 0);

    // Damaged entries are dropped; the allocator appends instead.
    FreeListRecord block;
    block.count = 2;
    block.entries[0] = 45;
    block.entries[1] = 9000;
    ASSERT_TRUE(write_record(rf, io, 20, encode_free_list(block)));
    rf.header.free_list_head = 20;
    ASSERT_TRUE(load_free_list_head(rf, io));
    EXPECT_EQ(allocate(rf, io, 1), 60);
    EXPECT_EQ(allocate(rf, io, 1), 45);

    // A linked block whose reclaimed slot is damaged.
    FreeListRecord lower;
    lower.reclaimed = 3;  // record 3 is the cell index
    ASSERT_TRUE(write_record(rf, io, 21, encode_free_list(lower)));
    FreeListRecord upper;
    upper.next = 21;
    ASSERT_TRUE(write_record(rf, io, 20, encode_free_list(upper)));
    rf.header.free_list_head = 20;
    ASSERT_TRUE(load_free_list_head(rf, io));
    int16_t r = 0;
    EXPECT_FALSE(take_record(rf, io, 1, r));
    EXPECT_EQ(rf.header.free_list_head, 21);
    EXPECT_EQ(allocate(rf, io, 1), 21);  // the lower block itself, now empty
    EXPECT_EQ(rf.header.free_list_head, -1);
}

TEST_F(RecordIoTest, AllocationStopsAtTheLargestRecordNumber) {
    rf.header.record_count = 32760;
    EXPECT_EQ(allocate(rf, io, 6), 32760);
    EXPECT_EQ(allocate(rf, io, 5), -1);
    EXPECT_EQ(rf.header.record_count, 32766);
    EXPECT_EQ(allocate(rf, io, 1), 32766);
}

}  // namespace
}  // namespace orvek
