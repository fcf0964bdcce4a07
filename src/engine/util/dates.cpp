/*
 * Turns calendar dates into day numbers and back, and builds typed-date parsing, display text and
 * the register's month columns on that pair. format_date and parse_date share the last month and
 * year in DateContext: both write them, and parse_date fills in parts left out of an entry from
 * them, so earlier calls affect what a short entry means. For the columns, a day number becomes a
 * month index, then a place in the fiscal year, and then a month again.
 */
#include "util/dates.h"

#include <algorithm>
#include <cstdio>

#include "util/amounts.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr std::string_view kShortNames[15] = {"Prv", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                              "Aug", "Sep", "Oct", "Nov", "Dec", "Nxt", "Std"};
constexpr std::string_view kFullNames[15] = {
    "Previous Years", "January", "February", "March",     "April",   "May",      "June",        "July",
    "August",         "September", "October", "November", "December", "Future Years", "Standard Xacts"};

// Months are counted from March so that the leap day ends the counted year; January and February
// belong to the year before, as m = 14 and 15. Cutting m * 30.6001 to a whole number gives the
// days before each month. 1 March 1940 has y = 0 and m = 4: 0 + 122 + 1 = 123.
int wide_day_number(int year, int month, int day) {
    int y = std::max(year - 1940, 0);
    int m;
    if (month == 1 || month == 2) {
        y -= 1;
        m = month + 13;
    } else {
        m = month + 1;
    }
    return static_cast<int>(static_cast<double>(y) * 365.25) + static_cast<int>(m * 30.6001) + day;
}

CalendarDate wide_from_day_number(int n) {
    if (n < 0) return {0, kMonthStandard, -n};
    if (n == 0) return {};
    // Undoes wide_day_number. For 429, 306.9 / 365.25 cuts to y = 0 and 429 / 30.6001 to m = 14;
    // the day is 429 - 428 = 1, the month 14 - 13 = 1 and the year 1941.
    int y = static_cast<int>((n - 122.1) / 365.25);
    int year_days = static_cast<int>(y * 365.25);
    int m = static_cast<int>((n - year_days) / 30.6001);
    CalendarDate d;
    d.day = n - year_days - static_cast<int>(m * 30.6001);
    d.month = m < 14 ? m - 1 : m - 13;
    d.year = d.month > 2 ? y + 1940 : y + 1941;
    return d;
}

bool same_date(const CalendarDate& a, int year, int month, int day) {
    return a.year == year && a.month == month && a.day == day;
}

int two_digit_year(int year) { return year < 2000 ? year - 1900 : year - 2000; }

// Text beyond 63 characters is cut. %s needs a zero-ended string, which a string_view does not
// promise, so callers copy names into a std::string first.
std::string printf_text(const char* format, auto... args) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

std::string short_date(const DateContext& dates, const CalendarDate& d) {
    std::string_view name = month_short_name(d.month);
    if (d.month < 1 || d.month > 12) return std::string(name) + " Yr";
    return dates.month_first ? printf_text("%s %d", std::string(name).c_str(), d.day)
                             : printf_text("%d %s", d.day, std::string(name).c_str());
}

std::string numeric_date(const DateContext& dates, const CalendarDate& d) {
    int first = dates.month_first ? d.month : d.day;
    int second = dates.month_first ? d.day : d.month;
    return printf_text("%d/%d/%2d", first, second, two_digit_year(d.year));
}

bool outside_register_year(const DateContext& dates, const CalendarDate& d) {
    // With a fiscal offset the register spans two calendar years, so the year has to show even for
    // the register's own dates.
    return d.year != dates.register_year || dates.fiscal_offset != 0;
}

// Token separators of typed dates.
bool is_date_separator(char c) { return c == ',' || c == '/' || c == '-' || c == '.' || c == ' '; }

std::vector<std::string> date_tokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : text) {
        if (is_date_separator(c)) {
            if (!current.empty()) tokens.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}

// 1..12, or 0 when the token names no month.
int month_of_token(std::string_view token) {
    // A numeric token is returned without a range check, which parse_date makes. Names are tried
    // from January on, so when a short token fits several, the earliest month wins.
    if (token.find_first_not_of("-$.1234567890") == std::string_view::npos) return parse_int(token);
    for (int m = 1; m <= 12; ++m)
        if (prefix_match(token, kShortNames[m])) return m;
    return 0;
}

ParsedDate failed(std::string message) {
    ParsedDate out;
    out.error = true;
    out.message = std::move(message);
    return out;
}

}  // namespace

std::string_view month_short_name(int index) {
    return index >= 0 && index < 15 ? kShortNames[index] : std::string_view();
}

std::string_view month_full_name(int index) {
    return index >= 0 && index < 15 ? kFullNames[index] : std::string_view();
}

DayNumber to_day_number(int year, int month, int day) {
    return static_cast<DayNumber>(wide_day_number(year, month, day));
}

DayNumber to_day_number(const CalendarDate& date) { return to_day_number(date.year, date.month, date.day); }

CalendarDate from_day_number(DayNumber n) { return wide_from_day_number(n); }

DayNumber today(const Clock& clock) { return to_day_number(clock_today(clock)); }

int days_in_month(int year, int month) {
    // Each further day is tried by converting it to a number and back: 29 February 1941 returns as
    // 1 March, so the month differs and 28 stands.
    int day = 28;
    while (day < 31 && wide_from_day_number(wide_day_number(year, month, day + 1)).month == month) ++day;
    return day;
}

int clamp_day(int year, int month, int day, bool* changed) {
    int last = days_in_month(year, month);
    // Only the upper end is limited; a day below 1 passes through.
    bool lowered = day > last;
    if (changed) *changed = lowered;
    return lowered ? last : day;
}

int month_index(const DateContext& dates, DayNumber n) {
    CalendarDate d = from_day_number(n);
    if (d.month == kMonthStandard) return kMonthStandard;
    const int f = dates.fiscal_offset;
    const int reg = dates.register_year;
    // With offset 6 and register year 1989 the fiscal year runs from July 1988 to June 1989:
    // August 1988 gives 8, August 1989 the future years.
    if (f != 0 && f < d.month) {
        // Belongs to the fiscal year that began in the previous calendar year.
        if (d.year + 1 == reg) return d.month;
        return d.year < reg - 1 ? kMonthPreviousYears : kMonthFutureYears;
    }
    if (d.year == reg) return d.month;
    return d.year < reg ? kMonthPreviousYears : kMonthFutureYears;
}

int fiscal_position(const DateContext& dates, int month) {
    if (month < 1 || month > 12) return month;
    int f = dates.fiscal_offset;
    // With offset 6, July is 7 - 6 = 1 and June is 6 - 6 + 12 = 12.
    return month - f + (f >= month ? 12 : 0);
}

int month_of_position(const DateContext& dates, int position) {
    if (position < 1 || position > 12) return position;
    int f = dates.fiscal_offset;
    // With offset 6, position 1 gives month 7 and position 7 gives 7 + 6 - 12 = 1.
    return position + f - (position > 12 - f ? 12 : 0);
}

std::vector<int> months_between(const DateContext& dates, DayNumber first, DayNumber second) {
    DayNumber low = std::min(first, second), high = std::max(first, second);
    // Positions keep the run unbroken across December: with offset 6 and register year 1989,
    // November 1988 to February 1989 is positions 5 to 8, which become months 11, 12, 1, 2.
    int c1 = fiscal_position(dates, month_index(dates, low));
    int c2 = fiscal_position(dates, month_index(dates, high));
    // A standard transaction (index 14) sorts below every date by number.
    if (c1 > c2) std::swap(c1, c2);
    std::vector<int> months;
    for (int p = c1; p <= c2; ++p) months.push_back(month_of_position(dates, p));
    return months;
}

std::string fiscal_year_label(const DateContext& dates, int year) {
    // The limits keep f and f + 1 within the month names. year is the calendar year in which the
    // fiscal year ends: offset 6 and 1989 start in July 1988.
    const int f = std::clamp(dates.fiscal_offset, 0, 11);
    int first_year = f != 0 ? year - 1 : year;
    return std::string(month_full_name(f + 1)) + format_int(static_cast<int16_t>(first_year), "#####") +
           " - " + std::string(month_full_name(f == 0 ? 12 : f)) +
           format_int(static_cast<int16_t>(year), "#####");
}

std::string format_date(DateContext& dates, DayNumber n, int style) {
    int length = 6;
    switch (style) {
        case 1: case 8: length = 8; break;
        case 11: length = 11; break;
        case 13: length = 13; break;
        case 20: length = -1; break;  // its own length
        default: break;
    }
    std::string text;
    if (n < 0) {
        text = printf_text("Std %d", -static_cast<int>(n));
    } else {
        CalendarDate d = from_day_number(n);
        // No date (0) comes through here too and clears both, so a later entry without month or
        // year falls back on today's month and the register year. Standard transactions leave them
        // alone.
        dates.last_month = d.month;
        dates.last_year = d.year;
        if (n == 0) {
            // Puts the dash near the middle of the field: four blanks before it in style 8, none
            // in style 20.
            text = std::string(static_cast<size_t>(std::max(length, 0) / 2), ' ') + "-";
        } else {
            switch (style) {
                case 1:
                    text = outside_register_year(dates, d) ? numeric_date(dates, d) : short_date(dates, d);
                    break;
                case 6:
                    text = outside_register_year(dates, d)
                               ? printf_text("%s %d", std::string(month_short_name(d.month)).c_str(),
                                             two_digit_year(d.year))
                               : short_date(dates, d);
                    break;
                case 8: text = numeric_date(dates, d); break;
                case 11: text = short_date(dates, d) + printf_text("%4d", d.year); break;
                case 13:
                    text = short_date(dates, d) + (dates.month_first ? "," : "") +
                           format_int(static_cast<int16_t>(d.year), "#####");
                    break;
                case 20: {
                    std::string name(month_full_name(d.month));
                    text = dates.month_first ? printf_text("%s %d, %d", name.c_str(), d.day, d.year)
                                             : printf_text("%d %s %d", d.day, name.c_str(), d.year);
                    break;
                }
                default: text = short_date(dates, d); break;
            }
        }
    }
    return length < 0 ? text : pad_or_cut(text, length);
}

ParsedDate parse_date(DateContext& dates, const Clock& clock, std::string_view input) {
    const std::string text = trim(input.substr(0, 20));
    if (text.empty() || prefix_match(text, "TODAY")) return {today(clock), false, {}};

    std::vector<std::string> tokens = date_tokens(text);
    if (tokens.empty()) {
        return failed(dates.month_first
                          ? "Unknown date format - enter date as APR 30 1987 or 4/30/87. Input=" + text
                          : "Unknown date format - enter date as 30 APR 1987 or 30.4.87 Input=" + text);
    }

    int month;
    const std::string* day_token;
    if (tokens.size() == 1) {
        day_token = &tokens[0];
        // The remembered month is 0 at the start and after no date was formatted; today's month
        // then takes its place.
        if (dates.last_month < 1 || dates.last_month > 12) dates.last_month = clock_today(clock).month;
        month = dates.last_month;
    } else {
        const std::string& month_token = dates.month_first ? tokens[0] : tokens[1];
        day_token = dates.month_first ? &tokens[1] : &tokens[0];
        month = month_of_token(month_token);
        if (month < 1 || month > 12)
            return failed("Cannot interpret month: " + month_token + ". Input=" + text);
        dates.last_month = month;
    }

    int day = parse_int(*day_token);
    if (day < 1 || day > 31) return failed("Invalid day number: " + *day_token + ". Input=" + text);

    int year;
    if (tokens.size() >= 3) {
        year = parse_int(tokens[2]);
        // The token's length decides, not its value: 87 becomes 1987 while the register year is
        // before 2000, and a four-digit year stays as typed.
        if (tokens[2].size() == 2) year += dates.register_year >= 2000 ? 2000 : 1900;
    } else {
        if (dates.last_year >= 1940 && dates.last_year <= 2029) {
            year = dates.last_year;
        } else {
            year = dates.register_year;
            const int f = dates.fiscal_offset;
            // With offset 6 and register year 1989, month 9 falls in 1988 and month 3 in 1989.
            if (f != 0 && f < month) year -= 1;
        }
        // Stored only when the year was left out; a typed year does not change the default for
        // later entries.
        dates.last_year = year;
    }
    if (year <= 1940 || year >= 2029) return failed("Only years between 1940 and 2028 are allowed. Input=" + text);

    ParsedDate out;
    out.day = to_day_number(year, month, day);
    // The round trip exposes a day the month lacks: 30 February 1989 comes back as 2 March and
    // sets the error, with the number kept. 29 February passes in any year and means 1 March in a
    // common one.
    if (!same_date(from_day_number(out.day), year, month, day) && !(month == 2 && day == 29)) {
        out.error = true;
        out.message = "Invalid date: " + text;
    }
    return out;
}

bool set_system_date(Clock& clock, DateContext& dates, DayNumber n, int& today_day,
                     std::string& today_text) {
    if (n <= 0) return false;
    if (!clock_set_date(clock, from_day_number(n))) return false;
    // Read back after the clock is set, so the number and text match what the clock now reports.
    // The earlier returns leave both outputs unchanged. Formatting also makes this month and year
    // the defaults for parse_date.
    DayNumber now = today(clock);
    today_day = now;
    today_text = format_date(dates, now, 13);
    return true;
}

}  // namespace orvek
