/*
 * Drives the cell edit window with scripted keys and checks what the screen showed, the cell in
 * memory and its record on disk. The CellWindowRules tests call the rules behind the window
 * directly, with no screen. The others build an EditorRig from a small file description, queue
 * keys, and let edit_cell, create_cell or delete_cell_after_question work through them. The keys
 * have to be queued before the call, since they are its only input. Each snap key keeps a screen
 * for later checks; snaps are numbered from 0, so row(24, 2) reads row 24 of the third.
 */
#include "editing/cell_edit_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "support/editor_rig.h"
#include "equations/dependents.h"
#include "editing/paste_lists.h"
#include "records/record_io.h"

namespace orvek {
namespace {

using testing::dollar;
using testing::EditorRig;

TEST(CellWindowRules, TypeTextMatchesOverTheShorterLength) {
    struct Case {
        const char* typed;
        bool matches;
        CellType type;
    };
    // "Numbers" passes because only the six letters of NUMBER are compared. In the refused rows
    // the type is a filler and is not checked.
    const Case cases[] = {
        {"n", true, CellType::Number},          {"Number", true, CellType::Number},
        {"d", true, CellType::DollarAmount},    {"Dollar amount", true, CellType::DollarAmount},
        {"y", true, CellType::YesNo},           {"Yes/No", true, CellType::YesNo},
        {"t", true, CellType::Text},            {"c", true, CellType::CheckMark},
        {"Check Mark", true, CellType::CheckMark}, {"x", false, CellType::DollarAmount},
        {"", false, CellType::DollarAmount},    {"Numbers", true, CellType::Number},  // NUMBER's length
    };
    for (const Case& c : cases) {
        CellType type = CellType::DollarAmount;
        EXPECT_EQ(type_from_text(c.typed, type), c.matches) << c.typed;
        if (c.matches) {
            EXPECT_EQ(type, c.type) << c.typed;
        }
    }
}

TEST(CellWindowRules, WidthsAndFixedWidths) {
    struct Case {
        CellType type;
        int width;
        bool accepted;
    };
    // Both ends of a range are accepted, 3 and 15 for a dollar amount, 1 and 80 for text, and the
    // values just outside them are refused.
    const Case cases[] = {
        {CellType::DollarAmount, 3, true},  {CellType::DollarAmount, 15, true},
        {CellType::DollarAmount, 2, false}, {CellType::DollarAmount, 16, false},
        {CellType::Text, 1, true},          {CellType::Text, 80, true},
        {CellType::Text, 0, false},         {CellType::Text, 81, false},
    };
    for (const Case& c : cases) EXPECT_EQ(width_problem(c.type, c.width).empty(), c.accepted) << c.width;
    EXPECT_EQ(width_problem(CellType::DollarAmount, 2), "Dollar amount cell length must be >3 and <15.");
    EXPECT_EQ(width_problem(CellType::Text, 0), "Invalid maximum cell length.");
    EXPECT_EQ(fixed_width_text(CellType::Number), "Fixed at 2 characters.");
    EXPECT_EQ(fixed_width_text(CellType::YesNo), "Fixed at 3 characters.");
    EXPECT_EQ(fixed_width_text(CellType::CheckMark), "Fixed at 1 character.");
    EXPECT_EQ(fixed_width_text(CellType::Text), "");
    EXPECT_EQ(content_input_length(CellType::Text, 12), 12);
    EXPECT_EQ(content_input_length(CellType::CheckMark, 1), 1);
    // What is typed here can be an equation, so the input may be far longer than the cell's width
    // of 10.
    EXPECT_EQ(content_input_length(CellType::DollarAmount, 10), 69);
}

TEST(CellWindowRules, DependentsListSizeAndLines) {
    // With no dependents the window has 5 rows. One dependent adds the heading and a row of names,
    // making 7. Thirty fill ten rows, 5 + 1 + 10 = 16, and the 31st adds only the line that counts
    // the rest.
    EXPECT_EQ(cell_window_rows(0), 5);
    EXPECT_EQ(cell_window_rows(1), 7);
    EXPECT_EQ(cell_window_rows(30), 16);
    EXPECT_EQ(cell_window_rows(31), 17);
    std::vector<std::string> names;
    for (int i = 1; i <= 31; ++i) names.push_back("F.C" + std::to_string(i));
    const std::vector<std::string> lines = dependents_lines(names);
    ASSERT_EQ(lines.size(), 12u) << "heading, 10 rows of three, the rest";
    EXPECT_EQ(lines[0], "--------------- This cell is referenced by the following cells: --------------");
    EXPECT_EQ(lines[1].substr(6, 4), "F.C1");
    EXPECT_EQ(lines[1].substr(30, 4), "F.C2");
    EXPECT_EQ(lines[1].substr(54, 4), "F.C3");
    EXPECT_EQ(lines[10].substr(6, 5), "F.C28");
    EXPECT_EQ(lines[11], "Plus 1 others ...");
}

// A form with one cell A1 read by four others, one of them already long.
TaxFileDescription referenced_cell() {
    TaxFileDescription d;
    BuiltForm f;
    f.name = "OTHER";
    std::string long_equation = "A1";
    // The length is 2 + 12 * 5 + 3 = 65. Putting LONGNAME for A1 adds 6 and makes 71, which the
    // rename test needs to be too long.
    for (int i = 0; i < 12; ++i) long_equation += "+1234";
    long_equation += "567";  // 65 characters
    f.lines = {
        {"a", kFormatPrinting, {dollar("A1", 10, "5"), dollar("A10", 30, "7")}},
        {"b", kFormatPrinting, {dollar("B", 10, "A1+A10"), dollar("C", 30, "OTHER.A1*2")}},
        {"c", kFormatPrinting, {dollar("D", 10, "A1"), dollar("E", 30, long_equation)}},
    };
    d.forms.push_back(f);
    // X reads A1 from another form by its qualified name. With B, C, D and E that makes the five
    // references the messages count.
    BuiltForm g;
    g.name = "Second";
    g.lines = {{"x", kFormatPrinting, {dollar("X", 10, "OTHER.A1+1")}}};
    d.forms.push_back(g);
    return d;
}

// Reads the cell's record from the file again and decodes it, so a change made only in memory is
// caught. A failed read is reported, but the zeroed bytes are still decoded.
CellRecord on_disk(EditorRig& rig, int n) {
    RecordBytes b{};
    EXPECT_TRUE(read_record(rig.tf().file, rig.io(), cell_at(rig.tf(), n)->record, b));
    return decode_cell(b);
}

// Runs one visit to the window on form 1, from queued keys to the result: 1 when the cell is kept,
// 0 when the visit is cancelled. A failed ASSERT leaves only this helper, and the calling test
// goes on with its own checks.
void window(EditorRig& rig, const std::string& cell, const std::string& keys, int expected_result = 1) {
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(make_form_current(rig.tf(), rig.io(), 1));
    std::string error;
    // The mark is the number of screens kept so far, so it has to be taken before the new keys run
    // and add more.
    rig.mark = rig.load.dev->dumps().size();
    ASSERT_TRUE(rig.load.dev->add_script(keys, error)) << error;
    EXPECT_EQ(edit_cell(rig.ui(), rig.session, rig.cell_number(cell)), expected_result);
}

TEST(CellWindow, RenameRewritesOnlyRealReferencesAndWarnsAboutTooLongOnes) {
    EditorRig rig(referenced_cell());
    // A copy, since the cell itself may change while the window is open. The length check after it
    // keeps the test meaningful: with a shorter equation in E the new name would fit and no
    // warning would come.
    const std::string e_before = rig.cell("E").rec.content;
    ASSERT_EQ(e_before.size(), 65u);
    // From Content, back to Label; LONGNAME; change references; Ok.
    window(rig, "A1", "<S-Tab><S-Tab><S-Tab>LONGNAME<Enter><snap>c<snap><Enter><Enter>");
    EXPECT_TRUE(rig.load.saw("There are 5 cells which reference this cell by name."));
    EXPECT_TRUE(rig.load.saw("Substituting new cell name for old cell name would make equation too long. Not changed."));
    EXPECT_EQ(rig.cell("LONGNAME").rec.name, "LONGNAME");
    // A10 begins with the letters of A1, so a plain text replacement would have turned it into
    // LONGNAME0.
    EXPECT_EQ(rig.cell("B").rec.content, "LONGNAME+A10") << "A10 is another name";
    EXPECT_EQ(rig.cell("C").rec.content, "OTHER.LONGNAME*2");
    EXPECT_EQ(rig.cell("D").rec.content, "LONGNAME");
    EXPECT_EQ(rig.cell("E").rec.content, e_before);
    EXPECT_EQ(rig.cell("X").rec.content, "OTHER.LONGNAME+1") << "the reference names the renamed cell's form";
    EXPECT_EQ(on_disk(rig, rig.cell_number("D")).content, "LONGNAME");
    EXPECT_EQ(on_disk(rig, rig.cell_number("LONGNAME")).name, "LONGNAME");
}

TEST(CellWindow, TypingNInValueTypeMakesANumberOfFixedWidth) {
    EditorRig rig(referenced_cell());
    // Content -> Value Type; "n"; the caution about references; Proceed.
    window(rig, "A10", "<S-Tab>n<Enter><snap>");
    const int n = rig.cell_number("A10");
    EXPECT_EQ(cell_type(*cell_at(rig.tf(), n)), CellType::Number);
    // The number type brings its own width, so the 10 the cell had is replaced and not kept.
    EXPECT_EQ(cell_at(rig.tf(), n)->rec.width, 2);
    EXPECT_TRUE(rig.load.saw("Fixed at 2 characters."));
    EXPECT_TRUE(rig.load.saw("You've requested a change of the cell type."));
    EXPECT_EQ(on_disk(rig, n).type, static_cast<uint8_t>(CellType::Number));
    EXPECT_EQ(on_disk(rig, n).width, 2);
}

TEST(CellWindow, WidthOutsideTheTypesRangeIsEditedAgain) {
    EditorRig rig(referenced_cell());
    // After the warning the field still holds the refused 16. End and two backspaces clear it
    // before 15 is typed.
    window(rig, "D", "<Tab>16<Enter><snap><Enter><End><BS><BS>15<Enter><Enter>");
    EXPECT_TRUE(rig.load.saw("Dollar amount cell length must be >3 and <15."));
    EXPECT_EQ(rig.cell("D").rec.width, 15);
    EXPECT_EQ(on_disk(rig, rig.cell_number("D")).width, 15);
}

TEST(CellWindow, ContentErrorOffersToRestoreOrRecordAnyway) {
    EditorRig rig(referenced_cell());
    // Content starts as "A1": type a bad equation, restore the old one.
    window(rig, "D", "NOSUCH+1<Enter><snap><Enter><snap>r<Enter>");
    EXPECT_TRUE(rig.load.saw("There was an error in the new contents for this cell."));
    EXPECT_EQ(rig.cell("D").rec.content, "A1");
    // Restoring the old equation must not raise this flag. It is checked before the second visit,
    // which raises it by recording the bad equation.
    EXPECT_FALSE(rig.tf().file.header.needs_validation);
    // The same, recorded anyway: the file needs validation, the cell is pending.
    window(rig, "D", "NOSUCH+1<Enter><Enter>i<Enter>");
    EXPECT_EQ(rig.cell("D").rec.content, "NOSUCH+1");
    EXPECT_TRUE(rig.cell("D").pending);
    EXPECT_TRUE(rig.tf().file.header.needs_validation);
    EXPECT_EQ(on_disk(rig, rig.cell_number("D")).content, "NOSUCH+1");
}

TEST(CellWindow, CancelPutsTheCellBackWithItsReferences) {
    EditorRig rig(referenced_cell());
    const int d = rig.cell_number("D"), a10 = rig.cell_number("A10");
    // D := A10, then Cancel and confirm.
    window(rig, "D", "A10<Enter><Esc>y", 0);
    EXPECT_EQ(rig.cell("D").rec.content, "A1");
    // The restored text alone would not show whether D was left behind in the list of cells that
    // read A10, so that list is read as well.
    std::vector<int16_t> list;
    ASSERT_TRUE(read_dependents(rig.tf(), rig.io(), a10, list));
    EXPECT_EQ(std::count(list.begin(), list.end(), d), 0) << "D no longer reads A10";
    EXPECT_EQ(on_disk(rig, d).content, "A1");
}

TEST(CellWindow, ProtectionHoldsTheCursorUntilItIsTurnedOff) {
    TaxFileDescription desc = referenced_cell();
    // The first cell of the first line of the first form is A1, the cell the window is opened on.
    desc.forms[0].lines[0].cells[0].protect = true;
    EditorRig rig(desc);
    // Opens on Protected; Tab stays there; "n" turns protection off; Tab
    // then leads to Value Type, where "t" makes the cell a Text cell.
    window(rig, "A1", "<Tab><snap>n<Enter><S-Tab><Tab>t<Enter><snap><Enter><Enter>");
    EXPECT_NE(rig.row(kScreenRows - 1, 0).find("Yes if you want a warning before over-writing"), std::string::npos)
        << "Tab stayed on Protected: " << rig.row(kScreenRows - 1, 0);
    // Both changes are needed to pass: the cell can become Text only once its protection has been
    // turned off.
    EXPECT_EQ(rig.cell("A1").rec.protection, 0);
    EXPECT_EQ(cell_type(rig.cell("A1")), CellType::Text);
}

TEST(CellWindow, ProtectedCellKeepsTheCursorOnProtectedAfterTheWarning) {
    TaxFileDescription desc = referenced_cell();
    desc.forms[0].lines[0].cells[0].protect = true;
    EditorRig rig(desc);
    // Down from Protected twice, each warning closed by its Ok; then "t", which
    // would make the cell a Text cell had the cursor moved on. It is refused;
    // Esc restores "Yes" (the warning again) and Esc cancels the window.
    window(rig, "A1", "<Down><snap><Enter><Down><snap><Enter><snap>t<Enter><snap><Enter><Esc>y<Enter><Esc>", 0);
    // Only snapped screens are counted. Each Down gives one warning; the third, after Esc, is not
    // snapped and so does not add to the two.
    EXPECT_EQ(rig.load.count_of("Before changing any of the other fields you must turn off cell protection."), 2u);
    // The third snap is taken after both boxes have closed, so the help row shows which field the
    // cursor is really on.
    EXPECT_NE(rig.row(24, 2).find("Yes if you want a warning before over-writing"), std::string::npos)
        << rig.row(24, 2);
    EXPECT_TRUE(rig.load.saw("\"Protected\" field must be \"Yes\" or \"No\"."));
    EXPECT_EQ(cell_type(rig.cell("A1")), CellType::DollarAmount);
    EXPECT_EQ(rig.cell("A1").rec.protection, 1);
}

TEST(CellWindow, DeletingACellAsksFirst) {
    EditorRig rig(referenced_cell());
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(make_form_current(rig.tf(), rig.io(), 1));
    const int a1 = rig.cell_number("A1");
    // As the screens read back: runs of blanks count as one.
    std::string question;
    // The description can hold runs of blanks, which the screen text gives as one. A blank is
    // therefore added only when the last character kept is not a blank.
    for (char c : "There are 5 cells depending on " + cell_description(rig.tf(), a1) + ". DELETE CELL?")
        if (c != ' ' || question.empty() || question.back() != ' ') question += c;
    std::string error;
    ASSERT_TRUE(rig.load.dev->add_script("<snap>n", error));
    EXPECT_FALSE(delete_cell_after_question(rig.ui(), rig.session, a1));
    EXPECT_TRUE(rig.load.saw(question)) << rig.load.shown();
    // The answer "n" must leave the cell alive, also because the second question below is asked
    // about the same cell.
    EXPECT_TRUE(is_live(*cell_at(rig.tf(), a1)));

    ASSERT_TRUE(rig.load.dev->add_script("y", error));
    EXPECT_TRUE(delete_cell_after_question(rig.ui(), rig.session, a1));
    EXPECT_FALSE(is_live(*cell_at(rig.tf(), a1)));
    // The name must be gone as well as the cell: 0 means that no cell of that name was found.
    EXPECT_EQ(cell_by_name(rig.tf(), "A1", 0), 0);
    EXPECT_TRUE(rig.cell("B").pending) << "what read it waits for a recalculation";
    EXPECT_TRUE(rig.tf().calc);
}

// One form: T, read by `readers` cells of eight to a line.
TaxFileDescription read_by(int readers) {
    TaxFileDescription d;
    BuiltForm f;
    f.name = "F";
    f.lines.push_back({"t", kFormatPrinting, {dollar("T", 10, "1")}});
    for (int i = 0; i < readers; ++i) {
        // A new line is begun before readers 0, 8, 16 and so on. Without the one at 0, the first
        // readers would land on T's own line. The columns run 1, 11 up to 71, and 31 readers take
        // four lines.
        if (i % 8 == 0) f.lines.push_back({"r", kFormatPrinting, {}});
        f.lines.back().cells.push_back(dollar("R" + std::to_string(i), 1 + 10 * (i % 8), "T", 8));
    }
    d.forms.push_back(f);
    return d;
}

TEST(CellWindow, SitsTwoRowsAboveTheBottomWhateverItsHeight) {
    struct Case {
        int dependents;
        int title_row;  // the top frame; the bottom frame is on row 24
    };
    // The bottom frame stays on row 24, so the title is on row 23 less the window's inner rows: 23
    // - 5 = 18, 23 - 7 = 16 and 23 - 17 = 6. The three counts cover no list, a short list and one
    // that overflows.
    for (const Case c : {Case{0, 18}, Case{2, 16}, Case{31, 6}}) {
        EditorRig rig(read_by(c.dependents));
        window(rig, "T", "<snap><Esc>", 0);
        ASSERT_GE(rig.snaps(), 1u);
        EXPECT_NE(rig.row(c.title_row, 0).find(" Cell Edit Window "), std::string::npos)
            << c.dependents << " dependents: " << rig.row(c.title_row, 0);
        // rfind with position 0 looks only at the start of the row. Either corner will do, that of
        // a single bottom line or of a double one.
        EXPECT_EQ(rig.row(24, 0).rfind("\u2514", 0) == 0 || rig.row(24, 0).rfind("\u2558", 0) == 0, true)
            << c.dependents << " dependents, row 24: " << rig.row(24, 0);
    }
}

TEST(CellWindow, KeepsItsTitleAndHelpLineWhenAMessageBoxOverItCloses) {
    EditorRig rig(read_by(0));
    // An over-wide Width: the warning, then the field is edited again.
    window(rig, "T", "<Tab>16<Enter><snap><Enter><snap><End><BS><BS>15<Enter><Enter>");
    ASSERT_GE(rig.snaps(), 2u);
    EXPECT_TRUE(rig.load.saw("Dollar amount cell length must be >3 and <15."));
    // The first snap has the warning box on the screen. The second comes after it has closed, and
    // shows whether the title and the help row beneath were left whole.
    EXPECT_NE(rig.row(18, 1).find(" Cell Edit Window "), std::string::npos) << rig.row(18, 1);
    EXPECT_NE(rig.row(24, 1).find(" Maximum length of input allowed in this cell."), std::string::npos)
        << rig.row(24, 1);
}

TEST(CellWindow, WidthFieldIsRedrawnWholeAfterATypeChange) {
    EditorRig rig(read_by(0));
    // Yes/no (a fixed width) and back to Dollar amount.
    window(rig, "T", "<S-Tab>y<Enter><snap><S-Tab>d<Enter><snap><Enter>");
    ASSERT_GE(rig.snaps(), 2u);
    EXPECT_NE(rig.row(23, 0).find("Width: Fixed at 3 characters."), std::string::npos) << rig.row(23, 0);
    const std::string row = rig.row(23, 1);
    // The frame character takes three bytes in UTF-8, so these 13 bytes are the frame and ten
    // characters of text.
    EXPECT_EQ(row.substr(0, 13), "\u2502Width: 10 ") << row;
    // The width 10 is much shorter than the text it replaces, so a field redrawn only in part
    // would leave the end of "Fixed at 3 characters." behind it.
    EXPECT_EQ(row.find("characters"), std::string::npos) << row;
    EXPECT_EQ(rig.cell("T").rec.width, 10);

    // A Text cell's content field is as long as its width.
    EditorRig other(referenced_cell());
    window(other, "E", "<S-Tab>t<Enter><snap><Esc>y", 0);
    const std::string content = other.row(22, 0);
    // The equation has 65 characters, but the field shows ten, the width of the cell: 3 bytes of
    // frame, 9 of label, 10 of content and a blank make 23.
    EXPECT_EQ(content.substr(0, 23), "\u2502Content: A1+1234+12 ") << content;
    // The first 1234 begins at byte 15. Searching from 18 passes over it and finds only a later
    // one, which would mean that the field is too long.
    EXPECT_EQ(content.find("1234", 18), std::string::npos) << content;
}

// F1 on the content, before and while typing it, names the functions of
// ORVEK's own above the field's help; the help row keeps its text alone.
TEST(CellWindow, F1OnTheContentNamesTheFunctionsOfOrvekAlone) {
    EditorRig rig(referenced_cell());
    window(rig, "D", "<F1><snap> @<F1><snap> <Esc>y<snap><Esc>", 0);
    ASSERT_GE(rig.snaps(), 3u);
    // The first snap is help asked for before typing, the second after an @ has been typed. The
    // third, checked below, is the window with the help closed.
    for (int snap : {0, 1}) {
        std::string shown;
        // The rows are joined from top to bottom, so a larger offset in the joined text means
        // further down the screen. The order check below relies on this.
        for (int row = 1; row <= kScreenRows; ++row) shown += rig.row(row, snap) + "\n";
        SCOPED_TRACE(shown);
        const size_t functions = shown.find("@min(a, b, ...)");
        EXPECT_NE(functions, std::string::npos);
        EXPECT_NE(shown.find("compute in ORVEK only."), std::string::npos);
        EXPECT_GT(shown.find("Value of this cell"), functions) << "the field's help follows";
    }
    EXPECT_NE(rig.row(24, 2).find("Value of this cell. Can be simple value or an equation which will be evalu"),
              std::string::npos)
        << rig.row(24, 2);
    EXPECT_EQ(rig.row(24, 2).find("@min"), std::string::npos);
    EXPECT_EQ(rig.cell("D").rec.content, "A1");
}

TEST(CellWindow, CtrlLPastesOnlyIntoTheContent) {
    EditorRig rig(referenced_cell());
    PasteLists lists;
    lists.tax = &rig.tf();
    install_paste_lists(rig.ui(), lists);
    // Typed content, Ctrl-L: cell names of this form, the first one; Ok.
    window(rig, "D", "A10+<C-l><Enter><Enter><Enter><Enter><Enter>");
    // The name is pasted at the cursor: the typed "A10+" stays and A1, the first name listed,
    // follows it.
    EXPECT_EQ(rig.cell("D").rec.content, "A10+A1");
    // Ctrl-L while the Label is typed: the field has no list.
    window(rig, "D", "<S-Tab><S-Tab><S-Tab>DD<C-l><snap><Enter><Enter><Enter>");
    EXPECT_TRUE(rig.load.saw("List request not available now."));
    // The refused list request does not disturb the typing, and DD still becomes the name.
    EXPECT_EQ(rig.cell("DD").rec.content, "A10+A1");
}

TEST(CellWindow, CancelledNewCellLeavesNoTrace) {
    EditorRig rig(referenced_cell());
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(make_form_current(rig.tf(), rig.io(), 1));
    // Taken before the cancelled cell is made, so that the number of the next cell can show
    // whether the cancelled one left its place free.
    const int cells = cell_count(rig.tf());
    std::string error;
    ASSERT_TRUE(rig.load.dev->add_script("NEW1<Enter><Esc>", error));
    EXPECT_EQ(create_cell(rig.ui(), rig.session, rig.memory.cells, 75, 0), 0);
    EXPECT_EQ(cell_by_name(rig.tf(), "NEW1", 0), 0);
    // A name already on the form is asked again; then Ok.
    ASSERT_TRUE(rig.load.dev->add_script("A1<Enter><snap><Enter><BS><BS>NEW2<Enter><Enter>", error));
    const int n = create_cell(rig.ui(), rig.session, rig.memory.cells, 75, 0);
    EXPECT_TRUE(rig.load.saw("The new name 'A1' has already been used by a cell in this form."));
    EXPECT_EQ(n, cells + 1) << "the number the cancelled cell had";
    ASSERT_GT(n, 0);
    EXPECT_EQ(cell_at(rig.tf(), n)->rec.name, "NEW2");
    EXPECT_EQ(cell_at(rig.tf(), n)->rec.column, 71) << "75 + 10 reaches column 82: 81 minus the width";
    EXPECT_EQ(on_disk(rig, n).name, "NEW2");
}

}  // namespace
}  // namespace orvek
