// Loans and savings plans of the register file: their records, payments
// made, balances and interest at any date, and writing changed ones back.
// Money is in cents (signed 32 bits); the interest arithmetic is double.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvek {

struct Clock;
struct DateContext;
struct RegisterData;
struct UserIo;

constexpr int kLoanRecordSize = 40;
constexpr int kLoanEntries = 16;  // loans 1..8, savings plans 9..16

enum class LoanKind { Loan, Savings };

// Loan n (1..8) at 160 + 40 n, savings plan n at 160 + 40 (n + 16).
int32_t loan_record_offset(LoanKind kind, int n);

struct LoanEntry {
    // As on file. raw keeps all 40 bytes, so the bytes ORVEK does not
    // interpret (12..15, after the name's NUL) go back as they were.
    uint8_t raw[kLoanRecordSize] = {};
    int original_date = 0;    // day number (a 16-bit word on file)
    int term = 0;             // payments over the life of a loan
    int32_t principal = 0;    // cents
    double rate = 0;          // annual, per cent (a single on file)
    int32_t payment = 0;      // each loan payment (computed) or the savings deposit (entered)
    int payments_per_year = 0;
    std::string name;         // up to 10 characters

    bool savings = false;
    int status_date = 0;      // never written
    bool changed = false;

    // Results.
    int32_t payments_made = 0;
    int32_t payments_total = 0;   // loans: total; savings: to date
    int32_t interest_total = 0;   // loans: total; savings: to date
    int32_t interest_this_year = 0;
    int32_t balance = 0;          // as of the status date

    bool operator==(const LoanEntry&) const = default;
};

struct LoanBook {
    LoanEntry entries[kLoanEntries + 1];  // [1..16]; [0] unused
    LoanKind kind = LoanKind::Loan;       // the kind the analysis screen works on
};

void decode_loan(const uint8_t* bytes, LoanEntry& e);
// Over e.raw's copy. False when the Original Date is past what the file's
// date word holds: that word then keeps what was read.
bool encode_loan(const LoanEntry& e, uint8_t* bytes);
// What save_loans_savings says when it keeps such a date out of the file.
std::string loan_date_refused_message(const LoanEntry& e);

// Entry number 1..16 of a kind and index 1..8 (0 when the index is out of range).
int loan_entry_number(LoanKind kind, int index);

// Reads the 16 records (only with the register file open) and sets the
// status dates to today, raised to each Original Date.
void load_loans_savings(RegisterData& reg);
// Writes every changed entry back and clears its flag. An Original Date
// after 2028 is refused with a message; the rest of the record is written.
void save_loans_savings(RegisterData& reg);

// The terms of an entry that the analysis screens edit.
enum class LoanField { Name, OriginalDate, Principal, TermOrDeposit, Rate, PerYear, StatusDate };

inline constexpr std::string_view kLoanRateRefusal = "Interest rate must be between 0% and 100%.";

// Typed text into a term of entry index (1..8) of the kind. The entry counts
// as changed whatever the text. A name is padded to 10 characters and gives
// an entry without an Original Date today as both its dates; it computes
// nothing. A date or amount that cannot be read is told through io, a rate
// outside 0 to 100 is refused with kLoanRateRefusal; otherwise the entry is
// computed again for today. True when the entry was computed.
bool set_loan_field(RegisterData& reg, UserIo& io, DateContext& dates, const Clock& clock, LoanKind kind, int index,
                    LoanField field, std::string_view text, int today);

// Complete entries are the only ones computed; a complete entry with no
// Original Date gets today.
bool loan_complete(LoanEntry& e, int today);
// The same test without touching the entry (for display).
bool loan_entry_complete(const LoanEntry& e);

int32_t payments_between(const LoanEntry& e, int start, int end);
int32_t loan_payment(LoanEntry& e, int today);
int32_t loan_balance_after(double rate, int term, int payments_per_year, int32_t principal, int32_t n);
int32_t savings_balance_after(const LoanEntry& e, int32_t n);
// The payments made before the date and by a year after it: the interest
// over that year is what those payments between them did not repay.
struct YearPayments {
    int32_t before = 0;
    int32_t by_year_end = 0;
};
YearPayments payments_in_year(const LoanEntry& e, int date);
// Interest over the twelve months that start at the date, in cents.
int32_t interest_over_year(LoanEntry& e, int date, int today);
void compute_entry(LoanEntry& e, int today);

// For the register @functions: results in dollars. balance_at sets the
// entry's status date.
double balance_at(RegisterData& reg, LoanKind kind, int index, int date);
double interest_for_year(RegisterData& reg, LoanKind kind, int index, int date);
// Index 1..8 of the first entry of the kind with that name (ignoring ASCII
// case and trailing blanks), or 0.
int find_loan_savings(const RegisterData& reg, std::string_view name, LoanKind kind);

}  // namespace orvek
