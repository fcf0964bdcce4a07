#include "util/amounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace orvek {
namespace {

TEST(SplitPicture, PrefixBodySuffix) {
    struct Case {
        const char* picture;
        const char* prefix;
        const char* body;
        const char* suffix;
    } cases[] = {
        {"$######.##", "", "$######.##", ""},
        {"_$###.##", "$", "###.##", ""},
        {"_(_ ###_)_%", "( ", "###", ")%"},
        {"#####", "", "#####", ""},
        {"       ####", "", "       ####", ""},  // blanks belong to the body
        {"_", "", "", ""},                       // a lone marker is ignored
        {"##_", "", "##", ""},
    };
    for (const auto& c : cases) {
        Picture p = split_picture(c.picture);
        EXPECT_EQ(p.prefix, c.prefix) << c.picture;
        EXPECT_EQ(p.body, c.body) << c.picture;
        EXPECT_EQ(p.suffix, c.suffix) << c.picture;
    }
}

TEST(FormatInt, RightAlignedOrStars) {
    struct Case {
        int value;
        const char* picture;
        const char* expected;
    } cases[] = {
        {401, "###", "401"},
        {5, "##", " 5"},
        {123, "##", "**"},
        {-5, "##", "-5"},
        {-12, "##", "**"},             // the sign needs room too
        {1988, "#####", " 1988"},
        {7, "_#####_%", "#   7%"},     // prefix and suffix stay outside the field
        {-32768, "", "-32768"},         // empty picture: plain value
        {0, "", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_int(static_cast<int16_t>(c.value), c.picture), c.expected)
            << c.value << " " << c.picture;
}

TEST(FormatLong, WideValues) {
    struct Case {
        int32_t value;
        const char* picture;
        const char* expected;
    } cases[] = {
        {INT32_MIN, "", "-2147483648"},
        {INT32_MAX, "##########", "2147483647"},
        {INT32_MAX, "#########", "*********"},
        {123456, "      #####", "     123456"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_long(c.value, c.picture), c.expected) << c.value;
}

TEST(RoundCentsToUnits, HalfAwayFromZero) {
    struct Case {
        int32_t cents, units;
    } cases[] = {
        {0, 0}, {49, 0}, {50, 1}, {149, 1}, {150, 2}, {-49, 0}, {-50, -1}, {-150, -2},
        {INT32_MAX, 21474836}, {INT32_MIN, -21474836},  // no overflow at the ends
    };
    for (const auto& c : cases) EXPECT_EQ(round_cents_to_units(c.cents), c.units) << c.cents;
}

TEST(FormatCents, PlainWithoutPicture) {
    struct Case {
        int32_t cents;
        const char* expected;
    } cases[] = {
        {5, ".05"}, {12, ".12"}, {-5, "-.05"}, {1234, "12.34"}, {0, ".00"}, {-100, "-1.00"},
        {INT32_MIN, "-21474836.48"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_cents(c.cents, ""), c.expected) << c.cents;
}

TEST(FormatCents, PicturesAndOverflow) {
    struct Case {
        int32_t cents;
        const char* picture;
        const char* expected;
    } cases[] = {
        {123456, "$######.##", "  $1234.56"},
        {-500, "$######.##", "    -$5.00"},  // the sign goes in front of the "$"
        {5, "$######.##", "     $0.05"},
        {12, "$######.##", "     $0.12"},
        {-5, "$######.##", "     -$.05"},
        {0, "$######.##", "     $0.00"},
        // Units round up to seven digits: one too many with the "$", so it goes.
        {99999999, "$######.##", " 999999.99"},
        // Exactly fills the body with the "$".
        {99999949, "$######.##", "$999999.49"},
        // Without the "$" still too wide: the decimals are given up.
        {999999999, "$######.##", " $10000000"},
        // Needs 11 with decimals, 8 without, body of 6: the picture's length in "*".
        {2000000000, "_$###.##", "********"},
        // The prefix is part of what is right-justified in the body.
        {5, "_$###.##", " $0.05"},
        // "$$" is "$#".
        {123456, "$$######.##", "   $1234.56"},
        {-123456, "$$######.##", "  -$1234.56"},
        // A point that ends the body: whole units and a point.
        {123456, "########.", "    1235."},
        {-150, "########.", "      -2."},
        {99999999, "######.", "*******"},  // no decimals to give up
        // No point: rounded whole units.
        {123449, "#######", "   1234"},
        {-5000, "$#####", "  -$50"},
        // Dropping the decimals, then the "$" as well.
        {123456700, "$###.##", "1234567"},
        {-123456700, "$###.##", "*******"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_cents(c.cents, c.picture), c.expected) << c.cents << " " << c.picture;
}

TEST(ParseCents, DecimalsAndDigits) {
    struct Case {
        const char* text;
        int32_t cents;
    } cases[] = {
        {"12.", 1200},
        {".5", 50},
        {"-3.25", -325},
        {"$1,250", 1},  // digits stop at the comma
        {"12.5", 1250},
        {"12.345", 1234},  // third decimal dropped, not rounded
        {"  $42  ", 4200},
        {"-$5", -500},
        {"$-5", -500},
        {"", 0},
        {"abc", 0},
        {"19999999.99", 1999999999},
        {"1.2.3", 12},  // the text ends two characters after the first point,
    };
    for (const auto& c : cases) {
        bool over = true;
        EXPECT_EQ(parse_cents(c.text, &over), c.cents) << c.text;
        EXPECT_FALSE(over) << c.text;
    }
}

TEST(ParseCents, LimitGivesZero) {
    const char* over_texts[] = {"20000000", "20000000.00", "$25000000", "99999999999999999999",
                                "-20000000", "-99999999999"};
    for (const char* text : over_texts) {
        bool over = false;
        EXPECT_EQ(parse_cents(text, &over), 0) << text;
        EXPECT_TRUE(over) << text;
    }
    EXPECT_EQ(kCentsLimitMessage, "Amount must be less than 20,000,000.00");
}

TEST(ParseDouble, StopsAtFirstMisfit) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1.2.3", 1.2}, {".", 0.0}, {"", 0.0}, {" $12.50 ", 12.5}, {"-3", -3.0}, {"+4.5", 4.5},
        {"1e3", 1000.0}, {"2.5E-1", 0.25}, {"7e", 7.0}, {".25", 0.25}, {"5.", 5.0},
        {"inf", 0.0}, {"0x10", 0.0},  // only decimal notation
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(parse_double(c.text), c.value) << c.text;
    EXPECT_GT(parse_double("1e999"), 1e300);
    EXPECT_EQ(parse_double("1e-999"), 0.0);
}

TEST(ParseIntegers, TrimmedAndSaturated) {
    EXPECT_EQ(parse_long("  123abc"), 123);
    EXPECT_EQ(parse_long("-45"), -45);
    EXPECT_EQ(parse_long("99999999999"), INT32_MAX);
    EXPECT_EQ(parse_long("-99999999999"), INT32_MIN);
    EXPECT_EQ(parse_int(" 30 "), 30);
    EXPECT_EQ(parse_int("40000"), 32767);
    EXPECT_EQ(parse_int("-40000"), -32768);
    EXPECT_EQ(parse_int("x1"), 0);
}

TEST(FormatDouble, WidthsAndStars) {
    struct Case {
        double value;
        const char* prefix;
        const char* format;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {12.5, "", "", "", "12.50"},  // empty format: %9.2f without leading blanks
        {1234.5678, "", "%10.3f", "", "  1234.568"},
        {12345678901.0, "", "%10.2f", "", "**********"},
        {5.0, "$", "%5.1f", "%", "$  5.0%"},
        {1.0, "0123456789012345678901", "%3.0f", "", "01234567890123456789"},  // cut at 20
        {3.0, "", "%d", "", "3.00"},  // not a floating conversion: the default
        {3.0, "", "%f %f", "", "3.00"},
        {2.5, "", "%.1f", "", "2.5"},  // no width, no stars
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_double(c.value, c.prefix, c.format, c.suffix), c.expected) << c.format;
}

// Fixed formats are written without printf: the text must be printf's for
// every value, halfway cases and extremes included.
TEST(FormatDouble, FixedFormatsGivePrintfsText) {
    std::vector<double> values = {0.0, -0.0, 0.005, 0.015, 0.125, 0.375, 2.675, -2.675, 1.005, 0.5, 1.5, 2.5,
                                  -0.5, 999999.995, 1e15 + 0.5, 123456789.125, 1e20, -1e22, 5e-324,
                                  2.2250738585072014e-308, 1.7976931348623157e308, 314356.0, 47156.25f};
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;  // [0, 1)
        const double magnitude = std::pow(10.0, static_cast<int>(seed % 19) - 6);
        double v = (unit - 0.5) * magnitude;
        if (i % 3 == 0) v = static_cast<float>(v);  // a stored Dollar amount
        if (i % 5 == 0) v = std::round(v * 1000.0) / 1000.0 + 0.0005;  // near a cent's halfway point
        values.push_back(v);
    }
    const char* formats[] = {"%.2f", "%9.2f", "%12.0f", "%.0f", "%310.3f", "%1.1f", "%20.10f", "%.17f",
                             "%09.2f", "%-9.2f", "%+9.2f"};  // flags: printf itself
    for (const char* format : formats) {
        for (const double v : values) {
            std::vector<char> buffer(static_cast<size_t>(std::snprintf(nullptr, 0, format, v)) + 1);
            std::snprintf(buffer.data(), buffer.size(), format, v);
            std::string expected(buffer.data());
            const char* w = format + 1;
            while (*w != '\0' && std::string_view("-+ #0").find(*w) != std::string_view::npos) ++w;
            int width = std::atoi(w);  // "%.2f": 0, no width
            // Wider than the width: stars, as for every format (widths over 200 count as 200).
            width = std::min(width, 200);
            if (width > 0 && expected.size() > static_cast<size_t>(width)) expected = std::string(static_cast<size_t>(width), '*');
            if (expected.size() > 20) expected.resize(20);  // the text is cut at 20 characters
            ASSERT_EQ(format_double(v, "", format, ""), expected) << format << " of " << v;
        }
    }
    EXPECT_EQ(format_double(1e300, "", "", ""), "10000000000000000525");  // the default, %9.2f, cut at 20
}

TEST(IsNumericText, OnlyAmountCharacters) {
    struct Case {
        const char* text;
        bool numeric;
    } cases[] = {
        {"  -$12.50 ", true}, {"1,000", false}, {"", false}, {"   ", false},
        {"12a", false}, {".", true}, {"1 2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_numeric_text(c.text), c.numeric) << c.text;
}

TEST(YesNoText, ThreeCharacters) {
    EXPECT_EQ(yes_no_text(true), "Yes");
    EXPECT_EQ(yes_no_text(false), "No ");
}

}  // namespace
}  // namespace orvek
