// The register screens on the headless device: the month choice with its
// confirmation table, and the screen shown when TELMIR.REG is not there.
#include "register/months_screen.h"
#include "support/register_fixture.h"
#include "support/headless_ui.h"

namespace orvek::test {
namespace {

using Screen = HeadlessUi;

// A row of the screen's shadow buffer, 80 characters.
std::string screen_row(const Ui& ui, int r) {
    std::string text;
    for (int c = 1; c <= kScreenCols; ++c) text += static_cast<char>(read_char(ui, r, c));
    return text;
}

TEST(MonthChoiceScreen, ConfirmationTableThenYes) {
    Screen s("Jan:Mar,Jun<Enter><snap>Y");
    Session session;
    RegisterData& reg = session.reg;
    reg.io = &s.io;
    ASSERT_TRUE(choose_actual_months(session, s.ui));
    EXPECT_EQ(reg.months.months_with_actual, "Jan:Mar,Jun");
    // The question's box has gone: the table is on the screen as drawn.
    ASSERT_EQ(s.dev->dumps().size(), 1u);
    EXPECT_NE(screen_row(s.ui, 1).find(" Actual vs. Budget category amounts for Tax calculation/projection "), std::string::npos);
    EXPECT_EQ(screen_row(s.ui, 3).substr(20, 5), "Month");
    EXPECT_EQ(screen_row(s.ui, 3).substr(37, 6), "ACTUAL");
    EXPECT_EQ(screen_row(s.ui, 3).substr(52, 6), "BUDGET");
    struct Row {
        int month;
        const char* name;
        bool actual;
    } rows[] = {{1, "January", true}, {3, "March", true}, {4, "April", false}, {6, "June", true}, {12, "December", false}};
    for (const Row& r : rows) {
        std::string line = screen_row(s.ui, 3 + r.month);
        EXPECT_EQ(line.substr(19, std::string(r.name).size()), r.name);
        EXPECT_EQ(line.substr(r.actual ? 37 : 52, 5), "- * -") << r.name;
        EXPECT_EQ(line.substr(r.actual ? 52 : 37, 5), "     ") << r.name;
    }
    EXPECT_NE(s.dev->dumps()[0].find("Are these correct?"), std::string::npos);
}

TEST(MonthChoiceScreen, BadMonthAsksAgainAndEscapeGivesUp) {
    // "13" is refused with its message; the field comes back with the text
    // typed; No on the table asks again; Escape ends without a choice.
    Screen s("13<Enter><snap><Enter><snap><BS><BS>Feb<Enter>N<Esc>");
    Session session;
    RegisterData& reg = session.reg;
    reg.io = &s.io;
    reg.months.actual[5] = true;
    EXPECT_FALSE(choose_actual_months(session, s.ui));
    ASSERT_EQ(s.dev->dumps().size(), 2u);
    EXPECT_NE(s.dev->dumps()[0].find("Can't interpret month: 13"), std::string::npos) << s.dev->dumps()[0];
    EXPECT_NE(s.dev->dumps()[1].find("Months with ACTUAL category amts: 13"), std::string::npos) << s.dev->dumps()[1];
    // The last parsed choice (February) stays, though it was not confirmed.
    EXPECT_TRUE(reg.months.actual[2]);
    EXPECT_FALSE(reg.months.actual[5]);
}

TEST_F(RegisterFileTest, ProceedWithoutScreenBeforeTheQuestion) {
    Screen s("");
    // The screen as it stands when the question is asked; then Yes.
    struct AtTheQuestion : ForwardingIo {
        Ui& ui;
        std::vector<std::string> rows;
        uint8_t plain = 0, emphasis = 0;
        AtTheQuestion(UserIo& inner, Ui& u) : ForwardingIo(inner), ui(u) {}
        Answer yes_no(const YesNoQuestion&) override {
            for (int r = 1; r <= kScreenRows; ++r) rows.push_back(screen_row(ui, r));
            plain = read_attr(ui, 8, 40);
            emphasis = read_attr(ui, 14, 40);
            return Answer::Yes;
        }
        FileOutcome locate_file(FileRequest& request) override { return open_located(request); }
    } io(s.io, s.ui);
    reg.io = &io;
    load();
    const std::vector<std::string>& rows = io.rows;
    const uint8_t plain = io.plain, emphasis = io.emphasis;
    EXPECT_FALSE(reg.register_loaded);
    ASSERT_EQ(rows.size(), 25u);
    struct Row {
        int row;
        const char* text;
    } lines[] = {
        {8, " If you proceed without making TELMIR.REG available you will "},
        {10, " be able to use the tax calculation capability, however you will not "},
        {12, " be able to pick up budget or actual amounts from the TELMIR categories. "},
        {14, " Strike <Escape> to quit ORVEK. "},
    };
    for (const Row& l : lines) EXPECT_NE(rows[l.row - 1].find(l.text), std::string::npos) << l.row;
    EXPECT_EQ(rows[8], std::string(80, ' '));  // the rows between stay blank
    EXPECT_NE(emphasis, plain);  // the last line in the emphasis colour
}

TEST_F(RegisterFileTest, ProceedWithoutQuestionOnTheDevice) {
    // No, then (the file still missing) Escape: the program ends.
    Screen s("N<Esc>");
    PlainFilesIo io(s.io);
    reg.io = &io;
    load();
    EXPECT_FALSE(reg.register_loaded);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(s.dev->remaining(), 0u);
}

TEST_F(RegisterFileTest, YearLineOnRow16) {
    RegisterDescription d = sample_description();
    d.fiscal_last_month = 6;
    write(d);
    Screen s("");
    reg.io = &s.io;
    load();
    ASSERT_TRUE(reg.register_loaded);
    std::string row16;
    for (int c = 1; c <= 80; ++c) row16 += static_cast<char>(read_char(s.ui, 16, c));
    EXPECT_NE(row16.find("July 1989 - June 1990"), std::string::npos) << row16;
    close_register_file(reg);
}

}  // namespace
}  // namespace orvek::test
