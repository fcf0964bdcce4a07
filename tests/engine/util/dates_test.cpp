/*
 * Checks the calendar code that turns dates into day numbers and back, reads typed dates, writes
 * them in fixed styles and orders months by calendar or fiscal year. The first tests compare day
 * numbers with a separately computed Gregorian calendar; later ones use to_day_number for their
 * expected values. DateContext carries the date order, register year and fiscal offset, and also a
 * remembered month and year that parsing and formatting can change. Table cases therefore start
 * with a fresh context, while tests of that memory share one across calls.
 */
#include "util/dates.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

bool gregorian_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Takes months 1 to 12; other values would index outside the table.
int gregorian_length(int y, int m) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && gregorian_leap(y) ? 29 : lengths[m - 1];
}

// A clock whose today is fixed for the test.
Clock clock_at(int year, int month, int day) {
    Clock clock;
    // The helper returns a value, so it cannot use ASSERT_TRUE, which needs a void function; a
    // refused date is reported and the test goes on.
    EXPECT_TRUE(clock_set_date(clock, {year, month, day}));
    return clock;
}

void expect_date(DayNumber n, int year, int month, int day, const std::string& what) {
    CalendarDate d = from_day_number(n);
    EXPECT_EQ(d.year, year) << what;
    EXPECT_EQ(d.month, month) << what;
    EXPECT_EQ(d.day, day) << what;
}

TEST(DayNumbers, AnchorsAndEveryDayOfTheRange) {
    // The range adds up by hand: 306 days from 1 March 1940 to the end of that year, then 88 years
    // of 365 days and 22 leap days make 32448 days, so the last number is 123 + 32447 = 32570.
    EXPECT_EQ(to_day_number(1940, 3, 1), 123);
    expect_date(123, 1940, 3, 1, "first day");
    EXPECT_EQ(to_day_number(2000, 1, 1), 21978);
    EXPECT_EQ(to_day_number(2028, 12, 31), 32570);

    // Walking the calendar from 1 March 1940 to the end of 2028, each day is
    // the next day number and converts back to itself.
    int y = 1940, m = 3, d = 1;
    for (int n = 123; n <= 32570; ++n) {
        ASSERT_EQ(to_day_number(y, m, d), n) << y << "-" << m << "-" << d;
        CalendarDate back = from_day_number(static_cast<DayNumber>(n));
        ASSERT_TRUE(back.year == y && back.month == m && back.day == d) << n;
        if (++d > gregorian_length(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    EXPECT_EQ(y, 2029);
}

TEST(DayNumbers, PastTheEndOf2028) {
    // The same formula goes on through the century: each day the next
    // number, beyond what a 16-bit word holds (32767 falls in August 2029).
    int y = 2029, m = 1, d = 1;
    // The walk stops before 2100, which is divisible by 4 and yet not a leap year in the Gregorian
    // calendar.
    for (int n = 32571; y < 2100; ++n) {
        ASSERT_EQ(to_day_number(y, m, d), n) << y << "-" << m << "-" << d;
        CalendarDate back = from_day_number(n);
        ASSERT_TRUE(back.year == y && back.month == m && back.day == d) << n;
        if (++d > gregorian_length(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    EXPECT_GT(to_day_number(2029, 9, 1), 32767);
    EXPECT_EQ(days_in_month(2032, 2), 29);
    EXPECT_EQ(days_in_month(2031, 2), 28);

    DateContext dates;
    dates.register_year = 2031;
    EXPECT_EQ(format_date(dates, to_day_number(2031, 3, 5), 13), "Mar 5, 2031  ");
    EXPECT_EQ(format_date(dates, to_day_number(2040, 12, 25), 20), "December 25, 2040");
    EXPECT_EQ(format_date(dates, to_day_number(2031, 3, 5), 8), "3/5/31  ");
    dates.month_first = false;
    EXPECT_EQ(format_date(dates, to_day_number(2031, 3, 5), 11), "5 Mar2031  ");
}

TEST(DayNumbers, WhatTheFileDateWordsHold) {
    struct Row {
        DayNumber n;
        bool fits;
    } rows[] = {
        {0, true},                              // no date
        {to_day_number(1940, 3, 1), true},      // the first date
        {to_day_number(2028, 12, 31), true},    // the last one the files keep
        {to_day_number(2029, 1, 1), false},     // would still fit 16 bits, but is past 2028
        {to_day_number(2029, 9, 1), false},     // would wrap
        {-1, true},                             // standard transaction 1
        {-32768, true},
        {-32769, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(day_fits_file_word(r.n), r.fits) << r.n;
        // An arbitrary start value that none of the rows use, so an unwanted write would be
        // noticed.
        int16_t field = 77;
        EXPECT_EQ(set_day_word(field, r.n), r.fits) << r.n;
        EXPECT_EQ(field, r.fits ? r.n : 77) << r.n;  // refused: the field keeps its value
    }
    EXPECT_EQ(kLastStoredDay, to_day_number(kLastStoredYear, 12, 31));
}

TEST(DayNumbers, SpecialValues) {
    expect_date(0, 0, 0, 0, "no date");
    // A negative number carries no calendar date: it gives year 0, month 14 and the positive
    // number as the day. Month 14 is the one named Std in the month tables.
    expect_date(-7, 0, 14, 7, "standard transaction");
    // 29 February of a common year is 1 March.
    EXPECT_EQ(to_day_number(1989, 2, 29), to_day_number(1989, 3, 1));
    // Years before 1940 count as 1940.
    EXPECT_EQ(to_day_number(1930, 5, 1), to_day_number(1940, 5, 1));
}

TEST(DaysInMonth, MatchesTheCalendar) {
    for (int y = 1941; y <= 2028; ++y)
        for (int m = 1; m <= 12; ++m) ASSERT_EQ(days_in_month(y, m), gregorian_length(y, m)) << y << "-" << m;
    EXPECT_EQ(days_in_month(1940, 12), 31);
    EXPECT_EQ(days_in_month(2028, 2), 29);
    EXPECT_EQ(days_in_month(2000, 2), 29);

    struct Case {
        int year, month, day, clamped;
        bool changed;
    } cases[] = {{1989, 2, 31, 28, true}, {1988, 2, 31, 29, true}, {1988, 2, 29, 29, false},
                 {1989, 4, 31, 30, true}, {1989, 1, 31, 31, false}};
    for (const auto& c : cases) {
        // Set to the opposite of what is expected, so clamp_day has to write the flag whether or
        // not it changes the day.
        bool changed = !c.changed;
        EXPECT_EQ(clamp_day(c.year, c.month, c.day, &changed), c.clamped) << c.year << "-" << c.month;
        EXPECT_EQ(changed, c.changed) << c.year << "-" << c.month;
    }
}

TEST(ParseDate, MonthFirstForms) {
    const Clock clock = clock_at(1989, 6, 15);
    // An abbreviated month takes the first match in calendar order: Ju is June before July, Ma is
    // March before May. Slashes, dots, dashes, blanks and commas all separate the parts, and can
    // be mixed.
    struct Case {
        const char* text;
        int year, month, day;
    } cases[] = {
        {"9/24/86", 1986, 9, 24},
        {"Sep 24 1986", 1986, 9, 24},
        {"sep-24-86", 1986, 9, 24},
        {"September 24, 1986", 1986, 9, 24},
        {"  9.24.1986  ", 1986, 9, 24},
        {"S 1 88", 1988, 9, 1},  // S is September
        {"Ju 1 88", 1988, 6, 1},
        {"Jul 1 88", 1988, 7, 1},
        {"JULY 1 88", 1988, 7, 1},
        {"Ma 1 88", 1988, 3, 1},
        {"2/29/88", 1988, 2, 29},
        {"2/29/89", 1989, 3, 1},  // accepted, becomes 1 March
        {"12/31/2028", 2028, 12, 31},
        {"1/1/1941", 1941, 1, 1},
        {"3/5/88 extra words", 1988, 3, 5},  // further tokens are ignored
    };
    for (const auto& c : cases) {
        DateContext dates;
        dates.register_year = 1989;
        ParsedDate p = parse_date(dates, clock, c.text);
        EXPECT_FALSE(p.error) << c.text << ": " << p.message;
        expect_date(p.day, c.year, c.month, c.day, c.text);
    }
}

TEST(ParseDate, DayFirstForms) {
    const Clock clock = clock_at(1989, 6, 15);
    // The separator does not decide the order of the parts; month_first does. With it set, 24/9/86
    // would be read as month 24 and refused.
    for (const char* text : {"24.9.86", "24 Sep 1986", "24/9/86", "24-september-1986"}) {
        DateContext dates;
        dates.month_first = false;
        dates.register_year = 1989;
        ParsedDate p = parse_date(dates, clock, text);
        EXPECT_FALSE(p.error) << text << ": " << p.message;
        expect_date(p.day, 1986, 9, 24, text);
    }
}

TEST(ParseDate, TodayAndEmpty) {
    const Clock clock = clock_at(1989, 6, 15);
    const DayNumber expected = to_day_number(1989, 6, 15);
    for (const char* text : {"", "   ", "T", "t", "tod", "TODAY", " Today "}) {
        DateContext dates;
        ParsedDate p = parse_date(dates, clock, text);
        EXPECT_FALSE(p.error) << text;
        EXPECT_EQ(p.day, expected) << "[" << text << "]";
    }
}

TEST(ParseDate, MissingMonthAndYear) {
    const Clock clock = clock_at(1989, 6, 15);
    // One context serves the whole sequence, because the results depend on what earlier calls left
    // there; reordering the calls changes the expected dates.
    DateContext dates;
    dates.register_year = 1989;

    // Nothing remembered yet: the clock's month and the register year.
    ParsedDate p = parse_date(dates, clock, "24");
    expect_date(p.day, 1989, 6, 24, "24 with nothing remembered");

    // The last month comes from the last month parsed ...
    p = parse_date(dates, clock, "3/5/87");
    p = parse_date(dates, clock, "24");
    expect_date(p.day, 1989, 3, 24, "24 after a March date");  // year token did not change the last year

    // ... or the last date formatted.
    format_date(dates, to_day_number(1986, 9, 1), 8);
    p = parse_date(dates, clock, "24");
    expect_date(p.day, 1986, 9, 24, "24 after formatting September 1986");
    p = parse_date(dates, clock, "Nov 2");
    expect_date(p.day, 1986, 11, 2, "month and day only");

    // Two-digit years take the register year's century.
    DateContext later;
    // The register year 2001 gives the century 2000, so 05 becomes 2005; 1999 gives 1900, so 45
    // becomes 1945.
    later.register_year = 2001;
    p = parse_date(later, clock, "1/2/05");
    expect_date(p.day, 2005, 1, 2, "05 with register year 2001");
    later.register_year = 1999;
    p = parse_date(later, clock, "1/2/45");
    expect_date(p.day, 1945, 1, 2, "45 with register year 1999");
}

TEST(ParseDate, FiscalYearSuppliesTheYear) {
    const Clock clock = clock_at(1989, 6, 15);
    struct Case {
        const char* text;
        // Months after the offset belong to the year before the register year: September is 9,
        // above 6, hence 1989, while June is 6 and stays in 1990.
        int year;
    } cases[] = {{"Sep 1", 1989}, {"Jul 1", 1989}, {"Jun 30", 1990}, {"Jan 5", 1990}};
    for (const auto& c : cases) {
        DateContext dates;
        dates.register_year = 1990;
        dates.fiscal_offset = 6;  // July 1989 to June 1990
        ParsedDate p = parse_date(dates, clock, c.text);
        EXPECT_FALSE(p.error) << c.text;
        EXPECT_EQ(from_day_number(p.day).year, c.year) << c.text;
        // A year worked out from the fiscal year is remembered, whereas the typed year of 3/5/87
        // was not in the test above.
        EXPECT_EQ(dates.last_year, c.year) << c.text;
    }
}

TEST(ParseDate, Messages) {
    const Clock clock = clock_at(1989, 6, 15);
    struct Case {
        bool month_first;
        const char* text;
        // Whole texts are compared, including the input echoed at the end without its outer
        // blanks: " - " comes back as "-". The year limits exclude 1940 itself, while 2028 is
        // accepted.
        const char* message;
    } cases[] = {
        {true, ",,/", "Unknown date format - enter date as APR 30 1987 or 4/30/87. Input=,,/"},
        {false, " - ", "Unknown date format - enter date as 30 APR 1987 or 30.4.87 Input=-"},
        {true, "Foo 3 1988", "Cannot interpret month: Foo. Input=Foo 3 1988"},
        {true, "13/1/88", "Cannot interpret month: 13. Input=13/1/88"},
        {true, "0/1/88", "Cannot interpret month: 0. Input=0/1/88"},
        {false, "1 Xyz 88", "Cannot interpret month: Xyz. Input=1 Xyz 88"},
        {true, "1/32/88", "Invalid day number: 32. Input=1/32/88"},
        {true, "1/0/88", "Invalid day number: 0. Input=1/0/88"},
        {true, "tx", "Invalid day number: tx. Input=tx"},
        {true, "1/1/1940", "Only years between 1940 and 2028 are allowed. Input=1/1/1940"},
        {true, "1/1/2029", "Only years between 1940 and 2028 are allowed. Input=1/1/2029"},
        {true, "1/1/5", "Only years between 1940 and 2028 are allowed. Input=1/1/5"},
        {true, "2/30/89", "Invalid date: 2/30/89"},
        {true, "4/31/89", "Invalid date: 4/31/89"},
    };
    for (const auto& c : cases) {
        DateContext dates;
        dates.month_first = c.month_first;
        dates.register_year = 1989;
        ParsedDate p = parse_date(dates, clock, c.text);
        EXPECT_TRUE(p.error) << c.text;
        EXPECT_EQ(p.message, c.message);
    }
}

TEST(ParseDate, InvalidDayOfMonthStillGivesItsNumber) {
    const Clock clock = clock_at(1989, 6, 15);
    DateContext dates;
    dates.register_year = 1989;
    ParsedDate p = parse_date(dates, clock, "2/30/89");
    EXPECT_TRUE(p.error);
    // The day runs on past the month's end: 28 February plus two days is 2 March. Callers must
    // look at error, because a nonzero day does not mean the input was accepted.
    EXPECT_EQ(p.day, to_day_number(1989, 3, 2));
    p = parse_date(dates, clock, "1/1/1940");
    EXPECT_TRUE(p.error);
    // A year outside the range, in contrast, gives no usable number, just the 0 that stands for no
    // date.
    EXPECT_EQ(p.day, 0);
}

TEST(ParseDate, OnlyTwentyCharactersAreRead) {
    const Clock clock = clock_at(1989, 6, 15);
    DateContext dates;
    dates.register_year = 1989;
    // The year lies beyond the 20th character, so the register year is used.
    ParsedDate p = parse_date(dates, clock, "Sep 24              1986");
    EXPECT_FALSE(p.error);
    expect_date(p.day, 1989, 9, 24, "cut input");
}

TEST(FormatDate, Styles) {
    struct Case {
        bool month_first;
        // Decides how styles 1 and 6 write a date: 24 September 1986 in style 6 is "Sep 24" when
        // the register year is 1986 and "Sep 86" when it is 1989.
        int register_year, fiscal_offset;
        DayNumber n;
        // Styles 6, 8, 11 and 13 are also the width of the text, which is padded with blanks or
        // cut: -123 in style 6 ends as "Std 12". In style 8 a year below 10 gets a blank and not a
        // zero, so 2005 is written " 5".
        int style;
        const char* text;
    } cases[] = {
        {true, 2005, 0, to_day_number(2005, 3, 5), 8, "3/5/ 5  "},
        {false, 2005, 0, to_day_number(2005, 3, 5), 8, "5/3/ 5  "},
        {true, 1986, 0, to_day_number(1986, 9, 24), 8, "9/24/86 "},
        {true, 1986, 0, 0, 13, "      -      "},
        {true, 1986, 0, 0, 8, "    -   "},
        {true, 1986, 0, 0, 0, "   -  "},
        {true, 1986, 0, to_day_number(1986, 9, 24), 13, "Sep 24, 1986 "},
        {false, 1986, 0, to_day_number(1986, 9, 24), 13, "24 Sep 1986  "},
        {true, 1986, 0, to_day_number(1986, 9, 24), 20, "September 24, 1986"},
        {false, 1986, 0, to_day_number(1986, 9, 24), 20, "24 September 1986"},
        {true, 1986, 0, to_day_number(1986, 9, 24), 1, "Sep 24  "},
        {true, 1989, 0, to_day_number(1986, 9, 24), 1, "9/24/86 "},
        {true, 1986, 6, to_day_number(1986, 9, 24), 1, "9/24/86 "},  // fiscal years always numeric
        {true, 1986, 0, to_day_number(1986, 9, 24), 6, "Sep 24"},
        {true, 1989, 0, to_day_number(1986, 9, 24), 6, "Sep 86"},
        {true, 1989, 0, to_day_number(2005, 3, 5), 6, "Mar 5 "},
        {true, 1986, 0, to_day_number(1986, 9, 24), 11, "Sep 241986 "},
        {true, 1986, 0, to_day_number(1986, 9, 24), 99, "Sep 24"},
        {true, 1986, 0, -5, 8, "Std 5   "},
        {true, 1986, 0, -123, 6, "Std 12"},
        {true, 1986, 0, to_day_number(2010, 1, 1), 8, "1/1/10  "},
    };
    for (const auto& c : cases) {
        DateContext dates;
        dates.month_first = c.month_first;
        dates.register_year = c.register_year;
        dates.fiscal_offset = c.fiscal_offset;
        EXPECT_EQ(format_date(dates, c.n, c.style), c.text) << "style " << c.style << " n " << c.n;
    }
}

TEST(MonthIndex, CalendarAndFiscalYears) {
    struct Case {
        int fiscal_offset;
        int year, month;
        // Within the register year this is the calendar month, not the place in the fiscal year:
        // with offset 6, September 1989 is 9. Earlier dates give 0 and later ones 13, so June 1989
        // is 0 and July 1990 is 13.
        int index;
    } cases[] = {
        {0, 1990, 3, 3},  {0, 1989, 12, 0}, {0, 1991, 1, 13},
        {6, 1989, 9, 9},  {6, 1989, 7, 7},  {6, 1990, 6, 6}, {6, 1990, 3, 3},
        {6, 1990, 7, 13}, {6, 1989, 6, 0},  {6, 1988, 9, 0}, {6, 1991, 2, 13},
    };
    for (const auto& c : cases) {
        DateContext dates;
        dates.register_year = 1990;
        dates.fiscal_offset = c.fiscal_offset;
        EXPECT_EQ(month_index(dates, to_day_number(c.year, c.month, 15)), c.index)
            << "F " << c.fiscal_offset << " " << c.year << "-" << c.month;
    }
    DateContext dates;
    dates.register_year = 1990;
    // A negative day number gets the standard month and not 0, although it is lower than the
    // number of every calendar day.
    EXPECT_EQ(month_index(dates, -3), kMonthStandard);
}

TEST(FiscalPositions, RoundTripAndOrder) {
    DateContext dates;
    dates.fiscal_offset = 6;
    struct Case {
        // With offset 6 the position is the month minus 6, plus 12 when that is not positive: 7
        // gives 1, and 1 gives 7. The indexes 0, 13 and 14 lie outside the twelve months and keep
        // their value.
        int month, position;
    } cases[] = {{7, 1}, {12, 6}, {1, 7}, {6, 12}, {0, 0}, {13, 13}, {14, 14}};
    for (const auto& c : cases) {
        EXPECT_EQ(fiscal_position(dates, c.month), c.position) << c.month;
        EXPECT_EQ(month_of_position(dates, c.position), c.month) << c.position;
    }
    // Staying within 1 to 12 and converting back together prove that each offset just reorders the
    // twelve months, with none lost or doubled.
    for (int f = 0; f < 12; ++f) {
        dates.fiscal_offset = f;
        for (int m = 1; m <= 12; ++m) {
            int p = fiscal_position(dates, m);
            EXPECT_TRUE(p >= 1 && p <= 12) << f << " " << m;
            EXPECT_EQ(month_of_position(dates, p), m) << f << " " << m;
        }
        EXPECT_EQ(fiscal_position(dates, f + 1 > 12 ? 1 : f + 1), 1) << f;
    }
}

TEST(MonthsBetween, FiscalOrder) {
    DateContext calendar;
    calendar.register_year = 1990;
    EXPECT_EQ(months_between(calendar, to_day_number(1990, 3, 5), to_day_number(1990, 6, 1)),
              (std::vector<int>{3, 4, 5, 6}));
    // The two dates may come in either order, and the months of both are part of the list.
    EXPECT_EQ(months_between(calendar, to_day_number(1990, 6, 1), to_day_number(1990, 3, 5)),
              (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(months_between(calendar, to_day_number(1989, 12, 5), to_day_number(1990, 2, 1)),
              (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(months_between(calendar, to_day_number(1990, 11, 5), to_day_number(1991, 2, 1)),
              (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(months_between(calendar, to_day_number(1990, 4, 5), to_day_number(1990, 4, 30)),
              (std::vector<int>{4}));

    DateContext fiscal = calendar;
    fiscal.fiscal_offset = 6;
    // The list follows the fiscal order, so 12 is followed by 1; sorting by month number would put
    // February before November.
    EXPECT_EQ(months_between(fiscal, to_day_number(1989, 11, 5), to_day_number(1990, 2, 1)),
              (std::vector<int>{11, 12, 1, 2}));
    // May and June 1989 both lie before July 1989, where this fiscal year begins, and share the
    // single entry 0.
    EXPECT_EQ(months_between(fiscal, to_day_number(1989, 5, 5), to_day_number(1989, 8, 1)),
              (std::vector<int>{0, 7, 8}));
}

TEST(FiscalYearLabel, NamesBothEnds) {
    struct Case {
        // The year given is the one the fiscal year ends in: offset 9 with 1990 runs from month 10
        // of 1989 to month 9 of 1990. With offset 0 both ends fall in the same year.
        int fiscal_offset, year;
        const char* label;
    } cases[] = {
        {0, 1989, "January 1989 - December 1989"},
        {6, 1989, "July 1988 - June 1989"},
        {9, 1990, "October 1989 - September 1990"},
        {11, 1990, "December 1989 - November 1990"},
        {1, 1990, "February 1989 - January 1990"},
    };
    for (const auto& c : cases) {
        DateContext dates;
        dates.fiscal_offset = c.fiscal_offset;
        EXPECT_EQ(fiscal_year_label(dates, c.year), c.label);
    }
}

TEST(SetSystemDate, MovesTodayForTheRun) {
    Clock clock;
    DateContext dates;
    int today_day = 0;
    std::string today_text;
    ASSERT_TRUE(set_system_date(clock, dates, to_day_number(1989, 6, 15), today_day, today_text));
    EXPECT_EQ(today_day, to_day_number(1989, 6, 15));
    EXPECT_EQ(today(clock), to_day_number(1989, 6, 15));
    EXPECT_EQ(today_text, "Jun 15, 1989 ");

    // Zero and negative numbers are not calendar days: both are refused, and the day and text from
    // the earlier call must remain.
    EXPECT_FALSE(set_system_date(clock, dates, 0, today_day, today_text));
    EXPECT_FALSE(set_system_date(clock, dates, -4, today_day, today_text));
    EXPECT_EQ(today_day, to_day_number(1989, 6, 15));
    EXPECT_EQ(today_text, "Jun 15, 1989 ");
}

TEST(MonthNames, Tables) {
    EXPECT_EQ(month_short_name(0), "Prv");
    EXPECT_EQ(month_short_name(13), "Nxt");
    EXPECT_EQ(month_short_name(14), "Std");
    EXPECT_EQ(month_full_name(14), "Standard Xacts");
    EXPECT_EQ(month_full_name(9), "September");
    // The names cover 0 to 14, and an index beyond either end gives an empty text.
    EXPECT_EQ(month_short_name(15), "");
    EXPECT_EQ(month_full_name(-1), "");
}

}  // namespace
}  // namespace orvek
