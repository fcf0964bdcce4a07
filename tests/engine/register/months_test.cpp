#include "support/register_fixture.h"

namespace orvek::test {
namespace {

std::string flags_text(const bool (&f)[13]) {
    std::string s;
    for (int m = 1; m <= 12; ++m) s += f[m] ? 'A' : '-';
    return s;
}

TEST(MonthList, ParsesNamesNumbersAndRanges) {
    struct Row {
        const char* text;
        const char* flags;  // January .. December, A = actual
    } rows[] = {
        {"Jan:Mar,Jun", "AAA--A------"},
        {"1+2+3", "AAA---------"},
        {"", "------------"},                // every month budget
        {" , + ", "------------"},           // only empty tokens
        {"Nov:Feb", "-A--------A-"},         // no wrap round the year end
        {"January:December", "AAAAAAAAAAAA"},
        {"J", "A-----------"},               // the first name that agrees
        {"Ju", "-----A------"},
        {"sept", "--------A---"},
        {"  mar  :  5 ", "--AAA-------"},
        {"Oct:", "---------A--"},            // a range with nothing after it
        {"Jan:Mar:May", "AAAAA-------"},
        {"Feb+Feb+Feb", "-A----------"},
        {"Decemberxxxxx", "-----------A"},  // cut to 10 characters, agrees with Dec over 3
        // At most 12 tokens: the thirteenth (which would fail) is ignored.
        {"1,1,1,1,1,1,1,1,1,1,1,2,13", "AA----------"},
    };
    for (const Row& r : rows) {
        bool flags[13] = {true, true, true, true, true, true, true, true, true, true, true, true, true};
        std::string bad;
        EXPECT_FALSE(parse_month_list(r.text, flags, &bad)) << r.text;
        EXPECT_EQ(flags_text(flags), r.flags) << r.text;
    }
}

TEST(MonthList, ErrorsKeepThePreviousFlags) {
    struct Row {
        const char* text;
        const char* token;
    } rows[] = {
        {"13", "13"}, {"0", "0"}, {"Jan,Jam", "Jam"}, {"Mar:Xyz", "Xyz"}, {"-", "-"}, {"$3", "$3"},
        {"Jan, Qebxxxxxxxxxxxxx", "Qebxxxxxx"},  // cut to 10 characters, then trimmed
    };
    for (const Row& r : rows) {
        bool flags[13] = {};
        flags[7] = true;
        std::string bad;
        EXPECT_TRUE(parse_month_list(r.text, flags, &bad)) << r.text;
        EXPECT_EQ(bad, r.token);
        EXPECT_EQ(flags_text(flags), "------A-----") << r.text;
    }
}

TEST_F(RegisterFileTest, MonthErrorIsReportedWithItsToken) {
    reg.months.actual[2] = true;
    EXPECT_TRUE(parse_month_list(reg, "Jan,13", true));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Can't interpret month: 13");
    EXPECT_TRUE(reg.months.actual[2]);
    EXPECT_FALSE(reg.months.actual[1]);
    EXPECT_TRUE(parse_month_list(reg, "x", false));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(RegisterFileTest, TaxYearAmountsMixActualAndBudgetMonths) {
    RegisterDescription d;
    d.fiscal_last_month = 6;  // months stay calendar months in the record
    BuiltCategory c = category("Wages", 0, 10000);
    c.actual[1] = 5000;
    for (int m = 2; m <= 12; ++m) c.actual[m] = 20000 + m;
    d.incomes = {category("Other", 100, 300), c};
    d.expenses = {category("Food", 7000, 9000)};
    d.income_order = {2, 1, 3, 4};  // position 1 shows record 2 (Other), position 2 record 1 (Wages)
    d.accounts = {account("CASH", 0)};
    write(d);
    load();
    ASSERT_TRUE(reg.register_loaded);
    const int wages = income_at_position(reg, 2);
    ASSERT_EQ(wages, 1);  // position 2 shows record 1, which holds the second category
    const int other = income_at_position(reg, 1);

    struct Row {
        const char* months;
        double wages, other, food;
    } rows[] = {
        {"Jan", 1150.00, 34.00, 1060.00},  // 50.00 actual + 11 x 100.00 budget
        {"", 1200.00, 36.00, 1080.00},
        {"Jan:Dec", 50.00 + (11 * 20000 + 77) / 100.0, 12.00, 840.00},
        // A fiscal year from July: its months keep their calendar slots.
        {"Jul:Dec,Jan:Mar", 1950.62, 18.00, 900.00},
        {"Jul:Dec", 1800.57, 24.00, 960.00},
    };
    for (const Row& r : rows) {
        ASSERT_FALSE(parse_month_list(reg, r.months, true)) << r.months;
        compute_tax_year_amounts(reg);
        EXPECT_FLOAT_EQ(reg.income_tax_year[wages], static_cast<float>(r.wages)) << r.months;
        EXPECT_FLOAT_EQ(reg.income_tax_year[other], static_cast<float>(r.other)) << r.months;
        EXPECT_FLOAT_EQ(reg.expense_tax_year[1], static_cast<float>(r.food)) << r.months;
    }
    close_register_file(reg);
}

}  // namespace
}  // namespace orvek::test
