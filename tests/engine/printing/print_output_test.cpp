/*
 * Follows print jobs from begin_print to end_print on the printer, in a file and on the screen,
 * and compares the bytes or rows that arrive. PrintRig holds the job with its preferences, a fake
 * printer, a scripted console and a recorder for messages. The flag ok is passed by reference
 * through the print calls and turns false once the user or the device stops the job; end_print is
 * called after that too. Several tests run two jobs on one rig, to see what carries over and what
 * starts afresh.
 */
#include "printing/print_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/print_rig.h"

namespace orvek {
namespace {

using test::PrintRig;

std::string numbered(int n) { return "line " + std::to_string(n); }

TEST(PrintOutput, PrinterBytes) {
    struct Case {
        std::string text;
        int indent;
        bool lf, cr;
        std::string bytes;
    };
    // Blanks are cut where a line end follows, so "AB  " without one keeps them. The bytes of the
    // line end leave in the order of the two flags: LF, then CR.
    const Case cases[] = {
        {"AB   \n", 5, true, false, "     AB\n"},  // indent, blanks before the line end go, LF only
        {"AB\n", 0, true, true, "AB\n\r"},          // both: LF then CR, not CR LF
        {"AB  \n", 0, false, true, "AB\r"},
        {"AB  ", 2, true, true, "  AB  "},          // no line end: sent as it is
        {"\n", 3, true, true, "\n\r"},              // a blank line loses its indent blanks
    };
    for (const auto& c : cases) EXPECT_EQ(printer_bytes(c.text, c.indent, c.lf, c.cr), c.bytes) << c.text;
}

TEST(PrintOutput, IndentWithLfOnlyOnThePrinter) {
    PrintRig rig;
    rig.custom(60);
    rig.prefs.indent = 5;
    rig.prefs.send_cr = false;
    ASSERT_TRUE(begin_print(rig.job));
    bool ok = true;
    print_line(rig.job, "AB   \n", ok);
    EXPECT_EQ(rig.printer.paper, "     AB\n");
    end_print(rig.job, ok);
    EXPECT_EQ(rig.printer.paper, "     AB\n\f\r");  // the page eject is form feed and CR whatever the line ends
}

TEST(PrintOutput, LastLineOfAPageHasNoLineEnd) {
    PrintRig rig;
    rig.custom(66);
    ASSERT_TRUE(begin_print(rig.job));
    bool ok = true;
    for (int n = 1; n <= 67; ++n) print_text_line(rig.job, numbered(n), ok);
    const std::string& paper = rig.printer.paper;
    // Line 65 ends normally, line 66 runs straight into form feed and CR.
    EXPECT_NE(paper.find("line 65\n\rline 66\f\rline 67\n\r"), std::string::npos);
    EXPECT_EQ(std::count(paper.begin(), paper.end(), '\f'), 1);
    EXPECT_EQ(rig.job.current_line, 2);  // line 67 was line 1 of the new page
    end_print(rig.job, ok);
    EXPECT_EQ(std::count(paper.begin(), paper.end(), '\f'), 2);
    EXPECT_EQ(rig.printer.finished, 1);
}

TEST(PrintOutput, EndingAfterNothingOnThePageSendsNoFormFeed) {
    PrintRig rig;
    rig.custom(3);
    ASSERT_TRUE(begin_print(rig.job));
    bool ok = true;
    // Three lines fill the page of 3, and the third already brings form feed and CR. The job then
    // stands on an empty page, where a second form feed would waste a sheet.
    for (int n = 1; n <= 3; ++n) print_text_line(rig.job, numbered(n), ok);
    end_print(rig.job, ok);
    EXPECT_EQ(rig.printer.paper, "line 1\n\rline 2\n\rline 3\f\r");
}

TEST(PrintOutput, ResetStringOnlyBeforeTheFirstPrinterJob) {
    PrintRig rig;
    rig.custom(60);
    rig.prefs.reset_text = "<27>E";
    // Translates the text into bytes; it has to run again after reset_text is changed.
    apply_printer_defaults(rig.prefs);
    bool ok = true;
    // Both runs go through the same rig, because the test is about what is remembered from one job
    // to the next.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(begin_print(rig.job));
        print_text_line(rig.job, "x", ok);
        end_print(rig.job, ok);
    }
    EXPECT_EQ(rig.printer.paper, "\x1b" "Ex\n\r\f\rx\n\r\f\r");
    EXPECT_EQ(rig.printer.initialised, 0);

    // With no reset string the printer is initialised instead, once too.
    PrintRig plain;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(begin_print(plain.job));
        end_print(plain.job, ok);
    }
    EXPECT_EQ(plain.printer.initialised, 1);
    EXPECT_EQ(plain.printer.paper, "");
}

TEST(PrintOutput, FileOutputAppendsWithCrLfAndNoFormFeedByte) {
    PrintRig rig;
    rig.prefs.destination = kDestFile;
    rig.dir.write("TELMIR.OUT", "earlier\r\n");
    ASSERT_TRUE(begin_print(rig.job));
    bool ok = true;
    print_text_line(rig.job, "one", ok);
    new_page(rig.job, ok);
    print_line(rig.job, "two\f", ok);  // a stray form-feed byte in a text
    print_line(rig.job, "\n", ok);
    end_print(rig.job, ok);
    // new_page writes a marker line instead of a form feed, and the stray byte becomes a blank.
    // Ending the job adds no marker, although "two" stands on the page.
    EXPECT_EQ(rig.file(), "earlier\r\none\r\n<< FORM FEED >>\r\ntwo \r\n");
    EXPECT_EQ(rig.io.busy, std::vector<std::string>{"Printing to FILE (TELMIR.OUT) in progress.\n"
                                                    "Strike any key to interrupt ... "});
    EXPECT_EQ(rig.io.busy_open, 0);
    EXPECT_EQ(rig.printer.paper, "");
    EXPECT_FALSE(rig.job.out.is_open());
}

TEST(PrintOutput, FileOutputCreatesAMissingFileWithoutAsking) {
    PrintRig rig;
    rig.prefs.destination = kDestFile;
    ASSERT_TRUE(begin_print(rig.job));
    bool ok = true;
    for (int n = 1; n <= 100; ++n) print_text_line(rig.job, numbered(n), ok);  // no page breaks of its own
    end_print(rig.job, ok);
    const std::string out = rig.file();
    EXPECT_EQ(out.find("FORM FEED"), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 100);
    EXPECT_TRUE(rig.io.messages.empty()) << rig.io.joined();
}

TEST(PrintOutput, ScreenShowsTwentyLinesThenWaits) {
    PrintRig rig;
    rig.prefs.destination = kDestScreen;
    rig.prefs.indent = 4;
    ASSERT_TRUE(begin_print(rig.job));
    bool ok = true;
    for (int n = 1; n <= 20; ++n) print_text_line(rig.job, numbered(n), ok);
    EXPECT_EQ(rig.console.rows[1], "line 1");  // no indent on the screen
    EXPECT_EQ(rig.console.rows[20], "line 20");
    EXPECT_EQ(std::count(rig.console.log.begin(), rig.console.log.end(), "wait:Strike SPACE BAR to continue"), 0);
    print_text_line(rig.job, numbered(21), ok);
    EXPECT_EQ(rig.console.log, (std::vector<std::string>{"clear", "wait:Strike SPACE BAR to continue", "clear"}));
    EXPECT_EQ(rig.console.rows[1], "line 21");
    end_print(rig.job, ok);
    EXPECT_EQ(rig.console.log.back(), "clear");
    EXPECT_EQ(rig.console.log.size(), 5u);
    EXPECT_TRUE(rig.io.busy.empty());  // no progress message on the screen
    EXPECT_EQ(rig.printer.paper, "");
}

TEST(PrintOutput, EscAtTheScreensPageEndStops) {
    PrintRig rig;
    rig.prefs.destination = kDestScreen;
    rig.console.spaces = {false};
    ASSERT_TRUE(begin_print(rig.job));
    bool ok = true;
    for (int n = 1; n <= 30 && ok; ++n) print_text_line(rig.job, numbered(n), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(rig.console.rows[1], "");
    end_print(rig.job, ok);
    EXPECT_FALSE(rig.job.active);
}

TEST(PrintOutput, Destinations) {
    struct Case {
        int preference;
        int required;
        std::deque<Answer> answers;
        std::deque<int> menu;
        bool opened;
        int destination;
        std::vector<std::pair<MessageKind, std::string>> messages;
    };
    const std::string must = "This printing operation must go the printer.";
    // A required value of 1 forces the printer. If the preference says otherwise the user is
    // cautioned and may refuse, while a preference for the printer passes without a question. With
    // kDestQuery the menu decides: entry 2 is the file, and no choice counts as abort.
    const Case cases[] = {
        {kDestFile, 1, {Answer::No}, {}, false, 0, {{MessageKind::Caution, must}}},
        {kDestFile, 1, {Answer::Yes}, {}, true, kTargetPrinter, {{MessageKind::Caution, must}}},
        {kDestPrinter, 1, {}, {}, true, kTargetPrinter, {}},
        {kDestScreen, 0, {}, {}, true, kTargetScreen, {}},
        {kDestQuery, 0, {}, {2}, true, kTargetFile, {}},
        {kDestQuery, 0, {}, {}, false, 0, {}},  // "Q-Abort print request"
    };
    for (const auto& c : cases) {
        PrintRig rig;
        rig.prefs.destination = c.preference;
        rig.io.answers = c.answers;
        rig.console.choices = c.menu;
        EXPECT_EQ(begin_print(rig.job, c.required), c.opened) << c.preference << " " << c.required;
        EXPECT_EQ(rig.io.messages, c.messages) << c.preference;
        if (c.opened) {
            EXPECT_EQ(rig.job.destination, c.destination);
        }
        if (c.preference == kDestQuery) {
            EXPECT_EQ(rig.console.log,
                      std::vector<std::string>{
                          "menu:'Printer' output can be directed to a printer, disk file or the screen."});
        }
        // Also reached where begin_print returned false, so end_print has to accept a job that did
        // not open.
        end_print(rig.job, true);
    }
}

TEST(PrintOutput, KeyInterruption) {
    for (Answer answer : {Answer::Yes, Answer::No}) {
        PrintRig rig;
        rig.custom(60);
        ASSERT_TRUE(begin_print(rig.job));
        bool ok = true;
        print_text_line(rig.job, "a", ok);
        // Keys are now waiting when "b" comes. They are noticed before that line is sent, so after
        // Yes the paper ends with "a".
        rig.console.keys = 3;
        rig.io.answers = {answer};
        print_text_line(rig.job, "b", ok);
        // After Yes, ok is already false and this call must print nothing. After No it must not
        // ask a second time, as the waiting keys are gone.
        print_text_line(rig.job, "c", ok);
        EXPECT_EQ(rig.io.of(MessageKind::Question), std::vector<std::string>{"Do you want to abort printing? "});
        EXPECT_EQ(rig.console.keys, 0);  // the waiting keys are thrown away
        if (answer == Answer::Yes) {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(rig.job.active);
            EXPECT_EQ(rig.printer.paper, "a\n\r");
            EXPECT_EQ(rig.printer.abandoned, 1);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(rig.printer.paper, "a\n\rb\n\rc\n\r");
            EXPECT_EQ(rig.io.busy.size(), 2u);  // the progress message came back
        }
        end_print(rig.job, ok);
        EXPECT_EQ(rig.io.busy_open, 0);
    }
}

TEST(PrintOutput, PrinterNotReady) {
    struct Case {
        std::deque<int> menu;  // 1 Abort printing, 2 Continue printing
        bool ok;
        std::string paper;
    };
    const Case cases[] = {
        {{2, 2}, true, "ab\n\r"},
        {{1}, false, ""},
        {{}, false, ""},  // Esc counts as Abort
    };
    for (const auto& c : cases) {
        PrintRig rig;
        rig.custom(60);
        ASSERT_TRUE(begin_print(rig.job));
        // In the first case there is one refusal for each menu answer, so Continue chosen twice
        // gets through. The line is then on the paper once and whole, not repeated for each
        // attempt. The other two cases need a single refusal, as the job stops there.
        rig.printer.refuse_next = int(c.menu.size() == 2 ? 2 : 1);
        rig.console.choices = c.menu;
        bool ok = true;
        print_text_line(rig.job, "ab", ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(rig.printer.paper, c.paper);
        EXPECT_EQ(rig.console.log.front(), "menu:Printer is not ready.");
        end_print(rig.job, ok);
    }
    // Not ready when the job's bytes are handed on at its end.
    PrintRig rig;
    ASSERT_TRUE(begin_print(rig.job));
    rig.printer.refuse_finish = 1;
    // Entry 2, Continue, makes the job hand its bytes on again, and the second try counts as
    // finished.
    rig.console.choices = {2};
    end_print(rig.job, true);
    EXPECT_EQ(rig.printer.finished, 1);
    EXPECT_EQ(rig.console.log, std::vector<std::string>{"menu:Printer is not ready."});
}

TEST(PrintOutput, PauseAfterFormFeed) {
    for (int button : {0, 1}) {
        PrintRig rig;
        rig.custom(2, true);
        rig.console.buttons = {button};
        ASSERT_TRUE(begin_print(rig.job));
        bool ok = true;
        for (int n = 1; n <= 3 && ok; ++n) print_text_line(rig.job, numbered(n), ok);
        // Looked at before end_print, whose own form feed can bring the box up again.
        EXPECT_EQ(rig.console.log, std::vector<std::string>{"box:Insert new page into printer."});
        EXPECT_EQ(ok, button == 0);  // "Quit Printing" stops
        EXPECT_EQ(rig.printer.paper.find("line 3") != std::string::npos, button == 0);
        end_print(rig.job, ok);
    }
}

// The printer hands on a job's bytes at each form feed: the carriage return
// sent after the form feed reaches it too when the user quits at the pause.
TEST(PrintOutput, QuitAtThePauseKeepsTheCarriageReturnAfterTheFormFeed) {
    for (int button : {0, 1}) {
        PrintRig rig;
        rig.custom(2, true);
        rig.dir.write("lp0", "");
        // A SystemPrinter writing to a plain file takes the place of the fake. It has to live
        // until end_print has run, because the job holds a pointer to it.
        SystemPrinter printer(PrinterSettings{"", "", rig.dir.path + "lp0"});
        rig.job.printer = &printer;
        rig.console.buttons = {button};
        ASSERT_TRUE(begin_print(rig.job));
        bool ok = true;
        for (int n = 1; n <= 2 && ok; ++n) print_text_line(rig.job, numbered(n), ok);
        end_print(rig.job, ok);
        EXPECT_EQ(rig.dir.read("lp0"), "line 1\n\rline 2\f\r") << "button " << button;
    }
}

TEST(PrintOutput, CentringNeedLinesAnd132Columns) {
    PrintRig rig;
    rig.custom(10);
    rig.prefs.mode_132 = true;
    rig.prefs.on_132_text = "<15>";
    rig.prefs.off_132_text = "<18>";
    apply_printer_defaults(rig.prefs);
    ASSERT_TRUE(begin_print(rig.job));
    bool ok = true;
    print_centered(rig.job, "abcd", ok);
    // (80 - 4) / 2 = 38 blanks stand in front; with 132 columns, further down, it is (132 - 4) / 2
    // = 64.
    EXPECT_EQ(rig.printer.paper, std::string(38, ' ') + "abcd\n\r");
    rig.printer.paper.clear();
    set_132_columns(rig.job, true, ok);
    set_132_columns(rig.job, true, ok);  // once until switched off
    print_centered(rig.job, "abcd", ok);
    EXPECT_EQ(rig.printer.paper, "\x0f" + std::string(64, ' ') + "abcd\n\r");
    rig.printer.paper.clear();
    // Lines 3..10 are left: 8 fit, 9 do not.
    EXPECT_FALSE(need_lines(rig.job, 8, "Head", ok));
    // True means that a new page was begun with the heading centred at its top. The false result
    // before it printed nothing, as the paper below holds a single heading.
    EXPECT_TRUE(need_lines(rig.job, 9, "Head", ok));
    EXPECT_EQ(rig.printer.paper, "\f\r" + std::string(64, ' ') + "Head\n\r");
    rig.printer.paper.clear();
    end_print(rig.job, ok);
    EXPECT_EQ(rig.printer.paper, "\x12\f\r");  // 132 columns off, then the page eject
}

TEST(PrintOutput, QuietJobShowsNoProgress) {
    PrintRig rig;
    rig.custom(60, true);  // the pause after the last form feed brings no progress message back either
    // Set before begin_print, so that the first progress message is held back too, and good for
    // one job: end_print clears it.
    quiet_print(rig.job);
    ASSERT_TRUE(begin_print(rig.job));
    bool ok = true;
    print_text_line(rig.job, "x", ok);
    end_print(rig.job, ok);
    EXPECT_TRUE(rig.io.busy.empty());
    EXPECT_FALSE(rig.job.quiet);
    // The next job shows it again.
    rig.prefs.pause_after_ff = false;
    ASSERT_TRUE(begin_print(rig.job));
    print_text_line(rig.job, "x", ok);
    end_print(rig.job, ok);
    EXPECT_EQ(rig.io.busy, std::vector<std::string>{"Printing in progress.\nStrike any key to interrupt ... "});
    EXPECT_EQ(rig.io.busy_open, 0);
}

TEST(PrintOutput, PrinterTest) {
    PrintRig rig;
    rig.custom(60);
    rig.prefs.indent = 2;
    rig.prefs.mode_132 = true;
    rig.prefs.on_132_text = "<15>";
    rig.prefs.off_132_text = "<18>";
    // Without LF the lines end in CR alone, which is why the expected texts below hold no "\n".
    rig.prefs.send_lf = false;
    apply_printer_defaults(rig.prefs);
    rig.io.answers = {Answer::Yes};
    printer_test(rig.job);
    const std::string& p = rig.printer.paper;
    // rfind at position 0 tests for a prefix: the first line starts without the indent of 2, while
    // the line after it has it.
    EXPECT_EQ(p.rfind("This is the top printable line.\r", 0), 0u) << p;
    EXPECT_NE(p.find("\r  This line and all subsequent lines will be indented as requested.\r"), std::string::npos);
    EXPECT_NE(p.find("\x0f  This line should be in condensed mode.\r"), std::string::npos);
    // The marks end in the column they name: 48 blanks and "50" reach column 50, 47 and "100"
    // reach 100, 29 and "132" reach 132. The match begins after the indent of 2, so numbers - 3 is
    // the CR of the line before.
    const size_t numbers = p.find(std::string(48, ' ') + "50");
    ASSERT_NE(numbers, std::string::npos);
    EXPECT_EQ(p.substr(numbers - 3, 1 + 2 + 48 + 2 + 47 + 3 + 29 + 3 + 1),
              "\r" + std::string(2 + 48, ' ') + "50" + std::string(47, ' ') + "100" + std::string(29, ' ') + "132\r");
    EXPECT_NE(p.find("\x12  This line should be back"), std::string::npos);
    EXPECT_NE(p.find("  End of line / new line contains <CR>.\r"), std::string::npos);
    // The 36 characters are CR, 2 of indent, 30 of text, then CR, form feed and CR. A single eject
    // closes the test, so ending the job adds no second one.
    EXPECT_EQ(p.substr(p.size() - 36), "\r  A form-feed follows this line.\r\f\r");
    EXPECT_EQ(rig.io.of(MessageKind::Caution),
              std::vector<std::string>{"Printer test ... Set paper in printer to top of form."});

    PrintRig cancelled;
    printer_test(cancelled.job);  // Cancel Request
    EXPECT_EQ(cancelled.printer.paper, "");
    EXPECT_FALSE(cancelled.job.active);
}

}  // namespace
}  // namespace orvek

namespace orvek {
namespace {

TEST(PrintOutput, SuspendedPaginationLastsForTheJob) {
    PrintRig rig;
    rig.custom(10);
    ASSERT_TRUE(begin_print(rig.job));
    // The suspension is for the running job: 25 lines pass the page length of 10 twice without a
    // form feed, yet the one at the job's end still comes.
    suspend_pagination(rig.job);
    bool ok = true;
    for (int n = 1; n <= 25; ++n) print_text_line(rig.job, numbered(n), ok);
    EXPECT_EQ(rig.printer.paper.find('\f'), std::string::npos);
    end_print(rig.job, ok);
    EXPECT_EQ(rig.printer.paper.substr(rig.printer.paper.size() - 2), "\f\r");
    // The next job pages at 10 lines again.
    rig.printer.paper.clear();
    ASSERT_TRUE(begin_print(rig.job));
    for (int n = 1; n <= 11; ++n) print_text_line(rig.job, numbered(n), ok);
    EXPECT_NE(rig.printer.paper.find("line 10\f\rline 11"), std::string::npos);
    end_print(rig.job, ok);
}

// A print file that cannot be made (its name a dangling link into a folder
// that is not there) or that is a pipe stops the job, and says why.
TEST(PrintOutput, APrintFileThatCannotBeMadeOrIsAPipeStopsTheJobAndSaysSo) {
    {
        PrintRig rig;
        rig.prefs.destination = kDestFile;
        // Creating the link needs no target. Creating a file through it fails, because the folder
        // it points into does not exist.
        std::filesystem::create_symlink(rig.dir.path + "gone/TELMIR.OUT", rig.dir.path + "TELMIR.OUT");
        EXPECT_FALSE(begin_print(rig.job));
        EXPECT_EQ(rig.io.of(MessageKind::Error), std::vector<std::string>{"Unable to create TELMIR.OUT."});
        EXPECT_FALSE(rig.job.active);
    }
    {
        PrintRig rig;
        rig.prefs.destination = kDestFile;
        // A plain open for writing waits until a reader opens the pipe, so the job has to be
        // turned down instead.
        ASSERT_EQ(mkfifo((rig.dir.path + "TELMIR.OUT").c_str(), 0600), 0);
        EXPECT_FALSE(begin_print(rig.job));
        EXPECT_EQ(rig.io.of(MessageKind::Error), std::vector<std::string>{not_regular_file_text("TELMIR.OUT")});
        EXPECT_FALSE(rig.job.active);
    }
}

TEST(PrintOutput, WriteProtectedPrintFileStopsTheJob) {
    PrintRig rig;
    rig.prefs.destination = kDestFile;
    rig.dir.write("TELMIR.OUT", "kept\r\n");
    // Takes the write permission from the owner. This needs an ordinary user: on POSIX systems the
    // superuser passes over permission bits, and the file could still be opened.
    std::filesystem::permissions(rig.dir.path + "TELMIR.OUT", std::filesystem::perms::owner_read);
    EXPECT_FALSE(begin_print(rig.job));
    EXPECT_EQ(rig.io.of(MessageKind::Error), std::vector<std::string>{"Unable to write to TELMIR.OUT."});
    EXPECT_FALSE(rig.job.active);
    EXPECT_EQ(rig.file(), "kept\r\n");
}

}  // namespace
}  // namespace orvek
