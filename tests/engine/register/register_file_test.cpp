/*
 * Exercises the register data file from fixed record offsets and byte codecs up to loading,
 * totalling, saving, and refusing or repairing bad input. The layout tests work on plain buffers;
 * the fixture tests build a file image from a description, load it into the shared reg, act on it
 * and compare the bytes on disk with a copy taken earlier. Faults, dialog answers and the memory
 * limit must be set before the call they are meant to affect. Afterwards messages, questions and
 * exits show what the user was told. Edits made in memory set a record's changed flag by hand,
 * since that flag selects what a save writes.
 */
#include <cstring>

#include "register/loans.h"
#include "support/register_fixture.h"

namespace orvek::test {
namespace {

// Low byte first, whatever the host's byte order. Negative values come out in two's complement:
// -1990 is stored as 3A F8, which the signed 16-bit reads further down turn back into -1990.
void put16(std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The value goes through uint32_t before shifting, so a negative number has its plain bit pattern
// split into bytes, with no sign bits dragged in.
void put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
}
// Runs from the highest byte down so that each shift makes room for the next lower one. It undoes
// put32, sign included.
int32_t get32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t u = 0;
    for (int k = 3; k >= 0; --k) u = (u << 8) | b[at + k];
    return static_cast<int32_t>(u);
}

// Pins the arithmetic that places records. Each month index entry takes 56 bytes, accounts lie 234
// bytes apart and categories 164 apart. The last row therefore starts its accounts at 11726 + 2 *
// 56 = 11838, its incomes at 11838 + 4 * 234 = 12774 and its expenses at 12774 + 2 * 164 = 13102.
TEST(RegisterLayout, RecordOffsets) {
    struct Row {
        int m, a, i;
        int32_t account, income, expense;
    } rows[] = {
        {0, 1, 1, 11726, 11960, 11960 + 164},      // the smallest file: no month index
        {0, 1, 3, 11726, 11960, 11960 + 3 * 164},  // expenses follow all income slots
        {2, 4, 2, 11726 + 112, 11726 + 112 + 4 * 234, 11726 + 112 + 4 * 234 + 2 * 164},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(account_offset(r.m, 1), r.account);
        EXPECT_EQ(income_offset(r.m, r.a, 1), r.income);
        EXPECT_EQ(expense_offset(r.m, r.a, r.i, 1), r.expense);
        // The end offset is the first byte after the last expense slot, so with two expense slots
        // it lies two full records past the first.
        EXPECT_EQ(category_end_offset(r.m, r.a, r.i, 2), r.expense + 2 * 164);
    }
}

TEST(RegisterLayout, CategoryCodecFollowsTheFileLayout) {
    uint8_t bytes[kCategoryRecordSize];
    // An odd step gives 256 consecutive bytes distinct values, so a field read from the wrong
    // place, or with its bytes swapped, cannot match by luck.
    for (int k = 0; k < kCategoryRecordSize; ++k) bytes[k] = static_cast<uint8_t>(k * 3 + 1);
    CategoryRecord rec;
    decode_category(bytes, rec);
    // Bytes 106 and 107 hold 63 and 66 here, giving 66 * 256 + 63 = 16959. The fields are checked
    // at their file offsets, which need not follow the order of the struct's members.
    EXPECT_EQ(rec.display_order, static_cast<int16_t>(bytes[106] | bytes[107] << 8));
    EXPECT_EQ(rec.defined, static_cast<int16_t>(bytes[146] | bytes[147] << 8));
    EXPECT_EQ(rec.name[0], static_cast<char>(bytes[118]));
    EXPECT_EQ(rec.tax_code[0], static_cast<char>(bytes[108]));
    uint8_t again[kCategoryRecordSize];
    encode_category(rec, again);
    // The round trip must return all bytes, including those that no named check above touches. A
    // decoder that dropped unknown bytes would damage records on the next save.
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);

    uint8_t abytes[kAccountRecordSize];
    for (int k = 0; k < kAccountRecordSize; ++k) abytes[k] = static_cast<uint8_t>(k * 7 + 3);
    AccountRecord acc;
    decode_account(abytes, acc);
    EXPECT_EQ(acc.name[0], static_cast<char>(abytes[185]));
    // With this pattern the two bytes are 137 and 144, a word above 32767, so the field has to
    // come back negative: 37001 - 65536 = -28535.
    EXPECT_EQ(acc.display_position, static_cast<int16_t>(abytes[202] | abytes[203] << 8));
    uint8_t aagain[kAccountRecordSize];
    encode_account(acc, aagain);
    EXPECT_EQ(std::memcmp(abytes, aagain, sizeof abytes), 0);
}

TEST(RegisterLayout, NameWithoutNulIsCutAtTen) {
    char name[11];
    // The literal has a NUL as its twelfth byte, and copying 11 leaves it out. Reading the array
    // as a C string would run past its end, so record_name has to stop by count.
    std::memcpy(name, "ABCDEFGHIJK", 11);  // no NUL anywhere
    EXPECT_EQ(record_name(name), "ABCDEFGHIJ");
    set_record_name(name, "Food");
    // Short names are padded with blanks to ten characters, and the NUL goes into the eleventh
    // byte. Other tests compare names with their padding for this reason.
    EXPECT_EQ(record_name(name), "Food      ");
    EXPECT_EQ(name[10], '\0');
}

// The rows sit on both sides of the limits: 400 to 499 load, 200 to 399 ask for conversion, and
// 199 and 500 are called incompatible.
TEST_F(RegisterFileTest, VersionsAcceptedAndRejected) {
    struct Row {
        int version;
        bool accepted;
        const char* warning;
    } rows[] = {
        {401, true, nullptr},
        {400, true, nullptr},
        {499, true, nullptr},
        {399, false, "You must convert TELMIR.REG to version 4 format before continuing."},
        {200, false, "You must convert TELMIR.REG to version 4 format before continuing."},
        {500, false, "TELMIR.REG version: 500 not compatible with this TELMIR program version."},
        {199, false, "TELMIR.REG version: 199 not compatible with this TELMIR program version."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.version);
        RegisterDescription d = sample_description();
        d.version = r.version;
        write(d);
        std::vector<uint8_t> before = file_bytes();
        // The checks below expect counts for one version alone. Without this reset, the exit and
        // the warning of one refused row would carry over into the next.
        reset();
        load();
        EXPECT_EQ(reg.register_open, r.accepted);
        EXPECT_EQ(reg.register_loaded, r.accepted);
        EXPECT_EQ(exits, r.accepted ? 0 : 1);
        if (r.warning) {
            EXPECT_TRUE(has_message(RegisterMessage::Warning, r.warning));
            EXPECT_FALSE(reg.disk.handle.is_open());
        } else {
            EXPECT_TRUE(messages.empty());
            close_register_file(reg);
        }
        // Holds for accepted versions too. A header rewrite stores 401, so a file of version 400
        // or 499 stays identical only if opening and closing leave the header alone.
        EXPECT_EQ(file_bytes(), before);
    }
}

TEST_F(RegisterFileTest, FiscalYearIsStoredNegated) {
    RegisterDescription d = sample_description();
    d.fiscal_last_month = 6;
    write(d);
    ASSERT_EQ(open_register_file(reg), RegisterOutcome::Loaded);
    EXPECT_EQ(reg.header.register_year, 1990);
    EXPECT_EQ(reg.header.fiscal_last_month, 6);
    // The register year is the one in which the fiscal year ends. With June as last month, the
    // year runs from month 7 of 1989 to month 6 of 1990.
    EXPECT_EQ(register_year_text(reg), "July 1989 - June 1990");
    close_register_file(reg);

    // A calendar year ignores the word at offset 34 whatever it holds.
    d.fiscal_last_month = 0;
    std::vector<uint8_t> bytes = build_register(d);
    // The year word is positive here, and its sign is what marks a fiscal year. The 6 must not be
    // taken for a last month, nor lost on the way back to disk.
    put16(bytes, 34, 6);
    write(bytes);
    reset();
    ASSERT_EQ(open_register_file(reg), RegisterOutcome::Loaded);
    EXPECT_EQ(reg.header.register_year, 1990);
    EXPECT_EQ(reg.header.fiscal_last_month, 0);
    EXPECT_EQ(register_year_text(reg), "1990");
    // And it goes back unchanged when the header is rewritten.
    write_register_header(reg);
    close_register_file(reg);
    // The rewrite always stores version 401, so full equality also relies on the sample already
    // carrying that version.
    EXPECT_EQ(file_bytes(), bytes);
}

TEST_F(RegisterFileTest, HeaderRewriteKeepsOpaqueBytesAndNegatesFiscalYear) {
    RegisterDescription d = sample_description();
    d.fiscal_last_month = 9;
    // 455 is 01C7 in hex and 401 is 0191. They share the high byte, so the rewrite alters byte 32
    // and leaves byte 33 as it was.
    d.version = 455;
    write(d);
    std::vector<uint8_t> before = file_bytes();
    load();
    write_register_header(reg);
    close_register_file(reg);
    std::vector<uint8_t> after = file_bytes();
    // Only the version word changes: ORVEK writes 401.
    EXPECT_EQ(differences(before, after), (std::vector<size_t>{32}));
    EXPECT_EQ(after[32] | after[33] << 8, 401);
    EXPECT_EQ(static_cast<int16_t>(after[2] | after[3] << 8), -1990);
}

TEST_F(RegisterFileTest, LoadsRecordsTotalsAndBalances) {
    write(sample_description());
    load();
    ASSERT_TRUE(reg.register_loaded);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(reg.header.incomes_used, 3);
    EXPECT_EQ(reg.header.expenses_used, 5);
    // Three incomes in use, two spare slots, and record 0, which holds the TOTAL. Real records are
    // therefore numbered from 1.
    EXPECT_EQ(reg.incomes.count, 3 + 2 + 1);
    EXPECT_EQ(record_name(reg.incomes[1].name), "Salary    ");
    EXPECT_EQ(record_name(reg.expenses[0].name), "TOTAL     ");
    EXPECT_EQ(record_name(reg.accounts[0].name), "TOTAL     ");
    EXPECT_EQ(reg.incomes[0].display_order, 0);

    // Slot 0 over the selected months; the TOTAL record over cash-flow
    // records only (Misc is not cash flow).
    bool q1[13] = {false, true, true, true};
    // Index 0 of the selection stands for no month, and the entries not listed are false. Months 1
    // to 3 are chosen, so expense 1 gets 3 * 40000 = 120000 in slot 0.
    compute_period_totals(reg, q1);
    EXPECT_EQ(reg.expenses[1].actual[0], 3 * 40000);
    EXPECT_EQ(reg.expenses[3].actual[0], 3 * 100);
    EXPECT_EQ(reg.expenses[1].budget[0], 3 * 45000);
    EXPECT_EQ(reg.expenses[0].actual[5], 40000 + 90000);
    // The TOTAL record's slot 0 covers all twelve months, even though only three are selected: 12
    // * 130000 = 1560000.
    EXPECT_EQ(reg.expenses[0].actual[0], 12 * (40000 + 90000));
    EXPECT_EQ(reg.incomes[0].budget[0], 12 * (310000 + 1000));
    EXPECT_EQ(reg.expenses[6].actual[0], 0);  // spare slot, not defined

    struct Row {
        int record;
        int32_t balance;
    } rows[] = {
        {1, 150000 + 2500 - 1000},  // confirmed + credits - debits
        {2, 500000},
        {3, 0},  // CASH: the last account in use
        {4, 0},  // spare slot
        {0, 0},  // the TOTAL record is no account
        {5, 0},  // beyond the limit
        {-1, 0},
    };
    // Account 1 comes to 150000 + 2500 - 1000 = 151500. Numbers outside the account range, below
    // or above, must give 0 and not reach outside the table.
    for (const Row& r : rows) EXPECT_EQ(current_balance(reg, r.record), r.balance) << r.record;
    close_register_file(reg);
}

TEST_F(RegisterFileTest, SessionThatChangesNothingLeavesFileIdentical) {
    RegisterDescription d = sample_description();
    // A shuffled but valid order, spare slots included. It must load without the repair and
    // warning that a broken order brings.
    d.expense_order = {2, 1, 3, 5, 4, 6, 7};
    write(d);
    std::vector<uint8_t> before = file_bytes();
    reg.today = 18000;
    load();
    load_loans_savings(reg);
    // Works out derived loan figures, as the tax call below does for amounts. Neither may mark a
    // record changed, or the save would write.
    for (int n = 1; n <= kLoanEntries; ++n) compute_entry(reg.loans.entries[n], reg.today);
    compute_tax_year_amounts(reg);
    // Any write at all would now be reported, a journal's too: identical
    // bytes are not enough.
    faults.arm(FaultOp::Change, 1, FaultKind::Fail);
    intermediate_save(reg, false);
    EXPECT_TRUE(reg.register_open);
    save_loans_savings(reg);
    EXPECT_TRUE(close_register_file(reg));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(file_bytes(), before);
}

TEST_F(RegisterFileTest, ChangedAccountWritesOnlyItsFirst204Bytes) {
    RegisterDescription d = sample_description();
    write(d);
    std::vector<uint8_t> before = file_bytes();
    load();
    AccountRecord& a = reg.accounts[2];
    a.confirmed_balance = 123456;
    // Fills bytes that ORVEK carries along without using, so the save has a wide difference to
    // write and the upper bound below is really tested.
    std::memset(a.bytes158, 0x11, sizeof a.bytes158);
    a.changed = 1;
    ASSERT_TRUE(close_register_file(reg));
    std::vector<uint8_t> after = file_bytes();
    size_t start = account_offset(d.month_index_count, 2);
    std::vector<size_t> diff = differences(before, after);
    ASSERT_FALSE(diff.empty());
    for (size_t at : diff) {
        EXPECT_GE(at, start);
        // Accounts lie 234 bytes apart but only 204 are written, so the 30 bytes between one
        // record and the next must keep their contents.
        EXPECT_LT(at, start + kAccountRecordSize);
    }
    EXPECT_EQ(get32(after, start + 126), 123456);
    EXPECT_EQ(after[start + 108], 0);  // the copy on file carries a clear changed flag
    EXPECT_EQ(before.size(), after.size());
}

TEST_F(RegisterFileTest, ChangedCategoryGetsItsActualSumRecomputed) {
    RegisterDescription d = sample_description();
    write(d);
    load();
    CategoryRecord& food = reg.expenses[1];
    // The stored sum is not trusted on saving. It is rebuilt from months 1 to 12, leaving out slot
    // 0, which is a period total.
    food.actual_sum = -777;  // whatever was there before
    food.actual[4] = 1;
    food.changed = 1;
    ASSERT_TRUE(close_register_file(reg));
    EXPECT_EQ(food.changed, 0);
    std::vector<uint8_t> after = file_bytes();
    // Offsets depend on the number of slots, spare ones included, not on the number in use. Using
    // 3 and 3 here would point into the wrong records.
    const int a = 3 + d.spare_accounts, i = 3 + d.spare_incomes;
    size_t at = expense_offset(d.month_index_count, a, i, 1);
    // Eleven months at 40000 and month 4 set to 1 make 440001. Slot n of actual lies at 4 * n in
    // the record, hence month 4 at offset 16.
    EXPECT_EQ(get32(after, at + 114), 11 * 40000 + 1);
    // Unlike an account, whose copy on file has the flag cleared, a category goes out with it set.
    // The flag in memory is cleared once the write is done.
    EXPECT_EQ(after[at + 148], 1);  // written while still flagged
    EXPECT_EQ(get32(after, at + 16), 1);
}

TEST_F(RegisterFileTest, SecondFailedPositioningMakesTheFileReadOnly) {
    RegisterDescription d = sample_description();
    write(d);
    std::vector<uint8_t> before = file_bytes();
    load();
    for (int r = 1; r <= 3; ++r) {
        reg.incomes[r].use_count = 99;
        reg.incomes[r].changed = 1;
    }
    // Each write-back is one transaction: its failed positioning counts once.
    faults.arm(FaultOp::Seek, 1, FaultKind::Fail, kRegisterFileName);
    save_changed_categories(reg);
    EXPECT_EQ(reg.write_failures, 1);
    EXPECT_FALSE(reg.register_read_only);
    EXPECT_EQ(reg.incomes[1].changed, 1);  // not written, so still to write
    // A second failure is needed to cross the limit: after one the file still counts as writable,
    // after two it is read-only for the rest of the session.
    faults.arm(FaultOp::Seek, 1, FaultKind::Fail, kRegisterFileName);
    close_register_file(reg);
    EXPECT_EQ(reg.write_failures, 2);
    EXPECT_TRUE(reg.register_read_only);
    EXPECT_EQ(count_kind(RegisterMessage::Internal), 2);
    EXPECT_TRUE(messages.size() >= 1 && messages[0].text.rfind("LSEEK on write failed. Sought=", 0) == 0);
    EXPECT_EQ(count_kind(RegisterMessage::Error), 1);
    EXPECT_TRUE(has_message(RegisterMessage::Error,
                            "Error during writing to TELMIR.REG file. Please exit, make copy of file, and retry operation."));
    // Nothing was written, and every record is still marked to be.
    EXPECT_EQ(file_bytes(), before);
    // A journal left here would be played back or refused at the next open, although this save
    // never altered the file.
    EXPECT_FALSE(std::filesystem::exists(journal_name(path_)));
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(reg.incomes[r].changed, 1) << r;
}

TEST_F(RegisterFileTest, IncompleteWriteIsReportedButNotCounted) {
    write(sample_description());
    load();
    reg.accounts[1].confirmed_balance += 1;  // a record that does not change is not written
    reg.accounts[1].changed = 1;
    // The short write passes half of the 204 bytes, hence 102 in the message. Only the report is
    // expected: it does not move the file towards read-only as a failed positioning does.
    faults.arm(FaultOp::Write, 1, FaultKind::Short, kRegisterFileName);
    ASSERT_TRUE(close_register_file(reg));
    EXPECT_EQ(reg.write_failures, 0);
    EXPECT_FALSE(reg.register_read_only);
    EXPECT_TRUE(has_message(RegisterMessage::Internal,
                            "Incomplete write: num requested=204 num written=102 offset=" +
                                std::to_string(account_offset(3, 1))));
}

TEST_F(RegisterFileTest, ReadFailuresAreReportedOncePerLoadAndLoadingGoesOn) {
    write(sample_description());
    // Opening separately gets the header read out of the way, so reads 1 and 2 of the armed faults
    // fall on accounts 1 and 2.
    ASSERT_EQ(open_register_file(reg), RegisterOutcome::Loaded);
    faults.arm(FaultOp::Read, 1, FaultKind::Short, kRegisterFileName);
    faults.arm(FaultOp::Read, 2, FaultKind::Fail, kRegisterFileName);
    load_accounts(reg);
    EXPECT_EQ(reg.read_failures, 2);
    // One report; the two records that could not be read leave the display
    // order broken, which is rebuilt with its own warning.
    ASSERT_EQ(count_kind(RegisterMessage::Internal), 1);
    EXPECT_EQ(count_kind(RegisterMessage::Warning), 1);
    EXPECT_EQ(messages[0].text, "Incomplete read: num requested=204 num read=102 offset=" +
                                    std::to_string(account_offset(3, 1)));
    EXPECT_EQ(record_name(reg.accounts[3].name), "CASH      ");  // read after the failures
    close_register_file(reg);
}

TEST_F(RegisterFileTest, ReadOnlyFileIsNeverWritten) {
    write(sample_description());
    make_read_only();
    std::vector<uint8_t> before = file_bytes();
    load();
    EXPECT_TRUE(reg.register_read_only);
    EXPECT_TRUE(has_message(RegisterMessage::Warning, "TELMIR.REG data file is NOT write enabled."));
    reg.accounts[1].changed = 1;
    reg.incomes[1].changed = 1;
    write_register_header(reg);
    EXPECT_TRUE(close_register_file(reg));
    // No internal error may appear, which shows that the saves stop before trying to write and do
    // not run into a refusal by the system.
    EXPECT_EQ(count_kind(RegisterMessage::Internal), 0);
    EXPECT_EQ(file_bytes(), before);
}

TEST_F(RegisterFileTest, MissingFileProceedWithoutOrQuit) {
    // No, then Yes: the file is looked for twice, then the program goes on without it.
    answers = {0, 1};
    load();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], "Do you want to proceed without reading TELMIR.REG?");
    EXPECT_FALSE(reg.register_open);
    EXPECT_FALSE(reg.register_loaded);
    EXPECT_EQ(reg.header.accounts_used, 0);
    // Without a loaded file there are no accounts, and asking for a balance must still give 0.
    EXPECT_EQ(current_balance(reg, 1), 0);
    EXPECT_EQ(exits, 0);

    reset();
    answers = {-1};  // Escape
    load();
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(reg.register_loaded);
}

TEST_F(RegisterFileTest, DamagedHeadersAreRefusedWithoutCrashing) {
    RegisterDescription d = sample_description();
    std::vector<uint8_t> good = build_register(d);
    struct Row {
        const char* what;
        size_t at;
        int value;
        bool long_field;
    } rows[] = {
        {"negative account limit", 22, -4, false},
        {"negative month index count", 24, -1, false},
        {"more incomes used than slots", 26, 9, false},
        {"wrong income base", 36, 12, true},
        {"wrong category end", 40, 1 << 30, true},
        {"fiscal year without its month", 34, 13, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<uint8_t> bytes = good;
        if (r.long_field)
            put32(bytes, r.at, r.value);
        else
            put16(bytes, r.at, r.value);
        // Month 13 matters only for a fiscal year. With a positive year the word at 34 is ignored
        // and the header would pass, so the year is negated as well.
        if (r.at == 34) put16(bytes, 2, -1990);
        write(bytes);
        reset();
        // One Yes is enough: a damaged header leads to a single question, after which the program
        // goes on without the file.
        answers = {1};
        load();
        EXPECT_FALSE(reg.register_loaded);
        EXPECT_TRUE(has_message(RegisterMessage::Error, "TELMIR.REG header is damaged - register file not read."));
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_EQ(file_bytes(), bytes);
    }
    // A file too short for its header.
    write(std::vector<uint8_t>(good.begin(), good.begin() + 30));
    reset();
    answers = {1};
    load();
    EXPECT_FALSE(reg.register_loaded);
    EXPECT_EQ(count_kind(RegisterMessage::Internal), 1);
}

// A header that is right about a file that was cut short: what the file
// holds loads, and each read that comes up short says so and the load goes on.
TEST_F(RegisterFileTest, ShortFileLoadsWhatItHolds) {
    const std::vector<uint8_t> good = build_register(sample_description());
    write(good);
    load_register_data(reg);
    ASSERT_TRUE(reg.register_loaded);
    const RegisterHeader h = reg.header;
    const int32_t end = category_end_offset(h.month_index_count, h.account_limit, h.income_limit, h.expense_limit);
    const int32_t last = expense_offset(h.month_index_count, h.account_limit, h.income_limit, h.expense_limit);
    // The rows below cut the image with iterators up to end - 1, so the image has to reach at
    // least that far.
    ASSERT_LE(size_t(end), good.size());
    struct Row {
        const char* what;
        int32_t size;
        const char* report;  // the first "Incomplete read" shown
        int reports;         // one for the accounts, one for the categories at most
    } rows[] = {
        {"one byte short of the last expense", end - 1, "num requested=164 num read=163", 1},
        {"cut after the first account", account_offset(h.month_index_count, 2), "num requested=204 num read=0", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::vector<uint8_t> bytes(good.begin(), good.begin() + r.size);
        write(bytes);
        reset();
        load_register_data(reg);
        EXPECT_TRUE(reg.register_loaded);
        EXPECT_TRUE(questions.empty());
        EXPECT_FALSE(has_message(RegisterMessage::Error, "TELMIR.REG header is damaged - register file not read."));
        // Repeated failures within one table give a single report. Losing everything after account
        // 1 makes two, one for accounts and one for categories; losing one byte of the last
        // expense makes one.
        EXPECT_EQ(count_kind(RegisterMessage::Internal), r.reports);
        bool reported = false;
        for (const Recorded& m : messages)
            reported = reported || (m.kind == RegisterMessage::Internal &&
                                    m.text.rfind(std::string("Incomplete read: ") + r.report, 0) == 0);
        EXPECT_TRUE(reported);
        EXPECT_EQ(record_name(reg.accounts[1].name), "Checking  ");
        close_register_file(reg);
        EXPECT_EQ(file_bytes(), bytes) << "nothing written, and never grown";
    }
    // The whole message for the last expense.
    bool whole = false;
    write(std::vector<uint8_t>(good.begin(), good.begin() + end - 1));
    reset();
    load_register_data(reg);
    for (const Recorded& m : messages)
        whole = whole || m.text == "Incomplete read: num requested=164 num read=163 offset=" + std::to_string(last);
    EXPECT_TRUE(whole);
    EXPECT_EQ(record_name(reg.incomes[1].name), "Salary    ");
}

TEST_F(RegisterFileTest, DisplayOrderThatIsNoPermutationIsRebuilt) {
    RegisterDescription d = sample_description();
    write(d);
    std::vector<uint8_t> bytes = file_bytes();
    const int a = 4, i = 5;
    // Income positions 1..5 show records 2, 2, 40, -3, 1: a repeat and two out of range.
    int orders[] = {2, 2, 40, -3, 1};
    // Byte 106 of record p holds the number of the record shown at position p, so this breaks the
    // order without touching the records' own data.
    for (int r = 1; r <= 5; ++r) put16(bytes, income_offset(3, a, r) + 106, orders[r - 1]);
    write(bytes);
    load();
    ASSERT_TRUE(reg.register_loaded);
    EXPECT_EQ(count_kind(RegisterMessage::Warning), 1);
    bool seen[6] = {};
    for (int p = 1; p <= i; ++p) {
        int r = reg.incomes[p].display_order;
        ASSERT_GE(r, 1);
        ASSERT_LE(r, i);
        EXPECT_FALSE(seen[r]);
        seen[r] = true;
        // display_position is the inverse of display_order, and a rebuild has to keep the two in
        // step.
        EXPECT_EQ(reg.incomes[r].display_position, p);
    }
    EXPECT_EQ(reg.incomes[1].display_order, 2);  // valid entries are kept
    EXPECT_EQ(reg.incomes[5].display_order, 1);
    // Positions 1 and 5 keep records 2 and 1. The gaps are filled from the records not yet placed,
    // so position 2 gets 3, leaving 4 and 5 for positions 3 and 4.
    EXPECT_EQ(income_at_position(reg, 2), 3);  // the first unused record
    EXPECT_EQ(income_at_position(reg, 4), 0);  // beyond incomes_used
    compute_tax_year_amounts(reg);
    // Repaired in memory only.
    close_register_file(reg);
    EXPECT_EQ(file_bytes(), bytes);
}

TEST_F(RegisterFileTest, NoMemoryForTablesGivesTheMessageAndTheProceedScreen) {
    write(sample_description());
    const RegisterMemoryLimit small{100};
    memory_limit = &small;
    answers = {1};
    load();
    EXPECT_TRUE(has_message(RegisterMessage::Error,
                            "Insufficient memory to load accounts and categories - Register file not opened."));
    EXPECT_FALSE(reg.register_loaded);
    // The tables are sized from the header, so the file is already open when memory runs out and
    // has to be closed again.
    EXPECT_FALSE(reg.disk.handle.is_open());
    EXPECT_EQ(questions.size(), 1u);
}

TEST_F(RegisterFileTest, IntermediateSaveWritesChangesAndKeepsMemory) {
    RegisterDescription d = sample_description();
    write(d);
    load();
    reg.incomes[2].budget[7] = 4242;
    reg.incomes[2].changed = 1;
    reg.expenses[1].actual[0] = 5;  // a period total: memory is not re-totalled
    intermediate_save(reg, false);
    EXPECT_TRUE(reg.register_open);
    EXPECT_FALSE(reg.reloading);
    EXPECT_EQ(reg.expenses[1].actual[0], 5);
    std::vector<uint8_t> after = file_bytes();
    // Budgets start at byte 52 of a category, after 13 slots of actuals, so month 7 lies at 52 +
    // 28 = 80.
    EXPECT_EQ(get32(after, income_offset(3, 4, 2) + 52 + 4 * 7), 4242);
    EXPECT_TRUE(close_register_file(reg));
    EXPECT_FALSE(close_register_file(reg));  // nothing left to close
}

TEST_F(RegisterFileTest, LoanChangeRewritesOnlyThatRecordsFields) {
    RegisterDescription d = sample_description();
    d.loans[2] = {"House", 17000, 360, 9000000, 8.5f, 69203, 12};
    write(d);
    std::vector<uint8_t> before = file_bytes();
    reg.today = 18000;
    load();
    load_loans_savings(reg);
    // The description counts loans from 0 and the loaded entries from 1, so loans[2] turns up as
    // entry 3.
    LoanEntry& house = reg.loans.entries[3];
    EXPECT_EQ(house.name, "House");
    house.rate = 7.25;
    house.changed = true;
    compute_entry(house, reg.today);
    save_loans_savings(reg);
    EXPECT_FALSE(house.changed);
    ASSERT_TRUE(close_register_file(reg));
    std::vector<uint8_t> after = file_bytes();
    size_t start = loan_record_offset(LoanKind::Loan, 3);
    std::vector<size_t> diff = differences(before, after);
    ASSERT_FALSE(diff.empty());
    for (size_t at : diff) {
        EXPECT_GE(at, start);
        EXPECT_LT(at, start + kLoanRecordSize);
        // Bytes 12..15 and those after the name's NUL are not ORVEK's.
        EXPECT_FALSE(at - start >= 12 && at - start < 16);
        // The name starts at byte 16. Five letters and the NUL bring the last byte that may change
        // to 21.
        EXPECT_LT(at - start, 22u);
    }
    float rate;
    uint32_t bits = static_cast<uint32_t>(get32(after, start + 8));
    // The rate is kept as a 32-bit float at byte 8. Copying the bits gives the value without
    // converting the integer: 7.25 is 40E80000 in hex.
    std::memcpy(&rate, &bits, 4);
    EXPECT_FLOAT_EQ(rate, 7.25f);
}

}  // namespace
}  // namespace orvek::test
