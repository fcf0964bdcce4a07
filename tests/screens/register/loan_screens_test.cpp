// The loan and savings analysis screens on the headless device, over a
// register file built for the test: the figures shown, moving, editing and
// its refusals, writing back only the edited record; and TELMIR.REG found
// through the file-location dialog.
#include "register/loan_screens.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "register/register_builder.h"
#include "support/register_fixture.h"
#include "support/headless_ui.h"
#include "util/text.h"

namespace orvek::test {
namespace {

// The screen at one moment: characters and attributes, rows 1..25 as 0..24.
struct Shot {
    std::vector<std::string> text, attrs;
};

Shot take_shot(const Ui& ui) {
    Shot shot;
    for (int r = 1; r <= kScreenRows; ++r) {
        std::string text, attrs;
        for (int c = 1; c <= kScreenCols; ++c) {
            text += static_cast<char>(read_char(ui, r, c));
            attrs += static_cast<char>(read_attr(ui, r, c));
        }
        shot.text.push_back(text);
        shot.attrs.push_back(attrs);
    }
    return shot;
}

bool on_screen(const Shot& shot, const std::string& text) {
    for (const std::string& row : shot.text)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

// A screen run in steps: each time the program waits for a key the screen
// is kept and the next step's keys are typed. With the steps used up, Esc
// (now and then Enter) is typed until the screen has gone.
struct Session : HeadlessUi {
    std::vector<std::string> steps;
    size_t next = 0;
    std::vector<Shot> shots;  // shots[k]: the screen before steps[k]
    int escapes = 0;

    explicit Session(std::vector<std::string> keys)
        : HeadlessUi("", {.clear = true, .options = when_waiting([this](HeadlessDevice& d) { waiting(d); })}),
          steps(std::move(keys)) {}

    void waiting(HeadlessDevice& d) {
        shots.push_back(take_shot(ui));
        std::string error;
        if (next < steps.size()) {
            EXPECT_TRUE(d.add_script(steps[next++], error)) << error;
            return;
        }
        // Esc leaves the screen and cancels a field; a message box
        // left open by a fault needs Enter.
        if (++escapes > 30) {
            ADD_FAILURE() << "the screen does not end";
            std::abort();  // it would wait for ever
        }
        d.add_script(escapes % 3 == 0 ? "<Enter>" : "<Esc>", error);
    }
};

// Cells of the analysis screen found from its own labels and headings.
struct Layout {
    const Shot& shot;
    int label_col = -1;  // 0-based
    int entry_col = -1;  // first entry column, 0-based

    explicit Layout(const Shot& s, bool savings = false) : shot(s) {
        const std::string heading = savings ? "-------------- Savings Specification -------------"
                                            : "--------------- Loan Specification ---------------";
        const std::string first = savings ? "Account Name" : "Loan Name";
        for (const std::string& row : shot.text) {
            if (size_t at = row.find(heading); at != std::string::npos) entry_col = int(at);
            if (size_t at = row.find(first); at != std::string::npos) label_col = int(at);
        }
    }
    int row_of(const std::string& label) const {
        for (size_t r = 0; r < shot.text.size(); ++r)
            if (label_col >= 0 && shot.text[r].substr(label_col, 20) == pad_or_cut(label, 20)) return int(r);
        return -1;
    }
    int col_of(int column) const { return entry_col + 13 * (column - 1); }
    // The 12 characters of an entry column (1..4) on a label's row.
    std::string cell(const std::string& label, int column) const {
        int r = row_of(label);
        if (r < 0 || entry_col < 0) return "<no row " + label + ">";
        return shot.text[r].substr(col_of(column), 12);
    }
    std::string value(const std::string& label, int column) const { return trim(cell(label, column)); }
    // "label/column" of the highlighted cell, or "none".
    std::string cursor(uint8_t highlight) const {
        const char* labels[] = {"Loan Name", "Account Name", "Original Date", "Original Principal",
                                "Term (# of payments)", "Payment Amount", "Interest (% annual)",
                                "# Payments per year", "Date"};
        std::string found = "none";
        for (const char* label : labels) {
            int r = row_of(label);
            if (r < 0) continue;
            for (int c = 1; c <= 4; ++c)
                if (static_cast<uint8_t>(shot.attrs[r][col_of(c)]) == highlight)
                    found = std::string(label) + "/" + std::to_string(c);
        }
        return found;
    }
};

class AnalysisTest : public RegisterFileTest {
protected:
    void SetUp() override {
        RegisterFileTest::SetUp();
        jan1 = to_day_number(1990, 1, 1);
        today = to_day_number(1990, 7, 3);  // 183 days on: 6 monthly payments made
        ASSERT_TRUE(clock_set_date(clock, {1990, 7, 3}));
        dates.register_year = 1990;
        desc = sample_description();
        desc.loans[0] = {"Car", jan1, 12, 1000000, 12.0f, 0, 12};
        desc.loans[1] = {"Zero", jan1, 12, 120000, 0.0f, 0, 12};
        desc.loans[2] = {"Open", jan1, 0, 50000, 5.0f, 0, 12};  // no term: incomplete
        desc.loans[4] = {"Boat", jan1, 24, 240000, 0.0f, 0, 12};
        desc.savings[0] = {"College", jan1, 0, 100000, 6.0f, 10000, 12};
    }
    void open() {
        write(desc);
        before = file_bytes();
        reg.today = today;
        ASSERT_EQ(open_register_file(reg), RegisterOutcome::Loaded);
        load_loans_savings(reg);
    }
    bool run_loans(Session& s) {
        reg.io = &s.io;
        session.io = &s.io;
        return loan_analysis(s.ui, session, AnalysisEnv{clock, today});
    }
    bool run_savings(Session& s) {
        reg.io = &s.io;
        session.io = &s.io;
        return savings_analysis(s.ui, session, AnalysisEnv{clock, today});
    }
    // Byte offsets where the file now differs from the file as built.
    std::vector<size_t> changed_bytes() {
        journal_close(reg.disk);
        return differences(before, file_bytes());
    }
    LoanEntry on_file(LoanKind kind, int n) {
        journal_close(reg.disk);
        std::vector<uint8_t> bytes = file_bytes();
        LoanEntry e;
        size_t at = static_cast<size_t>(loan_record_offset(kind, n));
        if (bytes.size() >= at + kLoanRecordSize) decode_loan(bytes.data() + at, e);
        return e;
    }
    uint8_t highlight(const Session& s) const { return role_attr(s.ui, kRoleHighlight); }

    int jan1 = 0, today = 0;
    Clock clock;
    DateContext& dates = session.dates;
    RegisterDescription desc;
    std::vector<uint8_t> before;
};

TEST_F(AnalysisTest, LoanFiguresAtTodayAndEscapeRestoresTheScreen) {
    open();
    Session s({});
    put_str(s.ui, 12, 30, role_attr(s.ui, kRoleBackground), "UNDER THE BOX");
    EXPECT_FALSE(run_loans(s));
    ASSERT_GE(s.shots.size(), 1u);
    const Shot& shot = s.shots[0];
    EXPECT_TRUE(on_screen(shot, " Loan Analysis "));
    EXPECT_TRUE(on_screen(shot, "--------------- Calculation Results ---------------"));
    EXPECT_FALSE(on_screen(shot, "UNDER THE BOX"));
    Layout l(shot);
    ASSERT_GE(l.entry_col, 0);
    ASSERT_GE(l.label_col, 0);
    struct Row {
        const char* label;
        int column;
        const char* expected;
    } rows[] = {
        {"Loan Name", 1, "Car"},
        {"Original Date", 1, "Jan 1, 1990"},
        {"Original Principal", 1, "$10000.00"},
        {"Term (# of payments)", 1, "12"},
        {"Interest (% annual)", 1, "12.000"},
        {"# Payments per year", 1, "12"},
        {"Date", 1, "Jul 3, 1990"},
        // 12 % a year over 12 monthly payments: 888.49 each (rounded).
        {"Payment (each)", 1, "$888.49"},
        {"# payments made", 1, "6"},
        {"Payments (total)", 1, "$10661.88"},
        {"Interest (total)", 1, "$661.88"},
        // Payments 1..11 fall in 1990 (Dec 31 is 364 days on).
        {"Interest (this year)", 1, "$653.08"},
        {"Balance (as of Date)", 1, "$5149.21"},
        // 1200.00 at 0 % over 12: 100.00 each, 600.00 left after 6.
        {"Payment (each)", 2, "$100.00"},
        {"# payments made", 2, "6"},
        {"Interest (total)", 2, "$0.00"},
        {"Balance (as of Date)", 2, "$600.00"},
        // An incomplete loan shows its terms but no results.
        {"Loan Name", 3, "Open"},
        {"Original Principal", 3, "$500.00"},
        {"Payment (each)", 3, ""},
        {"Balance (as of Date)", 3, ""},
        // An unnamed slot shows nothing.
        {"Original Principal", 4, ""},
        {"Interest (% annual)", 4, ""},
        {"Balance (as of Date)", 4, ""},
    };
    for (const Row& r : rows) EXPECT_EQ(l.value(r.label, r.column), r.expected) << r.label << " / " << r.column;
    EXPECT_EQ(l.cursor(highlight(s)), "Loan Name/1");
    // Esc has put back what was under the box, and nothing was written.
    EXPECT_TRUE(on_screen(take_shot(s.ui), "UNDER THE BOX"));
    EXPECT_EQ(s.ui.boxes.current, -1);
    EXPECT_TRUE(changed_bytes().empty());
}

TEST_F(AnalysisTest, SavingsFiguresAtToday) {
    open();
    Session s({});
    EXPECT_FALSE(run_savings(s));
    ASSERT_GE(s.shots.size(), 1u);
    const Shot& shot = s.shots[0];
    EXPECT_TRUE(on_screen(shot, " Savings Analysis "));
    Layout l(shot, true);
    struct Row {
        const char* label;
        const char* expected;
    } rows[] = {
        {"Account Name", "College"},
        {"Payment Amount", "$100.00"},
        {"Interest (% annual)", "6.000"},
        {"# payments made", "6"},
        {"Payments (to date)", "$600.00"},
        // 1000.00 and six deposits of 100.00 at 0.5 % a month.
        {"Balance (as of Date)", "$1637.92"},
        {"Interest (to date)", "$37.92"},
        {"Interest (this year)", "$84.31"},
    };
    for (const Row& r : rows) EXPECT_EQ(l.value(r.label, 1), r.expected) << r.label;
    EXPECT_EQ(l.row_of("Term (# of payments)"), -1);
    EXPECT_EQ(l.row_of("Loan Name"), -1);
}

TEST_F(AnalysisTest, MovingStaysOnTheInputRowsAndReachesEntriesFiveToEight) {
    open();
    Session s({"<Up>", "<Down><Down><Down><Down><Down><Down><Down>", "<Left>", "<Right><Right><Right><Right>",
               "<Tab><Tab><Tab><Tab>", "<S-Tab><S-Tab><S-Tab><S-Tab>", "<PgUp>", "<PgDn>", "<PgDn>"});
    run_loans(s);
    ASSERT_GE(s.shots.size(), 10u);
    struct Step {
        const char* cursor;
        const char* first_name;  // name in entry column 1: tells which four are shown
    } expected[] = {
        {"Loan Name/1", "Car"},  // at the start
        {"Loan Name/1", "Car"},  // Up at the name beeps
        {"Date/1", "Car"},       // 6 Downs move, the 7th beeps
        {"Date/1", "Car"},       // Left at entry 1 beeps
        {"Date/1", "Boat"},      // the 4th Right goes on to entry 5
        {"Date/4", "Boat"},      // Tab to entry 8, the 4th beeps
        {"Date/4", "Car"},       // Shift-Tab back over the group edge to entry 4
        {"Date/4", "Car"},       // PgUp in the first four beeps
        {"Date/4", "Boat"},      // PgDn: entry 8
        {"Date/4", "Boat"},      // a second PgDn beeps
    };
    for (size_t k = 0; k < std::size(expected); ++k) {
        Layout l(s.shots[k]);
        EXPECT_EQ(l.cursor(highlight(s)), expected[k].cursor) << "shot " << k;
        EXPECT_EQ(l.value("Loan Name", 1), expected[k].first_name) << "shot " << k;
    }
    EXPECT_EQ(s.dev->beep_count(), 6);
}

// Rows in the rate field of the 12 % loan (10000.00 over 12 months).
TEST_F(AnalysisTest, RateMustBeBetweenZeroAndHundred) {
    struct Case {
        const char* typed;
        bool accepted;
        float rate;       // afterwards
        int32_t payment;  // afterwards, cents
    } cases[] = {
        {"100.01", false, 12.0f, 88849},
        {"-1", false, 12.0f, 88849},
        {"100", true, 100.0f, 134996},  // both ends are allowed
        {"0", true, 0.0f, 83333},
        {"12.5", true, 12.5f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        reset();
        open();
        std::vector<std::string> steps = {std::string("<Down><Down><Down><Down>") + c.typed + "<Enter>"};
        if (!c.accepted) steps.push_back("<Enter>");  // the message
        Session s(steps);
        EXPECT_TRUE(run_loans(s));  // an edit that was not cancelled flags the entry either way
        ASSERT_GE(s.shots.size(), 2u);
        EXPECT_EQ(on_screen(s.shots[1], "Interest rate must be"), !c.accepted);
        LoanEntry e = on_file(LoanKind::Loan, 1);
        EXPECT_EQ(static_cast<float>(e.rate), c.rate);
        if (c.payment >= 0) {
            EXPECT_EQ(e.payment, c.payment);
        }
        // Only the rate and the computed payment may have changed.
        const size_t at = static_cast<size_t>(loan_record_offset(LoanKind::Loan, 1));
        for (size_t k : changed_bytes()) {
            EXPECT_TRUE((k >= at + 8 && k < at + 12) || (k >= at + 16 && k < at + 20)) << "byte " << k;
        }
    }
}

TEST_F(AnalysisTest, DatesEditedRefusedAndRaised) {
    open();
    Session s({
        "<Right><Down>2/1/90<Enter>",  // Original Date of the 0 % loan: Feb 1 1990
        "13/1/90<Enter>",              // no month 13: refused with its message
        "<Enter>",
        "<Down><Down><Down><Down><Down>1/1/90<Enter>",  // a Date before the Original Date
    });
    EXPECT_TRUE(run_loans(s));
    ASSERT_GE(s.shots.size(), 5u);
    Layout moved(s.shots[1]);
    EXPECT_EQ(moved.value("Original Date", 2), "Feb 1, 1990");
    EXPECT_EQ(moved.value("# payments made", 2), "4");  // 152 days
    EXPECT_EQ(moved.value("Balance (as of Date)", 2), "$800.00");
    EXPECT_TRUE(on_screen(s.shots[2], "Cannot interpret month: 13."));
    EXPECT_EQ(Layout(s.shots[3]).value("Original Date", 2), "Feb 1, 1990");
    Layout raised(s.shots[4]);
    EXPECT_EQ(raised.value("Date", 2), "Feb 1, 1990");
    EXPECT_EQ(raised.value("# payments made", 2), "0");
    EXPECT_EQ(raised.value("Balance (as of Date)", 2), "$1200.00");
    // The status date is never written; the Original Date is.
    LoanEntry e = on_file(LoanKind::Loan, 2);
    EXPECT_EQ(e.original_date, to_day_number(1990, 2, 1));
}

TEST_F(AnalysisTest, OnlyTheEditedLoanIsWrittenBack) {
    open();
    Session s({"<Right><Down><Down>2400<Enter>"});  // principal of the 0 % loan
    EXPECT_TRUE(run_loans(s));
    ASSERT_GE(s.shots.size(), 2u);
    EXPECT_EQ(Layout(s.shots[1]).value("Payment (each)", 2), "$200.00");
    std::vector<size_t> changed = changed_bytes();
    EXPECT_FALSE(changed.empty());
    const size_t at = static_cast<size_t>(loan_record_offset(LoanKind::Loan, 2));
    for (size_t k : changed)
        EXPECT_TRUE((k >= at + 4 && k < at + 8) || (k >= at + 16 && k < at + 20)) << "byte " << k;
    LoanEntry e = on_file(LoanKind::Loan, 2);
    EXPECT_EQ(e.principal, 240000);
    EXPECT_EQ(e.payment, 20000);
    EXPECT_FALSE(reg.loans.entries[2].changed);
}

TEST_F(AnalysisTest, CancelledEditChangesNothing) {
    open();
    Session s({"<Enter>X", "<Esc>"});
    EXPECT_FALSE(run_loans(s));
    ASSERT_GE(s.shots.size(), 3u);
    EXPECT_EQ(Layout(s.shots[2]).value("Loan Name", 1), "Car");
    EXPECT_TRUE(changed_bytes().empty());
}

TEST_F(AnalysisTest, PromptLineWhileAFieldIsEdited) {
    struct Case {
        bool savings;
        const char* moves;
        const char* prompt;
    } cases[] = {
        {false, "", "Enter any 1-10 character name."},
        {false, "<Down>", "Date on which loan started."},
        {false, "<Down><Down><Down>", "Life of the loan in months."},
        {true, "<Down>", "Date on which original principal was deposited."},
        {true, "<Down><Down><Down>", "Amount of regular payment into savings account."},
        {true, "<Down><Down><Down><Down><Down><Down>", "Date on which you want to see account status."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        reset();
        open();
        Session s({std::string(c.moves) + "<Enter>", "<Esc>"});
        EXPECT_FALSE(c.savings ? run_savings(s) : run_loans(s));
        ASSERT_GE(s.shots.size(), 3u);
        EXPECT_EQ(trim(s.shots[1].text[kStatusRow - 1]), c.prompt);
        EXPECT_EQ(trim(s.shots[2].text[kStatusRow - 1]), "");  // gone with the field
    }
}

TEST_F(AnalysisTest, ReadOnlyRegisterRefusesEditing) {
    open();
    reg.register_read_only = true;
    Session s({"<Enter>", "<Enter>", "<Right>7", "<Enter>"});
    EXPECT_FALSE(run_loans(s));
    ASSERT_GE(s.shots.size(), 5u);
    for (int k : {1, 3}) EXPECT_TRUE(on_screen(s.shots[k], "The TELMIR.REG file was not")) << k;
    EXPECT_EQ(Layout(s.shots[4]).value("Original Principal", 2), "$1200.00");
    EXPECT_EQ(Layout(s.shots[4]).value("Balance (as of Date)", 2), "$600.00");
    EXPECT_TRUE(changed_bytes().empty());
}

TEST_F(AnalysisTest, NamingAnEmptySlotDatesItToday) {
    open();
    Session s({"<Right><Right><Right><Down><Down>", "<Up><Up>House<Enter>"});
    EXPECT_TRUE(run_loans(s));
    ASSERT_GE(s.shots.size(), 3u);
    // Only the cell under the cursor shows the empty slot's value.
    Layout under(s.shots[1]);
    EXPECT_EQ(under.cursor(highlight(s)), "Original Principal/4");
    EXPECT_EQ(under.value("Original Principal", 4), "$0.00");
    EXPECT_EQ(under.value("Interest (% annual)", 4), "");
    Layout named(s.shots[2]);
    EXPECT_EQ(named.value("Loan Name", 4), "House");
    EXPECT_EQ(named.value("Original Date", 4), "Jul 3, 1990");
    EXPECT_EQ(named.value("Date", 4), "Jul 3, 1990");
    EXPECT_EQ(named.value("Interest (% annual)", 4), "0.000");
    EXPECT_EQ(named.value("Balance (as of Date)", 4), "");  // not complete
    std::vector<uint8_t> bytes = file_bytes();
    const size_t at = static_cast<size_t>(loan_record_offset(LoanKind::Loan, 4));
    ASSERT_GE(bytes.size(), at + kLoanRecordSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + at + 22), 11), std::string("House     \0", 11));
    EXPECT_EQ(on_file(LoanKind::Loan, 4).original_date, today);
}

// TELMIR.REG through the file-location dialog.
class RegisterLocateTest : public RegisterFileTest {
protected:
    void SetUp() override {
        RegisterFileTest::SetUp();
        write(sample_description());
    }
    bool open_with(Session& s) {
        dialog_io.messages = &messages;
        dialog_io.questions = &questions;
        dialog_io.answers = &answers;
        dialog_io.files = &s.io;
        reg.io = &dialog_io;
        return open_register_file(reg) == RegisterOutcome::Loaded;
    }
    DialogFilesIo dialog_io;
};

TEST_F(RegisterLocateTest, MissingFileFoundElsewhere) {
    reg.directory = dir_ + "missing/";
    Session s({"<Enter>", "<BS><BS><BS><BS><BS><BS><BS><BS><Enter>"});
    EXPECT_TRUE(open_with(s));
    ASSERT_GE(s.shots.size(), 2u);
    EXPECT_TRUE(on_screen(s.shots[0], "Look elsewhere"));
    EXPECT_TRUE(on_screen(s.shots[0], "Retry"));
    EXPECT_FALSE(on_screen(s.shots[0], "Create new file"));
    EXPECT_TRUE(on_screen(s.shots[1], " Enter new drive specification: "));
    EXPECT_TRUE(reg.register_open);
    EXPECT_FALSE(reg.register_read_only);
    EXPECT_EQ(reg.found_directory, dir_);
    EXPECT_EQ(reg.header.register_year, 1990);
}

TEST_F(RegisterLocateTest, GivingUpAsksWhetherToProceedWithout) {
    reg.directory = dir_ + "missing/";
    answers = {1};
    Session s({"<Esc>"});
    EXPECT_FALSE(open_with(s));
    EXPECT_FALSE(reg.register_open);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Do you want to proceed without reading TELMIR.REG?");
    EXPECT_TRUE(std::filesystem::exists(path_));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "missing/" + kRegisterFileName));
}

TEST_F(RegisterLocateTest, WriteProtectedFileOpenedReadOnlyOnYes) {
    make_read_only();
    Session s({"<Enter>"});
    EXPECT_TRUE(open_with(s));
    ASSERT_GE(s.shots.size(), 1u);
    EXPECT_TRUE(on_screen(s.shots[0], "read-only mode?"));
    EXPECT_TRUE(reg.register_open);
    EXPECT_TRUE(reg.register_read_only);
    EXPECT_TRUE(has_message(RegisterMessage::Warning, "TELMIR.REG data file is NOT write enabled."));
}

}  // namespace
}  // namespace orvek::test
