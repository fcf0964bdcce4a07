/*
 * Checks tax tables against a file on disk: their records, their list of dependent cells, and the
 * taxes and brackets looked up in them. The fixture saves one three-point table before each test,
 * so memory and file agree at the start. The storage tests then change the table in memory and
 * call load_tables, which overwrites it, to learn what the file really holds. The lookup tests
 * work on the table in memory alone.
 */
#include "tables/tax_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equations/dependents.h"
#include "forms/model_io.h"
#include "platform/files.h"
#include "support/tax_model.h"
#include "support/tax_model_on_disk.h"
#include "records/free_list.h"
#include "records/record_io.h"

namespace orvek {
namespace {

using testing::TaxModel;

class TablesOnFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion inside the helper returns only from the helper; this wrapper stops
        // SetUp too, before it uses a file that did not open.
        ASSERT_NO_FATAL_FAILURE(testing::open_tax_file_on_disk(m, "orvek_tables", dir));
        m.ctx.references = dependents_hooks();
        form = m.add_form("F");
        // The points fill the end of a 20-row table: 20000/4000 sits at index 19, 10000/1500 at 18
        // and 0/0 at 17.
        t = m.add_table("T", {{0, 0}, {10000, 1500}, {20000, 4000}});
        m.tf.table_records[t] = allocate(m.tf.file, m.io, kTaxTableRecords);
        // Only flagged tables are written, so without this the new record would never receive the
        // table.
        m.tf.table_changed[t] = true;
        ASSERT_TRUE(save_changed_tables(m.tf, m.io));
    }
    void TearDown() override { testing::close_tax_file_on_disk(m, dir); }
    TaxModel m;
    std::string dir;
    // t indexes tables, table_records and table_changed alike.
    int form = 0, t = 0;
};

TEST_F(TablesOnFile, ImagesRoundTripThroughTheFile) {
    EXPECT_FALSE(m.tf.table_changed[t]);
    TaxTable saved = m.tf.tables[t];
    // Blanking the table proves that the values compared below come from the file.
    m.tf.tables[t] = TaxTable{};
    ASSERT_TRUE(load_tables(m.tf, m.io));
    const TaxTable& back = m.tf.tables[t];
    EXPECT_EQ(back.name, "T");
    EXPECT_EQ(back.rows, 20);
    EXPECT_EQ(back.highest, 20000.0f);
    EXPECT_EQ(back.taxable, saved.taxable);
    EXPECT_EQ(back.taxes, saved.taxes);

    // Changed only: an unflagged table in memory is not written.
    m.tf.tables[t].taxes[19] = 1.0f;
    ASSERT_TRUE(save_changed_tables(m.tf, m.io));
    ASSERT_TRUE(load_tables(m.tf, m.io));
    EXPECT_EQ(m.tf.tables[t].taxes[19], 4000.0f);

    // Writes disabled: nothing written, still success, flag kept.
    m.tf.tables[t].taxes[19] = 2.0f;
    m.tf.table_changed[t] = true;
    m.tf.file.writes_disabled = true;
    EXPECT_TRUE(save_changed_tables(m.tf, m.io));
    m.tf.file.writes_disabled = false;
    ASSERT_TRUE(load_tables(m.tf, m.io));
    EXPECT_EQ(m.tf.tables[t].taxes[19], 4000.0f);
    // A load leaves the flag clear, because memory matches the file again.
    EXPECT_FALSE(m.tf.table_changed[t]);
}

TEST_F(TablesOnFile, ImpossibleRecordNumbersFailTheLoad) {
    // 2 is one of the fixed records, -1 is negative and 30000 lies past the end of this small
    // file.
    for (int16_t record : {int16_t{2}, int16_t{-1}, int16_t{30000}}) {
        m.tf.table_records[t] = record;
        EXPECT_FALSE(load_tables(m.tf, m.io)) << record;
        // The table held "T" after SetUp, so a refused load must empty it, not leave the old
        // contents.
        EXPECT_TRUE(m.tf.tables[t].name.empty());
    }
}

TEST_F(TablesOnFile, TwentyDependentsAreRecordedAndTheTwentyFirstIsRefused) {
    std::vector<int> cells;
    for (int i = 0; i < 21; ++i)
        cells.push_back(m.add_cell(form, "L" + std::to_string(i), CellType::DollarAmount, "@lookup(t, 15000)"));
    for (int i = 0; i < 20; ++i) {
        EvaluationOutcome o = evaluate_cell(m.ctx, cells[i], false, EvaluationMode::Register);
        EXPECT_FALSE(o.error || o.waiting);
    }
    EXPECT_TRUE(m.messages.empty());
    EXPECT_EQ(m.tf.tables[t].dependents_count, 20);
    const std::string refusal = table_message_text(m.tf, t, "Only twenty cell dependents can be recorded on each tax table.");
    // "Tax table: " takes 11 characters and the name is padded to 20, which makes 31.
    EXPECT_EQ(refusal.substr(0, 31), "Tax table: T" + std::string(19, ' '));
    for (int attempt = 0; attempt < 2; ++attempt) {
        m.clear_log();
        EvaluationOutcome o = evaluate_cell(m.ctx, cells[20], false, EvaluationMode::Register);
        EXPECT_FALSE(o.error);
        // 15000 is halfway between 10000 and 20000: 1500 + 0.5 * 2500 = 2750.
        EXPECT_EQ(m.cell(cells[20]).value.amount, 2750.0f) << "still evaluates";
        EXPECT_EQ(m.messages, std::vector<std::string>{refusal}) << "each time, whatever the report setting";
    }
    // Saved at once: the file holds the twenty.
    ASSERT_TRUE(load_tables(m.tf, m.io));
    EXPECT_EQ(m.tf.tables[t].dependents_count, 20);
    EXPECT_EQ(m.tf.tables[t].dependents[19], cells[19]);

    // Unregistering one moves the later ones down; a second time changes nothing.
    for (int attempt = 0; attempt < 2; ++attempt)
        evaluate_cell(m.ctx, cells[3], false, EvaluationMode::Unregister);
    ASSERT_TRUE(load_tables(m.tf, m.io));
    EXPECT_EQ(m.tf.tables[t].dependents_count, 19);
    EXPECT_EQ(m.tf.tables[t].dependents[3], cells[4]);
    EXPECT_EQ(m.tf.tables[t].dependents[18], cells[19]);
    // The slot freed at the end is zeroed, so no cell is listed twice.
    EXPECT_EQ(m.tf.tables[t].dependents[19], 0);

    // Plain and check evaluations leave the list alone.
    evaluate_cell(m.ctx, cells[3], false, EvaluationMode::Plain);
    evaluate_cell(m.ctx, cells[3], false, EvaluationMode::Check);
    // cells[3] is unlisted by now, so a stray registration would raise the count to 20.
    EXPECT_EQ(m.tf.tables[t].dependents_count, 19);
}

// Interpolation and brackets over rows (0,0), (10000,1500), (20000,4000).
TEST_F(TablesOnFile, LookupAndBracketRows) {
    struct Row {
        double amount;
        double taxes;
        double bracket;
        bool error;
    };
    // The bracket is the slope in percent between the rows around the amount: (4000 - 1500) /
    // 10000 gives 25. An amount equal to a row takes the bracket below it, so 10000 gives 15.
    // Amounts outside 0 to 20000 are errors that return 0.
    const Row rows[] = {
        {15000, 2750, 25, false}, {10000, 1500, 15, false}, {20000, 4000, 25, false},
        {5000, 750, 15, false},   {0, 0, 0, false},         {20001, 0, 0, true},
        {-5, 0, 0, true},
    };
    for (bool exact : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(exact ? "exact cents" : "double precision");
            bool error = false;
            std::vector<std::string> shown;
            const MessageSink show = [&shown](std::string_view text) { shown.emplace_back(text); };
            double v = lookup_taxes(m.tf, t, row.amount, error, show, exact);
            EXPECT_EQ(error, row.error) << row.amount;
            EXPECT_EQ(shown.size(), row.error ? 1u : 0u);  // the same message either way
            EXPECT_DOUBLE_EQ(v, row.taxes) << row.amount;
            // The flag is passed by reference and an error row has just set it.
            error = false;
            EXPECT_NEAR(lookup_bracket(m.tf, t, row.amount, error, {}, exact), row.bracket, 1e-9) << row.amount;
        }
    }
}

// With exact cents the rows are the cents they stand for and the amount its
// decimal: the interpolation is made in whole millionths and rounded once,
// where double precision can land on the wrong side of a half cent.
TEST_F(TablesOnFile, ExactLookupsRoundOnce) {
    TaxTable& table = m.tf.tables[t];
    // Rows 19 and 20: the 22% bracket of the 2023 single schedule.
    table.taxable[18] = 44725;
    table.taxes[18] = 5147;
    table.taxable[19] = 95375;
    table.taxes[19] = 16290;
    // highest repeats the last row's taxable amount and has to move with it.
    table.highest = 95375;
    // For 44765.25 the slope is 11143 / 50650 = 0.22, so the tax is 5147 + 40.25 * 0.22 =
    // 5155.855. That half cent rounds up in exact mode, while double precision falls just below
    // it.
    const struct {
        double amount, exact, plain;
    } rows[] = {
        {44765.25, 5155.86, 5155.85},  // 5155.855 exactly
        {44852.75, 5175.11, 5175.10},
        {44725.01, 5147.00, 5147.00},  // 5147.0022
        {95374.99, 16290.00, 16290.00},
        {0.1 + 0.2, 0.03, 0.03},       // the decimal 0.3, between rows (0, 0) and (44725, 5147)
    };
    for (const auto& row : rows) {
        bool error = false;
        EXPECT_EQ(lookup_taxes(m.tf, t, row.amount, error, {}, true), row.exact) << row.amount;
        EXPECT_EQ(lookup_taxes(m.tf, t, row.amount, error, {}, false), row.plain) << row.amount;
        EXPECT_FALSE(error);
    }
    bool error = false;
    EXPECT_EQ(lookup_bracket(m.tf, t, 44765.25, error, {}, true), 22.0);
    // table_lookup keeps the half cent; the rounding to cents shows only in lookup_taxes.
    EXPECT_EQ(table_lookup(m.tf, t, 44765.25, error, {}, true), 5155.855);
}

}  // namespace
}  // namespace orvek
