#include "changes/line_changes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "equations/dependents.h"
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
    EXPECT_EQ(insert_form_line(full.tf, full.io, kMaxFormLines), LineChange::Done);

    OneForm single(1);
    EXPECT_EQ(delete_form_line(single.ctx, 1), LineChange::OnlyLine);
    EXPECT_EQ(single.tf.current.line_count, 1);
    EXPECT_EQ(single.io.of(MessageKind::Warning).size(), 1u);
}

}  // namespace
}  // namespace orvek
