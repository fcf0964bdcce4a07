/*
 * Checks a clock whose source of local time is a replaceable function, mostly against a source the
 * tests set by hand. FakeTime holds the current moment and hands out clocks that read it on every
 * call, so a test makes a clock once, moves the time and asks again. TodayVariable fixes the
 * environment that clock_init reads and puts it back when its scope ends. The last test uses the
 * machine's real time and can therefore check only ranges.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace orvek {
namespace {

bool same(const CalendarDate& a, const CalendarDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// A time source the test moves by hand.
struct FakeTime {
    // Starts at midnight on the last day of 1999; the second member is the time of day in
    // milliseconds.
    LocalTime now{{1999, 12, 31}, 0};
    Clock clock() {
        Clock c;
        // The lambda keeps a pointer to this object, not a copy of the time, so a later at() shows
        // in clocks already handed out. The FakeTime must outlive and stay in place for as long as
        // such a clock is used.
        c.now = [this] { return now; };
        return c;
    }
    void at(CalendarDate date, int hour, int minute, int second, int millisecond = 0) {
        now.date = date;
        // Milliseconds since midnight: 9:30:00 gives (9 * 60 + 30) * 60 * 1000 = 34,200,000.
        now.millisecond = ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
    }
};

// Sets ORVEK_TODAY for one test and restores the previous value.
struct TodayVariable {
    std::string saved;
    // Tells a variable that was not set from one set to an empty text; the destructor unsets the
    // first and writes back the second.
    bool had = false;
    explicit TodayVariable(const char* value) {
        if (const char* old = std::getenv("ORVEK_TODAY")) {
            had = true;
            // The text is copied before setenv, which may invalidate the pointer getenv returned.
            saved = old;
        }
        setenv("ORVEK_TODAY", value, 1);
    }
    ~TodayVariable() {
        if (had)
            setenv("ORVEK_TODAY", saved.c_str(), 1);
        else
            unsetenv("ORVEK_TODAY");
    }
};

TEST(Clock, TodayIsTheSourcesDate) {
    FakeTime time;
    const Clock clock = time.clock();
    time.at({2026, 12, 22}, 9, 30, 0);
    EXPECT_TRUE(same(clock_today(clock), {2026, 12, 22}));
    time.at({2027, 1, 1}, 0, 0, 0);
    EXPECT_TRUE(same(clock_today(clock), {2027, 1, 1}));
}

TEST(Clock, TodayVariableFixesTheDate) {
    struct Case {
        const char* value;
        CalendarDate today;
    } cases[] = {
        {"1999-12-31", {1999, 12, 31}},
        {"2000-02-29", {2000, 2, 29}},
        {"1989-01-01", {1989, 1, 1}},
    };
    FakeTime time;
    time.at({2026, 6, 15}, 12, 0, 0);
    for (const auto& c : cases) {
        // Must be in place before clock_init runs. It goes out of scope at the end of each round,
        // so no value leaks into the next.
        TodayVariable variable(c.value);
        Clock clock = time.clock();
        clock_init(clock);
        CalendarDate t = clock_today(clock);
        EXPECT_TRUE(same(t, c.today)) << c.value << " gave " << t.year << "-" << t.month << "-" << t.day;
    }
}

TEST(Clock, MalformedTodayVariableIsIgnored) {
    FakeTime time;
    time.at({2026, 6, 15}, 12, 0, 0);
    // 1900 is divisible by 100 but not by 400 and so has no 29 February, unlike 2000 in the test
    // above. The last two values begin like a good date, so a parser that stops early would accept
    // them.
    for (const char* value : {"1999-13-01", "1900-02-29", "99-1-1", "1999/12/31", "", "1999-12-3x", "1999-12-311"}) {
        TodayVariable variable(value);
        Clock clock = time.clock();
        clock.offset_days = 55;  // init starts from the source's date
        clock_init(clock);
        EXPECT_EQ(clock.offset_days, 0) << value;
        EXPECT_TRUE(same(clock_today(clock), {2026, 6, 15})) << value;
    }
}

TEST(Clock, SetDateMovesOnlyThisClock) {
    FakeTime time;
    time.at({2026, 3, 10}, 23, 59, 59, 500);
    Clock moved = time.clock();
    const Clock untouched = time.clock();
    ASSERT_TRUE(clock_set_date(moved, {2024, 2, 29}));
    EXPECT_TRUE(same(clock_today(moved), {2024, 2, 29}));
    EXPECT_TRUE(same(clock_today(untouched), {2026, 3, 10}));

    // A day that does not exist changes nothing.
    for (CalendarDate bad : {CalendarDate{2023, 2, 29}, CalendarDate{2023, 4, 31}, CalendarDate{2023, 0, 1},
                             CalendarDate{2023, 13, 1}, CalendarDate{2023, 1, 0}})
        EXPECT_FALSE(clock_set_date(moved, bad)) << bad.year << "-" << bad.month << "-" << bad.day;
    EXPECT_TRUE(same(clock_today(moved), {2024, 2, 29}));

    // Midnight passes: the moved date goes on by a day with the source.
    time.at({2026, 3, 11}, 0, 0, 0, 200);
    // Both clocks moved on one day: the set date stays 740 days behind the source, and the day
    // after 29 February 2024 is 1 March.
    EXPECT_TRUE(same(clock_today(moved), {2024, 3, 1}));
    EXPECT_TRUE(same(clock_today(untouched), {2026, 3, 11}));

    ASSERT_TRUE(clock_set_date(moved, {1941, 3, 1}));
    EXPECT_TRUE(same(clock_today(moved), {1941, 3, 1}));
}

TEST(Clock, TicksRunAt18Point2PerSecondAndWrapAtMidnight) {
    FakeTime time;
    const Clock clock = time.clock();
    struct Case {
        int hour, minute, second, millisecond;
        uint32_t ticks;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {0, 0, 0, 54, 0},        // 0.98 of a tick
        {0, 0, 0, 55, 1},
        {0, 0, 0, 400, 7},       // 7.28
        {0, 0, 1, 0, 18},        // 18.2
        {0, 0, 10, 0, 182},
        {1, 0, 0, 0, 65520},
        {12, 0, 0, 0, 786240},
        {23, 59, 59, 999, 1572479},  // the last tick of the day: a day holds 1,572,480
    };
    // Fractions of a tick are dropped, never rounded: 54 ms * 18.2 / 1000 = 0.98 gives 0, and 55
    // ms gives 1.001, so 1.
    for (const Case& c : cases) {
        time.at({2026, 3, 10}, c.hour, c.minute, c.second, c.millisecond);
        EXPECT_EQ(clock_ticks(clock), c.ticks) << c.hour << ":" << c.minute << ":" << c.second << "." << c.millisecond;
    }
    time.at({2026, 3, 11}, 0, 0, 0, 100);
    // The count starts afresh with the new day: 100 ms * 18.2 / 1000 = 1.82, so 1.
    EXPECT_EQ(clock_ticks(clock), 1u);
}

// The machine's source gives a date that exists and a time within the day.
TEST(Clock, SystemSourceReadsALocalTime) {
    const LocalTime t = system_local_time();
    EXPECT_GE(t.date.year, 2000);
    EXPECT_GE(t.date.month, 1);
    EXPECT_LE(t.date.month, 12);
    EXPECT_GE(t.date.day, 1);
    EXPECT_LE(t.date.day, 31);
    EXPECT_GE(t.millisecond, 0);
    EXPECT_LT(t.millisecond, 86400000);
    // A Clock made with no source given already has one to call.
    EXPECT_TRUE(static_cast<bool>(Clock{}.now));
}

}  // namespace
}  // namespace orvek
