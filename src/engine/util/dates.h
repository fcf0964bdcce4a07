// Dates as day numbers: conversion both ways, typed-date parsing in either
// order, the display styles, and the register's month columns (fiscal-year
// aware).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace orvek {

struct UserIo;

// > 0 a date from March 1940 on; 0 no date; < 0 the number -n of a
// standard (recurring) register transaction. Wide enough for any year: the
// files keep day numbers in 16-bit words, which end with December 2028, so
// only the file codecs narrow them (day_fits_file_word).
using DayNumber = int32_t;

// 31 December 2028: the last date a file's 16-bit date word holds (later
// day numbers would still fit up to 32767, but the accounting package's
// programs stop at 2028).
constexpr DayNumber kLastStoredDay = 32570;
constexpr int kLastStoredYear = 2028;
// Whether n can go into a file's date word: no date, a date up to
// kLastStoredDay, or a standard transaction number down to -32768.
constexpr bool day_fits_file_word(DayNumber n) { return n >= -32768 && n <= kLastStoredDay; }
// Puts n into a record's 16-bit date field (an account's dates, say); false,
// with the field as it was, when n does not fit: the caller says so.
constexpr bool set_day_word(int16_t& field, DayNumber n) {
    if (!day_fits_file_word(n)) return false;
    field = static_cast<int16_t>(n);
    return true;
}

// Month indices beside 1..12, for the register's month columns.
enum MonthIndex {
    kMonthPreviousYears = 0,
    kMonthFutureYears = 13,
    kMonthStandard = 14,
};

// The date order, the register's year and the memory that supplies missing
// parts of typed dates. One per run (and per test).
struct DateContext {
    bool month_first = true;  // Sep 24 1986 and 9/24/86; off: 24 Sep 1986, 24/9/86
    // The register file's year; with no register file loaded the owner should
    // put today's year here so that two-digit years get a sensible century.
    int register_year = 0;
    int fiscal_offset = 0;  // months from January to the fiscal year's first month
    // Month and year of the date most recently formatted or month most recently parsed.
    int last_month = 0;
    int last_year = 0;
};

// 15 entries by month index: "Prv", "Jan".."Dec", "Nxt", "Std" and
// "Previous Years", "January".."December", "Future Years", "Standard Xacts".
// Empty outside 0..14.
std::string_view month_short_name(int index);
std::string_view month_full_name(int index);

// Valid from 1 March 1940 on; earlier years count as 1940. A 29 February
// of a common year gives the day number of 1 March.
DayNumber to_day_number(int year, int month, int day);
// n < 0: year 0, month 14, day -n. n = 0: all zero.
CalendarDate from_day_number(DayNumber n);
DayNumber to_day_number(const CalendarDate& date);

DayNumber today(const Clock& clock);

// 28..31.
int days_in_month(int year, int month);
// A day beyond the month's last day becomes that day.
int clamp_day(int year, int month, int day, bool* changed = nullptr);

// 0..14 relative to the register year (fiscal year aware).
int month_index(const DateContext& dates, DayNumber n);
// Month 1..12 to its place 1..12 in the fiscal year and back; other values
// pass unchanged.
int fiscal_position(const DateContext& dates, int month);
int month_of_position(const DateContext& dates, int position);
// Month indices from the earlier to the later date's month, in fiscal order.
std::vector<int> months_between(const DateContext& dates, DayNumber first, DayNumber second);
// "July 1988 - June 1989": each year in a five-column field.
std::string fiscal_year_label(const DateContext& dates, int year);

// Styles: 1 numeric date outside the register year, else short date (8);
// 6 month and two-digit year outside it, else short date (6); 8 numeric date
// (8); 11 short date and four-digit year (11); 13 short date, comma, year (13);
// 20 full date (its own length); any other the short date (6). Records the
// date's month and year as the last month and year.
std::string format_date(DateContext& dates, DayNumber n, int style);

struct ParsedDate {
    DayNumber day = 0;
    bool error = false;
    std::string message;  // the text to show when error is set
};
// Empty text or any prefix of "TODAY" is today. Otherwise month, day and
// year tokens (in the context's order) separated by comma, "/", "-", "." or
// blanks; missing month and year come from the last ones used. An invalid
// day of the month (2/30/89) is an error but still gives its day number.
ParsedDate parse_date(DateContext& dates, const Clock& clock, std::string_view text);
// The same, showing the message in an error box.
DayNumber parse_date(UserIo& io, DateContext& dates, const Clock& clock, std::string_view text,
                     bool& error);

// Moves the program's today to n (the machine's clock is left alone) and
// refreshes today and today_text (style 13). False for n that is no date.
bool set_system_date(Clock& clock, DateContext& dates, DayNumber n, int& today_day,
                     std::string& today_text);

}  // namespace orvek
