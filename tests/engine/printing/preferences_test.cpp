/*
 * Checks how printing preferences move between the members of a Preferences value, the text form
 * of each field and the file TELMIR.CFG. Text enters through parse_preference for one field or
 * read_config_text for a whole file, and leaves through preference_text and config_text. A second
 * step, apply_printer_defaults or apply_preferences, then derives working members such as
 * reset_bytes and lets the printer type overrule what was read. RecordingIo collects the messages,
 * so a reported problem can be told from a silent one.
 */
#include "printing/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/printing_rig.h"

namespace orvek {
namespace {

using test::ScratchDir;

// Steps 2 past each match, the length of CR LF, so a pair counts once. Text after the last pair
// adds nothing, and a bare LF is no line end here.
int count_lines(const std::string& text) {
    int n = 0;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
    return n;
}

TEST(Preferences, StartValuesAndTheirTextForms) {
    Preferences p;
    // Indexed by field number, so the order must follow the kPref constants. The vector holds 19
    // texts and operator[] checks no bounds: a new field needs its text here before
    // kPreferenceCount grows.
    const std::vector<std::string> expected = {
        "0 - Monochrome", "Yes", "Month first", "No ", "<178>", "No ", "", "", "", "Printer", "Daisy Wheel",
        "", "0", "Yes", "60", "<CR> & <LF>", "No ", "", ""};
    for (int f = 0; f < kPreferenceCount; ++f) EXPECT_EQ(preference_text(p, f), expected[f]) << preference_label(f);
}

TEST(Preferences, TranslatePrinterString) {
    struct Case {
        std::string text, bytes;
    };
    // The number between the brackets is decimal: <27> gives 0x1b, <15> gives 0x0f. "\x1b" and "E"
    // are separate literals because E is a hex digit and would be drawn into the escape. The case
    // with byte 0 passes its length, since a NUL would otherwise end the string.
    const Case cases[] = {
        {"<27>E", std::string("\x1b" "E")},
        {"<300>", "<300>"},            // beyond a byte: stays as written
        {"<0><255>", std::string("\0\xff", 2)},
        {"<1234>", "<1234>"},          // ">" more than 4 characters after "<"
        {"<ab>x", "<ab>x"},            // not a number
        {"<>", "<>"},
        {"<27", "<27"},
        {"Reset = <27>@ ", std::string("\x1b@")},  // up to the first "=" goes, then trimmed
        {"<<15>", std::string("<\x0f")},
    };
    for (const auto& c : cases) EXPECT_EQ(translate_printer_string(c.text), c.bytes) << c.text;
}

TEST(Preferences, ParseTable) {
    struct Case {
        int field;
        std::string text;
        // The return value of parse_preference. True does not mean the text was recognised: colour
        // "7" is accepted and gives choice 0.
        bool accepted;
        std::string shown;  // text form afterwards
    };
    // Each case starts from fresh values, so a refused text shows the start value: "abc" leaves 60
    // lines per page. What an unknown word falls back to need not be the start value: the category
    // starts as "Yes" but "maybe" makes it "No ", and the destination starts as Printer but
    // "elsewhere" gives Query each time.
    const Case cases[] = {
        {kPrefColour, "2", true, "2 - Color Set 2"},
        {kPrefColour, "3 - Color Set 3", true, "3 - Color Set 3"},
        {kPrefColour, "7", true, "0 - Monochrome"},
        {kPrefUniqueCategory, "no", true, "No "},
        {kPrefUniqueCategory, " true ", true, "Yes"},
        {kPrefUniqueCategory, "maybe", true, "No "},
        {kPrefDateFormat, "day", true, "Day first"},
        {kPrefDateFormat, "x", true, "Month first"},
        {kPrefDestination, "f", true, "File"},
        {kPrefDestination, "screen", true, "Screen"},
        {kPrefDestination, "query", true, "Query each time"},
        {kPrefDestination, "elsewhere", true, "Query each time"},
        {kPrefPrinterType, "dot", true, "Dot Matrix"},
        {kPrefPrinterType, "CUSTOM", true, "Custom"},
        {kPrefPrinterType, "laser", true, "Daisy Wheel"},  // unknown: treated as daisy wheel
        {kPrefIndent, "12", true, "12"},
        {kPrefIndent, "123", false, "0"},
        {kPrefIndent, "-2", false, "0"},
        {kPrefLinesPerPage, "abc", false, "60"},
        {kPrefCrLf, "<LF> Only", true, "<LF>"},
        {kPrefCrLf, "cr", true, "<CR>"},
        {kPrefCrLf, "Both <CR> and <LF>", true, "<CR> & <LF>"},
        {kPrefResetString, std::string(51, 'x'), false, ""},
        {kPrefPlotSymbol, "X", true, "X"},
        {kPrefPlotSymbol, "<88>", true, "<88>"},
        {kPrefRegisterLocation, "C:\\TELMIR", false, ""},  // no drives here
        {kPrefTaxLocation, "/", true, "/"},
    };
    for (const auto& c : cases) {
        Preferences p;
        RecordingIo io;
        EXPECT_EQ(parse_preference(p, c.field, c.text, io), c.accepted) << preference_label(c.field) << " " << c.text;
        EXPECT_EQ(preference_text(p, c.field), c.shown) << preference_label(c.field) << " " << c.text;
        EXPECT_TRUE(io.messages.empty()) << io.joined();
    }
}

TEST(Preferences, TextsThatNameNoChoiceGiveTheFieldsDefault) {
    struct Case {
        int field;
        const char* start;  // parsed first, to leave the default
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {kPrefColour, "3", "7", "0 - Monochrome"},
        {kPrefColour, "2", "", "0 - Monochrome"},
        {kPrefUniqueCategory, "Yes", "maybe", "No "},
        {kPrefOccasions, "true", "1", "No "},
        {kPrefVerifyExit, "y", "", "No "},
        {kPrefDateFormat, "Day first", "31.12.87", "Month first"},
        {kPrefDestination, "Screen", "ask", "Query each time"},
        {kPrefDestination, "File", "", "Query each time"},
        {kPrefPrinterType, "Custom", "laser", "Daisy Wheel"},
    };
    for (const auto& c : cases) {
        Preferences p;
        RecordingIo io;
        // Moves the field off its fallback first. Otherwise a parser that ignored an unknown text
        // would pass too, because the field would already hold the expected value.
        ASSERT_TRUE(parse_preference(p, c.field, c.start, io));
        ASSERT_NE(preference_text(p, c.field), c.shown) << c.start;
        EXPECT_TRUE(parse_preference(p, c.field, c.text, io)) << preference_label(c.field) << " " << c.text;
        EXPECT_EQ(preference_text(p, c.field), c.shown) << preference_label(c.field) << " " << c.text;
        EXPECT_TRUE(io.messages.empty()) << io.joined();
    }
}

TEST(Preferences, ParseWarnings) {
    Preferences p;
    RecordingIo io;
    p.send_cr = false;
    EXPECT_TRUE(parse_preference(p, kPrefCrLf, "neither", io));
    EXPECT_TRUE(p.send_cr && p.send_lf);
    EXPECT_TRUE(parse_preference(p, kPrefPlotSymbol, "XY", io));
    EXPECT_EQ(p.plot_symbol_text, "XY");  // kept all the same
    EXPECT_EQ(io.of(MessageKind::Warning),
              (std::vector<std::string>{"Printer new-line must be marked by at least a <CR> or <LF>.",
                                        "Plotting symbol should be either a single character or a number surrounded by <>."}));
}

TEST(Preferences, PrinterTypeDefaults) {
    Preferences p;
    // Dot matrix replaces settings the user gave: 66 lines become 60, and reset_bytes stays empty
    // although reset_text has a value. The codes for 132 columns come from the type too, 0x0f on
    // and 0x12 off.
    p.printer_type = kDotMatrix;
    p.lines_per_page = 66;
    p.reset_text = "<27>E";
    apply_printer_defaults(p);
    EXPECT_FALSE(p.pause_after_ff);
    EXPECT_EQ(p.lines_per_page, 60);
    EXPECT_TRUE(p.mode_132);
    EXPECT_EQ(p.on_132_bytes, "\x0f");
    EXPECT_EQ(p.off_132_bytes, "\x12");
    EXPECT_EQ(p.reset_bytes, "");

    // The same object goes on, so the page length that the dot matrix step overwrote is set again.
    // A custom printer keeps it, and its reset text is translated: "<27>E" becomes the two bytes
    // 0x1b and E.
    p.printer_type = kCustomPrinter;
    p.lines_per_page = 66;
    p.pause_after_ff = true;
    p.reset_text = "<27>E";
    apply_printer_defaults(p);
    EXPECT_EQ(p.lines_per_page, 66);
    EXPECT_TRUE(p.pause_after_ff);
    EXPECT_EQ(p.reset_bytes, "\x1b" "E");

    p.printer_type = kUnknownPrinter;
    apply_printer_defaults(p);
    EXPECT_EQ(p.printer_type, kDaisyWheel);
    EXPECT_EQ(p.lines_per_page, 60);
    EXPECT_FALSE(p.mode_132);
}

TEST(Preferences, DotInTheFileSetsDotMatrixAndItsPageLength) {
    Preferences p;
    RecordingIo io;
    // The order matters: clear, read, then apply. Reading puts 66 in lines_per_page, and applying
    // brings it back to 60 because the type is dot matrix.
    reset_for_load(p);
    read_config_text(p, "Printer type=dot\r\nLines per page=66\r\n", io);
    apply_preferences(p);
    EXPECT_EQ(p.printer_type, kDotMatrix);
    EXPECT_EQ(p.lines_per_page, 60);
    EXPECT_TRUE(io.messages.empty()) << io.joined();
}

TEST(Preferences, SavedLineCountFollowsPrinterType) {
    struct Case {
        int type;
        bool mode_132;
        int lines;
    };
    // The two fixed types write 11 lines. A custom printer adds 6, 11 + 6 = 17, and mode_132 adds
    // 2 more, 19.
    for (const Case c : {Case{kDaisyWheel, false, 11}, Case{kDotMatrix, true, 11}, Case{kCustomPrinter, false, 17},
                         Case{kCustomPrinter, true, 19}}) {
        Preferences p;
        p.printer_type = c.type;
        p.mode_132 = c.mode_132;
        apply_printer_defaults(p);
        const std::string text = config_text(p);
        EXPECT_EQ(count_lines(text), c.lines) << c.type;
        EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // CR LF, no bare LF
    }
}

TEST(Preferences, ExactFileLayout) {
    Preferences p;
    EXPECT_EQ(config_text(p),
              "Color Choice=0 - Monochrome\r\n"
              "Force unique category=Yes\r\n"
              "Date Format=Month first\r\n"
              "Automatic Occasions=No \r\n"
              "Plotting symbol=<178>\r\n"
              "Verify exit-to-system=No \r\n"
              "Register file location=\r\n"
              "Tax file location=\r\n"
              "List files location=\r\n"
              "Printout destination=Printer\r\n"
              "Printer type=Daisy Wheel\r\n");
}

TEST(Preferences, ReadingPassesOverWhatItCannotUseWithoutAWord) {
    Preferences p;
    RecordingIo io;
    reset_for_load(p);
    // Lengths for the cut at 79: "Printer type=Custom" is 19 characters and 60 blanks bring it to
    // 79, so "Dot Matrix" falls wholly outside. "Indent Columns=" is 15, so 64 of the 70 ones
    // remain, and an indent of three digits is already refused.
    const std::string text =
        "Color Choice=2 - Color Set 2\r"            // line 1: CR alone ends a line
        "\n\r\n"                                    // line 2: LF ignored, empty
        "Favourite colour=blue\r\n"                 // line 3: no such label
        "Date Format\r\n"                           // line 4: no "="
        "Printer type=Custom" + std::string(60, ' ') + "Dot Matrix\r\n"  // line 5: cut after 79
        "Indent Columns=" + std::string(70, '1') + "\r\n"  // line 6: cut, still too many digits
        "verify EXIT-to-system=yes\r\n";            // line 7: labels ignore case
    read_config_text(p, text, io);
    EXPECT_TRUE(io.messages.empty()) << io.joined();
    EXPECT_EQ(p.colour_scheme, 2);
    EXPECT_TRUE(p.month_first);
    EXPECT_EQ(p.printer_type, kCustomPrinter) << "what stands past column 79 is not read";
    EXPECT_EQ(p.indent, 0);
    EXPECT_TRUE(p.verify_exit);
}

TEST(Preferences, LoadWithoutFileGivesStartValuesQuietly) {
    ScratchDir dir;
    Preferences p;
    // Moved away from the start values, so that the load has to reset them even with no file to
    // read.
    p.indent = 7;
    p.destination = kDestScreen;
    p.register_location = "/";
    RecordingIo io;
    load_preferences(p, io, dir.path);
    EXPECT_TRUE(io.messages.empty()) << io.joined();
    EXPECT_EQ(config_text(p), config_text(Preferences{}));
}

// A pipe named TELMIR.CFG would keep the start waiting for good: it is not
// read, the user is told, and the start values hold.
TEST(Preferences, APipeNamedLikeTheFileIsNotRead) {
    ScratchDir dir;
    // dir.path ends in a separator, so names are appended directly. Opening a pipe for reading
    // blocks until some process opens it for writing, and here none does.
    ASSERT_EQ(mkfifo((dir.path + "TELMIR.CFG").c_str(), 0600), 0);
    Preferences p;
    p.indent = 7;
    RecordingIo io;
    load_preferences(p, io, dir.path);
    EXPECT_EQ(io.of(MessageKind::Error), std::vector<std::string>{not_regular_file_text("TELMIR.CFG")});
    EXPECT_EQ(config_text(p), config_text(Preferences{}));
    EXPECT_FALSE(save_preferences(p, io, dir.path));
}

TEST(Preferences, SaveThenLoadRoundTrip) {
    ScratchDir dir;
    Preferences p;
    RecordingIo io;
    p.colour_scheme = 3;
    p.month_first = false;
    // Custom type with mode_132 on is the combination that writes 19 lines, so the round trip
    // covers the printer settings too.
    p.printer_type = kCustomPrinter;
    p.mode_132 = true;
    p.reset_text = "<27>E";
    p.on_132_text = "<27><15>";
    p.off_132_text = "<18>";
    p.indent = 4;
    p.lines_per_page = 66;
    p.send_cr = false;
    p.destination = kDestFile;
    p.plot_symbol_text = "X";
    p.tax_location = dir.path;
    apply_preferences(p);
    ASSERT_TRUE(save_preferences(p, io, dir.path));
    EXPECT_EQ(count_lines(dir.read("TELMIR.CFG")), 19);

    Preferences q;
    load_preferences(q, io, dir.path);
    EXPECT_TRUE(io.messages.empty()) << io.joined();
    EXPECT_EQ(config_text(q), config_text(p));
    // The file holds texts, not bytes; the load has to derive reset_bytes and plot_symbol again.
    EXPECT_EQ(q.reset_bytes, "\x1b" "E");
    EXPECT_EQ(q.plot_symbol, 'X');
    EXPECT_FALSE(q.send_cr);
}

TEST(Preferences, LoadOfAFileWithMissingAndUnknownLinesIsSilent) {
    ScratchDir dir;
    // A custom type keeps its own page length, so the 60 expected below is the start value left by
    // the refused "lots", not a length forced by the type.
    dir.write("TELMIR.CFG", "Printer type=Custom\r\nLines per page=lots\r\nWhat=ever\r\n");
    Preferences p;
    RecordingIo io;
    load_preferences(p, io, dir.path);
    EXPECT_TRUE(io.messages.empty()) << io.joined();
    EXPECT_EQ(p.printer_type, kCustomPrinter);
    EXPECT_EQ(p.lines_per_page, 60);
}

TEST(Preferences, AskInTheFileMeansQueryEachTime) {
    ScratchDir dir;
    dir.write("TELMIR.CFG", "Printout destination=ask\r\n");
    Preferences p;
    RecordingIo io;
    load_preferences(p, io, dir.path);
    EXPECT_EQ(p.destination, kDestQuery);
}

TEST(Preferences, SaveFailureIsReported) {
    Preferences p;
    RecordingIo io;
    EXPECT_FALSE(save_preferences(p, io, "/nonexistent_orvek_dir/"));
    EXPECT_EQ(io.of(MessageKind::Error), std::vector<std::string>{"Unable to open TELMIR.CFG file for updating."});
}

}  // namespace
}  // namespace orvek
