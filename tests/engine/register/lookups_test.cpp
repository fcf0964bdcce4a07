// Typed names and numbers against the register tables: the matching rule,
// positions, the excluded reserved entries and their warning.
#include "register/lookups.h"

#include "support/register_fixture.h"
#include "util/user_io.h"

namespace orvek::test {
namespace {

// The comparison runs over the shorter of the two lengths, so "sal" is judged on 3 characters and
// "Salaries" on 8, where its sixth letter, i against y, fails. Names come padded to ten with
// blanks, which is why "Salary  x" fails on its ninth character.
TEST(RegisterNameMatch, ShorterLengthDecidesAndCaseIsIgnored) {
    struct Case {
        const char* text;
        const char* name;
        bool match;
    } cases[] = {
        {"sal", "Salary    ", true},
        {"SALARY", "Salary    ", true},
        {"Salary    ", "Salary    ", true},
        {"Salary  x", "Salary    ", false},  // the blanks of the name count
        {"Salaries", "Salary    ", false},
        {"", "Salary    ", false},           // an empty text matches nothing
        {" Sal", "Salary    ", false},       // type-ahead's leading blank
        {"Salary1234567", "Salary", true},   // the shorter is the name here
    };
    for (const Case& c : cases) EXPECT_EQ(register_name_matches(c.text, c.name), c.match) << c.text << "|" << c.name;
}

class LookupTest : public RegisterFileTest {
protected:
    // Hides the base's load without arguments, hence the qualified call below. A failed ASSERT
    // here leaves only this function, not the test that called it.
    void load(RegisterDescription d) {
        write(d);
        RegisterFileTest::load();
        ASSERT_TRUE(reg.register_loaded);
    }
    RecordingIo io;
};

TEST_F(LookupTest, AmbiguousTextTakesTheLowestDisplayPosition) {
    RegisterDescription d = sample_description();
    d.expenses = {category("Groceries", 0, 0), category("GROUP", 0, 0), category("Misc", 0, 0),
                  category("Transfer", 0, 0), category("Unassigned", 0, 0)};
    // Groceries is shown first but stored as record 2, GROUP second as record 1.
    d.expense_order = {2, 1, 3, 4, 5, 6, 7};
    load(d);
    // "gro" fits both names. A scan in record order would stop at GROUP, record 1; the search goes
    // by display position and meets Groceries first. What comes back is its record number, 2, not
    // its position, 1.
    EXPECT_EQ(find_expense_category(reg, io, "gro", 0), 2);
    EXPECT_EQ(find_expense_category(reg, io, "GROU", 0), 1);
    EXPECT_EQ(find_expense_category(reg, io, "Grocer", 0), 2);
    EXPECT_EQ(find_expense_category(reg, io, "Food", 0), 0);
    EXPECT_TRUE(io.messages.empty());
}

TEST_F(LookupTest, TextIsCutToTenCharactersAndTypeAheadBlankIsStripped) {
    load(sample_description());
    EXPECT_EQ(find_income_category(reg, io, "Salary    whatever", 0), 1);
    // A leading blank fails the match itself, so the lookup has to strip it before comparing; the
    // next line does the same with two.
    EXPECT_EQ(find_income_category(reg, io, " Inter", 0), 2);
    EXPECT_EQ(find_account(reg, io, "  sav", 0), 2);
}

// The result tells two failures apart: 0 means nothing was found, without a message, and -1 that
// an entry was found but the mode refuses it, with one message. Position 10 is refused in mode 1,
// while position 9 passes mode 1 but not mode 2. "Exp10" does not stop at Exp1, because its fifth
// character meets a padding blank.
TEST_F(LookupTest, PositionsAndTheReservedEntriesOfEachMode) {
    RegisterDescription d = sample_description();
    d.expenses.clear();
    for (int k = 1; k <= 10; ++k) d.expenses.push_back(category("Exp" + std::to_string(k), 0, 0));
    load(d);
    struct Case {
        const char* text;
        int mode;
        int result;
    } cases[] = {
        {"3", 2, 3}, {"7", 2, 7}, {"$7", 2, 7}, {"8", 1, 8}, {"10", 0, 10}, {"10", 1, -1}, {"11", 0, 0},
        {"0", 0, 0}, {"Exp10", 1, -1}, {"exp9", 2, -1}, {"Exp9", 1, 9},
    };
    for (const Case& c : cases) {
        io.messages.clear();
        EXPECT_EQ(find_expense_category(reg, io, c.text, c.mode), c.result) << c.text << " mode " << c.mode;
        EXPECT_EQ(io.messages.size(), c.result < 0 ? 1u : 0u) << c.text;
    }
    io.messages.clear();
    EXPECT_EQ(find_expense_category(reg, io, "9", 2), -1);
    ASSERT_EQ(io.of(MessageKind::Warning).size(), 1u);
    EXPECT_EQ(io.of(MessageKind::Warning)[0], "Category \"Exp9\" is not allowed here.");
    // The last income is excluded by mode 2 only.
    io.messages.clear();
    EXPECT_EQ(find_income_category(reg, io, "Other", 2), -1);
    EXPECT_EQ(find_income_category(reg, io, "Other", 1), 3);
}

TEST_F(LookupTest, AccountsTakeShortNumbersAndRefuseCashInMode6) {
    load(sample_description());
    EXPECT_EQ(find_account(reg, io, "2", 0), 2);
    EXPECT_EQ(find_account(reg, io, "3", 5), 3);
    EXPECT_TRUE(io.messages.empty());
    // CASH stands at position 3, so the mode refuses it by number as well as by name.
    EXPECT_EQ(find_account(reg, io, "3", 6), -1);
    EXPECT_EQ(find_account(reg, io, "cash", 6), -1);
    ASSERT_EQ(io.of(MessageKind::Warning).size(), 2u);
    EXPECT_EQ(io.of(MessageKind::Warning)[0], "\"CASH\" account is not allowed here.");
    // Four characters or more are a name, never a position.
    EXPECT_EQ(find_account(reg, io, "0002", 0), 0);
}

TEST_F(LookupTest, UndefinedPositionsAreSkipped) {
    load(sample_description());
    reg.incomes[income_at_position(reg, 2)].defined = 0;  // position 2 holds no category
    EXPECT_FALSE(defined_at_position(reg, kKindIncome, 2));
    // The position still exists, but with its record undefined the number counts as not found: 0,
    // not -1.
    EXPECT_EQ(find_income_category(reg, io, "2", 0), 0);
    EXPECT_EQ(name_at_position(reg, kKindIncome, 9), std::string(10, ' '));
    EXPECT_EQ(name_at_position(reg, kKindAccount, 3), "CASH      ");
}

}  // namespace
}  // namespace orvek::test
