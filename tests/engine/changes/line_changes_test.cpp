/*
 * Checks changes to single lines of a form: where a cell may be placed, inserting and deleting
 * lines, and writing a line through an editing buffer. The placement rules are tested on bare
 * column maps, while the rest runs on OneForm, a small tax file opened through the engine with its
 * form made current. In most buffer tests a line is read from its record, laid out into a
 * LineBuffer and changed, and the record is then read back and compared. Lines and columns are
 * numbered from 1, and a 0 in a column map means a free column.
 */
#include "changes/line_changes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "equations/dependents.h"
#include "records/record_io.h"
#include "taxfile/tax_builder.h"
#include "taxfile/tax_file_io.h"
#include "util/user_io.h"

namespace orvek {
namespace {

ColumnMap map_of(std::initializer_list<std::array<int, 3>> cells) {  // slot, first, last
    ColumnMap map{};
    for (const auto& [slot, first, last] : cells)
        for (int c = first; c <= last; ++c) map[static_cast<size_t>(c)] = static_cast<uint8_t>(slot);
    return map;
}

TEST(Placement, Rules) {
    // With c0 5 and width 10 the new cell wants columns 5 to 14. Beside cells on 3-8 and 12-20 it
    // gets 9-11 to itself and leaves both neighbours some columns, so it fits. A cell on 7-9 would
    // vanish, and cells on 1-10 and 11-20 leave no free column. At column 75 the width is cut to
    // 75-78. The last case matches an old cell exactly, which is a full overlap in both
    // directions, and Covered wins.
    struct Case {
        ColumnMap map;
        int used, c0, width;
        Placement expected;
    } cases[] = {
        {map_of({}), 0, 5, 10, Placement::Ok},
        {map_of({{1, 3, 8}, {2, 12, 20}}), 2, 5, 10, Placement::Ok},  // cuts into both neighbours
        {map_of({{1, 7, 9}}), 1, 5, 10, Placement::Swallows},         // would cover a cell whole
        {map_of({{1, 1, 10}, {2, 11, 20}}), 2, 5, 10, Placement::Covered},
        {map_of({}), 8, 5, 10, Placement::LineFull},
        {map_of({{1, 70, 78}}), 1, 75, 10, Placement::Covered},      // cut at column 78
        {map_of({{1, 1, 4}}), 1, 1, 4, Placement::Covered},
    };
    for (const Case& c : cases) EXPECT_EQ(check_placement(c.map, c.used, c.c0, c.width), c.expected) << c.c0;
    EXPECT_STREQ(placement_message(Placement::LineFull), "Only eight cells allowed on a line.");
}

struct OneForm {
    std::string dir;
    RecordingIo io;
    TaxFile tf;
    TaxFileSession s;
    EvaluationContext ctx;
    // At least one line is required, because the first line is given its cells unconditionally.
    // With exactly one line there is no C.
    explicit OneForm(int lines) {
        char pattern[] = "/tmp/orvek_lines_XXXXXX";
        dir = mkdtemp(pattern);
        TaxFileDescription d;
        BuiltForm f{"F", true, true, {}};
        for (int i = 1; i <= lines; ++i) f.lines.push_back({"line " + std::to_string(i), kFormatPrinting, {}});
        f.lines[0].cells = {{"A", CellType::DollarAmount, 10, 8, "1", false}, {"B", CellType::DollarAmount, 30, 8, "A+1", false}};
        if (lines > 1) f.lines[1].cells = {{"C", CellType::DollarAmount, 10, 8, "A+B", false}};
        d.forms = {f};
        std::string error;
        EXPECT_TRUE(build_tax_file(dir + "/TELMIR.TAX", d, error)) << error;
        ctx.io = &io;
        ctx.references = dependents_hooks();
        s.tax = &tf;
        s.io = &io;
        s.eval = &ctx;
        // A fatal assertion contains a return that a constructor does not allow, so these are
        // EXPECT checks and the later steps run even after a failure.
        EXPECT_TRUE(find_and_open(s, false, false, dir + "/TELMIR.TAX"));
        EXPECT_EQ(read_header_and_directories(s), TaxFileOutcome::Opened);
        EXPECT_EQ(load_cells(s), TaxFileOutcome::Opened);
        ctx.tax = &tf;
        EXPECT_TRUE(make_form_current(tf, io, 1));
    }
    ~OneForm() {
        if (s.open) close_tax_file(s);
        release_cell_store(tf);
        std::filesystem::remove_all(dir);
    }
    std::string text(int k) {
        FormLine line;
        EXPECT_TRUE(read_form_line(tf, io, k, line));
        // For a blank line the search yields npos, and adding 1 wraps it to 0, so the result is an
        // empty string.
        return line.text.substr(0, line.text.find_last_not_of(' ') + 1);
    }
};

TEST(Lines, InsertAndDeleteKeepTheListAndTheFile) {
    OneForm f(3);
    ASSERT_EQ(insert_form_line(f.tf, f.io, 2), LineChange::Done);
    EXPECT_EQ(f.tf.current.line_count, 4);
    EXPECT_EQ(f.text(1), "line 1");
    EXPECT_EQ(f.text(2), "");
    EXPECT_EQ(f.text(3), "line 2");
    FormLine line1;
    ASSERT_TRUE(read_form_line(f.tf, f.io, 1, line1));
    EXPECT_EQ(line_dependents(f.tf, line1), 3);  // A has B and C, B has C

    // Deleting line 1 deletes A and B; C waits on cells that are gone.
    ASSERT_EQ(delete_form_line(f.ctx, 1), LineChange::Done);
    EXPECT_EQ(f.tf.current.line_count, 3);
    EXPECT_EQ(cell_by_name(f.tf, "A", f.tf.forms[1].form_id), 0);
    EXPECT_TRUE(cell_at(f.tf, cell_by_name(f.tf, "C", f.tf.forms[1].form_id))->pending);

    // The line list on disk matches.
    ASSERT_TRUE(make_form_current(f.tf, f.io, 1));
    EXPECT_EQ(f.tf.current.line_count, 3);
    EXPECT_EQ(f.text(1), "");
    EXPECT_EQ(f.text(2), "line 2");
    EXPECT_EQ(f.text(3), "line 3");
}

TEST(Lines, LimitsOfTheForm) {
    OneForm full(kMaxFormLines);
    EXPECT_EQ(insert_form_line(full.tf, full.io, 1), LineChange::FormFull);
    EXPECT_EQ(full.io.of(MessageKind::Error),
              std::vector<std::string>{"Form has reached maximum length. No line-insert allowed."});
    ASSERT_EQ(delete_form_line(full.ctx, kMaxFormLines), LineChange::Done);
    // With one line gone the form ends at kMaxFormLines - 1, so this insert lands one past the
    // last line: appending is allowed.
    EXPECT_EQ(insert_form_line(full.tf, full.io, kMaxFormLines), LineChange::Done);

    OneForm single(1);
    EXPECT_EQ(delete_form_line(single.ctx, 1), LineChange::OnlyLine);
    EXPECT_EQ(single.tf.current.line_count, 1);
    EXPECT_EQ(single.io.of(MessageKind::Warning).size(), 1u);
}

// --- Lines through the form editor's buffer --------------------------------

RecordBytes line_record(OneForm& f, int k) {
    RecordBytes bytes{};
    // Line k is entry k - 1 of the list. The raw bytes come from the file, so comparing them shows
    // whether a change was written, whatever the buffer says.
    EXPECT_TRUE(read_record(f.tf.file, f.io, f.tf.current.line_records[static_cast<size_t>(k - 1)], bytes));
    return bytes;
}

int cell_named(OneForm& f, const char* name) { return cell_by_name(f.tf, name, f.tf.forms[1].form_id); }

TEST(LineBuffers, LaidOutFromTheRecordAndWrittenInColumnOrder) {
    OneForm f(2);
    const int a = cell_named(f, "A"), b = cell_named(f, "B");
    FormLine line;
    ASSERT_TRUE(read_form_line(f.tf, f.io, 1, line));
    // The NUL is added as a char because a literal would end there when converted to a string, and
    // the split keeps the letter c out of the hex escape.
    line.text = std::string("ab\xB1") + '\0' + "c";
    std::swap(line.cells[0], line.cells[1]);  // B before A in the record
    cell_at(f.tf, b)->rec.column = 75;         // 75 + 8 reaches past column 78
    LineBuffer buffer;
    // Set beforehand so that the check below proves lay_out_line clears it.
    buffer.changed = true;
    lay_out_line(f.tf, line, buffer);
    EXPECT_EQ(buffer.text, "ab  c" + std::string(73, ' ')) << "fill characters and NULs show as blanks";
    EXPECT_FALSE(buffer.changed);
    EXPECT_EQ(buffer.slots[0], b) << "slots in the record's order";
    EXPECT_EQ(buffer.slots[1], a);
    EXPECT_EQ(used_slots(buffer), 2);
    // 78 - 8 + 1 = 71 is the last start at which eight columns still fit.
    EXPECT_EQ(cell_at(f.tf, b)->rec.column, 71) << "moved left to end on column 78";
    EXPECT_TRUE(cell_at(f.tf, b)->dirty) << "for the next save";
    // The map holds the slot index plus 1: a 1 means slots[0], here B on columns 71 to 78, and a 2
    // means slots[1], A on 10 to 17. Column 70 is the last free one before B.
    EXPECT_EQ(buffer.column_map[70], 0);
    EXPECT_EQ(buffer.column_map[71], 1);
    EXPECT_EQ(buffer.column_map[78], 1);
    EXPECT_EQ(buffer.column_map[10], 2);
    EXPECT_EQ(buffer.column_map[17], 2);
    const FormLine back = line_of_buffer(buffer);
    EXPECT_EQ(back.cells[0], a) << "left to right";
    EXPECT_EQ(back.cells[1], b);
    EXPECT_EQ(back.cells[2], 0);
}

TEST(LineBuffers, EachChangeWritesOrRefusesAndLeavesTheRecord) {
    // The change returns an int because the calls report either a LineChange or a Placement. An
    // empty warning demands that none was given, and a null check skips the extra tests.
    struct Case {
        const char* what;
        std::function<int(OneForm&, LineBuffer&)> change;  // the outcome, as an int
        int expected;
        bool written;  // the line's record on disk changed
        const char* warning;
        std::function<void(OneForm&, const FormLine&, const LineBuffer&)> check;
    };
    auto as_int = [](auto v) { return static_cast<int>(v); };
    const Case cases[] = {
        {"new text", [&](OneForm& f, LineBuffer& b) { return as_int(set_line_text(f.tf, f.io, 1, b, "typed")); },
         as_int(LineChange::Done), true, "",
         [](OneForm&, const FormLine& l, const LineBuffer& b) {
             EXPECT_EQ(l.text, "typed" + std::string(73, ' '));
             EXPECT_EQ(line_cell_count(l), 2) << "the cells stay";
             EXPECT_FALSE(b.changed);
         }},
        {"a line beyond the form",
         [&](OneForm& f, LineBuffer& b) { return as_int(set_line_text(f.tf, f.io, 3, b, "typed")); },
         as_int(LineChange::NoLine), false, "",
         [](OneForm&, const FormLine&, const LineBuffer& b) { EXPECT_TRUE(b.changed) << "left to write"; }},
        {"print format only",
         [&](OneForm& f, LineBuffer& b) {
             b.text = "not written";
             return as_int(set_line_format(f.tf, f.io, 1, b, kFormatHidden));
         },
         as_int(LineChange::Done), true, "",
         [](OneForm&, const FormLine& l, const LineBuffer&) {
             EXPECT_EQ(l.print_format, kFormatHidden);
             EXPECT_EQ(l.text.substr(0, 6), "line 1") << "the rest of the record as it was";
         }},
        {"a cell taken off",
         [&](OneForm& f, LineBuffer& b) { return as_int(take_cell_off_line(f.tf, f.io, 1, b, 1)); },
         as_int(LineChange::Done), true, "",
         [](OneForm& f, const FormLine& l, const LineBuffer&) {
             // These calls number the slots from 1, so slot 1 was A. With two cells on the line,
             // slot 3 in the next case is empty.
             EXPECT_EQ(line_cell_count(l), 1);
             EXPECT_EQ(l.cells[0], cell_named(f, "B"));
             EXPECT_TRUE(is_live(*cell_at(f.tf, cell_named(f, "A")))) << "off the line, not deleted";
         }},
        {"an empty slot", [&](OneForm& f, LineBuffer& b) { return as_int(take_cell_off_line(f.tf, f.io, 1, b, 3)); },
         as_int(LineChange::NoCell), false, "", nullptr},
        {"a cell deleted off the line",
         [&](OneForm& f, LineBuffer& b) { return as_int(delete_cell_from_line(f.ctx, 1, b, 1)); },
         as_int(LineChange::Done), true, "",
         [](OneForm& f, const FormLine& l, const LineBuffer& b) {
             EXPECT_EQ(line_cell_count(l), 1);
             EXPECT_EQ(l.cells[0], cell_named(f, "B"));
             EXPECT_EQ(cell_named(f, "A"), 0) << "deleted, its name gone";
             EXPECT_TRUE(cell_at(f.tf, cell_named(f, "B"))->pending) << "B read A";
             EXPECT_EQ(used_slots(b), 1);
         }},
        {"nothing deleted off an empty slot",
         [&](OneForm& f, LineBuffer& b) { return as_int(delete_cell_from_line(f.ctx, 1, b, 4)); },
         as_int(LineChange::NoCell), false, "",
         [](OneForm& f, const FormLine&, const LineBuffer&) { EXPECT_NE(cell_named(f, "A"), 0); }},
        {"placed between the two",
         [&](OneForm& f, LineBuffer& b) {
             // C is 8 wide, so it takes columns 20 to 27, clear of A's 10 to 17 and B's 30 to 37.
             return as_int(place_cell_on_line(f.tf, f.io, 1, b, cell_named(f, "C"), 20));
         },
         as_int(Placement::Ok), true, "",
         [](OneForm& f, const FormLine& l, const LineBuffer& b) {
             const int c = cell_named(f, "C");
             EXPECT_EQ(l.cells[1], c) << "in column order";
             EXPECT_EQ(cell_at(f.tf, c)->rec.column, 20);
             EXPECT_FALSE(cell_at(f.tf, c)->dirty) << "its record was written";
             EXPECT_FALSE(b.changed);
         }},
        {"swallowing A",
         [&](OneForm& f, LineBuffer& b) {
             // Columns 5 to 34 would hide A entirely, while B on 30 to 37 would keep 35 to 37; one
             // swallowed cell is enough for a refusal.
             cell_at(f.tf, cell_named(f, "C"))->rec.width = 30;
             return as_int(place_cell_on_line(f.tf, f.io, 1, b, cell_named(f, "C"), 5));
         },
         as_int(Placement::Swallows), false, "New cells cannot completely overlap previous cells.",
         [](OneForm& f, const FormLine&, const LineBuffer& b) {
             EXPECT_EQ(cell_at(f.tf, cell_named(f, "C"))->rec.column, 10) << "the cell stays where it was";
             EXPECT_EQ(used_slots(b), 2);
             EXPECT_FALSE(b.changed);
         }},
        {"over the columns of one cell",
         [&](OneForm& f, LineBuffer& b) {
             // Columns 12 to 15 lie wholly inside A's 10 to 17, so C would have no free column.
             cell_at(f.tf, cell_named(f, "C"))->rec.width = 4;
             return as_int(place_cell_on_line(f.tf, f.io, 1, b, cell_named(f, "C"), 12));
         },
         as_int(Placement::Covered), false, "New cells cannot be completely overlapped by old cells.", nullptr},
    };
    for (const Case& c : cases) {
        // A new file for each case, since changes reach the disk and the loaded cells and would
        // carry over into the next case.
        OneForm f(2);
        FormLine line;
        ASSERT_TRUE(read_form_line(f.tf, f.io, 1, line));
        LineBuffer buffer;
        lay_out_line(f.tf, line, buffer);
        const RecordBytes before = line_record(f, 1);
        EXPECT_EQ(c.change(f, buffer), c.expected) << c.what;
        const RecordBytes after = line_record(f, 1);
        EXPECT_EQ(after != before, c.written) << c.what;
        const std::vector<std::string> warnings = f.io.of(MessageKind::Warning);
        if (*c.warning != 0)
            EXPECT_EQ(warnings, std::vector<std::string>{c.warning}) << c.what;
        else
            EXPECT_TRUE(warnings.empty()) << c.what;
        // The line is decoded from the record read after the change, not from the buffer. Calling
        // an empty std::function would throw, hence the test.
        if (c.check) c.check(f, decode_line(after), buffer);
    }
}

TEST(LineBuffers, APendingLineListIsWrittenOnce) {
    OneForm f(2);
    const int16_t form_record = f.tf.forms[1].form_record;
    RecordBytes before{};
    ASSERT_TRUE(read_record(f.tf.file, f.io, form_record, before));
    EXPECT_TRUE(write_pending_line_list(f.tf, f.io)) << "nothing pending";
    // The file still lists two lines while memory says one; the flag set next marks the list as
    // due for writing.
    f.tf.current.line_count = 1;  // as if a line went and its list was not written
    f.tf.changed.line_index = true;
    EXPECT_TRUE(write_pending_line_list(f.tf, f.io));
    EXPECT_FALSE(f.tf.changed.line_index);
    // Making the form current reads the list again, so the count of 1 below comes from the file
    // and not from the assignment above.
    ASSERT_TRUE(make_form_current(f.tf, f.io, 1));
    EXPECT_EQ(f.tf.current.line_count, 1);
}

}  // namespace
}  // namespace orvek
