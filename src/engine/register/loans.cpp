/*
 * Keeps eight loans and eight savings plans: reads and writes their 40-byte records, takes edits
 * field by field and works out payments, balances and interest. Both kinds share one array in the
 * register, loans at 1 to 8 and savings at 9 to 16. An edit goes through set_loan_field, which
 * stores the value and has compute_entry refresh the derived figures; save_loans_savings later
 * writes the entries marked as changed. Amounts are whole cents, and dates are day numbers in
 * which 0 means not set. The balance and interest functions count payments first and then apply
 * closed formulas to that count.
 */
#include "register/loans.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "register/register_fields.h"
#include "register/register_file.h"
#include "util/amounts.h"
#include "util/bytes.h"
#include "util/dates.h"
#include "util/text.h"
#include "util/user_io.h"

namespace orvek {

namespace {

constexpr int kNameField = 18;

// Figures from damaged records can be anything: conversions to cents
// saturate, and NaN counts as 0.
int32_t saturate(double v) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for NaN and
    // for values out of range.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}
int32_t saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t round_half_away(double v) { return saturate(std::round(v)); }

// Ignores trailing spaces because stored names are padded to a fixed length. Only a to z are
// folded; other characters must match exactly.
bool equal_ascii_names(std::string_view a, std::string_view b) {
    auto strip = [](std::string_view t) {
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        return t;
    };
    a = strip(a);
    b = strip(b);
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        char x = a[k], y = b[k];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Null for an index outside 1..8, so callers can't reach entries[0] through it.
LoanEntry* entry_of(RegisterData& reg, LoanKind kind, int index) {
    int n = loan_entry_number(kind, index);
    return n ? &reg.loans.entries[n] : nullptr;
}

// Balance as of the status date, for a complete entry.
void compute_balance(LoanEntry& e) {
    int32_t n = payments_between(e, e.original_date, e.status_date);
    if (e.savings) {
        e.balance = savings_balance_after(e, n);
    } else {
        e.balance = n < e.term ? loan_balance_after(e.rate, e.term, e.payments_per_year, e.principal, n) : 0;
    }
}

int january_first(int date) {
    CalendarDate c = from_day_number(static_cast<DayNumber>(date));
    return to_day_number(c.year, 1, 1);
}

}  // namespace

std::string loan_date_refused_message(const LoanEntry& e) {
    std::string name = e.name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return "Dates after " + std::to_string(kLastStoredYear) + " cannot be stored in TELMIR.REG: the Original Date of " +
           (e.savings ? "savings plan " : "loan ") + name + " was not saved.";
}

// Loan 1 is at 200 and loan 8 at 480; savings plan 1 is at 160 + 40 * 17 = 840. Savings add 16
// here but only 8 in loan_entry_number: file position and array position differ.
int32_t loan_record_offset(LoanKind kind, int n) { return 160 + 40 * (kind == LoanKind::Savings ? n + 16 : n); }

int loan_entry_number(LoanKind kind, int index) {
    if (index < 1 || index > 8) return 0;
    return kind == LoanKind::Savings ? index + 8 : index;
}

void decode_loan(const uint8_t* b, LoanEntry& e) {
    // The whole record is kept so that encode_loan can lay the known fields over it and hand back
    // the remaining bytes unchanged.
    std::memcpy(e.raw, b, kLoanRecordSize);
    decode_fields(kLoanFields, b, e);
}

// Fills b even when it returns false; the result only tells whether the Original Date fits its
// stored form.
bool encode_loan(const LoanEntry& e, uint8_t* b) {
    std::memcpy(b, e.raw, kLoanRecordSize);
    encode_fields(kLoanFields, e, b);
    static_assert(kLoanNameLength < kNameField);  // the name and its terminator fit
    return day_fits_file_word(e.original_date);
}

void load_loans_savings(RegisterData& reg) {
    if (!reg.register_open) return;
    for (int n = 1; n <= kLoanEntries; ++n) {
        LoanKind kind = n > 8 ? LoanKind::Savings : LoanKind::Loan;
        LoanEntry& e = reg.loans.entries[n];
        // Zeroed so that a read which delivers nothing decodes as zeros and not as stack contents.
        uint8_t bytes[kLoanRecordSize] = {};
        reg_read(reg, loan_record_offset(kind, n > 8 ? n - 8 : n), bytes, kLoanRecordSize);
        e = LoanEntry{};
        decode_loan(bytes, e);
        // The kind comes from the entry's position.
        e.savings = kind == LoanKind::Savings;
        e.changed = false;
        // A plan that starts in the future is shown as of its start, so no negative span of days
        // is counted.
        e.status_date = reg.today < e.original_date ? e.original_date : reg.today;
    }
}

void save_loans_savings(RegisterData& reg) {
    // Every changed entry reaches the file, or none does.
    begin_register_transaction(reg);
    for (int n = 1; n <= kLoanEntries; ++n) {
        LoanEntry& e = reg.loans.entries[n];
        if (!e.changed) continue;
        uint8_t bytes[kLoanRecordSize];
        // A date that does not fit is reported, but the record is still written for the sake of
        // its other fields.
        if (!encode_loan(e, bytes))
            register_message(reg, RegisterMessage::Error, loan_date_refused_message(e));
        // An entry that could not be written stays changed: the user was
        // told, and a later save may still write it.
        if (reg_write(reg, loan_record_offset(e.savings ? LoanKind::Savings : LoanKind::Loan, n > 8 ? n - 8 : n),
                      bytes, kLoanRecordSize)) {
            e.changed = false;
            // The flag is cleared before the commit, so a failed transaction has to set it again.
            // e refers to an element of reg.loans, not to a loop local, and so outlives this pass.
            reg.undo_on_failure.push_back([&e] { e.changed = true; });
        } else if (reg.register_read_only) {
            // With the register read-only the remaining writes would fail as well.
            break;
        }
    }
    commit_register_transaction(reg);
}

// A savings plan needs a name but may have principal and rate 0; a loan needs a principal and a
// term but no name.
bool loan_entry_complete(const LoanEntry& e) {
    if (e.savings) {
        bool blank = e.name.find_first_not_of(' ') == std::string::npos;
        return e.payments_per_year != 0 && e.payments_made >= 0 && !blank;
    }
    // A NaN rate from a damaged record is not a rate.
    return e.rate >= 0 && e.payments_made >= 0 && e.principal != 0 && e.term != 0 && e.payments_per_year != 0;
}

// More than a test: a complete entry without an Original Date gets today's, which is why e is not
// const.
bool loan_complete(LoanEntry& e, int today) {
    bool complete = loan_entry_complete(e);
    if (complete && e.original_date == 0) e.original_date = today;
    return complete;
}

int32_t payments_between(const LoanEntry& e, int start, int end) {
    int64_t days = static_cast<int64_t>(end) - start;
    // Up to 12 payments a year count on a 365-day year, more on 364 days, which is exactly 52
    // weeks: 7 days at 52 a year give 1 payment. Division drops the fraction, so at 12 a year 30
    // days give 0 (360 / 365) and 31 days give 1.
    int64_t n = days * e.payments_per_year / (e.payments_per_year <= 12 ? 365 : 364);
    if (!e.savings && n > e.term) n = e.term;
    return saturate(n);
}

int32_t loan_payment(LoanEntry& e, int today) {
    if (!loan_complete(e, today)) {
        e.payment = 0;
        return 0;
    }
    double payment;
    // At rate 0 the formula below would be 0 / 0, so the principal is simply spread over the term.
    if (e.rate < 0.0001) {
        payment = static_cast<double>(e.principal) / e.term;
    } else {
        double i = e.rate / 100.0 / e.payments_per_year;
        // The level payment that clears the loan in term payments. For 100000 cents at 12 percent,
        // 12 a year and term 12, i is 0.01 and the payment 8884.88, stored as 8885.
        payment = e.principal * i / (1.0 - std::pow(1.0 + i, -static_cast<double>(e.term)));
    }
    e.payment = payment < 0 ? 0 : round_half_away(payment);
    return e.payment;
}

int32_t loan_balance_after(double rate, int term, int payments_per_year, int32_t principal, int32_t n) {
    // The order of these tests matters: past them n lies between 0 and term, so term is at least 2
    // and the division below can't meet a zero.
    if (n >= term) return 0;
    if (n == 0) return principal;
    if (n < 0) return 0;
    // The whole-cent share leaves its remainder to the end: 100000 over 12 is 8333 each, and after
    // 11 payments 8337 is still owed.
    if (rate < 0.0001) return saturate(static_cast<int64_t>(principal) - static_cast<int64_t>(n) * (principal / term));
    double i = rate / payments_per_year / 100.0;
    // Uses the unrounded payment, not e.payment, so rounding does not pile up over the term. In
    // the example above 51492 is left after 6 payments.
    double exact_payment = i / (1.0 - std::pow(1.0 + i, -static_cast<double>(term))) * principal;
    return saturate(exact_payment / i * (1.0 - std::pow(1.0 + i, static_cast<double>(n) - term)));
}

int32_t savings_balance_after(const LoanEntry& e, int32_t n) {
    if (n < 0) return 0;
    // Deposits without interest: the result at a rate of practically 0, and the lower limit for
    // the result otherwise.
    int64_t plain = static_cast<int64_t>(e.principal) + static_cast<int64_t>(n) * e.payment;
    if (e.rate <= 0.0001 || n == 0) return saturate(plain);
    double i = e.rate / 100.0 / e.payments_per_year;
    double g = std::pow(1.0 + i, static_cast<double>(n));
    if (g < 1.0) g = 1.0;
    // The opening principal grows by g and the deposits by (g - 1) / i. With 100000 at the start,
    // 1000 a month and 12 percent, 12 payments give 112682.50 + 12682.50, or 125365, against
    // 112000 without interest.
    int32_t v = saturate(e.principal * g + (g - 1.0) * e.payment / i);
    return v < plain ? saturate(plain) : v;
}

// Counts the payments made by the day before date and by that same day a year later; their
// difference is the year's payments. For January 1 the two days are December 31 of the old year
// and of the new one.
YearPayments payments_in_year(const LoanEntry& e, int date) {
    int before = date - 1;
    // A year that begins before the loan does starts from 0 payments.
    int32_t a = payments_between(e, e.original_date, before > e.original_date ? before : e.original_date);
    if (a < 0) a = 0;
    CalendarDate c = from_day_number(static_cast<DayNumber>(before));
    int32_t b = payments_between(e, e.original_date, to_day_number(c.year + 1, c.month, c.day));
    return {a, b};
}

int32_t interest_over_year(LoanEntry& e, int date, int today) {
    if (!loan_complete(e, today)) return 0;
    const auto [a, b] = payments_in_year(e, date);
    int64_t interest;
    if (e.savings) {
        // The growth of the balance less the deposits that went into it.
        interest = static_cast<int64_t>(savings_balance_after(e, b)) - savings_balance_after(e, a) -
                   static_cast<int64_t>(e.payment) * (static_cast<int64_t>(b) - a);
    } else {
        if (a >= e.term) return 0;
        // What was paid less what the debt fell by. With the loan above, 6 payments of 8885 and a
        // balance going from 100000 to 51492 give 4802. This reads e.payment, so the payment must
        // be computed beforehand.
        interest = static_cast<int64_t>(loan_balance_after(e.rate, e.term, e.payments_per_year, e.principal, b)) +
                   static_cast<int64_t>(e.payment) * (static_cast<int64_t>(b) - a) -
                   loan_balance_after(e.rate, e.term, e.payments_per_year, e.principal, a);
    }
    return saturate(interest);
}

void compute_entry(LoanEntry& e, int today) {
    // Completeness first: it gives an entry without an Original Date today's.
    loan_complete(e, today);
    if (e.status_date < e.original_date) e.status_date = e.original_date;
    // Set before completeness is asked again below, because a negative count makes an entry
    // incomplete.
    e.payments_made = payments_between(e, e.original_date, e.status_date);
    // Loans only: a savings plan's payment is the deposit the user typed and must not be
    // overwritten.
    if (!e.savings) loan_payment(e, today);
    // Savings total the deposits made so far, loans the payments of the whole term.
    e.payments_total = e.savings ? saturate(static_cast<int64_t>(e.payments_made) * e.payment)
                                 : saturate(static_cast<int64_t>(e.term) * e.payment);
    bool complete = loan_complete(e, today);
    // An incomplete entry keeps its earlier balance and interest_total, while interest_this_year
    // becomes 0.
    if (complete) compute_balance(e);
    e.interest_this_year = interest_over_year(e, january_first(e.status_date), today);
    if (complete) {
        // For a loan this is the interest over its full term, 12 * 8885 - 100000 = 6620 in the
        // example, whatever the status date.
        e.interest_total = e.savings ? saturate(static_cast<int64_t>(e.balance) - e.payments_total - e.principal)
                                     : saturate(static_cast<int64_t>(e.payments_total) - e.principal);
    }
}

double balance_at(RegisterData& reg, LoanKind kind, int index, int date) {
    LoanEntry* e = entry_of(reg, kind, index);
    if (!e) return 0;
    // Asking for a balance moves the entry's own status date and leaves it there; payments_made
    // and the interest figures are not refreshed.
    e->status_date = date;
    if (loan_complete(*e, reg.today)) compute_balance(*e);
    // An incomplete entry answers with the balance it last had. The result is in whole currency
    // units, not cents.
    return e->balance / 100.0;
}

double interest_for_year(RegisterData& reg, LoanKind kind, int index, int date) {
    LoanEntry* e = entry_of(reg, kind, index);
    if (!e) return 0;
    // The payment is a computed result that only the analysis screens
    // refreshed; a function used before any screen opened read it as 0 and
    // gave the principal repaid, negated, as the interest.
    if (!e->savings) loan_payment(*e, reg.today);
    return interest_over_year(*e, date, reg.today) / 100.0;
}

// Returns the index within the kind, 1 to 8, not the entry number; of equal names the first wins.
int find_loan_savings(const RegisterData& reg, std::string_view name, LoanKind kind) {
    if (name.find_first_not_of(' ') == std::string_view::npos) return 0;  // blank names no entry
    for (int index = 1; index <= 8; ++index) {
        if (equal_ascii_names(reg.loans.entries[loan_entry_number(kind, index)].name, name)) return index;
    }
    return 0;
}

// True means the figures were recomputed. False covers a bad index, a refused date or rate, and a
// name, which is stored all the same.
bool set_loan_field(RegisterData& reg, UserIo& io, DateContext& dates, const Clock& clock, LoanKind kind, int index,
                    LoanField field, std::string_view text, int today) {
    const int n = loan_entry_number(kind, index);
    if (n == 0) return false;
    LoanEntry& e = reg.loans.entries[n];
    e.changed = true;
    switch (field) {
    case LoanField::Name:
        e.name = pad_or_cut(text, kNameLength);
        // Naming a new entry starts it today; a date that is already set stays.
        if (e.original_date == 0) {
            e.original_date = today;
            e.status_date = today;
        }
        return false;  // a name alone computes nothing
    case LoanField::OriginalDate:
    case LoanField::StatusDate: {
        bool error = false;
        const DayNumber day = parse_date(io, dates, clock, text, error);
        if (error) return false;
        (field == LoanField::OriginalDate ? e.original_date : e.status_date) = day;
        break;
    }
    case LoanField::Principal: e.principal = parse_cents(io, text); break;
    // One input field with two meanings: an amount in cents for a savings plan, a number of
    // payments for a loan.
    case LoanField::TermOrDeposit:
        if (kind == LoanKind::Savings)
            e.payment = parse_cents(io, text);
        else
            e.term = parse_int(text);
        break;
    case LoanField::Rate: {
        const float rate = static_cast<float>(parse_double(text));
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too; 0 and 100 are accepted.
        if (!(rate >= 0.0f && rate <= 100.0f)) {
            io.error(kLoanRateRefusal);
            return false;
        }
        e.rate = rate;
        break;
    }
    case LoanField::PerYear: e.payments_per_year = parse_int(text); break;
    }
    compute_entry(e, today);
    return true;
}

}  // namespace orvek
