/*
 * Runs the command that asks for a new system date against scripted keys and checks both the
 * screens it shows and the date it leaves. The Rig starts from June 15, 1989. Today is held in
 * three places, the clock, the day number and the text, and a successful run has to change them
 * together.
 */
#include "util/system_date_command.h"

#include <gtest/gtest.h>

#include <string>

#include "support/headless_ui.h"

namespace orvek {
namespace {

struct Rig : test::HeadlessUi {
    Clock clock;
    DateContext dates;
    int today_day = 0;
    std::string today_text;

    explicit Rig(std::string_view script) : HeadlessUi(script) {
        dates.register_year = 1989;
        EXPECT_TRUE(set_system_date(clock, dates, to_day_number(1989, 6, 15), today_day, today_text));
    }
    bool run() { return new_system_date_command(io, clock, dates, today_day, today_text); }
};

std::string erase_field() {
    std::string keys;
    // 22 is more than the length of either text erased here, "Jun 15, 1989" and "2/30/89".
    for (int i = 0; i < 22; ++i) keys += "<BS>";
    return keys;
}

TEST(NewSystemDate, BadDateAsksAgainThenSets) {
    // February 30 does not exist, so the first Enter brings up a message. The second Enter
    // dismisses it, and the field is then edited again.
    Rig rig("<snap>" + erase_field() + "2/30/89<Enter><snap><Enter><snap>" + erase_field() + "9/24/86<Enter>");
    ASSERT_TRUE(rig.run());
    EXPECT_EQ(rig.today_day, to_day_number(1986, 9, 24));
    EXPECT_EQ(today(rig.clock), to_day_number(1986, 9, 24));
    EXPECT_EQ(rig.today_text, "Sep 24, 1986 ");
    EXPECT_EQ(rig.dev->remaining(), 0u);

    const auto& dumps = rig.dev->dumps();
    ASSERT_GE(dumps.size(), 3u);
    // The field starts with today's text under its label and help line.
    EXPECT_NE(dumps[0].find(" New System Date: Jun 15, 1989"), std::string::npos) << dumps[0];
    EXPECT_NE(dumps[0].find("Date in the format Jan 8 1989 or 1/8/89."), std::string::npos) << dumps[0];
    EXPECT_NE(dumps[1].find("Invalid date: 2/30/89"), std::string::npos) << dumps[1];
    // Asked again with the text as typed.
    EXPECT_NE(dumps[2].find(" New System Date: 2/30/89"), std::string::npos) << dumps[2];
}

TEST(NewSystemDate, CancelLeavesTodayAlone) {
    Rig rig("<snap><Esc>");
    // Day-first order changes the examples in the help line.
    rig.dates.month_first = false;
    EXPECT_FALSE(rig.run());
    EXPECT_EQ(rig.today_day, to_day_number(1989, 6, 15));
    EXPECT_EQ(today(rig.clock), to_day_number(1989, 6, 15));
    ASSERT_FALSE(rig.dev->dumps().empty());
    EXPECT_NE(rig.dev->dumps()[0].find("Date in the format 8 Jan 1989 or 8.1.89."), std::string::npos);
}

}  // namespace
}  // namespace orvek
