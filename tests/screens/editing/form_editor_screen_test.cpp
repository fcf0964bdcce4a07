/*
 * Tests the form editor from its pure helpers up to whole scripted sessions. The first tests call
 * layout, status, mode and key functions directly with fixed inputs. The later ones build a tax
 * file from a description, let EditorRig run the editor on one form with a string of keys, and
 * then check screen snapshots, messages and the lines read back from the file. Cursor positions
 * and chosen modes stay in the rig between edit calls, so tests that edit twice depend on the
 * order of those calls. In the snapshots, rows 2 and 3 are the status lines and form line n is on
 * row n + 4.
 */
#include "editing/form_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_rig.h"
#include "taxfile/tax_file_io.h"
#include "ui/keyboard.h"

namespace orvek {
namespace {

using testing::dollar;
using testing::EditorRig;

// --- Layout helpers against the numbers of the placement rule -------------

TEST(EditorButtons, PlacementFollowsTheGapAndWideningRule) {
    // In the cases below, e is what 80 columns leave over once each label has 2 columns added. For
    // browse the labels hold 27 characters, so 27 + 5 * 2 = 37 and e is 43. Widening gives each
    // button 2 more columns, and only happens if that total is less than e. What is left after the
    // gaps is halved, rounding down, to centre the bar: 21 / 2 = 10, so the first button starts at
    // column 11.
    struct Case {
        const char* what;
        std::vector<std::string> labels;
        std::vector<int> columns;
        int width;  // of the first button
    };
    const std::vector<std::string> ten(10, "Abcde");
    const Case cases[] = {
        // e = 80 - 37 = 43; widened (10 < 43): 33; gap 3; 33 - 12 = 21; first at 11.
        {"browse", {"Form", "Mode", "Recalc", "Edit Cell", "Quit"}, {11, 22, 33, 46, 62}, 8},
        // e = 54 -> 46, gap 3, 37: first at 19.
        {"protected", {"Form", "Mode", "Recalc", "Quit"}, {19, 30, 41, 54}, 8},
        // e = 21 -> 7, gap 1, 1: first at 1.
        {"insert/delete",
         {"Form", "Mode", "Object (cell)", "Insert", "Delete", "Position", "Quit"},
         {1, 10, 19, 37, 48, 59, 72},
         8},
        // e = 10: not widened (20 >= 10); gap 1; 1: first at 1, each 7 + 1 on.
        {"crowded", ten, {1, 9, 17, 25, 33, 41, 49, 57, 65, 73}, 7},
        // One button: no gap; e = 74 -> 72, first at 37.
        {"single", {"Quit"}, {37}, 8},
    };
    for (const Case& c : cases) {
        const std::vector<PlacedButton> placed = place_buttons(c.labels);
        // Stops the test on a wrong count, because the loop below indexes both vectors by the same
        // i.
        ASSERT_EQ(placed.size(), c.columns.size()) << c.what;
        for (size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(placed[i].column, c.columns[i]) << c.what << " " << i;
        EXPECT_EQ(placed[0].width, c.width) << c.what;
    }
}

TEST(EditorButtons, EachSituationShowsItsButtons) {
    using B = EditorButton;
    EXPECT_EQ(editor_buttons(EditMode::Protected), (std::vector<B>{B::Form, B::Mode, B::Recalc, B::Quit}));
    EXPECT_EQ(editor_buttons(EditMode::PrintingFmt), (std::vector<B>{B::Form, B::Mode, B::Quit}));
    EXPECT_EQ(editor_buttons(EditMode::Browse), (std::vector<B>{B::Form, B::Mode, B::Recalc, B::EditCell, B::Quit}));
    // The three insert/delete modes share one bar and differ only in the label of the Object
    // button, which is why the labels are checked separately afterwards.
    for (EditMode m : {EditMode::LineInsDel, EditMode::CellInsDel, EditMode::CharInsDel})
        EXPECT_EQ(editor_buttons(m),
                  (std::vector<B>{B::Form, B::Mode, B::Object, B::Insert, B::Delete, B::Position, B::Quit}));
    EXPECT_EQ(object_button_label(EditMode::LineInsDel), "Object (line)");
    EXPECT_EQ(object_button_label(EditMode::CharInsDel), "Object (char)");
    EXPECT_EQ(object_button_label(EditMode::CellInsDel), "Object (cell)");
}

TEST(EditorStatus, FirstLinePutsEachFigureInItsColumn) {
    // The offsets given to substr count from 0 while screen columns count from 1, so offset 49 is
    // column 50. The text from offset 37 is 42 characters long, which makes up the 79.
    const std::string s = status_line_1(true, EditMode::Browse, 3, 62, 10);
    ASSERT_EQ(s.size(), 79u);
    EXPECT_EQ(s.substr(1, 4), "CALC");
    EXPECT_EQ(s.substr(9, 11), "Edit mode: ");
    EXPECT_EQ(s.substr(20, 12), "Browse      ");
    EXPECT_EQ(s.substr(37), "Cursor line:  3 col: 62 Total lines:  10  ");
    // Three positions, right-aligned, at columns 50, 58 and 75.
    const std::string wide = status_line_1(false, EditMode::PrintingFmt, 300, 1, 300);
    // With calc off, the place of CALC is filled with blanks, so the later fields keep their
    // columns.
    EXPECT_EQ(wide.substr(1, 4), "    ");
    EXPECT_EQ(wide.substr(20, 12), "Printing Fmt");
    EXPECT_EQ(wide.substr(49, 3), "300");
    EXPECT_EQ(wide.substr(57, 3), "  1");
    EXPECT_EQ(wide.substr(74, 3), "300");
}

// Exact cents puts its mark in the blanks after CALC's place and changes
// nothing else; without it the line is exactly as before.
TEST(EditorStatus, ExactCentsMarkStandsAloneAfterCalc) {
    for (bool calc : {true, false})
        for (EditMode mode : {EditMode::Browse, EditMode::PrintingFmt}) {
            const std::string plain = status_line_1(calc, mode, 12, 34, 56);
            const std::string exact = status_line_1(calc, mode, 12, 34, 56, true);
            ASSERT_EQ(exact.size(), plain.size());
            EXPECT_EQ(exact.substr(6, 1), kExactCentsMark);
            EXPECT_EQ(plain.substr(5, 4), "    ");
            // Cuts the one character at offset 6 out of both lines and compares the rest, so a
            // mark that shifted or overwrote any other field would fail here.
            EXPECT_EQ(exact.substr(0, 6) + exact.substr(7), plain.substr(0, 6) + plain.substr(7));
        }
}

TEST(EditorStatus, SecondLineAndEndOfFormMarker) {
    // The name is padded to 8 characters and followed by a colon, then the content is padded to
    // the full 78: 8 + 1 + 4 + 65. Content of 69 characters fills the row exactly, since 9 + 69 =
    // 78.
    EXPECT_EQ(status_line_2("A1", "B1+2"), "A1      :B1+2" + std::string(65, ' '));
    const std::string long_content(69, 'x');
    EXPECT_EQ(status_line_2("LONGNAME", long_content).size(), 78u);
    EXPECT_EQ(status_line_2("LONGNAME", long_content).substr(0, 9), "LONGNAME:");
    const std::string end = end_of_form_row();
    ASSERT_EQ(end.size(), 78u);
    EXPECT_EQ(end.find('-'), 12u) << "the marker starts at column 13";
    EXPECT_EQ(end.substr(12, 53), "-------------------- End Of Form --------------------");
}

TEST(EditorModes, NamesAndMenuOrder) {
    std::vector<std::string> entries;
    for (EditMode m : mode_menu_order()) entries.emplace_back(mode_menu_entry(m));
    EXPECT_EQ(entries, (std::vector<std::string>{"Browse through cells", "Protected mode", "Line ins/del mode",
                                                 "Cell ins/del mode", "cHar ins/del mode", "Format for printing"}));
    // Twelve characters is the width of the mode field in the first status line. A shorter name
    // would pull the cursor figures out of their columns.
    for (EditMode m : mode_menu_order()) EXPECT_EQ(mode_status_name(m).size(), 12u);
    // Pins the numeric values, which do not follow the menu order: Browse comes first in the menu
    // but has the value 4.
    EXPECT_EQ(static_cast<int>(EditMode::Browse), 4);
    EXPECT_EQ(static_cast<int>(EditMode::CharInsDel), 5);
}

TEST(EditorKeys, FormatLettersTabStopsAndWordMoves) {
    struct Letter {
        int ch;
        int value;
    };
    // Either case of a letter is accepted. Hidden has the value 0, so a letter that means nothing
    // has to give -1, and callers cannot test the result for zero.
    for (const Letter& l : {Letter{'n', 8}, Letter{'N', 8}, Letter{'c', 4}, Letter{'f', 2}, Letter{'h', 0},
                            Letter{'o', 16}, Letter{'P', 1}, Letter{'x', -1}, Letter{'1', -1}, Letter{' ', -1}})
        EXPECT_EQ(print_format_of_letter(l.ch), l.value) << char(l.ch);

    struct Tab {
        int from, next, previous;
    };
    // Stops are multiples of 8 plus the two ends, 1 and 78, where the cursor stays put. Going left
    // from 75 or 78 lands on 64, not on 72.
    for (const Tab& t : {Tab{75, 78, 64}, Tab{8, 16, 1}, Tab{1, 8, 1}, Tab{16, 24, 8}, Tab{78, 78, 64}}) {
        EXPECT_EQ(next_tab_stop(t.from), t.next) << t.from;
        EXPECT_EQ(previous_tab_stop(t.from), t.previous) << t.from;
    }

    // By column: ab is at 1 and 2, cde at 5 to 7, f at 9, and the rest is blank up to 78. Word
    // moves stop on the blank beside a word, not on its first letter, unless they reach column 1
    // or 78.
    const std::string text = "ab  cde f" + std::string(69, ' ');
    EXPECT_EQ(word_right(text, 1), 3) << "the blank after the first word's rest";
    EXPECT_EQ(word_right(text, 3), 8);
    EXPECT_EQ(word_right(text, 9), 78) << "no word to the right";
    EXPECT_EQ(word_left(text, 9), 8) << "the blank left of the word f";
    EXPECT_EQ(word_left(text, 6), 4);
    EXPECT_EQ(word_left(text, 2), 1);
}

// --- Row buffers -----------------------------------------------------------

TEST(EditorRows, CellsPastTheTextAreMovedLeftAndWrittenBackInColumnOrder) {
    TaxFileDescription d;
    BuiltForm f;
    f.name = "F";
    f.lines = {{"text", kFormatPrinting, {dollar("A", 10, "1"), dollar("B", 40, "2")}}};
    d.forms.push_back(f);
    EditorRig rig(d);
    ASSERT_TRUE(rig.ok);
    TaxFile& tf = rig.tf();
    const int a = rig.cell_number("A"), b = rig.cell_number("B");
    cell_at(tf, b)->rec.column = 75;  // 75 + 10 reaches past column 78

    FormLine line;
    line.text = "text";
    // B is listed before A although it stands further right, so the order after the write-back
    // must come from the columns and not from this list. A 0 marks an unused slot.
    line.cells = {static_cast<int16_t>(b), static_cast<int16_t>(a), 0, 0, 0, 0, 0, 0};
    EditorRow row;
    build_editor_row(rig.session, line, 1, row);
    // The last usable column is 78, so a cell 10 wide can start no later than 79 - 10 = 69. The
    // move changes the cell record itself, which is why it must also be marked dirty.
    EXPECT_EQ(cell_at(tf, b)->rec.column, 69) << "79 minus the width";
    EXPECT_TRUE(cell_at(tf, b)->dirty);
    // The map holds 0 where no cell stands, otherwise the cell's place in the line's list counted
    // from 1. B is first in the list, so columns 69 to 78 hold 1, and A's column 10 holds 2.
    EXPECT_EQ(row.column_map[68], 0);
    EXPECT_EQ(row.column_map[69], 1);
    EXPECT_EQ(row.column_map[78], 1);
    EXPECT_EQ(row.column_map[10], 2);
    EXPECT_EQ(row.text.size(), 78u);

    const FormLine back = line_of_row(row);
    EXPECT_EQ(back.cells[0], a) << "left to right by column";
    EXPECT_EQ(back.cells[1], b);
    EXPECT_EQ(back.cells[2], 0);

    // A cell hidden entirely under another one is not dropped from the line.
    cell_at(tf, a)->rec.column = 70;
    // A now covers columns 70 to 72, inside B's 69 to 78. Collecting the cells from the column map
    // alone could miss the covered one and lose it when the line is written back.
    cell_at(tf, a)->rec.width = 3;
    build_editor_row(rig.session, line, 1, row);
    const FormLine kept = line_of_row(row);
    EXPECT_EQ(line_cell_count(kept), 2);
}

// --- The editor on a real file ---------------------------------------------

TaxFileDescription two_forms() {
    TaxFileDescription d;
    BuiltForm f;
    f.name = "One";
    f.lines = {
        {"first line", kFormatPrinting, {}},
        {"amount", kFormatPrinting, {dollar("A", 20, "100"), dollar("B", 40, "A*2")}},
        {"no cells here", 3, {}},
        {"total", kFormatPrinting, {dollar("T", 30, "A+B")}},
    };
    d.forms.push_back(f);
    BuiltForm empty;
    empty.name = "Empty";
    d.forms.push_back(empty);
    BuiltForm bare;
    bare.name = "Bare";
    bare.lines = {{"only text", kFormatPrinting, {}}, {"more text", kFormatPrinting, {}}};
    d.forms.push_back(bare);
    return d;
}

TEST(FormEditor, BrowseMovesBetweenCellsAcrossLines) {
    EditorRig rig(two_forms());
    ASSERT_TRUE(rig.ok);
    // The path is A, B, T, back over B to A, Down to T, then Up. That last move starts at column
    // 30, so it picks A at column 20 and not B at column 40.
    rig.edit(1, "<snap><Right><snap><Right><snap><Left><Left><snap><Down><snap><Up><snap>");
    ASSERT_GE(rig.snaps(), 6u);
    auto status = [&](int i) { return rig.row(3, i); };
    EXPECT_NE(status(0).find("A       :100"), std::string::npos) << "starts on the first cell";
    EXPECT_NE(status(1).find("B       :A*2"), std::string::npos);
    EXPECT_NE(status(2).find("T       :A+B"), std::string::npos) << "the next line that has cells";
    EXPECT_NE(status(3).find("A       :100"), std::string::npos);
    EXPECT_NE(status(4).find("T       :A+B"), std::string::npos) << "Down skips the line without cells";
    EXPECT_NE(status(5).find("A       :100"), std::string::npos) << "nearest cell left of column 30";
}

TEST(FormEditor, WheelOverTheFormMovesAsDownAndUp) {
    EditorRig rig(two_forms());
    ASSERT_TRUE(rig.ok);
    detect_mouse(rig.ui());
    // Over the form rows, then over the button bar below the form's frame.
    rig.edit(1, "<wheel-down:6,30><snap><wheel-up:6,30><snap><wheel-down:23,20><snap>");
    ASSERT_GE(rig.snaps(), 3u);
    auto status = [&](int i) { return rig.row(3, i); };
    EXPECT_NE(status(0).find("T       :A+B"), std::string::npos) << "as Down: the next line with cells";
    EXPECT_NE(status(1).find("A       :100"), std::string::npos) << "as Up";
    EXPECT_NE(status(2).find("A       :100"), std::string::npos) << "not over the form: nothing";
}

TEST(FormEditor, EmptyFormGetsOneBlankPrintingLine) {
    EditorRig rig(two_forms());
    ASSERT_TRUE(rig.ok);
    rig.edit(2, "<snap>", EditMode::CharInsDel);
    EXPECT_EQ(rig.tf().current.line_count, 1);
    FormLine line;
    ASSERT_TRUE(read_form_line(rig.tf(), rig.io(), 1, line));
    EXPECT_EQ(line.print_format, kFormatPrinting);
    EXPECT_EQ(line.text.find_first_not_of(' '), std::string::npos);
    EXPECT_NE(rig.row(6).find("-------------------- End Of Form --------------------"), std::string::npos);
    // The line list reached the file: the form reads back with its line.
    ASSERT_TRUE(make_form_current(rig.tf(), rig.io(), 2));
    EXPECT_EQ(rig.tf().current.line_count, 1);
}

TEST(FormEditor, NoCellOnTheShownRowsSendsRightToTheLastRowsEnd) {
    EditorRig rig(two_forms());
    ASSERT_TRUE(rig.ok);
    rig.edit(3, "<Right><snap>");
    // The form has only two lines, but the window shows 16 rows and the cursor may stand below the
    // last line.
    EXPECT_NE(rig.row(2).find("Cursor line: 16 col: 78"), std::string::npos) << rig.row(2);
}

TEST(FormEditor, TypingOverTextIsWrittenBack) {
    EditorRig rig(two_forms());
    ASSERT_TRUE(rig.ok);
    // Tab from 1 to 8, type there; Backspace at column 1 beeps; the last
    // column takes a character and keeps the cursor.
    const int beeps = rig.ui().beeps;
    // XY replaces columns 8 and 9 and leaves the cursor at 10. Two Downs keep that column, and two
    // back tabs go to 8 and then 1, where Backspace beeps. Of the 80 z's, 78 fill the line and the
    // last two overwrite column 78 without a beep.
    rig.edit(1, "<Tab>XY<Down><Down><S-Tab><S-Tab><BS>" + std::string(80, 'z') + "<snap>", EditMode::CharInsDel);
    EXPECT_EQ(rig.ui().beeps - beeps, 1);
    FormLine first, third;
    ASSERT_TRUE(read_form_line(rig.tf(), rig.io(), 1, first));
    EXPECT_EQ(first.text.substr(0, 10), "first lXYe") << "typed from the tab stop at column 8";
    ASSERT_TRUE(read_form_line(rig.tf(), rig.io(), 3, third));
    EXPECT_EQ(third.text.substr(0, 1), "z") << "typed from column 1 of line 3";
    EXPECT_EQ(third.text.size(), 78u);
    EXPECT_EQ(third.text.find_first_not_of('z'), std::string::npos) << "everything up to column 78 replaced";
    EXPECT_EQ(third.print_format, 3) << "the line's format is kept as it was";
    EXPECT_NE(rig.row(2).find("col: 78"), std::string::npos);
}

TEST(FormEditor, PrintingFmtShowsUnknownFormatAndStoresTypedLetters) {
    EditorRig rig(two_forms());
    ASSERT_TRUE(rig.ok);
    rig.edit(1, "<snap>n<snap>x<snap><Enter>", EditMode::PrintingFmt);
    ASSERT_GE(rig.snaps(), 3u);
    // The format letter stands in the last column of the line's screen row.
    auto letter = [&](int snap, int line) {
        const std::string row = rig.row(line + 4, snap);
        return row.substr(row.size() - 1);
    };
    EXPECT_EQ(letter(0, 1), "P");
    EXPECT_EQ(letter(0, 3), "?") << "stored value 3";
    EXPECT_EQ(letter(1, 1), "N");
    EXPECT_TRUE(rig.load.saw("Enter first letter of either Printing, Hidden, Footnote, Centered, Newpage or Overprint."));
    FormLine first, second;
    ASSERT_TRUE(read_form_line(rig.tf(), rig.io(), 1, first));
    EXPECT_EQ(first.print_format, kFormatNewpage);
    ASSERT_TRUE(read_form_line(rig.tf(), rig.io(), 2, second));
    EXPECT_EQ(second.print_format, kFormatPrinting) << "x changed nothing";
    EXPECT_EQ(rig.memory.remembered, EditMode::PrintingFmt);
}

TEST(FormEditor, ReadOnlyFileForcesProtectedAndRefusesTheModeMenu) {
    EditorRig rig(two_forms(), true);
    ASSERT_TRUE(rig.ok);
    // The rig is opened read-only and asked for CharInsDel. Each refused action, the mode key, the
    // typed 5 and Enter on a cell, puts up a message that the next Enter dismisses, so the keys
    // must stay in this order.
    rig.edit(1, "<snap><A-M><snap><Enter>5<snap><Enter><Enter><snap><Enter>", EditMode::CharInsDel);
    EXPECT_NE(rig.row(2, 0).find("Edit mode: Protected"), std::string::npos);
    EXPECT_TRUE(rig.load.saw("Tax file is read-only. Edit mode must be PROTECTED."));
    EXPECT_TRUE(rig.load.saw("Edit not allowed in PROTECTED mode."));
    EXPECT_TRUE(rig.load.saw("Editing cell contents not permitted in protected mode."));
}

TEST(FormEditor, CursorOfEachFormIsRemembered) {
    EditorRig rig(two_forms());
    ASSERT_TRUE(rig.ok);
    rig.edit(1, "<Right><Right>");
    const EditorPosition& p = rig.load.s.editor_positions[1];
    EXPECT_EQ(p.cursor_line, 4);
    EXPECT_EQ(p.cursor_column, 30);
    rig.edit(1, "<snap>");
    EXPECT_NE(rig.row(3).find("T       :A+B"), std::string::npos);
}

TEST(FormEditor, PageKeysLeaveTheCursorOnACell) {
    TaxFileDescription d;
    BuiltForm f;
    f.name = "Long";
    for (int l = 1; l <= 40; ++l) {
        BuiltLine line;
        line.text = "line " + std::to_string(l);
        // Only every fifth line gets a cell, so a page move usually lands on a line without one
        // and has to search on.
        if (l % 5 == 0) line.cells.push_back(dollar("C" + std::to_string(l), 10, std::to_string(l)));
        f.lines.push_back(line);
    }
    d.forms.push_back(f);
    EditorRig rig(d);
    ASSERT_TRUE(rig.ok);
    // From line 5 a page down lands on line 21, which has no cell: as by
    // Right, the first cell below it. End shows the last page.
    rig.edit(1, "<snap><PgDn><snap><End><snap>");
    EXPECT_NE(rig.row(2, 0).find("Cursor line:  5 col: 10"), std::string::npos) << rig.row(2, 0);
    EXPECT_NE(rig.row(2, 1).find("Cursor line: 25 col: 10"), std::string::npos) << rig.row(2, 1);
    // End keeps the cursor 8 rows down the window: line 34, then the cell of line 35.
    EXPECT_NE(rig.row(3, 2).find("C35     :35 "), std::string::npos) << rig.row(3, 2);
}

TEST(FormEditor, EnterOnTheLastLineMakesANewLine) {
    EditorRig rig(two_forms());
    ASSERT_TRUE(rig.ok);
    rig.edit(3, "<Tab><Enter><Tab><Enter><snap>ab", EditMode::LineInsDel);
    EXPECT_EQ(rig.tf().current.line_count, 3);
    EXPECT_NE(rig.row(2, 0).find("Cursor line:  3 col:  1 Total lines:   3"), std::string::npos) << rig.row(2, 0);
    FormLine third;
    ASSERT_TRUE(read_form_line(rig.tf(), rig.io(), 3, third));
    EXPECT_EQ(third.text.substr(0, 2), "ab");
    EXPECT_EQ(third.print_format, kFormatPrinting);
    // Protected and Printing Fmt never add lines.
    rig.edit(3, "<Down><Down><Enter>", EditMode::PrintingFmt);
    EXPECT_EQ(rig.tf().current.line_count, 3);
}

TEST(FormEditor, GoToOtherFormKeepsEachFormsCursor) {
    EditorRig rig(two_forms());
    ASSERT_TRUE(rig.ok);
    // On One, to cell B; then the Form button and the empty form "Empty".
    rig.edit(1, "<Right><A-F><snap>e<snap>");
    EXPECT_TRUE(rig.load.saw("Go to which form?"));
    EXPECT_NE(rig.row(1).find(" Empty "), std::string::npos) << rig.row(1);
    EXPECT_EQ(rig.tf().current.position, 2);
    EXPECT_EQ(rig.tf().current.line_count, 1) << "the empty form got its first line";
    EXPECT_EQ(rig.load.s.editor_positions[1].cursor_column, 40);
    EXPECT_EQ(rig.memory.chooser.remembered, 2);
    // Back to One: the cursor is where it was left.
    rig.edit(2, "<A-F>o<snap>");
    EXPECT_NE(rig.row(3).find("B       :A*2"), std::string::npos) << rig.row(3);
}

}  // namespace
}  // namespace orvek
