/*
 * Turns the time from a clock's source into a calendar date moved by whole days, and into an 18.2
 * Hz tick count. Dates are compared and shifted as day numbers: clock_set_date stores the distance
 * from the source's current day to the wanted date in offset_days, and clock_today adds it back. A
 * moved date therefore still advances when the source passes midnight. Ticks come from the
 * source's time of day alone and ignore the offset.
 */
#include "platform/clock.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace orvek {

namespace {

bool is_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int month_length(int64_t y, int m) {
    static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : kLengths[m - 1];
}

bool valid_date(const CalendarDate& d) {
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= month_length(d.year, d.month);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int64_t y, int m, int d) {
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the very end of the counted year.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // (153 * n + 2) / 5 gives the days before month n counted from March: 0 for March, 31 for
    // April, 61 for May.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CalendarDate civil_from_days(int64_t z) {
    // Day 0 becomes 719468: era 4, year 369 of the era, day 306 of the March year, which comes out
    // as 1970-01-01.
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    CalendarDate out;
    out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    out.year = static_cast<int>(yoe + era * 400 + (out.month <= 2));
    return out;
}

// A clock whose source was taken away reads the machine's.
LocalTime read_source(const Clock& clock) { return clock.now ? clock.now() : system_local_time(); }

int64_t source_day(const Clock& clock) {
    const CalendarDate d = read_source(clock).date;
    return days_from_civil(d.year, d.month, d.day);
}

// Strict YYYY-MM-DD.
bool parse_iso_date(const char* text, CalendarDate& out) {
    // The length is checked first, so that the fixed indexes below stay inside the text.
    if (std::strlen(text) != 10 || text[4] != '-' || text[7] != '-') return false;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < lengths[k]; ++c) {
            char ch = text[starts[k] + c];
            if (ch < '0' || ch > '9') return false;
            parts[k] = parts[k] * 10 + (ch - '0');
        }
    out = {parts[0], parts[1], parts[2]};
    return valid_date(out);
}

}  // namespace

LocalTime system_local_time() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    LocalTime t;
    t.date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    t.millisecond = (int64_t{tm.tm_hour} * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000 + ts.tv_nsec / 1000000;
    return t;
}

void clock_init(Clock& clock) {
    clock.offset_days = 0;
    const char* fixed = std::getenv("ORVEK_TODAY");
    CalendarDate date;
    if (fixed && parse_iso_date(fixed, date)) clock_set_date(clock, date);
}

CalendarDate clock_today(const Clock& clock) { return civil_from_days(source_day(clock) + clock.offset_days); }

bool clock_set_date(Clock& clock, const CalendarDate& date) {
    if (!valid_date(date)) return false;
    // Measured from the source's day, not from the moved one, so a second call replaces the first
    // offset instead of adding to it.
    clock.offset_days = days_from_civil(date.year, date.month, date.day) - source_day(clock);
    return true;
}

uint32_t clock_ticks(const Clock& clock) {
    const auto ms = static_cast<uint64_t>(read_source(clock).millisecond);
    // 18.2 ticks a second in whole numbers; the last millisecond of the day gives 1572479. The
    // product exceeds 32 bits, hence the 64-bit ms.
    return static_cast<uint32_t>(ms * 182 / 10000);
}

}  // namespace orvek
