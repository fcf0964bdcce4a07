#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace orvek {
namespace {

bool same(const CalendarDate& a, const CalendarDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Sets ORVEK_TODAY for one test and restores the previous value.
struct TodayVariable {
    std::string saved;
    bool had = false;
    explicit TodayVariable(const char* value) {
        if (const char* old = std::getenv("ORVEK_TODAY")) {
            had = true;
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

TEST(Clock, TodayVariableFixesTheDate) {
    struct Case {
        const char* value;
        CalendarDate today;
    } cases[] = {
        {"1999-12-31", {1999, 12, 31}},
        {"2000-02-29", {2000, 2, 29}},
        {"1989-01-01", {1989, 1, 1}},
    };
    for (const auto& c : cases) {
        TodayVariable variable(c.value);
        Clock clock;
        clock_init(clock);
        CalendarDate t = clock_today(clock);
        EXPECT_TRUE(same(t, c.today)) << c.value << " gave " << t.year << "-" << t.month << "-" << t.day;
    }
}

TEST(Clock, MalformedTodayVariableIsIgnored) {
    for (const char* value : {"1999-13-01", "1900-02-29", "99-1-1", "1999/12/31", "", "1999-12-3x", "1999-12-311"}) {
        TodayVariable variable(value);
        Clock clock;
        clock.offset_days = 55;  // init starts from the system date
        clock_init(clock);
        EXPECT_EQ(clock.offset_days, 0) << value;
    }
}

TEST(Clock, SetDateMovesOnlyThisClock) {
    Clock moved, untouched;
    CalendarDate system_today = clock_today(untouched);
    ASSERT_TRUE(clock_set_date(moved, {2024, 2, 29}));
    EXPECT_TRUE(same(clock_today(moved), {2024, 2, 29}));
    EXPECT_TRUE(same(clock_today(untouched), system_today));

    // A day that does not exist changes nothing.
    for (CalendarDate bad : {CalendarDate{2023, 2, 29}, CalendarDate{2023, 4, 31}, CalendarDate{2023, 0, 1},
                             CalendarDate{2023, 13, 1}, CalendarDate{2023, 1, 0}})
        EXPECT_FALSE(clock_set_date(moved, bad)) << bad.year << "-" << bad.month << "-" << bad.day;
    EXPECT_TRUE(same(clock_today(moved), {2024, 2, 29}));

    ASSERT_TRUE(clock_set_date(moved, {1941, 3, 1}));
    EXPECT_TRUE(same(clock_today(moved), {1941, 3, 1}));
}

TEST(Clock, TicksRunAt18Point2PerSecond) {
    constexpr uint32_t kTicksPerDay = 1572480;  // 86400 s * 18.2
    auto start = std::chrono::steady_clock::now();
    uint32_t first = clock_ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    uint32_t second = clock_ticks();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(first, kTicksPerDay);
    EXPECT_LT(second, kTicksPerDay);
    // Allow for midnight falling between the readings.
    uint32_t diff = second >= first ? second - first : second + kTicksPerDay - first;
    EXPECT_NEAR(static_cast<double>(diff), elapsed * 18.2, 1.5);
    EXPECT_GE(diff, 6u);
}

}  // namespace
}  // namespace orvek
