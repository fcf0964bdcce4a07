/*
 * Brings a register file's header and its account, income and expense records into tables in
 * memory, totals them, and puts changed records back at their own offsets. Opening finds and
 * attaches the file, then checks the header, whose limits size the tables and place each record,
 * so nothing else can be read before the header is accepted. Reads and writes go through reg_read
 * and reg_write, which see the open transaction's pending bytes as well as the file. A save clears
 * a record's changed mark at once and leaves an undo entry that the outermost commit runs if the
 * bytes don't arrive. The flag register_read_only is shared by the whole write side: once set,
 * saves stop and the outermost commit drops what is pending.
 */
#include "register/register_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "register/register_fields.h"
#include "util/amounts.h"
#include "util/dates.h"
#include "util/bytes.h"
#include "util/user_io.h"

namespace orvek {

namespace {

// Sums are taken in 64 bits and stored back as the file's 32-bit longs
// wrap, without the undefined overflow of 32-bit signed arithmetic.
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Callers cast to long to match the %ld in their formats. A format with two conversions leaves c
// unused, which printf allows, and text beyond 159 characters is cut, not overrun.
std::string format_text(const char* fmt, long a, long b, long c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

const char* const kDamagedHeader = "TELMIR.REG header is damaged - register file not read.";
const char* const kDamagedOrder = "TELMIR.REG display order is damaged - rebuilt for this session.";

// The failure is counted even when the message is held back. With read_reports_left at 1, three
// failing records add 3 to read_failures but show one message.
void report_read_failure(RegisterData& reg, const std::string& text) {
    ++reg.read_failures;
    if (reg.read_reports_left <= 0) return;
    --reg.read_reports_left;
    register_message(reg, RegisterMessage::Internal, text);
}

// Gives the file up without saving anything from the tables. Clearing register_open is what sends
// open_register_file on to its question instead of out of its loop.
void close_unwritten(RegisterData& reg) {
    journal_close(reg.disk);
    reg.register_open = false;
}

// The file in the register directory, through the file-location dialog.
bool locate_register_file(RegisterData& reg, FileHandle& handle, bool& writable) {
    if (!reg.io) return false;
    FileRequest request;
    request.name = reg.file_name;
    request.directory = reg.directory;
    request.offers = kOfferMenu;  // never created here: the file is the accounting package's
    request.read_only = reg.expect_read_only;
    request.files = reg.files;
    FileOutcome found = reg.io->locate_file(request);
    // Taken back even when nothing was opened, so the next round of the loop in open_register_file
    // starts from the directory the request ended with.
    reg.directory = request.directory;
    if (found.not_regular) register_message(reg, RegisterMessage::Error, not_regular_file_text(reg.file_name));
    if (found.outcome != kFileOpened) return false;
    handle = found.handle;
    writable = found.writable;
    return true;
}

// The yes/no question with an Escape way out: 1 yes, 0 no, -1 escape.
int ask_question(RegisterData& reg, std::string_view text) {
    // With nobody to ask, the answer is escape, which open_register_file turns into Ended.
    if (!reg.io) return -1;
    YesNoQuestion question;
    question.text = std::string(text);
    question.offer_cancel = true;
    const Answer answer = reg.io->yes_no(question);
    if (answer == Answer::Cancel) return -1;
    return answer == Answer::Yes ? 1 : 0;
}

// Makes the display order of records 1..n a permutation and the display
// positions its inverse. Entries that are out of range or repeated get the
// unused record numbers in ascending order. Returns whether anything changed.
template <class T>
bool repair_display_order(RecordTable<T>& table) {
    int n = table.count - 1;
    if (n <= 0) return false;
    std::vector<char> taken(n + 1, 0);
    std::vector<int> bad;
    for (int p = 1; p <= n; ++p) {
        int r = table[p].display_order;
        if (r >= 1 && r <= n && !taken[r]) {
            taken[r] = 1;
        } else {
            bad.push_back(p);
        }
    }
    bool changed = !bad.empty();
    // next only moves forward, which gives the ascending order. It can't run past n, because there
    // are exactly as many free numbers as bad positions.
    int next = 1;
    for (int p : bad) {
        while (taken[next]) ++next;
        taken[next] = 1;
        table[p].display_order = static_cast<int16_t>(next);
    }
    // The order is a permutation by now, so r is in 1..n and each record is visited once; running
    // this earlier could index outside the table.
    for (int p = 1; p <= n; ++p) {
        int r = table[p].display_order;
        if (table[r].display_position != p) {
            table[r].display_position = static_cast<int16_t>(p);
            changed = true;
        }
    }
    return changed;
}

// Turns a display position into a record number. Both the position and the number found there are
// checked against the table's size, so an unallocated table (count 0) or a used count of 0 gives 0
// for any position.
template <class T>
int record_at(const RecordTable<T>& table, int used, int position) {
    if (position < 1 || position > used || position >= table.count) return 0;
    int r = table[position].display_order;
    return (r >= 1 && r < table.count) ? r : 0;
}

// Totals of one table: slot 0 of every record over the selected months,
// and in the TOTAL record the cash-flow sums per month.
template <class T>
void total_table(RecordTable<T>& table, int limit, const bool (&selected)[13]) {
    int n = std::min(limit, table.count - 1);
    if (table.count <= 0) return;
    for (int part = 0; part < 2; ++part) {
        // Picks the array for this pass, so that both passes share one body and can't drift apart.
        auto slots = [part](T& rec) -> int32_t* { return part == 0 ? rec.actual : rec.budget; };
        int32_t* total = slots(table[0]);
        int64_t sums[13] = {};
        for (int i = 1; i <= n; ++i) {
            int32_t* s = slots(table[i]);
            int64_t own = 0;
            if (table[i].defined) {
                for (int j = 1; j <= 12; ++j) {
                    if (selected[j]) own += s[j];
                    if (table[i].cash_flow) sums[j] += s[j];
                }
            }
            s[0] = wrap32(own);
        }
        int64_t all = 0;
        for (int j = 1; j <= 12; ++j) {
            total[j] = wrap32(sums[j]);
            // Adds the monthly totals as stored, after wrapping, so the sum agrees with the
            // figures held in the TOTAL record.
            all += total[j];
        }
        total[0] = wrap32(all);
    }
}

// Adds one entry for the TOTAL record at index 0, so records run from 1 to limit. The trailing ()
// zeroes the rows, and nothrow turns a lack of memory into a false result with count 0.
template <class T>
bool allocate_table(RecordTable<T>& table, int limit) {
    table.rows.reset(new (std::nothrow) T[static_cast<size_t>(limit) + 1]());
    table.count = table.rows ? limit + 1 : 0;
    return table.rows != nullptr;
}

// Resetting count along with the rows matters: loops and look-ups test count, not the pointer.
template <class T>
void release_table(RecordTable<T>& table) {
    table.rows.reset();
    table.count = 0;
}

}  // namespace

// ---- layout ----

int32_t account_offset(int m, int i) { return 11492 + 56 * m + kAccountSlotSize * i; }
// The base is again one record early: with m = 0 and a = 10, income 1 is at 11562 + 2340 + 164 =
// 14066, exactly where the tenth account slot ends (11726 + 2340). Expenses follow the incomes in
// the same way.
int32_t income_offset(int m, int a, int i) { return 11562 + 56 * m + kAccountSlotSize * a + kCategoryRecordSize * i; }
int32_t expense_offset(int m, int a, int inc, int i) {
    return 11562 + 56 * m + kAccountSlotSize * a + kCategoryRecordSize * inc + kCategoryRecordSize * i;
}
// Equals the offset of the last expense plus 164. With m = 0, a = 10, inc = 2 and exp = 3 both
// give 11726 + 2340 + 820 = 14886.
int32_t category_end_offset(int m, int a, int inc, int exp) {
    return 11726 + 56 * m + kAccountSlotSize * a + kCategoryRecordSize * (inc + exp);
}

// Decoding and encoding walk the same field table, so a field's place is stated once for both
// directions. The account pair below works alike.
void decode_category(const uint8_t* b, CategoryRecord& r) { decode_fields(kCategoryFields, b, r); }
void encode_category(const CategoryRecord& r, uint8_t* b) { encode_fields(kCategoryFields, r, b); }

void decode_account(const uint8_t* b, AccountRecord& r) { decode_fields(kAccountFields, b, r); }
void encode_account(const AccountRecord& r, uint8_t* b) { encode_fields(kAccountFields, r, b); }

// Padding blanks are kept: a name set to "TOTAL" comes back as ten characters, five of them
// blanks. Comparisons with unpadded text must allow for that.
std::string record_name(const char (&name)[11]) {
    size_t n = 0;
    while (n < kNameLength && name[n] != '\0') ++n;
    return std::string(name, n);
}

// Longer text is cut without notice: "Groceries and food" is stored as "Groceries " with its one
// blank. The NUL goes into the eleventh character.
void set_record_name(char (&name)[11], std::string_view text) {
    for (int k = 0; k < kNameLength; ++k) name[k] = k < static_cast<int>(text.size()) ? text[k] : ' ';
    name[kNameLength] = '\0';
}

// Keeps the raw bytes beside the decoded fields, because encode_header starts from them.
void decode_header(const uint8_t* b, RegisterHeader& h) {
    std::memcpy(h.bytes, b, kRegisterHeaderRead);
    decode_fields(kRegisterHeaderFields, b, h);
}

// The order counts: zeros first, then the raw bytes as read, then the fields on top. Copying the
// raw bytes last would undo changes made to the fields.
void encode_header(const RegisterHeader& h, uint8_t* b) {
    std::memset(b, 0, kRegisterHeaderSize);
    std::memcpy(b, h.bytes, kRegisterHeaderRead);
    encode_fields(kRegisterHeaderFields, h, b);
}

// ---- messages and transfers ----

void register_message(RegisterData& reg, RegisterMessage kind, std::string_view text) {
    if (!reg.io) return;
    switch (kind) {
        case RegisterMessage::Internal: reg.io->internal_error(text); break;
        case RegisterMessage::Error: reg.io->error(text); break;
        case RegisterMessage::Warning: reg.io->warning(text); break;
    }
}

// Pending bytes of the transaction are laid over what the file holds, so a read after reg_write
// sees the new data before any commit. On failure the buffer may be partly filled or untouched;
// callers here zero it first so that the rest is defined.
bool reg_read(RegisterData& reg, int32_t offset, void* buffer, int count) {
    JournaledFile& disk = reg.disk;
    auto* bytes = static_cast<uint8_t*>(buffer);
    // The file's bytes unless the transaction's pages cover them all.
    if (!overlay_covers(disk, offset, count)) {
        int64_t found = file_seek(disk.handle, offset);
        if (found != offset) {
            report_read_failure(reg, format_text("LSEEK on read failed. Sought=%ld  found=%ld", offset, static_cast<long>(found)));
            return false;
        }
        // A file read through a journal ends where it ended before.
        const int64_t want = std::clamp<int64_t>(disk.size - offset, 0, count);
        // A request that crosses disk.size is shortened and then reported as incomplete. With size
        // 1000, offset 980 and count 164, want is 20, which can't equal 164, so the result is
        // false with up to 20 bytes in the buffer.
        int64_t got = file_read(disk.handle, buffer, want);
        if (got != count) {
            report_read_failure(reg, format_text("Incomplete read: num requested=%ld num read=%ld offset=%ld", count,
                                                 static_cast<long>(got), offset));
            return false;
        }
    }
    overlay_read(disk, offset, bytes, count);
    return true;
}

namespace {

// Joined with nothing in between, so found_directory has to bring its own separator. It must be
// set before this is called.
std::string register_path(const RegisterData& reg) { return reg.found_directory + reg.file_name; }

// Whether the open file is still the one read: same file under its name,
// same size and time as after the last read or write of ours.
bool same_register_file(RegisterData& reg) {
    if (!reg.identity_known || reg.disk.handle.memory != nullptr) return true;
    FileIdentity open_file, named;
    return file_identity(reg.disk.handle, open_file) && name_identity(register_path(reg), named) &&
           open_file == reg.identity && named == open_file;
}

// Returns false so that a caller can refuse and leave in one statement. Setting read-only inside a
// larger transaction also makes its outermost commit abandon the writes already gathered.
bool refuse_write(RegisterData& reg, const char* text) {
    register_message(reg, RegisterMessage::Error, text);
    reg.register_read_only = true;
    return false;
}

// The first failed write is only counted, leaving room for a retry. The second shows the message
// and makes the file read-only.
void count_failed_write(RegisterData& reg) {
    ++reg.write_failures;
    if (reg.write_failures >= 2 && !reg.register_read_only) {
        register_message(reg, RegisterMessage::Error,
                         "Error during writing to TELMIR.REG file. Please exit, make copy of file, and retry operation.");
        reg.register_read_only = true;
    }
}

// A commit's troubles in the register's words. A positioning that missed
// counts as a failed write; a short write is told only.
struct RegisterWriteReport final : WriteReport {
    // Holds a reference, so the report must not outlive reg; it lives only for one commit.
    RegisterData& reg;
    // Set at most once per commit however many troubles are reported, so one bad commit adds one
    // to write_failures.
    bool counted = false;
    explicit RegisterWriteReport(RegisterData& r) : reg(r) {}
    void seek_missed(int64_t sought, int64_t found) override {
        register_message(reg, RegisterMessage::Internal,
                         format_text("LSEEK on write failed. Sought=%ld  found=%ld", static_cast<long>(sought),
                                     static_cast<long>(found)));
        counted = true;
    }
    void write_short(int64_t requested, int64_t written, int64_t offset) override {
        register_message(reg, RegisterMessage::Internal,
                         format_text("Incomplete write: num requested=%ld num written=%ld offset=%ld",
                                     static_cast<long>(requested), static_cast<long>(written), static_cast<long>(offset)));
    }
    void failed(std::string_view text) override {
        register_message(reg, RegisterMessage::Internal, text);
        counted = true;
    }
};

}  // namespace

void begin_register_transaction(RegisterData& reg) { begin_transaction(reg.disk); }

// Ends one level of nesting. Only the outermost level can fail or run undo entries; an inner one
// returns true and leaves its entries in reg for the outer commit.
bool commit_register_transaction(RegisterData& reg) {
    if (!in_transaction(reg.disk)) return true;
    // Read-only may have been set after writes were gathered. At the outermost level they are
    // dropped, and their records are marked changed again.
    if (reg.register_read_only && reg.disk.depth == 1) {
        // Must be looked at before the transaction is abandoned, while the pending writes are
        // still there to be seen.
        const bool lost = !reg.disk.written.empty();
        abandon_transaction(reg.disk);
        for (const auto& mark : reg.undo_on_failure) mark();
        reg.undo_on_failure.clear();
        return !lost;
    }
    RegisterWriteReport report(reg);
    bool refused = false;
    // The check is passed in so that the file is compared again at commit, not just when each
    // write was gathered. refused records its verdict for the lines below.
    const CommitResult result = end_transaction(reg.disk, report, [&reg, &refused] {
        if (same_register_file(reg)) return true;
        refused = true;
        refuse_write(reg, kRegisterChanged);
        return false;
    });
    if (result == CommitResult::Nested) return true;
    // Moved out of reg whatever the result, so entries of a finished transaction can't run when a
    // later one fails.
    std::vector<std::function<void()>> undo;
    undo.swap(reg.undo_on_failure);
    // Our own writes (and a roll-back of them) change the file's time.
    if (!refused) reg.identity_known = file_identity(reg.disk.handle, reg.identity);
    if (result != CommitResult::Failed) return true;
    // What was written in memory only is marked changed again.
    for (const auto& mark : undo) mark();
    if (report.counted) count_failed_write(reg);
    return false;
}

// Checks go from cheap to costly and all come before a transaction is begun, so a refusal leaves
// none behind. Within a transaction, true means only that the bytes are held for the commit.
bool reg_write(RegisterData& reg, int32_t offset, const void* buffer, int count) {
    // Read-only stops every write, including those of a save already under way.
    if (reg.register_read_only || !reg.disk.handle.is_open()) {
        if (reg.disk.handle.is_open()) register_message(reg, RegisterMessage::Error, kRegisterNotWritable);
        return false;
    }
    if (!same_register_file(reg)) return refuse_write(reg, kRegisterChanged);
    // Added in 64 bits so the sum can't overflow. The smaller size counts, whether the file shrank
    // or is now longer than at attachment: with 20000 bytes, 164 bytes at 19900 would end at 20064
    // and are refused.
    if (int64_t{offset} + count > std::min(file_size(reg.disk.handle), reg.disk.size))
        return refuse_write(reg, kRegisterTooShort);
    const bool alone = !in_transaction(reg.disk);
    if (alone) begin_register_transaction(reg);
    if (!overlay_write(reg.disk, offset, buffer, count)) {
        register_message(reg, RegisterMessage::Internal,
                         format_text("Incomplete read: num requested=%ld num read=%ld offset=%ld", count, 0, offset));
        // Only a transaction begun here is dropped; one begun by the caller stays open for the
        // caller to end.
        if (alone) abandon_transaction(reg.disk);
        return false;
    }
    return alone ? commit_register_transaction(reg) : true;
}

// ---- header ----

HeaderResult read_register_header(RegisterData& reg) {
    uint8_t bytes[kRegisterHeaderRead] = {};
    bool read = reg_read(reg, 0, bytes, kRegisterHeaderRead);
    RegisterHeader h;
    decode_header(bytes, h);

    // The version is judged only after a complete read. Otherwise the zeroed buffer would be
    // reported as an incompatible version instead of a damaged header.
    if (read && (h.version < 400 || h.version > 499)) {
        if (h.version >= 200 && h.version <= 399) {
            register_message(reg, RegisterMessage::Warning, "You must convert TELMIR.REG to version 4 format before continuing.");
        } else {
            register_message(reg, RegisterMessage::Warning, "TELMIR.REG version: " + std::to_string(h.version) +
                                                                " not compatible with this TELMIR program version.");
        }
        close_unwritten(reg);
        return HeaderResult::Incompatible;
    }

    // Everything that places a record is checked before any record is read.
    // A file shorter than the header makes it is read as far as it goes
    // (each short read says so); writes never go past its end.
    bool good = read;
    int year_word = get16(bytes + kRegisterYearOffset);
    // The raw word is tested because h.register_year no longer shows the sign. A negative word
    // goes with a fiscal year, which needs a last month from 1 to 12.
    if (year_word < 0 && (h.fiscal_last_month < 1 || h.fiscal_last_month > 12)) good = false;
    if (h.month_index_count < 0 || h.account_limit < 0 || h.income_limit < 0 || h.expense_limit < 0) good = false;
    // The used counts later serve as upper bounds for display positions, so each must lie between
    // 0 and its limit: 51 incomes used with a limit of 50 is damage.
    if (h.incomes_used < 0 || h.incomes_used > h.income_limit || h.expenses_used < 0 ||
        h.expenses_used > h.expense_limit || h.accounts_used < 0 || h.accounts_used > h.account_limit)
        good = false;
    if (good && !fields_consistent(kRegisterHeaderFields, bytes, h)) good = false;
    // A reload keeps the tables it has: their sizes must still fit the file.
    if (good && reg.reloading &&
        (h.month_index_count != reg.header.month_index_count || h.account_limit != reg.header.account_limit ||
         h.income_limit != reg.header.income_limit || h.expense_limit != reg.header.expense_limit))
        good = false;
    if (!good) {
        register_message(reg, RegisterMessage::Error, kDamagedHeader);
        close_unwritten(reg);
        return HeaderResult::Damaged;
    }
    reg.header = h;
    return HeaderResult::Accepted;
}

// Gives no result; a caller learns of a failure from the commit of the transaction around it.
void write_register_header(RegisterData& reg) {
    if (reg.register_read_only) return;
    uint8_t bytes[kRegisterHeaderSize];
    encode_header(reg.header, bytes);
    reg_write(reg, 0, bytes, kRegisterHeaderSize);
}

// ---- tables ----

bool allocate_register_tables(RegisterData& reg, const RegisterMemoryLimit* limit) {
    release_register_tables(reg);
    // Kept aside while the tables are taken, so a successful load leaves room.
    std::unique_ptr<char[]> reserve(new (std::nothrow) char[4000]);
    const RegisterHeader& h = reg.header;
    // The 2 and the 1 count the TOTAL entries: limits of 50 incomes and 100 expenses make 152
    // category records.
    size_t need = (static_cast<size_t>(h.income_limit) + h.expense_limit + 2) * (sizeof(CategoryRecord) + sizeof(float)) +
                  (static_cast<size_t>(h.account_limit) + 1) * sizeof(AccountRecord);
    bool ok = reserve != nullptr && (limit == nullptr || need <= limit->bytes);
    ok = ok && allocate_table(reg.expenses, h.expense_limit) && allocate_table(reg.incomes, h.income_limit) &&
         allocate_table(reg.accounts, h.account_limit) && allocate_table(reg.income_tax_year, h.income_limit) &&
         allocate_table(reg.expense_tax_year, h.expense_limit);
    if (!ok) {
        release_register_tables(reg);
        register_message(reg, RegisterMessage::Error,
                         "Insufficient memory to load accounts and categories - Register file not opened.");
        return false;
    }
    return true;
}

void release_register_tables(RegisterData& reg) {
    release_table(reg.expenses);
    release_table(reg.incomes);
    release_table(reg.accounts);
    release_table(reg.income_tax_year);
    release_table(reg.expense_tax_year);
}

// ---- opening and loading ----

namespace {

// The file found, locked and freed of a journal before anything reads it.
// False when the user chose not to open a file another program holds.
bool attach_register_file(RegisterData& reg, FileHandle handle, bool writable) {
    reg.found_directory = reg.directory;
    journal_attach(reg.disk, handle, register_path(reg));
    SilentIo silent;
    const OpenCheck check = check_at_open(reg.disk, writable, reg.io ? *reg.io : silent, reg.held_by);
    if (check == OpenCheck::Stop) {
        journal_close(reg.disk);
        return false;
    }
    reg.identity_known = file_identity(reg.disk.handle, reg.identity);
    reg.register_open = true;
    // Set afresh for each file attached; anything but a Writable verdict makes the file read-only.
    reg.register_read_only = check != OpenCheck::Writable;
    if (!writable && !reg.expect_read_only)
        register_message(reg, RegisterMessage::Warning, "TELMIR.REG data file is NOT write enabled.");
    return true;
}

}  // namespace

// Repeats until a file is accepted or the user decides. Answering yes goes on without the
// register, no searches again, and escape ends. An incompatible version ends at once, while a
// damaged header or a lack of memory leads to the question like a missing file. Records are not
// read here.
RegisterOutcome open_register_file(RegisterData& reg, const RegisterMemoryLimit* limit) {
    for (;;) {
        FileHandle handle;
        bool writable = false;
        if (locate_register_file(reg, handle, writable) && attach_register_file(reg, handle, writable)) {
            HeaderResult header = read_register_header(reg);
            if (header == HeaderResult::Incompatible) return RegisterOutcome::Ended;
            if (header == HeaderResult::Accepted && !reg.reloading && !allocate_register_tables(reg, limit)) close_unwritten(reg);
        }
        if (reg.register_open) break;

        int answer = 1;
        if (reg.ask_to_go_on) {
            if (reg.io) reg.io->scene(Scene::ProceedWithoutRegister);
            answer = ask_question(reg, "Do you want to proceed without reading TELMIR.REG?");
        }
        if (answer < 0) return RegisterOutcome::Ended;
        if (answer > 0) {
            // With the used counts at 0 the position look-ups find nothing, so the rest of the
            // program sees an empty register.
            reg.header.incomes_used = 0;
            reg.header.expenses_used = 0;
            reg.header.accounts_used = 0;
            return RegisterOutcome::WentOnWithout;
        }
        if (reg.io) reg.io->scene(Scene::Clear);
    }
    if (!reg.reloading) compute_period_totals_all(reg);
    return RegisterOutcome::Loaded;
}

// For a fiscal year the first month is the one after the last: 6 % 12 + 1 = 7, so a year ending in
// June 1990 starts in July 1989.
std::string register_year_text(const RegisterData& reg) {
    const RegisterHeader& h = reg.header;
    if (h.fiscal_last_month == 0) return std::to_string(h.register_year);
    std::string text(month_full_name(h.fiscal_last_month % 12 + 1));
    text += format_long(h.register_year - 1, "#####");
    text += " - ";
    text += month_full_name(h.fiscal_last_month);
    text += format_long(h.register_year, "#####");
    return text;
}

bool load_register_contents(RegisterData& reg) {
    if (!reg.register_open) return false;
    if (reg.io) reg.io->scene(Scene::RegisterYear, register_year_text(reg));
    load_accounts(reg);
    load_categories(reg);
    reg.register_loaded = true;
    return true;
}

// The result of the second step needs no test: Loaded means register_open is set, the one thing it
// requires.
RegisterOutcome load_register_data(RegisterData& reg, const RegisterMemoryLimit* limit) {
    const RegisterOutcome open = open_register_file(reg, limit);
    if (open != RegisterOutcome::Loaded) return open;
    load_register_contents(reg);
    return RegisterOutcome::Loaded;
}

// A record that can't be read doesn't stop the pass. Its zeroed buffer decodes to defined values,
// and its display order of 0 is out of range, so the repair gives it a free number.
void load_accounts(RegisterData& reg) {
    if (reg.accounts.count <= 0) return;
    // Limits this pass to one read message. It is put back at the end so that later reads report
    // in full.
    reg.read_reports_left = 1;
    int n = std::min(reg.header.account_limit, reg.accounts.count - 1);
    for (int i = 1; i <= n; ++i) {
        uint8_t bytes[kAccountRecordSize] = {};
        reg_read(reg, account_offset(reg.header.month_index_count, i), bytes, kAccountRecordSize);
        decode_account(bytes, reg.accounts[i]);
        // A mark stored in the file must not count as a change made in this session, or the next
        // save would write the record for nothing.
        reg.accounts[i].changed = 0;
    }
    set_record_name(reg.accounts[0].name, "TOTAL");
    bool repaired = repair_display_order(reg.accounts);
    reg.read_reports_left = 1 << 30;
    if (repaired) register_message(reg, RegisterMessage::Warning, kDamagedOrder);
}

// Reads incomes and expenses in one pass that shares a single read message, and needs both tables
// allocated.
void load_categories(RegisterData& reg) {
    if (reg.incomes.count <= 0 || reg.expenses.count <= 0) return;
    const RegisterHeader& h = reg.header;
    reg.read_reports_left = 1;
    int ni = std::min(h.income_limit, reg.incomes.count - 1);
    for (int i = 1; i <= ni; ++i) {
        uint8_t bytes[kCategoryRecordSize] = {};
        reg_read(reg, income_offset(h.month_index_count, h.account_limit, i), bytes, kCategoryRecordSize);
        decode_category(bytes, reg.incomes[i]);
        reg.incomes[i].changed = 0;
    }
    int ne = std::min(h.expense_limit, reg.expenses.count - 1);
    for (int i = 1; i <= ne; ++i) {
        uint8_t bytes[kCategoryRecordSize] = {};
        reg_read(reg, expense_offset(h.month_index_count, h.account_limit, h.income_limit, i), bytes,
                 kCategoryRecordSize);
        decode_category(bytes, reg.expenses[i]);
        reg.expenses[i].changed = 0;
    }
    for (RecordTable<CategoryRecord>* t : {&reg.incomes, &reg.expenses}) {
        (*t)[0].display_order = 0;
        (*t)[0].display_position = 0;
        set_record_name((*t)[0].name, "TOTAL");
    }
    bool repaired = repair_display_order(reg.incomes);
    // The call stands before || on purpose: the other way round, a repair of the incomes would
    // skip the repair of the expenses.
    repaired = repair_display_order(reg.expenses) || repaired;
    reg.read_reports_left = 1 << 30;
    if (repaired) register_message(reg, RegisterMessage::Warning, kDamagedOrder);
}

// Months are indexed 1 to 12; selected[0] is not looked at. It can be called again with another
// choice, since each sum is built anew from the months.
void compute_period_totals(RegisterData& reg, const bool (&selected)[13]) {
    total_table(reg.expenses, reg.header.expense_limit, selected);
    total_table(reg.incomes, reg.header.income_limit, selected);
    total_table(reg.accounts, reg.header.account_limit, selected);
}

void compute_period_totals_all(RegisterData& reg) {
    bool all[13];
    std::fill(std::begin(all), std::end(all), true);
    compute_period_totals(reg, all);
}

// ---- writing back ----

void save_changed_categories(RegisterData& reg) {
    if (reg.register_read_only) return;
    const RegisterHeader& h = reg.header;
    begin_register_transaction(reg);
    // One body for both tables; income only decides which offset formula applies. The loop also
    // tests read-only, because a refused write can set it midway and further attempts would just
    // repeat the message.
    auto save = [&](RecordTable<CategoryRecord>& table, int limit, bool income) {
        int n = std::min(limit, table.count - 1);
        for (int i = 1; i <= n && !reg.register_read_only; ++i) {
            CategoryRecord& rec = table[i];
            if (!rec.changed) continue;
            int64_t sum = 0;
            for (int j = 1; j <= 12; ++j) sum += rec.actual[j];
            // Only records about to be written get a new sum, so actual_sum may be out of date in
            // memory until then.
            rec.actual_sum = wrap32(sum);
            uint8_t bytes[kCategoryRecordSize];
            encode_category(rec, bytes);
            int32_t at = income ? income_offset(h.month_index_count, h.account_limit, i)
                                : expense_offset(h.month_index_count, h.account_limit, h.income_limit, i);
            // Kept changed when refused or failed: the user was told.
            if (!reg_write(reg, at, bytes, kCategoryRecordSize)) continue;
            rec.changed = 0;
            // The entry refers to the row inside the table's array, so the tables must not be
            // released before the transaction ends.
            reg.undo_on_failure.push_back([&rec] { rec.changed = 1; });
        }
    };
    save(reg.incomes, h.income_limit, true);
    save(reg.expenses, h.expense_limit, false);
    commit_register_transaction(reg);
}

// Works as the category save does, but clears the mark before encoding and therefore has to set it
// again when the write is refused.
void save_changed_accounts(RegisterData& reg) {
    if (reg.register_read_only) return;
    begin_register_transaction(reg);
    int n = std::min(reg.header.account_limit, reg.accounts.count - 1);
    for (int i = 1; i <= n && !reg.register_read_only; ++i) {
        AccountRecord& rec = reg.accounts[i];
        if (!rec.changed) continue;
        rec.changed = 0;  // the copy on file carries a clear flag
        uint8_t bytes[kAccountRecordSize];
        encode_account(rec, bytes);
        if (reg_write(reg, account_offset(reg.header.month_index_count, i), bytes, kAccountRecordSize))
            reg.undo_on_failure.push_back([&rec] { rec.changed = 1; });
        else
            rec.changed = 1;
    }
    commit_register_transaction(reg);
}

// The two saves open and commit transactions of their own, which nest in this one, so categories,
// accounts and header reach the file together. The result is that of the outermost commit.
bool write_register_changes(RegisterData& reg) {
    if (reg.register_read_only || !reg.disk.handle.is_open()) return false;
    begin_register_transaction(reg);
    save_changed_categories(reg);
    save_changed_accounts(reg);
    write_register_header(reg);
    return commit_register_transaction(reg);
}

// Saves changed categories and accounts but not the header, which write_register_changes writes.
// Marks set again by a failed commit stay in the tables, which are not released here. Returns
// false when nothing was open or the handle wouldn't close.
bool close_register_file(RegisterData& reg) {
    if (!reg.register_open && !reg.disk.handle.is_open()) return false;
    if (!reg.register_read_only) {
        begin_register_transaction(reg);
        save_changed_categories(reg);
        save_changed_accounts(reg);
        commit_register_transaction(reg);
    }
    // Nothing pending may outlive the handle it was meant for.
    abandon_transaction(reg.disk);
    if (!file_close(reg.disk.handle)) {
        register_message(reg, RegisterMessage::Warning, "Failure closing register file.");
        return false;
    }
    journal_close(reg.disk);
    reg.register_open = false;
    return true;
}

RegisterOutcome intermediate_save(RegisterData& reg, bool show_message) {
    if (!close_register_file(reg)) return RegisterOutcome::Ended;
    if (show_message && reg.io) reg.io->busy_begin("Register File Intermediate Save In Progress");
    // Tells open_register_file to keep the tables and their totals, and the header check to insist
    // on unchanged limits. Records aren't read again, so the figures in memory carry on. It is
    // cleared after any outcome, or a later first opening would get no tables.
    reg.reloading = true;
    reg.directory = reg.found_directory;
    const RegisterOutcome reopened = open_register_file(reg);
    reg.reloading = false;
    if (show_message && reg.io) reg.io->busy_end();
    return reopened;
}

// ---- look-ups ----

int income_at_position(const RegisterData& reg, int p) { return record_at(reg.incomes, reg.header.incomes_used, p); }
int expense_at_position(const RegisterData& reg, int p) { return record_at(reg.expenses, reg.header.expenses_used, p); }
int account_at_position(const RegisterData& reg, int p) { return record_at(reg.accounts, reg.header.accounts_used, p); }

// Takes a record number, not a display position. The account at the last used position gives 0, as
// do undefined or out-of-range records. Example: 50000 confirmed + 1200 credits - 700 debits =
// 50500.
int32_t current_balance(const RegisterData& reg, int r) {
    if (r < 1 || r > reg.header.account_limit || r >= reg.accounts.count) return 0;
    if (r == account_at_position(reg, reg.header.accounts_used)) return 0;
    const AccountRecord& a = reg.accounts[r];
    if (!a.defined) return 0;
    return wrap32(static_cast<int64_t>(a.confirmed_balance) + a.credits - a.debits);
}

}  // namespace orvek
