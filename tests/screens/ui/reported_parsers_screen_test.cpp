/*
 * Runs the cents and date parsers with message boxes answered from a key script, and checks both
 * the returned value and what was shown. Each test pairs an input that must be reported with one
 * that must draw nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/headless_ui.h"
#include "util/amounts.h"
#include "util/dates.h"

namespace orvek {
namespace {

// A Ui over the headless screen; the script answers the message boxes.
using Rig = test::HeadlessUi;

TEST(ReportedParsers, CentsLimitWarns) {
    Rig rig("<snap><Enter>");
    // The limit itself is already refused: 20,000,000.00 is not less than the maximum, and the
    // result is 0, not a clamped amount.
    EXPECT_EQ(parse_cents(rig.io, "20000000"), 0);
    // The box wraps the message over two lines.
    EXPECT_NE(rig.first_dump().find("Amount must be less than"), std::string::npos) << rig.first_dump();
    EXPECT_NE(rig.first_dump().find("20,000,000.00"), std::string::npos) << rig.first_dump();
    EXPECT_NE(rig.first_dump().find("Warning"), std::string::npos) << rig.first_dump();
    EXPECT_EQ(rig.dev->remaining(), 0u);

    Rig quiet("");
    EXPECT_EQ(parse_cents(quiet.io, "$19999"), 1999900);
    EXPECT_TRUE(quiet.dev->dumps().empty());
    EXPECT_EQ(quiet.dev->beep_count(), 0);
}

TEST(ReportedParsers, DateErrorShown) {
    Clock clock;
    ASSERT_TRUE(clock_set_date(clock, {1989, 6, 15}));
    DateContext dates;
    dates.register_year = 1989;

    Rig rig("<snap><Enter>");
    bool error = false;
    DayNumber n = parse_date(rig.io, dates, clock, "2/30/89", error);
    EXPECT_TRUE(error);
    // The result is still a usable day despite the error: 1989 has a 28-day February, so the 30th
    // runs on to March 2.
    EXPECT_EQ(n, to_day_number(1989, 3, 2));
    EXPECT_NE(rig.first_dump().find("Invalid date: 2/30/89"), std::string::npos) << rig.first_dump();
    EXPECT_NE(rig.first_dump().find("Error"), std::string::npos);
    EXPECT_GE(rig.dev->beep_count(), 1);

    Rig quiet("");
    n = parse_date(quiet.io, dates, clock, "9/24/86", error);
    EXPECT_FALSE(error);
    EXPECT_EQ(n, to_day_number(1986, 9, 24));
    EXPECT_TRUE(quiet.dev->dumps().empty());
}

}  // namespace
}  // namespace orvek
