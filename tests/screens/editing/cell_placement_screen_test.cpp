/*
 * Checks how the form editor inserts, deletes, moves and places lines and cells, first on plain
 * values and then on a real file. The early tests run tables of cases through the row and window
 * functions. The later ones build a file from a description and feed a key script to EditorRig;
 * each <snap> in the script keeps a screen that row(r, n) reads back by its index, from 0. Many
 * then construct a Reread, which closes the editing session and loads the file again for names,
 * columns and the structure check. What a test wants from the live session must therefore be read
 * before that point.
 */
#include "editing/cell_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_rig.h"
#include "changes/cell_changes.h"
#include "equations/dependents.h"
#include "equations/recalc.h"
#include "records/free_list.h"
#include "taxfile/structure_check.h"
#include "taxfile/tax_file_io.h"
#include "ui/keyboard.h"

namespace orvek {
namespace {

using testing::dollar;
using testing::EditorRig;

// --- Row edits on plain values ---------------------------------------------

std::string text78(const std::string& s) {
    // The resize works both ways: shorter text gets trailing blanks and longer text would be cut
    // at kFormTextColumns. Expected values need the padding because the row edits return
    // full-width text, trailing blanks included.
    std::string t = s;
    t.resize(kFormTextColumns, ' ');
    return t;
}

TEST(RowText, CharactersShiftFromTheCursorColumn) {
    const std::string full = text78("abcdefghij") + "";
    // Columns count from 1, so index 77 is column 78, the last one. The z there shows the edge: an
    // insert at 78 pushes it out and leaves a blank, and a delete at 78 removes it with nothing to
    // its right to move in.
    std::string last_z = text78("ab");
    last_z[77] = 'z';
    struct Case {
        const char* what;
        std::string text;
        int column;
        bool insert;
        std::string expected;
    };
    // In "insert inside", column 4 is index 3, so the d and all after it move one place right and
    // "abcdefghij" becomes "abc defghij". In the two rows of 78 x's the length must stay 78: the
    // insert loses the last x, and the delete gains a blank at the end.
    const Case cases[] = {
        {"insert at 1", full, 1, true, text78(" abcdefghij")},
        {"insert inside", full, 4, true, text78("abc defghij")},
        {"insert at 78 blanks only 78", last_z, 78, true, text78("ab")},
        {"insert pushes 78 out", std::string(78, 'x'), 1, true, " " + std::string(77, 'x')},
        {"delete at 1", full, 1, false, text78("bcdefghij")},
        {"delete inside", full, 3, false, text78("abdefghij")},
        {"delete at 78 blanks it", last_z, 78, false, text78("ab")},
        {"delete pulls in a blank at 78", std::string(78, 'x'), 10, false, std::string(77, 'x') + " "},
        {"short text is padded first", "ab", 2, true, text78("a b")},
    };
    // The edits change their argument in place, so each case works on its own copy of the text.
    for (const Case& c : cases) {
        std::string t = c.text;
        if (c.insert)
            insert_text_char(t, c.column);
        else
            delete_text_char(t, c.column);
        EXPECT_EQ(t, c.expected) << c.what;
    }
}

// A row with cells in slots 1.. covering the given (first, last) columns.
EditorRow row_with(const std::vector<std::pair<int, int>>& spans) {
    EditorRow r;
    r.line = 1;
    for (size_t i = 0; i < spans.size(); ++i) {
        // Cell numbers start at 100 so that they can't be mistaken for the slot numbers 1 to 8
        // held in the column map.
        r.slots[i] = static_cast<int16_t>(100 + i);
        // The map is indexed directly by the 1-based column and holds slot index + 1, with 0
        // meaning no cell. Where two spans overlap, the later one owns the shared columns.
        for (int c = spans[i].first; c <= spans[i].second; ++c) r.column_map[static_cast<size_t>(c)] = static_cast<uint8_t>(i + 1);
    }
    return r;
}

// Removing slot 2 has to touch both tables. The slots close up, so 102 moves from index 2 to index
// 1, and the map entries for columns 20 to 25 must drop from 3 to 2 or they would point at an
// empty slot. Slot 1 and its columns stay as they were.
TEST(RowCells, TakingACellOutRenumbersTheLaterSlots) {
    EditorRow r = row_with({{3, 8}, {10, 15}, {20, 25}});
    ASSERT_TRUE(take_cell_out(r, 2));
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(used_slots(r), 2);
    EXPECT_EQ(r.slots[0], 100);
    EXPECT_EQ(r.slots[1], 102) << "the third cell moved down to slot 2";
    EXPECT_EQ(r.slots[2], 0);
    for (int c = 10; c <= 15; ++c) EXPECT_EQ(r.column_map[static_cast<size_t>(c)], 0) << c;
    for (int c = 20; c <= 25; ++c) EXPECT_EQ(r.column_map[static_cast<size_t>(c)], 2) << c;
    EXPECT_EQ(r.column_map[3], 1);
    // Only two slots are in use after the removal, so slot 3 is now empty. Slot 0 is the map's
    // mark for "no cell" and is refused as well.
    EXPECT_FALSE(take_cell_out(r, 3)) << "an empty slot";
    EXPECT_FALSE(take_cell_out(r, 0));
}

// A new cell at column 5 with width 10 takes columns 5 to 14. It may cut into neighbours as long
// as each keeps a column: {3, 8} keeps 3 and 4, and {12, 20} keeps 15 to 20. A cell wholly inside,
// such as {7, 9}, would vanish, so the placement is refused. It is also refused when the
// neighbours already hold every column from 5 to 14.
TEST(RowCells, PlacementRulesAndTheColumnsTheNewCellTakes) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> old;
        int c0, width;
        Placement verdict;
    };
    // Eight two-column cells at 1, 10, 19 and so on up to 64 and 65. Columns 75 to 77 are free, so
    // the number of cells is the one reason to refuse a ninth there.
    std::vector<std::pair<int, int>> eight;
    for (int i = 0; i < 8; ++i) eight.push_back({1 + 9 * i, 2 + 9 * i});
    const Case cases[] = {
        {"cuts into both neighbours", {{3, 8}, {12, 20}}, 5, 10, Placement::Ok},
        {"swallows a narrow cell", {{7, 9}}, 5, 10, Placement::Swallows},
        {"covered whole by two neighbours", {{1, 10}, {11, 30}}, 5, 10, Placement::Covered},
        {"a ninth cell", eight, 75, 3, Placement::LineFull},
        {"free columns", {{1, 4}}, 5, 10, Placement::Ok},
        {"ends on column 78 with no right neighbour", {{60, 70}}, 69, 10, Placement::Ok},
        {"a neighbour past c1 + 1 is swallowed", {{10, 12}, {14, 20}}, 5, 10, Placement::Swallows},
    };
    for (const Case& c : cases) {
        EditorRow r = row_with(c.old);
        const int before = used_slots(r);
        EXPECT_EQ(put_cell_in(r, 7, c.c0, c.width), c.verdict) << c.what;
        // A refused placement must leave the row as it was, changed flag included, because the
        // user goes on positioning over the same row.
        if (c.verdict != Placement::Ok) {
            EXPECT_EQ(used_slots(r), before) << c.what << ": a refusal changes nothing";
            EXPECT_FALSE(r.changed) << c.what;
            continue;
        }
        // The new cell takes the next free slot whatever its column, so slot order in an edited
        // row is not column order. Lines read back from the file do list their cells from left to
        // right.
        const int slot = before + 1;
        EXPECT_EQ(r.slots[static_cast<size_t>(slot - 1)], 7) << c.what;
        for (int col = c.c0; col < c.c0 + c.width; ++col)
            EXPECT_EQ(r.column_map[static_cast<size_t>(col)], slot) << c.what << " column " << col;
        EXPECT_TRUE(r.changed) << c.what;
    }
    // Back where it was moved from, a cell the rules would refuse is taken
    // (here its two neighbours show their full widths over it), but a full
    // line still refuses it.
    EditorRow hidden = row_with({{5, 14}, {15, 25}});
    // The new cell wants 12 to 17. The first neighbour holds 12 to 14 and the second 15 to 17, so
    // no free column is left and the verdict is Covered. As a refusal changes nothing, the next
    // call can try the same row with the last argument true.
    EXPECT_EQ(put_cell_in(hidden, 7, 12, 6), Placement::Covered);
    EXPECT_EQ(put_cell_in(hidden, 7, 12, 6, true), Placement::Ok);
    for (int col = 12; col <= 17; ++col) EXPECT_EQ(hidden.column_map[static_cast<size_t>(col)], 3) << col;
    EditorRow full = row_with(eight);
    // The flag for putting a cell back lifts the overlap rules but not the limit of eight, since
    // there is no ninth slot to hold the cell.
    EXPECT_EQ(put_cell_in(full, 7, 75, 3, true), Placement::LineFull);

    // The first case's neighbours keep their uncut columns.
    EditorRow r = row_with({{3, 8}, {12, 20}});
    ASSERT_EQ(put_cell_in(r, 7, 5, 10), Placement::Ok);
    EXPECT_EQ(r.column_map[4], 1);
    EXPECT_EQ(r.column_map[15], 2);
}

// The width is first held to the range 1 to 78, and the last start column is then 79 minus that
// width. Width 10 gives 69, so the placeholder ends exactly on column 78. Width 80 counts as 78
// and fits only at column 1, while width 0 counts as 1 and may stand on column 78.
TEST(RowCells, PlaceholderBoundsFollowTheWidth) {
    struct Case {
        int width, covered, last_column;
    };
    for (const Case& c : {Case{10, 10, 69}, Case{1, 1, 78}, Case{78, 78, 1}, Case{80, 78, 1}, Case{0, 1, 78}}) {
        EXPECT_EQ(covered_width(c.width), c.covered) << c.width;
        EXPECT_EQ(last_placeholder_column(c.width), c.last_column) << c.width;
        EXPECT_EQ(placeholder_text(c.width), std::string(static_cast<size_t>(c.covered), 'X')) << c.width;
    }
    // The argument says whether the cell has a place to go back to. A new cell has none and gets
    // Lock Position alone; a cell being moved also gets Quit.
    EXPECT_EQ(positioning_buttons(false), std::vector<EditorButton>{EditorButton::LockPosition});
    EXPECT_EQ(positioning_buttons(true), (std::vector<EditorButton>{EditorButton::LockPosition, EditorButton::Quit}));
}

// Both functions return the new top line for a window of 16 rows. The insert takes the window row
// r of the new line and the line count before the insert; the delete takes the count left after
// it.
TEST(WindowRows, TopLineAfterALineInsertOrDelete) {
    struct Insert {
        const char* what;
        int top, r, lines, expected;
    };
    // With 100 lines and top 10, an insert at row 5 moves the top to 11, so the rows above shift
    // up and the rows below stand still. At row 8 or 12 the top stays and the rows below are
    // pushed down. Row 17 lies under the 16 shown, so the window has to move by one to show the
    // new line.
    const Insert inserts[] = {
        {"short form: rows pushed down", 1, 3, 5, 1},
        {"row 1 never scrolls", 1, 1, 100, 1},
        {"upper half of a long form scrolls up", 10, 5, 100, 11},
        {"row 8 of 16 is not the upper half", 10, 8, 100, 10},
        {"lower half of a long form", 10, 12, 100, 10},
        {"below the last shown row scrolls up", 5, 17, 20, 6},
        {"the end-of-form row of a short form", 1, 6, 5, 1},
        {"a form as long as the window", 1, 16, 16, 1},
    };
    for (const Insert& c : inserts) EXPECT_EQ(top_after_line_insert(c.top, c.r, 16, c.lines), c.expected) << c.what;

    struct Delete {
        const char* what;
        int top, lines, expected;
    };
    // The end-of-form row counts as a line after the last one. From top 10 the window shows 10 to
    // 25: with 24 lines the marker sits on 25 and fills the last row. With 23 lines it sits on 24,
    // one row would stay blank, and the top goes back to 9.
    const Delete deletes[] = {
        {"top line 1 stays", 1, 3, 1},
        {"window still full", 10, 40, 10},
        {"end-of-form on the last row", 10, 24, 10},
        {"end-of-form above the last row", 10, 23, 9},
    };
    for (const Delete& c : deletes) EXPECT_EQ(top_after_line_delete(c.top, 16, c.lines), c.expected) << c.what;
}

// Cells on the line take precedence over its text: with cells the question is about dependents,
// even when there are none, and the text "x" plays no part. Without cells the text decides, and an
// empty question means that the line is deleted straight away.
TEST(WindowRows, DeleteLineQuestions) {
    EXPECT_EQ(delete_line_question(5, true, "x"), "There are 5 cells depending on cells in this line. DELETE LINE?");
    EXPECT_EQ(delete_line_question(0, true, ""), "There are no cells referencing the cell(s) in this line. DELETE LINE?");
    EXPECT_EQ(delete_line_question(0, false, text78("  a")), "This line is not blank. DELETE LINE?");
    EXPECT_EQ(delete_line_question(0, false, text78("")), "") << "a blank line goes without asking";
}

// --- The editor on a real file ---------------------------------------------

// Line 1 text; line 2 the cells A and B; line 3 blank; line 4 the totals
// that read A and B; line 5 text only. Form Other reads A and B too.
TaxFileDescription placement_forms() {
    TaxFileDescription d;
    BuiltForm f;
    f.name = "One";
    f.lines = {
        {"heading text", kFormatPrinting, {}},
        {"amounts", kFormatPrinting, {dollar("A", 20, "100"), dollar("B", 40, "200")}},
        {"", kFormatPrinting, {}},
        {"totals", kFormatPrinting, {dollar("T1", 10, "A+B", 8), dollar("T2", 30, "A*2", 8), dollar("T3", 50, "B+A", 8)}},
        {"footer", kFormatPrinting, {}},
    };
    d.forms.push_back(f);
    BuiltForm other;
    other.name = "Other";
    // Cells on another form are named with that form's name in front, so A and B have dependents
    // outside their own form too. A move or delete has to keep those right as well.
    other.lines = {{"reads One", kFormatPrinting, {dollar("X", 10, "One.B*3"), dollar("Y", 30, "One.A")}}};
    d.forms.push_back(other);
    return d;
}

// Reads from the form that is current, so the caller must have made that form current or just
// edited it. The check is an EXPECT because a fatal ASSERT can't be used in a function that
// returns a value.
FormLine line_of(EditorRig& rig, int k) {
    FormLine line;
    EXPECT_TRUE(read_form_line(rig.tf(), rig.io(), k, line));
    line.text = text78(line.text);
    return line;
}

// Whether a record is free: the head block itself or one of its entries.
bool on_free_list(EditorRig& rig, int16_t record) {
    if (record == rig.tf().file.header.free_list_head) return true;
    // The search covers the head block held in memory and no further. Only the first count entries
    // are looked at; what lies after them is not part of the list.
    const FreeListRecord& head = rig.tf().file.free_head;
    for (int i = 0; i < head.count; ++i)
        if (head.entries[static_cast<size_t>(i)] == record) return true;
    return false;
}

// Slots without a cell hold 0 and are skipped, so the size of the result is the number of cells on
// the line.
std::vector<int> cells_of(const FormLine& line) {
    std::vector<int> v;
    for (int16_t n : line.cells)
        if (n > 0) v.push_back(n);
    return v;
}

// The tax file as a fresh session loads it once the editing session closed it.
struct Reread {
    testing::LoadRig load;
    EvaluationContext eval;
    DateContext dates;
    bool ok = false;
    explicit Reread(EditorRig& rig) {
        // The close has to come first, so that the load below sees the file as the session left
        // it. After this the rig's session is over, and tests go on with this object alone.
        close_tax_file(rig.load.s);
        // These pointers refer to members of this same object. A Reread must therefore stay where
        // it was constructed: a copy would still point into the original.
        eval.tax = &load.tf;
        eval.io = &load.io;
        eval.references = dependents_hooks();
        eval.dates = &dates;
        // The session gets its evaluation context before the file is opened, so that it is in
        // place during the load.
        load.s.eval = &eval;
        ok = load.open_and_load(rig.dir.file());
        // A constructor can't use a fatal ASSERT, so the failure is recorded here and each test
        // asserts ok before it touches the loaded data.
        EXPECT_TRUE(ok);
    }
    // The cell names on line k of form p, left to right.
    std::vector<std::string> names_on(int p, int k) {
        std::vector<std::string> names;
        FormLine line;
        // Makes form p current as a side effect. If the form or the line can't be read, the answer
        // is "?", which matches none of the expected lists. An empty list would pass for a line
        // without cells.
        if (!make_form_current(load.tf, load.io, p) || !read_form_line(load.tf, load.io, k, line)) return {"?"};
        for (int16_t n : line.cells)
            if (const Cell* c = n > 0 ? cell_at(load.tf, n) : nullptr) names.push_back(is_live(*c) ? c->rec.name : "dead");
        return names;
    }
    const Cell* cell(int p, const std::string& name) {
        // The name is looked up within one form, by that form's id. The forms of a loaded file are
        // indexed from 1 here, while the forms of a description start at 0. A name that is not
        // found gives null, which the delete test relies on.
        const int n = cell_by_name(load.tf, name, load.tf.forms[static_cast<size_t>(p)].form_id);
        return n > 0 ? cell_at(load.tf, n) : nullptr;
    }
};

using Names = std::vector<std::string>;

// The engine's structure check on the file read back: every record owned
// once or free, the free list exactly the unowned records, the dependents
// lists as the equations say, each live cell on one line of its own form.
void expect_consistent(Reread& back) {
    SilentIo quiet;
    const StructureReport report = check_structure(back.load.tf, quiet);
    EXPECT_TRUE(report.ok()) << report.describe();
}

// A form row of a dump from text column 1: the frame's double bar (three
// bytes in the dump's UTF-8) dropped.
std::string text_row(const std::string& row) { return row.size() > 3 ? row.substr(3) : std::string(); }

void start_at(EditorRig& rig, int p, int line, int column) {
    rig.load.s.editor_positions[static_cast<size_t>(p)] = EditorPosition{1, line, column};
}

TEST(FormEditorText, CharInsertAndDeleteReachTheFile) {
    EditorRig rig(placement_forms());
    ASSERT_TRUE(rig.ok);
    // Char ins/del: Ins and Del at column 1 of line 1; F3 on line 2 under A.
    rig.edit(1, "<Up><Up><Up><Up><Home><Ins><Ins><Del><Down><F3><F4><F4>", EditMode::CharInsDel);
    EXPECT_EQ(line_of(rig, 1).text, text78(" heading text"));
    EXPECT_EQ(line_of(rig, 2).text, text78("mounts")) << "F4 twice after F3 on column 1";
    EXPECT_EQ(rig.cell("A").rec.column, 20) << "cells stay at their columns";
    EXPECT_EQ(cells_of(line_of(rig, 2)).size(), 2u);
    // Ins in the other insert/delete modes is not a character insert.
    rig.edit(1, "<Up><Up><Up><Up><Home><F7>", EditMode::CellInsDel);
    EXPECT_EQ(rig.tf().current.line_count, 6) << "F7 inserts a line whatever the mode";
    EXPECT_EQ(line_of(rig, 1).text, text78(""));
    EXPECT_EQ(line_of(rig, 2).text, text78(" heading text"));
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
}

TEST(FormEditorLines, InsertUpToThreeHundredLines) {
    TaxFileDescription d;
    BuiltForm f;
    f.name = "Long";
    for (int l = 1; l <= 299; ++l) f.lines.push_back({"line " + std::to_string(l), kFormatPrinting, {}});
    d.forms.push_back(f);
    EditorRig rig(d);
    ASSERT_TRUE(rig.ok);
    rig.edit(1, "<Down><Down><F7><snap><Ins><snap><Enter>", EditMode::LineInsDel);
    EXPECT_EQ(rig.tf().current.line_count, 300);
    // The box wraps its text over the rows of the form behind it.
    EXPECT_TRUE(rig.load.saw("Form has reached maximum length.") && rig.load.saw("No line-insert allowed."));
    EXPECT_NE(rig.row(2, 0).find("Cursor line:  3 col:  1 Total lines: 300"), std::string::npos) << rig.row(2, 0);
    EXPECT_EQ(line_of(rig, 3).text, text78("")) << "the new line takes the cursor line's number";
    // Row 3 lies in the upper half of a long form: the rows above scrolled up.
    EXPECT_EQ(rig.row(5, 0).substr(3, 7), "line 2 ") << rig.row(5, 0);
    EXPECT_EQ(line_of(rig, 4).text, text78("line 3"));
    EXPECT_EQ(line_of(rig, 300).text, text78("line 299"));
    // The line list reached the file: the form reads back with 300 lines.
    ASSERT_TRUE(make_form_current(rig.tf(), rig.io(), 1));
    EXPECT_EQ(rig.tf().current.line_count, 300);
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
}

TEST(FormEditorLines, DeleteAsksByWhatTheLineHolds) {
    EditorRig rig(placement_forms());
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(make_form_current(rig.tf(), rig.io(), 1));
    // The record numbers are taken before the edit, because the line list closes up as lines go
    // and the same index then belongs to another line.
    const int16_t first_record = rig.tf().current.line_records[0];
    const int16_t blank_record = rig.tf().current.line_records[2];
    const int16_t footer_record = rig.tf().current.line_records[4];
    // The blank line 3 goes without a question; "footer" (now line 4) asks
    // and is kept on No; line 1 asks and goes on Yes.
    rig.edit(1, "<Up><Up><Up><Up><Down><Down><Del><Down><Del><snap>n<Up><Up><Up><Del><snap>y", EditMode::LineInsDel);
    EXPECT_EQ(rig.load.count_of("DELETE LINE?"), 2u) << rig.load.shown();
    EXPECT_TRUE(rig.load.saw("This line is not blank. DELETE LINE?"));
    // Five lines less the blank one and the heading leave amounts, totals and footer. The footer
    // keeps its record and just moves from index 4 to index 2 of the list.
    EXPECT_EQ(rig.tf().current.line_count, 3);
    EXPECT_EQ(line_of(rig, 1).text, text78("amounts"));
    EXPECT_EQ(line_of(rig, 3).text, text78("footer"));
    EXPECT_TRUE(on_free_list(rig, first_record));
    EXPECT_TRUE(on_free_list(rig, blank_record));
    EXPECT_FALSE(on_free_list(rig, footer_record));
    EXPECT_EQ(rig.tf().current.line_records[2], footer_record);
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
}

TEST(FormEditorLines, DeletingALineOfCellsTellsTheirDependents) {
    EditorRig rig(placement_forms());
    ASSERT_TRUE(rig.ok);
    // Numbers, counts and records are noted while the cells are live, since the checks after the
    // delete need them once the cells are gone.
    const int a = rig.cell_number("A"), b = rig.cell_number("B");
    const int sum = rig.cell("A").rec.dependents_count + rig.cell("B").rec.dependents_count;
    // The sum counts references, not distinct cells. A has four dependents and B has three; T1 and
    // T3 read both and are counted twice, so five different cells give 7. The question on screen
    // shows the same 7.
    ASSERT_EQ(sum, 7) << "A: T1, T2, T3 and Other's Y; B: T1, T3 and Other's X";
    ASSERT_TRUE(make_form_current(rig.tf(), rig.io(), 1));
    const int16_t record = rig.tf().current.line_records[1];
    const int16_t a_record = rig.cell("A").record;
    rig.edit(1, "<Up><Up><Up><Up><Down><Del><snap>y", EditMode::LineInsDel);
    EXPECT_TRUE(rig.load.saw("There are 7 cells depending on") && rig.load.saw("cells in this line. DELETE LINE?"));
    EXPECT_EQ(rig.tf().current.line_count, 4);
    EXPECT_FALSE(is_live(*cell_at(rig.tf(), a)));
    EXPECT_FALSE(is_live(*cell_at(rig.tf(), b)));
    EXPECT_TRUE(rig.tf().calc) << "the totals lost their operands";
    EXPECT_TRUE(rig.cell("T1").pending);
    EXPECT_TRUE(on_free_list(rig, record)) << "the line's record";
    EXPECT_TRUE(on_free_list(rig, a_record)) << "a cell's record";
    EXPECT_EQ(line_of(rig, 2).text, text78("")) << "the blank line moved up";
}

TEST(FormEditorLines, TheOnlyLineIsKept) {
    TaxFileDescription d;
    BuiltForm f;
    f.name = "Single";
    f.lines = {{"alone", kFormatPrinting, {}}};
    d.forms.push_back(f);
    EditorRig rig(d);
    ASSERT_TRUE(rig.ok);
    // F8 deletes a line in every edit mode, as F7 inserts one. A form must keep at least one line,
    // so this is refused before the delete question is reached.
    rig.edit(1, "<F8><snap><Enter>", EditMode::CharInsDel);
    EXPECT_TRUE(rig.load.saw("To completely remove a form choose \"Forms / Delete\" from main menu."));
    EXPECT_FALSE(rig.load.saw("DELETE LINE?"));
    EXPECT_EQ(rig.tf().current.line_count, 1);
    EXPECT_EQ(line_of(rig, 1).text, text78("alone"));
}

// --- Cells ------------------------------------------------------------------

TEST(FormEditorCells, ANewCellIsPositionedThenPlaced) {
    EditorRig rig(placement_forms());
    ASSERT_TRUE(rig.ok);
    start_at(rig, 1, 3, 1);
    // Beeps are compared as a difference, so any made before the edit do not count.
    const int beeps = rig.ui().beeps;
    // The name, Ok in the cell edit window, then Esc (a new cell must be
    // placed), four columns right and Enter.
    rig.edit(1, "<F5>N1<Enter><Enter><snap><Esc><Right><Right><Right><Right><snap><Enter><snap>", EditMode::CellInsDel);
    ASSERT_GE(rig.snaps(), 3u);
    EXPECT_EQ(text_row(rig.row(7, 0)).substr(0, 11), "XXXXXXXXXX ") << "the placeholder on line 3 at column 1";
    EXPECT_NE(rig.row(3, 0).find("N1      :"), std::string::npos) << "status line 2 shows the new cell";
    EXPECT_NE(rig.row(kScreenRows - 2, 0).find("Lock Position"), std::string::npos);
    EXPECT_EQ(rig.row(kScreenRows - 2, 0).find("Cancel move"), std::string::npos) << "a new cell cannot go back";
    EXPECT_EQ(rig.ui().beeps - beeps, 1) << "Esc beeps";
    EXPECT_EQ(text_row(rig.row(7, 1)).substr(0, 15), "    XXXXXXXXXX ");
    EXPECT_NE(rig.row(kScreenRows - 2, 2).find("Position"), std::string::npos) << "the usual bar is back";
    EXPECT_EQ(rig.cell("N1").rec.column, 5);

    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
    EXPECT_EQ(back.names_on(1, 3), Names{"N1"});
    ASSERT_NE(back.cell(1, "N1"), nullptr);
    EXPECT_EQ(back.cell(1, "N1")->rec.column, 5);
}

TEST(FormEditorCells, AFullLineAndASwallowedCellRefuseThePlacement) {
    TaxFileDescription d;
    BuiltForm f;
    f.name = "Full";
    BuiltLine full{"eight", kFormatPrinting, {}};
    for (int i = 0; i < 8; ++i) full.cells.push_back(dollar("E" + std::to_string(i), 1 + 9 * i, "1", 3));
    f.lines = {full, {"narrow", kFormatPrinting, {dollar("S", 7, "2", 3)}}, {"", kFormatPrinting, {}}};
    d.forms.push_back(f);
    EditorRig rig(d);
    ASSERT_TRUE(rig.ok);
    // Ins in Cell ins/del mode makes a cell as F5 does.
    rig.edit(1, "<Ins>N<Enter><Enter><Enter><snap><Enter><Down><Enter><snap><Enter><Down><Enter>", EditMode::CellInsDel);
    EXPECT_TRUE(rig.load.saw("Only eight cells allowed on a line."));
    EXPECT_TRUE(rig.load.saw("New cells cannot completely overlap") && rig.load.saw("previous cells."));
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
    EXPECT_EQ(back.names_on(1, 1).size(), 8u);
    EXPECT_EQ(back.names_on(1, 2), Names{"S"});
    EXPECT_EQ(back.names_on(1, 3), Names{"N"}) << "placed where the rules let it";
}

TEST(FormEditorCells, MovingACellKeepsItsReferences) {
    EditorRig rig(placement_forms());
    ASSERT_TRUE(rig.ok);
    start_at(rig, 1, 2, 20);  // on A
    // Position, two lines down (between T1 and T2), Lock Position.
    rig.edit(1, "<A-P><snap><Down><Down><snap><A-L>", EditMode::CellInsDel);
    ASSERT_GE(rig.snaps(), 2u);
    EXPECT_NE(rig.row(kScreenRows - 2, 0).find("Cancel move"), std::string::npos);
    // The twelve characters are columns 19 to 30: the X's fill 20 to 29, with a blank on either
    // side.
    EXPECT_EQ(text_row(rig.row(8, 1)).substr(18, 12), " XXXXXXXXXX ") << rig.row(8, 1);
    // A move is not a delete followed by a create: T1, T2, T3 and Y still refer to the same cell,
    // so the count stays at 4.
    EXPECT_EQ(rig.cell("A").rec.dependents_count, 4);

    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
    EXPECT_EQ(back.names_on(1, 2), Names{"B"});
    EXPECT_EQ(back.names_on(1, 4), (Names{"T1", "A", "T2", "T3"})) << "in column order";
    EXPECT_EQ(back.cell(1, "A")->rec.column, 20);
    EXPECT_EQ(back.cell(1, "A")->rec.dependents_count, 4);
    // The dependents still work after the move: a new A reaches both forms.
    const int a = cell_by_name(back.load.tf, "A", back.load.tf.forms[1].form_id);
    ASSERT_TRUE(make_form_current(back.load.tf, back.load.io, 1));
    EXPECT_EQ(change_cell_content(back.eval, a, "5").status, ChangeStatus::Changed);
    recalculate_all(back.eval);
    // T2 is A*2, so 5 gives 10. Y on the other form reads A directly and gives 5, which shows that
    // the dependents list crosses forms after the move.
    EXPECT_EQ(back.cell(1, "T2")->value.amount, 10.0f);
    EXPECT_EQ(back.cell(2, "Y")->value.amount, 5.0f) << "Other's cell reads the moved A";
}

TEST(FormEditorCells, CancelMoveAsksAndPutsTheCellBack) {
    EditorRig rig(placement_forms());
    ASSERT_TRUE(rig.ok);
    start_at(rig, 1, 2, 40);  // on B
    // Esc asks; No keeps moving; the command menu offers only Q, which asks
    // again; Yes puts B back on line 2 at column 40.
    rig.edit(1, "<A-P><Down><Down><Down><Esc><snap>n<F1><snap>q<snap>y<snap>", EditMode::CellInsDel);
    EXPECT_EQ(rig.load.count_of("Abort cell move?"), 2u);
    EXPECT_TRUE(rig.load.saw("Q-abort move"));
    EXPECT_EQ(rig.load.count_of("Change edit mode"), 0u) << "no entries while positioning";
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
    EXPECT_EQ(back.names_on(1, 2), (Names{"A", "B"}));
    EXPECT_EQ(back.names_on(1, 5), Names{});
    EXPECT_EQ(back.cell(1, "B")->rec.column, 40);
}

TEST(FormEditorCells, DeletingACellAsksEvenWithoutDependents) {
    EditorRig rig(placement_forms());
    ASSERT_TRUE(rig.ok);
    start_at(rig, 1, 4, 30);  // on T2, which nothing reads
    const int t2 = rig.cell_number("T2");
    const int16_t record = rig.cell("T2").record;
    // No keeps it; Del on column 20 (no cell) asks nothing; F6 on T2 and Yes.
    rig.edit(1, "<F6><snap>n<Left><Left><Left><Left><Left><Left><Left><Left><Left><Left><Del>"
                "<Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><F6><snap>y",
             EditMode::CellInsDel);
    // Ten Lefts go from column 30 to 20, which is past the end of T1 at 17 and so on no cell. A
    // count of exactly two, one for each F6, shows that the Del there asked nothing.
    EXPECT_EQ(rig.load.count_of("DELETE CELL?"), 2u);
    EXPECT_TRUE(rig.load.saw("There are 0 cells depending on"));
    EXPECT_FALSE(is_live(*cell_at(rig.tf(), t2)));
    EXPECT_TRUE(on_free_list(rig, record));
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
    EXPECT_EQ(back.names_on(1, 4), (Names{"T1", "T3"}));
    EXPECT_EQ(back.cell(1, "T2"), nullptr);
    EXPECT_EQ(back.cell(1, "A")->rec.dependents_count, 3) << "T2 no longer reads A";
}

TEST(FormEditorCells, DuplicateCopiesTheCellUnderTheCursor) {
    EditorRig rig(placement_forms());
    ASSERT_TRUE(rig.ok);
    start_at(rig, 1, 3, 1);  // on the blank line: nothing to copy
    rig.edit(1, "<F1>u<snap><Enter><Up><Tab><Tab><Tab><Tab><Tab><F1>u<snap>B2<Enter><Enter><Down><Down><Down><Enter>",
             EditMode::CellInsDel);
    EXPECT_TRUE(rig.load.saw("Place cursor within a cell then request to duplicate it."));
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
    EXPECT_EQ(back.names_on(1, 5), Names{"B2"});
    const Cell* copy = back.cell(1, "B2");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->rec.content, "200");
    EXPECT_EQ(copy->rec.width, 10);
    EXPECT_EQ(copy->rec.column, 40);
    EXPECT_EQ(back.names_on(1, 2), (Names{"A", "B"})) << "the original stays";
}

// Each line's text holds its number at the start, so a test can tell from the text alone which
// line is shown on a row or has moved up into a place.
TaxFileDescription numbered_lines(int count) {
    TaxFileDescription d;
    BuiltForm f;
    f.name = "Long";
    for (int l = 1; l <= count; ++l) f.lines.push_back({"line " + std::to_string(l), kFormatPrinting, {}});
    d.forms.push_back(f);
    return d;
}

TEST(FormEditorLines, DeletingNearTheEndKeepsTheWindowFull) {
    EditorRig rig(numbered_lines(20));
    ASSERT_TRUE(rig.ok);
    // Lines 6 to 20 and the end-of-form row fill the window; after a delete
    // it comes back one line so that no blank row shows below the marker.
    rig.load.s.editor_positions[1] = EditorPosition{6, 10, 1};
    rig.edit(1, "<F8><snap>y<snap>", EditMode::CharInsDel);
    ASSERT_GE(rig.snaps(), 2u);
    EXPECT_EQ(rig.row(5, 0).substr(3, 7), "line 6 ");
    EXPECT_EQ(rig.row(5, 1).substr(3, 7), "line 5 ") << rig.row(5, 1);
    EXPECT_NE(rig.row(20, 1).find("End Of Form"), std::string::npos) << "the marker on the last shown row";
    EXPECT_NE(rig.row(2, 1).find("Cursor line: 10 col:  1 Total lines:  19"), std::string::npos) << rig.row(2, 1);
    EXPECT_EQ(line_of(rig, 10).text, text78("line 11"));
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
}

TEST(FormEditorCells, APageKeyCarriesThePlaceholderAlong) {
    EditorRig rig(numbered_lines(40));
    ASSERT_TRUE(rig.ok);
    // A new cell on line 1; PgDn takes the page and the placeholder to line
    // 17; End to the last page, where Down stops at the last line.
    rig.edit(1, "<F5>P<Enter><Enter><PgDn><snap><End><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>"
                "<Down><Down><Down><Down><Down><Down><Down><snap><Enter>",
             EditMode::CellInsDel);
    ASSERT_GE(rig.snaps(), 2u);
    EXPECT_NE(rig.row(2, 0).find("Cursor line: 17 col:  1"), std::string::npos) << rig.row(2, 0);
    EXPECT_NE(rig.row(2, 1).find("Cursor line: 40 col:  1"), std::string::npos) << rig.row(2, 1);
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
    EXPECT_EQ(back.names_on(1, 40), Names{"P"});
    EXPECT_EQ(back.names_on(1, 1), Names{});
}

TEST(FormEditorCells, AWideTextCellFitsOnlyAtColumnOne) {
    EditorRig rig(placement_forms());
    ASSERT_TRUE(rig.ok);
    start_at(rig, 1, 5, 30);
    // Type Text, width 78: the placeholder covers the whole line and Right
    // only beeps.
    const int beeps = rig.ui().beeps;
    rig.edit(1, "<F5>W<Enter>Text<Tab><Tab>78<Enter><Enter><snap><Right><snap><Enter>", EditMode::CellInsDel);
    ASSERT_GE(rig.snaps(), 2u);
    // The cursor stood at column 30, but a width of 78 leaves column 1 as the one possible start.
    // The placeholder is moved there at once, and Right has nowhere to go.
    EXPECT_EQ(rig.ui().beeps - beeps, 1);
    EXPECT_EQ(text_row(rig.row(9, 0)).substr(0, 78), std::string(78, 'X')) << rig.row(9, 0);
    EXPECT_NE(rig.row(2, 1).find("col:  1"), std::string::npos) << rig.row(2, 1);
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
    EXPECT_EQ(back.names_on(1, 5), Names{"W"});
    EXPECT_EQ(back.cell(1, "W")->rec.column, 1);
    EXPECT_EQ(back.cell(1, "W")->rec.width, 78);
}

TEST(FormEditorCells, AClickPastTheLastColumnPutsThePlaceholderAtTheEdge) {
    EditorRig rig(placement_forms());
    ASSERT_TRUE(rig.ok);
    start_at(rig, 1, 3, 1);
    detect_mouse(rig.ui());
    // Line 5 is on screen row 9; text column 78 on screen column 79. A cell
    // of width 10 may start at column 69 at most.
    rig.edit(1, "<F5>C<Enter><Enter><snap><click:9,79><snap><Enter>", EditMode::CellInsDel);
    EXPECT_NE(rig.row(2, 1).find("Cursor line:  5 col: 69"), std::string::npos) << rig.row(2, 1);
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
    EXPECT_EQ(back.names_on(1, 5), Names{"C"});
    EXPECT_EQ(back.cell(1, "C")->rec.column, 69);
}

TEST(FormEditorCells, CancelMovePutsBackACellItsNeighboursNowCover) {
    TaxFileDescription d;
    BuiltForm f;
    f.name = "Tight";
    // B lies between A and C, which would cover it whole without it.
    f.lines = {{"", kFormatPrinting, {dollar("A", 5, "1", 10), dollar("B", 12, "2", 6), dollar("C", 15, "3", 11)}},
               {"", kFormatPrinting, {}}};
    d.forms.push_back(f);
    EditorRig rig(d);
    ASSERT_TRUE(rig.ok);
    start_at(rig, 1, 1, 12);  // on B
    // B holds 12 to 17. Once it is picked up, A shows 5 to 14 and C 15 to 25, so the normal rules
    // would call B's own place covered. Cancel must use the put-back form of the placement, or B
    // would have nowhere to go.
    rig.edit(1, "<A-P><Down><Esc><snap>y", EditMode::CellInsDel);
    EXPECT_TRUE(rig.load.saw("Abort cell move?"));
    EXPECT_FALSE(rig.load.saw("overlapped"));
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
    EXPECT_EQ(back.names_on(1, 1), (Names{"A", "B", "C"}));
    EXPECT_EQ(back.cell(1, "B")->rec.column, 12);
}

TEST(FormEditorCells, NothingStructuralOnceWritesAreDisabled) {
    EditorRig rig(placement_forms());
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(make_form_current(rig.tf(), rig.io(), 1));
    start_at(rig, 1, 2, 20);  // on A
    rig.tf().file.writes_disabled = true;  // two writes have failed
    // F3, F5, F6, F7, F8 and Position: each refused with the same error.
    rig.edit(1, "<F3><snap><Enter><F5><snap><Enter><F6><snap><Enter><F7><snap><Enter><F8><snap><Enter><A-P><snap><Enter>",
             EditMode::CellInsDel);
    // The count must be exactly six, one for each command. The refusal comes before any name
    // prompt, question or placeholder, so no command gets as far as changing something it could
    // not write.
    EXPECT_EQ(rig.load.count_of("Changes not allowed on write-protected file."), 6u) << rig.load.shown();
    EXPECT_FALSE(rig.load.saw("Name for cell being created"));
    EXPECT_FALSE(rig.load.saw("DELETE CELL?") || rig.load.saw("DELETE LINE?"));
    EXPECT_FALSE(rig.load.saw("Lock Position"));
    EXPECT_EQ(rig.tf().current.line_count, 5);
    EXPECT_TRUE(is_live(rig.cell("A")));
    EXPECT_EQ(cells_of(line_of(rig, 2)).size(), 2u);
    // The flag is cleared before the rig goes out of scope, so its clean-up meets a file that
    // takes writes.
    rig.tf().file.writes_disabled = false;
}

TEST(FormEditorCells, CancelMoveScrollsBackToWhereTheMoveBegan) {
    TaxFileDescription d = numbered_lines(40);
    d.forms[0].lines[1].cells.push_back(dollar("M", 10, "1"));
    EditorRig rig(d);
    ASSERT_TRUE(rig.ok);
    start_at(rig, 1, 2, 10);  // on M, top line 1
    rig.edit(1, "<A-P><PgDn><snap><Esc><snap>y<snap>", EditMode::CellInsDel);
    ASSERT_GE(rig.snaps(), 3u);
    EXPECT_EQ(rig.row(5, 0).substr(3, 8), "line 17 ") << "the page moved with the placeholder";
    EXPECT_EQ(rig.row(5, 2).substr(3, 7), "line 1 ") << "back to the top line the move began at";
    EXPECT_NE(rig.row(2, 2).find("Cursor line:  2 col: 10"), std::string::npos) << rig.row(2, 2);
    Reread back(rig);
    ASSERT_TRUE(back.ok);
    expect_consistent(back);
    EXPECT_EQ(back.names_on(1, 2), Names{"M"});
    EXPECT_EQ(back.names_on(1, 18), Names{});
}

TEST(FormEditorLines, AFileWithNoRecordLeftTakesNoLine) {
    EditorRig rig(placement_forms());
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(make_form_current(rig.tf(), rig.io(), 1));
    const std::vector<int16_t> before(rig.tf().current.line_records.begin(), rig.tf().current.line_records.begin() + 5);
    // As if the file had grown to 32,767 records with none free.
    RecordFile& file = rig.tf().file;
    // 0x7FFF is the largest number an int16_t can hold, so the file can't grow by another record.
    // With the free list empty too, no record can be had for a new line. The image of the head
    // block in memory is reset to agree with the header.
    file.header.record_count = 0x7FFF;
    file.header.free_list_head = kNoRecord;
    reset_free_list_image(file);
    const int beeps = rig.ui().beeps;
    rig.edit(1, "<F7>", EditMode::LineInsDel);
    // The record has to be obtained before the line list is touched. The count and all five
    // entries are compared, because an insert that gave up halfway could leave the list shifted
    // with the count unchanged. From here on the header no longer describes the real file, so it
    // is not read back.
    EXPECT_EQ(rig.ui().beeps - beeps, 1);
    EXPECT_EQ(rig.tf().current.line_count, 5);
    EXPECT_EQ(std::vector<int16_t>(rig.tf().current.line_records.begin(), rig.tf().current.line_records.begin() + 5),
              before);
    EXPECT_EQ(line_of(rig, 1).text, text78("heading text"));
}

}  // namespace
}  // namespace orvek
