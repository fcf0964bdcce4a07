// Exact cents: amounts held to the cent and figures read as decimals.
#include "util/exact_amounts.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>

namespace orvek {
namespace {

TEST(ExactAmounts, ToTheCentAndToTheDollar) {
    const struct {
        double v;
        bool whole;
        double held;
    } cases[] = {
        {721449.99, false, 721449.99},
        {0.1 + 0.2, false, 0.3},               // 0.30000000000000004
        {1.005, false, 1.01},                  // 1.00499999999999989 as a double
        {-1.005, false, -1.01},
        {0.125, false, 0.13},                  // halves away from zero
        {-0.125, false, -0.13},
        {0.124999, false, 0.12},
        {99999999.99, false, 99999999.99},
        {-99999999.994, false, -99999999.99},
        {4.35 * 100 + 0.5, true, 436},         // 435.49999999999994
        {2.5, true, 3},
        {-2.5, true, -3},
        {0.4999994, true, 0},
        {0.4999996, true, 1},                  // 0.500000 in millionths
        {1e12 + 0.015, false, 1000000000000.02},  // past millionths: the cents of the double
        {1e12 + 0.4, true, 1e12},
        {1e15 + 0.25, false, 1e15 + 0.25},     // past 2^53 cents: as it is
        {1e39, false, FLT_MAX},
        {-1e39, true, -FLT_MAX},
        {INFINITY, false, FLT_MAX},
        {NAN, false, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(exact_amount(c.v, c.whole), c.held) << c.v << (c.whole ? " whole" : "");
    // Round Off leaves the sign on a zero, as without exact cents.
    EXPECT_TRUE(std::signbit(exact_amount(-0.3, true)));
    EXPECT_FALSE(std::signbit(exact_amount(0.3, true)));
}

// Every count of cents over the range the cells show is held as the double
// nearest it, and a sum of two of them computed in double precision is held
// as their exact sum.
TEST(ExactAmounts, EveryCentOfTheRangeAndTheirSums) {
    std::mt19937_64 random(2023u);
    constexpr int64_t kRange = 9999999999;  // 99,999,999.99 in cents
    for (int i = 0; i < 200000; ++i) {
        const int64_t a = static_cast<int64_t>(random() % (2 * kRange + 1)) - kRange;
        const int64_t b = static_cast<int64_t>(random() % (2 * kRange + 1)) - kRange;
        const double da = static_cast<double>(a) / 100.0, db = static_cast<double>(b) / 100.0;
        ASSERT_EQ(exact_amount(da, false), da) << a;
        ASSERT_EQ(std::llround(exact_amount(da, false) * 100.0), a) << a;
        ASSERT_EQ(exact_amount(da + db, false), static_cast<double>(a + b) / 100.0) << a << " + " << b;
        ASSERT_EQ(exact_amount(da - db, false), static_cast<double>(a - b) / 100.0) << a << " - " << b;
    }
}

TEST(ExactAmounts, ComparisonsAndDecimals) {
    const struct {
        double a, b;
        int order;
    } cases[] = {
        {0.1 + 0.2, 0.3, 0}, {4.35 * 100, 435, 0}, {0.3, 0.1 + 0.2, 0}, {0.300001, 0.3, 1}, {-0.000001, 0, -1},
        {0.0000004, 0, 0},   // below a millionth: the same decimal
        {1e10, 1e10 + 0.5, -1}, {NAN, 1, 2}, {1, NAN, 2}, {INFINITY, 1e300, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(compare_exact(c.a, c.b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(exact_decimal(4.35 * 100), 435.0);
    EXPECT_EQ(exact_decimal(0.3 * 3 - 0.9 + 0.1), 0.1);
    EXPECT_EQ(exact_decimal(1e12 + 0.1), 1e12 + 0.1);  // past millionths: as it is
    int64_t m = 0;
    EXPECT_TRUE(to_millionths(-2.0000005, m));
    EXPECT_EQ(m, -2000001);
    EXPECT_FALSE(to_millionths(kMillionthsLimit, m));
    EXPECT_FALSE(to_millionths(NAN, m));
    EXPECT_EQ(round_millionths(-2500000, kMillionthsPerDollar), -3);
    EXPECT_EQ(round_millionths(2499999, kMillionthsPerDollar), 2);
    EXPECT_EQ(round_millionths(125000, kMillionthsPerCent), 13);
}

}  // namespace
}  // namespace orvek
