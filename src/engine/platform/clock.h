// The clock: today's date (which can be moved for this run, since an
// ordinary account cannot set the system clock), and the 18.2 Hz tick counter.
#pragma once

#include <cstdint>
#include <functional>

namespace orvek {

struct CalendarDate {
    int year = 0;   // 4 digits
    int month = 0;  // 1..12
    int day = 0;    // 1..31
};

// The local time as a clock reads it.
struct LocalTime {
    CalendarDate date;
    int64_t millisecond = 0;  // of the day, 0..86,399,999
};

// The machine's local time: what every clock reads unless it is given
// another source.
LocalTime system_local_time();

struct Clock {
    // Days added to the source's date: set by set_date where the system
    // clock cannot be changed, and by ORVEK_TODAY.
    int64_t offset_days = 0;
    // Where the time comes from (tests give a clock one of their own).
    std::function<LocalTime()> now = system_local_time;
};

// Reads ORVEK_TODAY=YYYY-MM-DD when set (a malformed or impossible date is
// ignored), so that a run can be repeated with the same today.
void clock_init(Clock& clock);
CalendarDate clock_today(const Clock& clock);
// Moves the program's own today for the rest of the run; the machine's
// clock is left alone (a tax program has no business changing it).
// Returns false, changing nothing, for a date that does not exist.
bool clock_set_date(Clock& clock, const CalendarDate& date);
// Ticks since midnight at 18.2 a second; wraps at midnight.
uint32_t clock_ticks(const Clock& clock);

}  // namespace orvek
