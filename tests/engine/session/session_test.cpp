// The session's register, month and table operations: each goes through
// the session's io and date context, and what the screens save reaches the
// files.
#include "session/session.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/register_fixture.h"
#include "support/tax_file_rig.h"
#include "util/dates.h"
#include "util/text.h"

namespace orvek::test {
namespace {

class SessionRegister : public RegisterFileTest {
protected:
    void SetUp() override {
        RegisterFileTest::SetUp();
        write(sample_description());
        ASSERT_EQ(load(), RegisterOutcome::Loaded);
        session.io = &io;
        session.dates.register_year = 1990;
        ASSERT_TRUE(clock_set_date(clock, {1990, 7, 3}));
    }
    // The register as a fresh load reads it from the file.
    void reload() {
        reset();
        ASSERT_EQ(load(), RegisterOutcome::Loaded);
        load_loans_savings(reg);
    }
    RecordingIo io;
    Clock clock;
};

TEST_F(SessionRegister, EditsReachTheFileWhenTheScreensSaveThem) {
    int named = 0;
    ASSERT_TRUE(name_category(session, kKindExpense, 1, "Groceries", &named));
    EXPECT_EQ(named, 1);
    ASSERT_TRUE(set_account_balance(session, 1, "12.34"));
    ASSERT_TRUE(set_account_date(session, clock, 1, "2/3/90"));
    load_loans_savings(reg);
    EXPECT_TRUE(set_loan_field(session, clock, LoanKind::Loan, 1, LoanField::Rate, "9", reg.today));
    const std::vector<uint8_t> before = file_bytes();
    save_categories(session, true);
    save_accounts(session);
    save_loans(session);
    EXPECT_NE(file_bytes(), before);
    EXPECT_TRUE(io.messages.empty()) << io.joined();

    reload();
    EXPECT_EQ(trim(name_at_position(reg, kKindExpense, 1)), "Groceries");
    const AccountRecord& checking = reg.accounts[account_at_position(reg, 1)];
    EXPECT_EQ(checking.confirmed_balance, 1234);
    EXPECT_EQ(checking.confirmed_date, to_day_number(1990, 2, 3)) << "read in the session's date context";
    EXPECT_EQ(reg.loans.entries[loan_entry_number(LoanKind::Loan, 1)].rate, 9.0);
}

TEST_F(SessionRegister, RefusalsAreToldThroughTheSessionAndNothingIsSaved) {
    const std::vector<uint8_t> before = file_bytes();
    int named = -1;
    // The first of the three reserved expenses after Food and Rent.
    EXPECT_FALSE(name_category(session, kKindExpense, 3, "Other", &named));
    EXPECT_EQ(io.of(MessageKind::Warning).size() + io.of(MessageKind::Error).size(), 1u) << io.joined();
    EXPECT_TRUE(messages.empty()) << "not through the register data's own io";
    EXPECT_FALSE(set_loan_field(session, clock, LoanKind::Savings, 1, LoanField::Rate, "120", reg.today));
    EXPECT_EQ(io.of(MessageKind::Error).back(), std::string(kLoanRateRefusal));
    save_categories(session, false);
    EXPECT_EQ(file_bytes(), before) << "nothing changed, nothing written";
}

TEST(SessionMonths, TheMonthsPromptKeepsTheTextAndReadsTheMonths) {
    Session s;
    offer_months_text(s, "Jan:Jun");
    EXPECT_EQ(s.reg.months.months_with_actual, "Jan:Jun");
    for (int m = 1; m <= 12; ++m) EXPECT_FALSE(s.reg.months.actual[m]) << "only offered";

    std::string bad;
    ASSERT_TRUE(read_actual_months(s, "Jan:Mar,Jun", &bad));
    const bool expected[13] = {false, true, true, true, false, false, true};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(s.reg.months.actual[m], expected[m]) << m;

    EXPECT_FALSE(read_actual_months(s, "Feb,13", &bad));
    EXPECT_EQ(bad, "13");
    EXPECT_EQ(s.reg.months.months_with_actual, "Feb,13") << "offered again as typed";
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(s.reg.months.actual[m], expected[m]) << m << ": left as they were";
}

TEST(SessionTables, TableChangesGoThroughTheSessionAndReachTheFile) {
    testing::TaxFolder folder;
    TaxFileDescription d;
    d.forms.push_back(BuiltForm{"F", true, true, {testing::built_line("l", {testing::built_cell("A", 10, "1")})}});
    std::string error;
    ASSERT_TRUE(build_tax_file(folder.path(), d, error)) << error;
    {
        testing::OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        f.io.texts = {"RATES"};
        const int t = create_table(f.session);
        ASSERT_EQ(t, 1) << f.io.joined();
        store_table_entry(f.session, t, 20, 1, "1000");
        store_table_entry(f.session, t, 20, 2, "100");
        EXPECT_TRUE(finish_table(f.session, t));
        bool marked = true;
        EXPECT_TRUE(finish_table_changes(f.session, &marked));
        EXPECT_FALSE(marked) << "no cell uses the table";
    }
    testing::OpenTaxFile back;
    ASSERT_TRUE(back.open(folder.path()));
    ASSERT_EQ(table_count(back.tf), 1);
    EXPECT_EQ(back.tf.tables[1].name, "RATES");
    EXPECT_EQ(back.tf.tables[1].taxable[19], 1000.0f);
    EXPECT_EQ(back.tf.tables[1].taxes[19], 100.0f);
}

}  // namespace
}  // namespace orvek::test
