/*
 * Exercises command-line parsing, the sign-off line and the default actual-month list, with no
 * screen or register file involved. Parsing fills a ProgramState supplied by the caller, so its
 * results are read from that object's fields. The other two functions return strings, checked by
 * their ending and length or compared whole.
 */
#include <gtest/gtest.h>

#include "shell/program.h"

namespace orvek {
namespace {

TEST(CommandLine, ShortArgumentsSelectGraphicsLongOnesNameTheTaxFile) {
    struct Case {
        std::vector<std::string> args;
        bool graphics;
        std::string tax_file;
    } cases[] = {
        {{}, false, ""},
        {{"g"}, true, ""},
        {{"-g"}, true, ""},
        {{" G "}, true, ""},           // trimmed to one character
        {{"-graphics"}, false, "-graphics"},  // three or more characters: a file name
        {{"first.tax", "second.tax"}, false, "second.tax"},
        {{"  my.tax  "}, false, "my.tax"},
        {{"x", "ab"}, false, ""},      // short arguments without G are ignored
        {{"ab", "gx", "a.t"}, true, "a.t"},
        {{"", "   "}, false, ""},
    };
    for (const Case& c : cases) {
        // A new state per row, so a flag or file name set by one case cannot satisfy the next.
        ProgramState state;
        parse_command_line(c.args, state);
        EXPECT_EQ(state.graphics_mode, c.graphics) << ::testing::PrintToString(c.args);
        EXPECT_EQ(state.tax_file_argument, c.tax_file) << ::testing::PrintToString(c.args);
    }
}

TEST(CommandLine, ArgumentsOfAnyLengthAndBytes) {
    ProgramState state;
    std::string huge(100000, 'x');
    std::string bytes = "\x01\xff\x80 g\t";
    parse_command_line({huge, bytes}, state);
    // The whole string is expected back, trailing tab included: blanks are trimmed from the ends,
    // but a tab is not.
    EXPECT_EQ(state.tax_file_argument, bytes.substr(0, bytes.size()));
    parse_command_line({bytes, huge}, state);
    EXPECT_EQ(state.tax_file_argument.size(), huge.size());
}

TEST(SignOff, EndsWithTheVersion) {
    std::string line = sign_off_line();
    // Must stop the test here: on a shorter line size() - 5 would wrap around and substr would
    // throw.
    ASSERT_GE(line.size(), 5u);
    EXPECT_EQ(line.substr(line.size() - 5), "v4.01");
    EXPECT_LE(line.size(), 80u);
}

}  // namespace
}  // namespace orvek

namespace orvek {
namespace {

TEST(DefaultMonths, CompleteMonthsOfTheRegisterYearInFiscalOrder) {
    struct Case {
        // fiscal (F) counts the months before the fiscal year starts, so 6 means July. M is the
        // last complete month, month - 1: in March M = 2, and F = 6 >= 2 gives July to December,
        // then January to February. In January M = 0, which yields an empty list when F = 0 but
        // July to December when F = 6.
        int register_year, fiscal, year, month;
        const char* expected;
    } cases[] = {
        {1989, 0, 1990, 3, "January:December"},  // register year already over
        {1990, 0, 1990, 1, ""},                  // January: nothing complete yet
        {1990, 0, 1990, 2, "January"},
        {1990, 0, 1990, 7, "January:June"},
        {1990, 6, 1990, 10, "July:September"},         // fiscal year from July, F < M
        {1990, 6, 1990, 3, "July:December,January:February"},  // F >= M wraps
        {1990, 6, 1990, 1, "July:December"},           // M = 0 counts as 12: F < 12
        {1990, 11, 1990, 1, "December"},               // F = 11, M = 12: the single month
        {1990, 6, 1990, 7, "July:December,January:June"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(default_months_with_actual(c.register_year, c.fiscal, c.year, c.month), c.expected)
            << c.register_year << " F=" << c.fiscal << " " << c.year << "-" << c.month;
    }
}

}  // namespace
}  // namespace orvek
