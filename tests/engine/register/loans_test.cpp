/*
 * Checks the loan and savings arithmetic from single formulas up to whole entries, then the same
 * figures read from a register file, saved back to it, and changed by typed text. Money is in
 * whole cents and dates are day numbers; the register functions balance_at and interest_for_year
 * return dollars. Two builders make the entries, a test sets the status date, and compute_entry
 * fills in the results, which are compared with fixed figures. The same 10000.00 loan at 12 %
 * recurs in several tests, so its figures (888.49, 8415.13, 7610.80) tie the layers together and a
 * change in rounding shows up in more than one place.
 */
#include <cmath>

#include <functional>

#include "platform/clock.h"
#include "register/loans.h"
#include "support/register_fixture.h"
#include "util/dates.h"
#include "util/user_io.h"

namespace orvek::test {
namespace {

int day(int y, int m, int d) { return to_day_number(y, m, d); }

// The rate is in percent a year and the principal in cents. The status date and the results keep
// their defaults, so a test that needs a given state must set status_date before it calls
// compute_entry.
LoanEntry loan(double rate, int term, int32_t principal, int original_date, int per_year = 12) {
    LoanEntry e;
    e.name = "Car";
    e.rate = rate;
    e.term = term;
    e.principal = principal;
    e.original_date = original_date;
    e.payments_per_year = per_year;
    return e;
}

// A savings plan has term 0 and holds its deposit in payment. The field is thus an input here,
// while for a loan it is a result that the calculation overwrites.
LoanEntry savings(double rate, int32_t principal, int32_t deposit, int original_date, int per_year = 12) {
    LoanEntry e = loan(rate, 0, principal, original_date, per_year);
    e.name = "College";
    e.savings = true;
    e.payment = deposit;
    return e;
}

// The count is days x payments a year / 365, or / 364 for weekly payments, with the fraction
// dropped. The quarterly row has 92 days: 92 x 4 / 365 = 1.008, so 1. The term caps loans alone,
// which is why the same two years give 6 for the loan and 24 for the savings plan.
TEST(Loans, PaymentsBetweenDates) {
    struct Row {
        int per_year, term;
        bool savings;
        int start, end;
        int32_t expected;
    } rows[] = {
        {12, 99, false, day(1989, 1, 1), day(1990, 1, 1), 12},
        {52, 999, false, day(1989, 1, 1), day(1990, 1, 1), 52},  // 365 x 52 / 364
        {52, 999, false, day(1989, 1, 1), day(1989, 12, 31), 52},
        {12, 99, false, day(1989, 1, 1), day(1989, 12, 31), 11},  // 364 x 12 / 365 truncates
        {12, 6, false, day(1989, 1, 1), day(1991, 1, 1), 6},      // a loan stops at its term
        {12, 6, true, day(1989, 1, 1), day(1991, 1, 1), 24},      // a savings plan does not
        {12, 99, false, day(1990, 1, 1), day(1989, 1, 1), -12},   // truncation toward zero
        {4, 99, false, day(1989, 10, 1), day(1990, 1, 1), 1},
    };
    for (const Row& r : rows) {
        LoanEntry e = loan(5, r.term, 100, r.start, r.per_year);
        e.savings = r.savings;
        EXPECT_EQ(payments_between(e, r.start, r.end), r.expected) << r.per_year << " " << r.start << " " << r.end;
    }
}

TEST(Loans, PaymentsAndBalances) {
    // 1200.00 over 12 monthly payments at 0 %: 100.00 each, 600.00 left after 6.
    LoanEntry zero = loan(0, 12, 120000, day(1990, 1, 1));
    // Zero interest needs its own path, because the usual annuity formula becomes 0 / 0 at a rate
    // of 0.
    EXPECT_EQ(loan_payment(zero, 1), 10000);
    EXPECT_EQ(loan_balance_after(0, 12, 12, 120000, 6), 60000);
    // 10000.00 at 12 % over 12 monthly payments: 888.49, nothing left after 12.
    LoanEntry twelve = loan(12.0f, 12, 1000000, day(1990, 1, 1));
    // The exact payment is 888.4879, so the payment is rounded to the nearest cent. Balances drop
    // the fraction instead: after two payments the exact balance is 8415.139 and the row below
    // expects 841513.
    EXPECT_EQ(loan_payment(twelve, 1), 88849);
    struct Row {
        double rate;
        int term;
        int32_t principal, n, expected;
    } rows[] = {
        {12.0f, 12, 1000000, 12, 0},
        {12.0f, 12, 1000000, 13, 0},
        {12.0f, 12, 1000000, 0, 1000000},
        {12.0f, 12, 1000000, -1, 0},
        {12.0f, 12, 1000000, 2, 841513},
        {12.0f, 12, 1000000, 3, 761080},
        {0, 3, 100000, 1, 100000 - 33333},  // the division truncates
    };
    // The rows cover the limits of n: 0 gives back the principal, the full term or more gives 0,
    // and a negative count gives 0 rather than a balance larger than the principal.
    for (const Row& r : rows)
        EXPECT_EQ(loan_balance_after(r.rate, r.term, 12, r.principal, r.n), r.expected) << r.rate << " " << r.n;

    // Incomplete loans have no payment.
    LoanEntry no_term = loan(5, 0, 100000, day(1990, 1, 1));
    // A stale value is planted because loan_payment also writes its result into the entry. An
    // entry without a term must have its payment cleared, not left at 777.
    no_term.payment = 777;
    EXPECT_EQ(loan_payment(no_term, 1), 0);
    EXPECT_EQ(no_term.payment, 0);
}

TEST(Loans, SavingsBalances) {
    // 0.0001 % is no interest for a savings plan: principal + n deposits.
    LoanEntry flat = savings(0.0001, 100000, 10000, day(1990, 1, 1));
    EXPECT_EQ(savings_balance_after(flat, 7), 100000 + 7 * 10000);
    EXPECT_EQ(savings_balance_after(flat, -1), 0);
    LoanEntry six = savings(6.0f, 100000, 10000, day(1989, 11, 15));
    EXPECT_EQ(savings_balance_after(six, 0), 100000);
    // By hand this is 1000.00 x 1.005 + 100.00 = 1105.00; the figure expected is a cent lower. The
    // deposit comes after the interest of its period, otherwise the result would be near 1105.50.
    // The 4.99 of interest expected for 1989 in later tests follows from this balance.
    EXPECT_EQ(savings_balance_after(six, 1), 110499);
    EXPECT_EQ(savings_balance_after(six, 13), 240671);
}

// A year's interest is what was paid in that year less the drop in the balance. For 1989 that is 2
// x 88849 - (1000000 - 841513) = 19211, and for 1990 it is 10 x 88849 - 841513 = 46977. It covers
// the whole calendar year of the status date, so the rows for 1 January, 15 March and 31 December
// 1990 share one figure.
TEST(Loans, StateAcrossTheYearEnd) {
    // 10000.00 at 12 %, 12 monthly payments from 1 October 1989.
    struct Row {
        int status;
        int32_t made, balance, interest_this_year;
    } rows[] = {
        {day(1989, 12, 31), 2, 841513, 19211},  // interest of 1989: two payments
        {day(1990, 1, 1), 3, 761080, 46977},    // 1990 holds the other ten
        {day(1990, 3, 15), 5, 597791, 46977},
        {day(1990, 12, 31), 12, 0, 46977},
        {day(1989, 9, 1), 0, 1000000, 19211},  // raised to the Original Date first
    };
    for (const Row& r : rows) {
        LoanEntry e = loan(12.0f, 12, 1000000, day(1989, 10, 1));
        e.status_date = r.status;
        // The second argument stands for today. These entries already have an Original Date, so
        // the 1 does not affect the results.
        compute_entry(e, 1);
        EXPECT_EQ(e.status_date, std::max(r.status, day(1989, 10, 1)));
        EXPECT_EQ(e.payment, 88849);
        // From 1 October, 31 December is 91 days on and 91 x 12 / 365 = 2.99 gives 2; one day
        // later 3.02 gives 3. By 31 December 1990 the division gives 14, which the term cuts to
        // 12.
        EXPECT_EQ(e.payments_made, r.made) << r.status;
        EXPECT_EQ(e.balance, r.balance) << r.status;
        EXPECT_EQ(e.interest_this_year, r.interest_this_year) << r.status;
        // For a loan the totals span the full term whatever the status date is, so they are the
        // same in each row.
        EXPECT_EQ(e.payments_total, 12 * 88849);
        EXPECT_EQ(e.interest_total, 12 * 88849 - 1000000);
    }
    // The two calendar years' interest make up the whole.
    EXPECT_EQ(19211 + 46977, 12 * 88849 - 1000000);

    // 15000.00 at 9.5 % over 36 payments from 15 June 1989.
    LoanEntry b = loan(9.5f, 36, 1500000, day(1989, 6, 15));
    b.status_date = day(1991, 2, 1);
    compute_entry(b, 1);
    EXPECT_EQ(b.payment, 48049);
    EXPECT_EQ(b.payments_made, 19);
    EXPECT_EQ(b.balance, 761446);
    // The year is chosen by a date within it, independently of the entry's status date. From 15
    // June to 31 December 1989 there are 199 days, or 6 payments; 1990 holds the next 12.
    EXPECT_EQ(interest_over_year(b, day(1989, 1, 1), 1), 66906);
    EXPECT_EQ(interest_over_year(b, day(1990, 1, 1), 1), 101113);

    // Savings: 1000.00 at 6 % with 100.00 a month from 15 November 1989.
    struct SRow {
        int status;
        int32_t made, balance, to_date, interest_to_date, this_year;
    } srows[] = {
        {day(1989, 12, 31), 1, 110499, 10000, 499, 499},
        {day(1990, 2, 15), 3, 131657, 30000, 1657, 10172},
        {day(1990, 12, 31), 13, 240671, 130000, 10671, 10172},
    };
    for (const SRow& r : srows) {
        LoanEntry s = savings(6.0f, 100000, 10000, day(1989, 11, 15));
        s.status_date = r.status;
        compute_entry(s, 1);
        EXPECT_EQ(s.payments_made, r.made) << r.status;
        EXPECT_EQ(s.balance, r.balance) << r.status;
        // Unlike a loan's, a savings plan's totals run to the status date, as it has no term to
        // add up to: after 3 deposits of 100.00 the total is 30000. The yearly figure still looks
        // ahead to 31 December, so on 15 February 1990 it is already 10671 - 499 = 10172.
        EXPECT_EQ(s.payments_total, r.to_date) << r.status;
        EXPECT_EQ(s.interest_total, r.interest_to_date) << r.status;
        EXPECT_EQ(s.interest_this_year, r.this_year) << r.status;
    }
}

TEST(Loans, FiguresPastTheFileDateRange) {
    // The 1989 loan of StateAcrossTheYearEnd moved on by 39 years: the same
    // day counts give the same figures, where the 16-bit day numbers of old
    // turned the interest of 2029 into nonsense.
    struct Row {
        int status;
        int32_t made, balance, interest_this_year;
    } rows[] = {
        {day(2028, 12, 31), 2, 841513, 19211},
        {day(2029, 1, 1), 3, 761080, 46977},
        {day(2029, 3, 15), 5, 597791, 46977},
        {day(2029, 12, 31), 12, 0, 46977},
    };
    for (const Row& r : rows) {
        LoanEntry e = loan(12.0f, 12, 1000000, day(2028, 10, 1));
        e.status_date = r.status;
        compute_entry(e, day(2029, 1, 15));
        EXPECT_EQ(e.payments_made, r.made) << r.status;
        EXPECT_EQ(e.balance, r.balance) << r.status;
        EXPECT_EQ(e.interest_this_year, r.interest_this_year) << r.status;
    }
    // A long loan whose year runs well past the old 16-bit end (32767 is
    // mid-2029): 30 years from 2020, the interest of 2045.
    LoanEntry house = loan(6.0f, 360, 20000000, day(2020, 1, 1));
    // The twin lies 60 years earlier. Both loans start in a leap year and run for the same span,
    // so their day counts match and the results must be equal to the cent. This checks the late
    // dates without needing figures worked out by hand.
    LoanEntry old_house = loan(6.0f, 360, 20000000, day(1960, 1, 1));
    house.status_date = day(2045, 6, 1);
    old_house.status_date = day(1985, 6, 1);
    compute_entry(house, day(2045, 6, 1));
    compute_entry(old_house, day(1985, 6, 1));
    EXPECT_GT(house.interest_this_year, 0);
    EXPECT_EQ(house.interest_this_year, old_house.interest_this_year);
    EXPECT_EQ(house.balance, old_house.balance);
    EXPECT_EQ(house.payments_made, old_house.payments_made);
}

TEST(Loans, IncompleteEntriesKeepTheirLastResults) {
    LoanEntry e = loan(12.0f, 12, 1000000, day(1989, 10, 1));
    e.status_date = day(1990, 1, 1);
    compute_entry(e, 1);
    ASSERT_EQ(e.balance, 761080);
    // The entry was computed once, so it holds results that can go stale. An incomplete entry
    // keeps its balance and total interest, but its payment and the year's interest are reset to
    // 0.
    e.principal = 0;  // no longer complete
    compute_entry(e, 1);
    EXPECT_EQ(e.balance, 761080);
    EXPECT_EQ(e.interest_total, 12 * 88849 - 1000000);
    EXPECT_EQ(e.interest_this_year, 0);
    EXPECT_EQ(e.payment, 0);

    // A complete entry with no Original Date starts today.
    LoanEntry fresh = loan(12.0f, 12, 1000000, 0);
    compute_entry(fresh, day(1990, 5, 1));
    EXPECT_EQ(fresh.original_date, day(1990, 5, 1));
    EXPECT_EQ(fresh.balance, 1000000);

    // A blank savings plan is not computed; a negative or NaN rate is not a loan.
    LoanEntry blank = savings(6.0f, 100000, 10000, day(1989, 1, 1));
    blank.name = "   ";
    EXPECT_FALSE(loan_complete(blank, 1));
    LoanEntry negative = loan(-1, 12, 1000, day(1989, 1, 1));
    EXPECT_FALSE(loan_complete(negative, 1));
    LoanEntry nan = loan(std::nan(""), 12, 1000, day(1989, 1, 1));
    EXPECT_FALSE(loan_complete(nan, 1));
}

TEST(Loans, DamagedFiguresDoNotOverflow) {
    // Huge rates and principals from a damaged record saturate instead of
    // overflowing (the sanitizer build would stop on undefined behaviour).
    LoanEntry e = loan(3.0e38, 32767, INT32_MAX, 1, 1);
    e.status_date = 32000;
    compute_entry(e, 1);
    // With 32767 payments a year over 31999 days the plan counts 2872633 deposits of INT32_MAX
    // cents each. The deposit total must stop at INT32_MAX, and the balance must not wrap to a
    // negative number.
    LoanEntry s = savings(1.0e30, INT32_MAX, INT32_MAX, 1, 32767);
    s.status_date = 32000;
    compute_entry(s, 1);
    EXPECT_EQ(s.payments_total, INT32_MAX);
    EXPECT_GE(s.balance, 0);
}

TEST_F(RegisterFileTest, LoansFromTheFileAndTheRegisterFunctions) {
    RegisterDescription d = sample_description();
    d.loans[1] = {"Boat", day(1989, 10, 1), 12, 1000000, 12.0f, 0, 12};
    d.savings[4] = {"Vacation", day(1989, 11, 15), 0, 100000, 6.0f, 10000, 12};
    write(d);
    // Today has to be set before the loans are loaded, because each status date starts from it, as
    // the check on boat shows.
    reg.today = day(1990, 1, 1);
    load();
    load_loans_savings(reg);
    // Lookups ignore case and trailing spaces and stay within one kind. The result counts from 1
    // inside that kind, so loans[1] is loan 2 and savings[4] is plan 5; 0 means not found.
    EXPECT_EQ(find_loan_savings(reg, "boat  ", LoanKind::Loan), 2);
    EXPECT_EQ(find_loan_savings(reg, "VACATION", LoanKind::Savings), 5);
    EXPECT_EQ(find_loan_savings(reg, "Vacation", LoanKind::Loan), 0);
    EXPECT_EQ(find_loan_savings(reg, "", LoanKind::Loan), 0);
    LoanEntry& boat = reg.loans.entries[2];
    EXPECT_EQ(boat.status_date, day(1990, 1, 1));
    // Asking for a balance moves the entry's status date to the date asked for and leaves it
    // there. The result is in dollars: 597791 cents becomes 5977.91.
    EXPECT_DOUBLE_EQ(balance_at(reg, LoanKind::Loan, 2, day(1990, 3, 15)), 5977.91);
    EXPECT_EQ(boat.status_date, day(1990, 3, 15));
    // No analysis screen has computed the payment yet: the function does.
    EXPECT_EQ(boat.payment, 0);
    EXPECT_DOUBLE_EQ(interest_for_year(reg, LoanKind::Loan, 2, day(1990, 1, 1)), 469.77);
    EXPECT_EQ(boat.payment, 88849);
    EXPECT_DOUBLE_EQ(balance_at(reg, LoanKind::Savings, 5, day(1990, 2, 15)), 1316.57);
    EXPECT_DOUBLE_EQ(interest_for_year(reg, LoanKind::Savings, 5, day(1989, 1, 1)), 4.99);
    EXPECT_EQ(balance_at(reg, LoanKind::Loan, 9, 1), 0);
    // The functions change only status dates: nothing is written.
    EXPECT_FALSE(boat.changed);
    close_register_file(reg);
}

TEST_F(RegisterFileTest, AnOriginalDatePast2028IsNotWritten) {
    RegisterDescription d = sample_description();
    d.loans[1] = {"Boat", day(2027, 10, 1), 12, 1000000, 12.0f, 0, 12};
    write(d);
    reg.today = day(2029, 2, 1);
    load();
    load_loans_savings(reg);
    LoanEntry& boat = reg.loans.entries[2];
    boat.original_date = day(2029, 1, 20);
    boat.principal = 2000000;
    boat.changed = true;
    // A new plan that took today's date when it became complete.
    LoanEntry& plan = reg.loans.entries[10];
    plan.name = "Trip";
    plan.payments_per_year = 12;
    // This call matters beyond its result: loan_complete gives the undated plan today's date, 1
    // February 2029, which the save below must then refuse. A name and a payment frequency are
    // enough to make a savings plan complete.
    ASSERT_TRUE(loan_complete(plan, reg.today));
    plan.changed = true;
    save_loans_savings(reg);
    EXPECT_TRUE(has_message(RegisterMessage::Error,
                            "Dates after 2028 cannot be stored in TELMIR.REG: the Original Date of loan Boat "
                            "was not saved."));
    EXPECT_TRUE(has_message(RegisterMessage::Error,
                            "Dates after 2028 cannot be stored in TELMIR.REG: the Original Date of savings plan "
                            "Trip was not saved."));
    // One message for each refused date and no others, so the remaining fields were saved without
    // complaint.
    EXPECT_EQ(messages.size(), 2u);
    close_register_file(reg);

    // The date words keep what the file had; the rest of the records is written.
    reset();
    reg.today = day(2029, 2, 1);
    load();
    load_loans_savings(reg);
    EXPECT_EQ(reg.loans.entries[2].original_date, day(2027, 10, 1));
    EXPECT_EQ(reg.loans.entries[2].principal, 2000000);
    EXPECT_EQ(reg.loans.entries[10].original_date, 0);
    EXPECT_EQ(reg.loans.entries[10].name, "Trip");
    close_register_file(reg);

    // The last day of 2028 still goes in.
    LoanEntry e = loan(5, 12, 100, day(2028, 12, 31));
    uint8_t bytes[kLoanRecordSize] = {};
    EXPECT_TRUE(encode_loan(e, bytes));
    // The date is stored low byte first. The limit is the calendar year and not the 16-bit range:
    // 1 January 2029 would be 32571, still below 32767, and is refused all the same.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 32570);
    e.original_date = day(2029, 1, 1);
    EXPECT_FALSE(encode_loan(e, bytes));
    // The buffer still held 32570, so the 0 shows that encode_loan clears the date word when it
    // refuses a date. Keeping the file's earlier date, as the reload above expects, is therefore
    // up to the save.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 0);
}

// The analysis screens' edits: each marks the entry changed, takes the text
// into one term or refuses it with its message, and computes the entry
// again when a term changed.
TEST(Loans, TypedTermsTakenOrRefused) {
    const int today = day(1990, 7, 3);
    struct Case {
        const char* what;
        LoanKind kind;
        LoanField field;
        const char* text;
        bool computed;
        const char* error;  // "" none, "*" any
        std::function<void(const LoanEntry&)> check;
    };
    const Case cases[] = {
        {"a name dates a new entry today", LoanKind::Loan, LoanField::Name, "House", false, "",
         [&](const LoanEntry& e) {
             EXPECT_EQ(e.name, "House     ");
             EXPECT_EQ(e.original_date, today);
             EXPECT_EQ(e.status_date, today);
         }},
        {"an original date", LoanKind::Loan, LoanField::OriginalDate, "1/1/90", true, "",
         [&](const LoanEntry& e) {
             EXPECT_EQ(e.original_date, day(1990, 1, 1));
             EXPECT_EQ(e.payments_made, 6) << "computed for today";
         }},
        {"a date that does not read", LoanKind::Loan, LoanField::StatusDate, "sometime", false, "*",
         [&](const LoanEntry& e) { EXPECT_EQ(e.status_date, 0); }},
        {"a principal in dollars", LoanKind::Loan, LoanField::Principal, "1234.5", true, "",
         [&](const LoanEntry& e) { EXPECT_EQ(e.principal, 123450); }},
        {"a loan's term", LoanKind::Loan, LoanField::TermOrDeposit, "24", true, "",
         [&](const LoanEntry& e) { EXPECT_EQ(e.term, 24); }},
        {"a savings plan's deposit", LoanKind::Savings, LoanField::TermOrDeposit, "50", true, "",
         [&](const LoanEntry& e) {
             EXPECT_EQ(e.payment, 5000);
             EXPECT_EQ(e.term, 0);
         }},
        {"a rate", LoanKind::Loan, LoanField::Rate, "9.5", true, "",
         [&](const LoanEntry& e) { EXPECT_EQ(e.rate, 9.5); }},
        {"a rate of 100", LoanKind::Loan, LoanField::Rate, "100", true, "",
         [&](const LoanEntry& e) { EXPECT_EQ(e.rate, 100.0); }},
        {"a rate above 100", LoanKind::Loan, LoanField::Rate, "100.5", false, "Interest rate must be between 0% and 100%.",
         [&](const LoanEntry& e) { EXPECT_EQ(e.rate, 0.0); }},
        {"a negative rate", LoanKind::Savings, LoanField::Rate, "-1", false, "Interest rate must be between 0% and 100%.",
         [&](const LoanEntry& e) { EXPECT_EQ(e.rate, 0.0); }},
        {"payments a year", LoanKind::Loan, LoanField::PerYear, "4", true, "",
         [&](const LoanEntry& e) { EXPECT_EQ(e.payments_per_year, 4); }},
    };
    // The clock and today must name the same day, since set_loan_field is given both.
    Clock clock;
    ASSERT_TRUE(clock_set_date(clock, {1990, 7, 3}));
    for (const Case& c : cases) {
        // Each case gets a fresh register, so edits cannot carry over into the next one. The entry
        // is a reference into that register, which the address comparison further down relies on.
        RegisterData reg;
        DateContext dates;
        dates.register_year = 1990;
        RecordingIo io;
        LoanEntry& e = reg.loans.entries[loan_entry_number(c.kind, 3)];
        e = c.kind == LoanKind::Savings ? savings(0, 100000, 0, 0) : loan(0, 12, 120000, 0);
        // Name starts undated, to show that naming an entry dates it. The two date cases are
        // cleared again below, and OriginalDate gets a status date of today, so that 1 January to
        // 3 July is 183 days and 183 x 12 / 365 gives 6 payments.
        if (c.field != LoanField::Name) e.original_date = e.status_date = day(1990, 1, 1);
        if (c.field == LoanField::OriginalDate || c.field == LoanField::StatusDate) e.original_date = e.status_date = 0;
        if (c.field == LoanField::OriginalDate) e.status_date = today;
        e.changed = false;
        EXPECT_EQ(set_loan_field(reg, io, dates, clock, c.kind, 3, c.field, c.text, today), c.computed) << c.what;
        // The flag is set even when the text is refused, so it means that an edit was attempted,
        // not that a term differs. The check of each refused case confirms that the term kept its
        // starting value.
        EXPECT_TRUE(e.changed) << c.what << ": changed whatever the text";
        const std::vector<std::string> errors = io.of(MessageKind::Error);
        if (std::string(c.error) == "*")
            EXPECT_FALSE(errors.empty()) << c.what;
        else if (*c.error != 0)
            EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.what;
        else
            EXPECT_TRUE(errors.empty()) << c.what << ": " << io.joined();
        c.check(e);
        // The other entries are left alone.
        for (int n = 1; n <= kLoanEntries; ++n) {
            if (&reg.loans.entries[n] != &e) {
                EXPECT_FALSE(reg.loans.entries[n].changed) << c.what << " " << n;
            }
        }
    }
    RegisterData reg;
    DateContext dates;
    RecordingIo io;
    // There is no loan number 9. The edit must be refused without marking anything, least of all a
    // savings plan, since both kinds share one array.
    EXPECT_FALSE(set_loan_field(reg, io, dates, clock, LoanKind::Loan, 9, LoanField::Rate, "5", today));
    for (int n = 1; n <= kLoanEntries; ++n) EXPECT_FALSE(reg.loans.entries[n].changed) << n;
}

}  // namespace
}  // namespace orvek::test
