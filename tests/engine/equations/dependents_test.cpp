/*
 * Exercises the lists of dependents that cells keep, checking them against the bytes in a real tax
 * file instead of the model in memory. The fixture opens the file, gives new cells their own
 * records and reads cells and chain records back, so a change that never reached the disk shows up
 * as a wrong list. Lists are built either directly through add_dependent and remove_dependent or
 * by evaluating contents in Register and Unregister mode, which reaches them through the hooks set
 * in SetUp. On top of the lists, the tests check the cycle test, the marking of pending cells and
 * the answer to a damaged chain.
 */
#include "equations/dependents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equations/evaluation.h"
#include "platform/files.h"
#include "support/tax_model.h"
#include "support/tax_model_on_disk.h"
#include "records/free_list.h"
#include "records/record_io.h"

namespace orvek {
namespace {

using testing::TaxModel;

// A TaxModel whose cells have records in a real file, so that every cell
// and DependentsRecord write can be read back from disk.
class OnFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Setting up goes on only if the file opened: the hooks and the cells that follow need it
        // for their records.
        ASSERT_NO_FATAL_FAILURE(testing::open_tax_file_on_disk(m, "orvek_dependents", dir));
        m.ctx.references = dependents_hooks();
        form = m.add_form("F");
    }
    // googletest calls this even when SetUp or the test body failed fatally, so the file is closed
    // after a failed test too.
    void TearDown() override { testing::close_tax_file_on_disk(m, dir); }
    // Adds a Dollar amount cell, allocates one record for it and writes its first image there. The
    // record has to exist before a dependent is added, because the tests compare what disk_cell
    // reads back from it.
    int cell(const std::string& name, std::string content = "") {
        int n = m.add_cell(form, name, CellType::DollarAmount, std::move(content));
        m.cell(n).record = allocate(m.tf.file, m.io, 1);
        RecordBytes bytes = encode_cell(m.cell(n).rec);
        EXPECT_TRUE(write_record(m.tf.file, m.io, m.cell(n).record, bytes));
        return n;
    }
    // Decodes the bytes in the file, not m.cell(n).rec, so a list changed only in memory does not
    // pass.
    CellRecord disk_cell(int n) {
        RecordBytes b{};
        EXPECT_TRUE(read_record(m.tf.file, m.io, m.cell(n).record, b));
        return decode_cell(b);
    }
    DependentsRecord disk_chain(int record) {
        RecordBytes b{};
        EXPECT_TRUE(read_record(m.tf.file, m.io, record, b));
        return decode_dependents(b);
    }
    // The list as the file holds it: inline or along the chain on disk.
    std::vector<int> disk_list(int n) {
        CellRecord rec = disk_cell(n);
        std::vector<int> out;
        // Up to three dependents sit in the cell's own record; from the fourth on, the whole list
        // is in the chain and the inline slots are not read here.
        if (rec.dependents_count <= 3) {
            for (int k = 0; k < rec.dependents_count; ++k) out.push_back(rec.dependents[k]);
            return out;
        }
        int record = rec.dependents_record, prev = -1;
        // Stopping at the count as well as at -1 ends the walk even if the links form a loop; the
        // check after the loop then fails because the record is not -1.
        while (record != -1 && static_cast<int>(out.size()) < rec.dependents_count) {
            DependentsRecord d = disk_chain(record);
            // Links run both ways: the first record names -1 as its previous one, and a later
            // record names the one it was reached from.
            EXPECT_EQ(d.previous, prev);
            for (int k = 0; k < 48 && static_cast<int>(out.size()) < rec.dependents_count; ++k)
                out.push_back(d.dependents[k]);
            prev = record;
            record = d.next;
        }
        EXPECT_EQ(record, -1) << "the last record links nowhere";
        return out;
    }
    // Counts chain records by their next links. With three dependents or fewer the answer is 0,
    // whatever dependents_record holds.
    int chain_records(int n) {
        CellRecord rec = disk_cell(n);
        int count = 0;
        for (int r = rec.dependents_count > 3 ? rec.dependents_record : -1; r != -1; r = disk_chain(r).next) ++count;
        return count;
    }

    TaxModel m;
    std::string dir;
    // Number of the form that cell() adds to, set in SetUp.
    int form = 0;
};

TEST_F(OnFile, ListGrowsIntoRecordsAndShrinksBack) {
    int x = cell("X");
    std::vector<int> deps;
    for (int i = 0; i < 52; ++i) deps.push_back(cell("D" + std::to_string(i)));

    // {dependents added, inline count on disk, chain records}
    struct Row {
        // Total number of dependents at this point, not the number added since the row before.
        int added;
        int records;
    };
    // A record holds 48 entries: the fourth dependent moves the list into a first record, the 48th
    // fills it, and the 49th opens a second one. With 52, the second record holds 4.
    const Row rows[] = {{3, 0}, {4, 1}, {48, 1}, {49, 2}, {51, 2}, {52, 2}};
    int added = 0;
    std::vector<int> expected;
    for (const Row& row : rows) {
        while (added < row.added) {
            ASSERT_TRUE(add_dependent(m.tf, m.io, x, deps[added]));
            expected.push_back(deps[added++]);
        }
        EXPECT_EQ(disk_cell(x).dependents_count, row.added);
        EXPECT_EQ(chain_records(x), row.records) << row.added;
        EXPECT_EQ(disk_list(x), expected) << row.added;
    }
    // The inline slots keep the first three after the move into a record.
    EXPECT_EQ(disk_cell(x).dependents[0], deps[0]);

    // Adding one already held changes nothing.
    ASSERT_TRUE(add_dependent(m.tf, m.io, x, deps[10]));
    // deps[10] is already in the first record, so the call succeeds and the count stays at 52.
    EXPECT_EQ(disk_cell(x).dependents_count, 52);

    // Out of an earlier record: the chain's last entry takes its place.
    ASSERT_TRUE(remove_dependent(m.tf, m.io, x, deps[5]));
    // deps[51], the last entry of the second record, moves into slot 5 of the first. That keeps
    // the first record full, at the price of the list's order.
    expected[5] = expected.back();
    expected.pop_back();
    EXPECT_EQ(disk_list(x), expected);
    // Out of the last record: later entries move down; emptied: freed.
    ASSERT_TRUE(remove_dependent(m.tf, m.io, x, deps[48]));
    expected.erase(std::find(expected.begin(), expected.end(), deps[48]));
    EXPECT_EQ(disk_list(x), expected);
    // Remembered now because the link to this record is gone once it is emptied. It still holds
    // two entries, deps[49] and deps[50].
    int second = disk_chain(disk_cell(x).dependents_record).next;
    ASSERT_NE(second, -1);
    for (int v : std::vector<int>(expected.begin() + 48, expected.end()))
        ASSERT_TRUE(remove_dependent(m.tf, m.io, x, v));
    expected.resize(48);
    EXPECT_EQ(chain_records(x), 1);
    EXPECT_EQ(disk_list(x), expected);
    EXPECT_EQ(m.tf.file.header.free_list_head, second) << "the emptied record went to the free list";

    // Down to four, then one of four: the other three move back inline.
    while (expected.size() > 4) {
        // Taking the last entry out leaves the others where they are, so expected only has to drop
        // its own last one, from 48 down to 4.
        ASSERT_TRUE(remove_dependent(m.tf, m.io, x, expected.back()));
        expected.pop_back();
    }
    // Read before the removal, which sets the field to -1 and frees the record.
    int only = disk_cell(x).dependents_record;
    ASSERT_TRUE(remove_dependent(m.tf, m.io, x, expected[1]));
    expected.erase(expected.begin() + 1);
    CellRecord rec = disk_cell(x);
    EXPECT_EQ(rec.dependents_count, 3);
    EXPECT_EQ(rec.dependents_record, -1);
    EXPECT_EQ(std::vector<int>(rec.dependents.begin(), rec.dependents.end()), expected);
    // The second record freed is noted as the newest entry of the free list's head, while the
    // first one freed became that head itself.
    EXPECT_EQ(m.tf.file.free_head.entries[m.tf.file.free_head.count - 1], only);

    // Inline removal: later entries move down, the freed slot becomes 0.
    ASSERT_TRUE(remove_dependent(m.tf, m.io, x, expected[0]));
    rec = disk_cell(x);
    EXPECT_EQ(rec.dependents_count, 2);
    EXPECT_EQ(rec.dependents[0], expected[1]);
    EXPECT_EQ(rec.dependents[1], expected[2]);
    EXPECT_EQ(rec.dependents[2], 0);
    // The cell stays marked as changed although disk_cell already shows the new list.
    EXPECT_TRUE(m.cell(x).dirty);
}

// B names A twice, yet A's list holds B once, and a single pass in Unregister mode takes it out
// again.
TEST_F(OnFile, RegisteringRecordsEachReferenceOnceAndUnregisteringRemovesIt) {
    int a = cell("A");
    int b = cell("B", "A+A*2");
    evaluate_cell(m.ctx, b, true, EvaluationMode::Register);
    EXPECT_EQ(disk_list(a), std::vector<int>{b});
    evaluate_cell(m.ctx, b, true, EvaluationMode::Unregister);
    EXPECT_TRUE(disk_list(a).empty());
}

// A reference that would close a cycle gets a message and is not added to the list, but evaluation
// goes on without a flag. The message comes even though the first call passes false for reporting;
// with A1 holding 4, A1+1 stores 5.
TEST_F(OnFile, SelfReferenceIsRefusedWithTheMessage) {
    int a1 = cell("A1", "A1+1");
    m.cell(a1).value.amount = 4;
    m.clear_log();
    EvaluationOutcome o = evaluate_cell(m.ctx, a1, false, EvaluationMode::Register);
    ASSERT_EQ(m.messages.size(), 1u);
    std::string d = cell_description(m.tf, a1);
    EXPECT_EQ(m.messages[0], d + " references itself through " + d);
    EXPECT_FALSE(o.error || o.waiting);
    EXPECT_EQ(m.cell(a1).value.amount, 5.0f) << "reads its own previous value";
    EXPECT_TRUE(disk_list(a1).empty());

    // Through another cell: B reads A1, then A1 is given B.
    int b = cell("B", "A1");
    evaluate_cell(m.ctx, b, true, EvaluationMode::Register);
    // B is already in A1's list, so letting A1 read B would close the loop A1, B, A1. B's list
    // must therefore stay empty.
    m.cell(a1).rec.content = "B";
    m.clear_log();
    evaluate_cell(m.ctx, a1, true, EvaluationMode::Register);
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_EQ(m.messages[0], cell_description(m.tf, a1) + " references itself through " + cell_description(m.tf, b));
    EXPECT_EQ(disk_list(b), std::vector<int>{});
}

// Random contents registered, some closing cycles, some taken back: the
// two-ended cycle test answers every pair as the plain walk does, both
// before and after each registration.
TEST_F(OnFile, TwoEndedCycleTestAgreesWithThePlainWalk) {
    constexpr int kCells = 36;
    std::vector<int> cells;
    for (int i = 0; i < kCells; ++i) cells.push_back(cell("C" + std::to_string(i)));
    // Given both to the hooks and to the five-argument depends_on, so the faster test sees what
    // the registrations noted. The four-argument form walks without it and serves as the
    // reference.
    AddedReferences added;
    m.ctx.references = dependents_hooks(added);
    uint32_t seed = 12345;
    // The comma advances the seed first and then returns a value below n. The lowest 8 bits are
    // dropped because the low bits of such a generator repeat quickly.
    auto next = [&](uint32_t n) { return seed = seed * 1103515245u + 12345u, (seed >> 8) % n; };
    // Compares all 36 * 36 = 1296 ordered pairs, a cell with itself included. The ASSERT leaves
    // only this lambda, hence ASSERT_NO_FATAL_FAILURE at the calls.
    auto all_pairs_agree = [&](int round) {
        for (int a : cells)
            for (int b : cells)
                ASSERT_EQ(depends_on(m.tf, m.io, a, b, added), depends_on(m.tf, m.io, a, b))
                    << "round " << round << ": " << a << " from " << b;
    };
    int refused = 0;
    for (int round = 0; round < 150; ++round) {
        const int i = static_cast<int>(next(kCells));
        Cell& c = m.cell(cells[i]);
        m.clear_log();
        // Has to run while the old content is still in place, since the references to take back
        // are found by evaluating it.
        evaluate_cell(m.ctx, cells[i], false, EvaluationMode::Unregister);
        ASSERT_NO_FATAL_FAILURE(all_pairs_agree(round));
        c.rec.content = next(5) == 0 ? "" : "C" + std::to_string(next(kCells)) + "+C" + std::to_string(next(kCells));
        evaluate_cell(m.ctx, cells[i], false, EvaluationMode::Register);
        for (const std::string& text : m.messages) refused += text.find(" references itself through ") != std::string::npos;
        ASSERT_NO_FATAL_FAILURE(all_pairs_agree(round));
    }
    EXPECT_GT(refused, 10);  // cycles were met and refused
}

// A diamond lattice of 24 layers has 2^23 paths from the top; the walks
// must still finish at once and find every cell.
TEST_F(OnFile, WalksVisitEachCellOnce) {
    std::vector<std::vector<int>> layers(24);
    for (int l = 0; l < 24; ++l)
        for (int k = 0; k < 2; ++k) layers[l].push_back(cell("L" + std::to_string(l) + "_" + std::to_string(k)));
    for (int l = 0; l + 1 < 24; ++l)
        for (int from : layers[l])
            for (int to : layers[l + 1]) ASSERT_TRUE(add_dependent(m.tf, m.io, from, to));
    // An edge runs from a cell to its dependent, so the bottom depends on the top and not the
    // other way round. A cell also counts as depending on itself.
    int top = layers[0][0], bottom = layers[23][1];
    EXPECT_TRUE(depends_on(m.tf, m.io, bottom, top));
    EXPECT_FALSE(depends_on(m.tf, m.io, top, bottom));
    EXPECT_TRUE(depends_on(m.tf, m.io, top, top));
    EXPECT_FALSE(depends_on(m.tf, m.io, layers[0][1], top)) << "a sibling is not below";

    // The starting cell is not marked, nor is its sibling in layer 1; both cells of layer 2 and
    // all below are.
    EXPECT_TRUE(mark_dependents_pending(m.tf, m.io, layers[1][0]));
    for (int l = 0; l < 24; ++l)
        for (int c : layers[l]) EXPECT_EQ(m.cell(c).pending, l >= 2) << l;
    EXPECT_FALSE(mark_dependents_pending(m.tf, m.io, bottom)) << "no dependents";
}

TEST_F(OnFile, MarkingStopsAtDeletedCellsAndFollowsRecords) {
    int x = cell("X");
    std::vector<int> d;
    for (int i = 0; i < 5; ++i) d.push_back(cell("D" + std::to_string(i)));
    for (int c : d) ASSERT_TRUE(add_dependent(m.tf, m.io, x, c));  // five: in a record
    int under_dead = cell("U");
    ASSERT_TRUE(add_dependent(m.tf, m.io, d[4], under_dead));
    // A deleted cell is still marked when the walk meets it in the list, but its own dependents
    // are not followed, so U stays as it was.
    m.cell(d[4]).record = 0;  // deleted
    EXPECT_TRUE(mark_dependents_pending(m.tf, m.io, x));
    for (int c : d) EXPECT_TRUE(m.cell(c).pending);
    EXPECT_FALSE(m.cell(under_dead).pending);
    EXPECT_FALSE(m.cell(x).pending);
}

TEST_F(OnFile, RegisterLinkedCellsAndTheirDependentsBecomePending) {
    int linked = cell("R");
    int plain = cell("P");
    int below = cell("Q");
    m.cell(linked).rec.register_linked = 1;
    ASSERT_TRUE(add_dependent(m.tf, m.io, linked, below));
    // Cleared first so that the check at the end shows that the marking itself asks for a
    // calculation.
    m.tf.calc = false;
    mark_register_linked_pending(m.tf, m.io);
    EXPECT_TRUE(m.cell(linked).pending);
    EXPECT_TRUE(m.cell(below).pending);
    EXPECT_FALSE(m.cell(plain).pending);
    EXPECT_TRUE(m.tf.calc);
}

TEST_F(OnFile, DamagedChainFailsWithoutTouchingTheList) {
    int x = cell("X");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(add_dependent(m.tf, m.io, x, cell("D" + std::to_string(i))));
    // A count of 4 sends readers to the chain, although the three inline entries are intact.
    // Adding, removing and reading must all report failure and leave the count alone.
    m.cell(x).rec.dependents_count = 4;
    m.cell(x).rec.dependents_record = 3;  // a fixed record, never a chain
    EXPECT_FALSE(add_dependent(m.tf, m.io, x, 1));
    EXPECT_FALSE(remove_dependent(m.tf, m.io, x, 1));
    std::vector<int16_t> list;
    EXPECT_FALSE(read_dependents(m.tf, m.io, x, list));
    EXPECT_EQ(m.cell(x).rec.dependents_count, 4);
    m.cell(x).rec.dependents_record = 30000;  // beyond the file
    // A walk that cannot read the chain answers false instead of finding a dependency.
    EXPECT_FALSE(depends_on(m.tf, m.io, x + 1, x));
}

}  // namespace
}  // namespace orvek
