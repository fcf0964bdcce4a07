/*
 * Checks how the command line is read into the program's state and what the sign-off line looks
 * like. Each argument is trimmed and then judged by its length.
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
    // A new state for each case, so nothing set by an earlier one carries over. With several long
    // arguments the last wins.
    for (const Case& c : cases) {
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
    // The whole string is expected back: the final tab is not trimmed as blanks are, and the g
    // inside a long argument does not turn graphics on.
    EXPECT_EQ(state.tax_file_argument, bytes.substr(0, bytes.size()));
    parse_command_line({bytes, huge}, state);
    EXPECT_EQ(state.tax_file_argument.size(), huge.size());
}

TEST(SignOff, EndsWithTheVersion) {
    std::string line = sign_off_line();
    // Stops here on a shorter line, as the subtraction below would wrap around.
    ASSERT_GE(line.size(), 5u);
    EXPECT_EQ(line.substr(line.size() - 5), "v4.01");
    EXPECT_LE(line.size(), 80u);
}

}  // namespace
}  // namespace orvek
