// The accounting package's register file TELMIR.REG: its layout as far as
// ORVEK reads or writes it, the figures in memory, opening (or going on
// without it), loading, totals, and writing changed records back in place.
// The file belongs to the accounting package: ORVEK never creates it, never
// changes its size and never writes a byte outside the records it owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journaled_file.h"
#include "platform/files.h"
#include "register/loans.h"
#include "register/months.h"

namespace orvek {

struct UserIo;

constexpr const char* kRegisterFileName = "TELMIR.REG";
constexpr int kRegisterVersionWritten = 401;
constexpr int kRegisterHeaderRead = 56;
constexpr int kRegisterHeaderSize = 100;
constexpr int kCategoryRecordSize = 164;
constexpr int kAccountRecordSize = 204;  // of a 234-byte slot
constexpr int kAccountSlotSize = 234;
constexpr int kMonthIndexEntrySize = 56;
constexpr int kNameLength = 10;

// Record offsets, in 32 bits (the limits are 16-bit words, so they fit).
int32_t account_offset(int month_index_count, int i);
int32_t income_offset(int month_index_count, int account_limit, int i);
int32_t expense_offset(int month_index_count, int account_limit, int income_limit, int i);
// Offset just past the last expense category.
int32_t category_end_offset(int month_index_count, int account_limit, int income_limit, int expense_limit);

// 164 bytes, incomes and expenses alike. Every byte is kept, so a record
// written back carries what the accounting package put in the fields ORVEK
// does not use.
struct CategoryRecord {
    int32_t actual[13] = {};  // [0] total over the selected months, [1..12] months
    int32_t budget[13] = {};
    int16_t use_count = 0;
    int16_t display_order = 0;    // record shown at the position equal to this record's number
    char tax_code[6] = {};        // 5 characters blank-padded, NUL
    int32_t actual_sum = 0;       // months 1..12, recomputed before writing
    char name[11] = {};           // 10 characters blank-padded, NUL
    char text12[13] = {};
    int16_t cash_flow = 0;
    int16_t display_position = 0;
    int16_t defined = 0;
    int16_t changed = 0;
    uint8_t tail[14] = {};

    bool operator==(const CategoryRecord&) const = default;
};

// The first 204 bytes of a 234-byte account slot.
struct AccountRecord {
    int32_t actual[13] = {};
    int32_t budget[13] = {};
    int16_t word104 = 0;
    int16_t defined = 0;
    int16_t changed = 0;
    int32_t last_check = 0;
    int16_t word114 = 0;
    int32_t credits = 0;  // since the confirmed balance
    int16_t word120 = 0;
    int32_t debits = 0;
    int32_t confirmed_balance = 0;
    int16_t date130 = 0;
    int16_t date132 = 0;
    int16_t confirmed_date = 0;
    int16_t use_count = 0;
    uint8_t zeroed138[20] = {};
    uint8_t bytes158[20] = {};
    char check_text[7] = {};
    char name[11] = {};
    int16_t cash_flow = 0;
    int16_t auto_confirm = 0;
    int16_t display_order = 0;
    int16_t display_position = 0;

    bool operator==(const AccountRecord&) const = default;
};

void decode_category(const uint8_t* bytes, CategoryRecord& rec);
void encode_category(const CategoryRecord& rec, uint8_t* bytes);
void decode_account(const uint8_t* bytes, AccountRecord& rec);
void encode_account(const AccountRecord& rec, uint8_t* bytes);

// A record's name: the text before its NUL, at most 10 characters (a name
// whose NUL is missing is cut at 10).
std::string record_name(const char (&name)[11]);
void set_record_name(char (&name)[11], std::string_view text);  // blank-padded to 10, NUL

// A fixed table of records allocated once; entry 0 is the TOTAL record.
template <class T>
struct RecordTable {
    std::unique_ptr<T[]> rows;
    int count = 0;  // limit + 1 once allocated
    T& operator[](int i) { return rows[i]; }
    const T& operator[](int i) const { return rows[i]; }
    bool valid(int i) const { return i >= 0 && i < count; }
};

// The header fields as kept in memory (the first 56 bytes of the file).
struct RegisterHeader {
    uint8_t bytes[kRegisterHeaderRead] = {};  // as read: opaque parts go back unchanged
    int register_year = 0;                    // always positive here
    int fiscal_last_month = 0;                // 0 for a calendar year
    int expense_limit = 0;
    int income_limit = 0;
    int account_limit = 0;
    int month_index_count = 0;
    int incomes_used = 0;
    int expenses_used = 0;
    int accounts_used = 0;
    int version = 0;

    bool operator==(const RegisterHeader&) const = default;
};

void decode_header(const uint8_t* bytes, RegisterHeader& h);
// The 100 bytes ORVEK writes: the fields from h, version 401, the offsets
// recomputed, the opaque bytes as read, bytes 56..99 zero.
void encode_header(const RegisterHeader& h, uint8_t* bytes);

enum class RegisterMessage { Internal, Error, Warning };

// How opening or loading TELMIR.REG ended. Ended: the user chose to leave
// the program, or the file is a version the program cannot go on with
// (after its message); the program cannot go on.
enum class RegisterOutcome { Loaded, WentOnWithout, Ended };

// Memory a caller lets the record tables have: more is refused as a failed
// allocation would be (tests reach the insufficient-memory path with it).
struct RegisterMemoryLimit {
    size_t bytes = 0;
};

struct RegisterData {
    RegisterHeader header;
    RecordTable<CategoryRecord> incomes;
    RecordTable<CategoryRecord> expenses;
    RecordTable<AccountRecord> accounts;

    bool register_open = false;
    bool register_read_only = false;
    bool register_loaded = false;
    bool reloading = false;
    int write_failures = 0;
    // The open file with its transaction, journal and lock.
    JournaledFile disk;
    FileService* files = nullptr;  // opened through this service (null: the system's)
    // Who held the file when the user chose not to open it read-only.
    std::string held_by;
    // The changed marks the open transaction's writes cleared, set again
    // when it fails.
    std::vector<std::function<void()>> undo_on_failure;
    // The open file as last read or written, to notice another program's
    // changes before writing.
    FileIdentity identity;
    bool identity_known = false;
    std::string directory;        // where TELMIR.REG is looked for
    std::string file_name = kRegisterFileName;  // another name only when given on the command line
    // Opened read-only on purpose (a run that only reads): the file is
    // not said to be write-protected.
    bool expect_read_only = false;
    // A file that cannot be read asks whether to go on without it; off, the
    // run goes on without it unasked.
    bool ask_to_go_on = true;
    std::string found_directory;  // where it was last found

    MonthChoice months;
    // Tax-year amounts in dollars by record number (compute_tax_year_amounts),
    // each the double nearest its cents: the equations read them in single
    // precision unless they hold amounts to the cent (exact cents).
    RecordTable<double> income_tax_year;
    RecordTable<double> expense_tax_year;
    LoanBook loans;

    int today = 0;  // day number, kept current by the shell
    // Read failures reported per load pass; the rest are counted only, so a
    // damaged disk gives one message instead of one per record.
    int read_reports_left = 1 << 30;
    int read_failures = 0;

    // Every message and question, and the file-location dialog: a
    // write-protected file is offered read-only, a missing one offers
    // "Look elsewhere" and "Retry", never "Create". Must be set.
    UserIo* io = nullptr;
};

void register_message(RegisterData& reg, RegisterMessage kind, std::string_view text);

bool reg_read(RegisterData& reg, int32_t offset, void* buffer, int count);
// True when the bytes were written (within a transaction: kept for its
// commit). Refused, with a message, when the file is read-only, is no
// longer the file that was opened (replaced, or changed by another program
// since ORVEK last read or wrote it), or is too short for the write: the
// register file never grows. After a refusal of the second kind the file
// counts as read-only for the rest of the run. A write outside any
// transaction is a transaction of its own.
bool reg_write(RegisterData& reg, int32_t offset, const void* buffer, int count);

// The write-backs between begin and commit reach the file whole or not at
// all (journal/journaled_file.h); they nest, the outermost commits. False
// when the writes did not reach the file: the user was told, the file is
// as it was before, and the records keep their changed marks.
void begin_register_transaction(RegisterData& reg);
bool commit_register_transaction(RegisterData& reg);

inline constexpr const char* kRegisterNotWritable = "TELMIR.REG data file is NOT write enabled. Changes are not written to it.";
inline constexpr const char* kRegisterChanged =
    "TELMIR.REG has been changed by another program since ORVEK read it. Changes are not written to it.";
inline constexpr const char* kRegisterTooShort =
    "Write past the end of TELMIR.REG refused: the file is shorter than when ORVEK read it. Changes are not "
    "written to it.";

enum class HeaderResult { Accepted, Incompatible, Damaged };
HeaderResult read_register_header(RegisterData& reg);
void write_register_header(RegisterData& reg);

RegisterOutcome open_register_file(RegisterData& reg, const RegisterMemoryLimit* limit = nullptr);
// What an opened file holds: the year line (a scene), accounts and
// categories. False when no file is open.
bool load_register_contents(RegisterData& reg);
// Both of the above.
RegisterOutcome load_register_data(RegisterData& reg, const RegisterMemoryLimit* limit = nullptr);
void load_accounts(RegisterData& reg);
void load_categories(RegisterData& reg);
void compute_period_totals(RegisterData& reg, const bool (&selected)[13]);
void compute_period_totals_all(RegisterData& reg);
void save_changed_categories(RegisterData& reg);
void save_changed_accounts(RegisterData& reg);
// What the category and account editors and the budget change: the changed
// categories and accounts and the header, in one transaction. False when
// it did not reach the file.
bool write_register_changes(RegisterData& reg);
bool close_register_file(RegisterData& reg);
// Closes (writing what changed) and opens the file again. Ended when the
// close failed.
RegisterOutcome intermediate_save(RegisterData& reg, bool show_message);
bool allocate_register_tables(RegisterData& reg, const RegisterMemoryLimit* limit = nullptr);
void release_register_tables(RegisterData& reg);

// Record shown at a display position 1..used of a table, 0 when none.
int income_at_position(const RegisterData& reg, int position);
int expense_at_position(const RegisterData& reg, int position);
int account_at_position(const RegisterData& reg, int position);

// Confirmed balance + credits - debits of a defined account other than CASH.
int32_t current_balance(const RegisterData& reg, int r);

// The year line of the title screen: "1990", or "July  1989 - June  1990".
std::string register_year_text(const RegisterData& reg);

}  // namespace orvek
