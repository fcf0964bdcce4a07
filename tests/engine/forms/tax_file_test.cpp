#include <gtest/gtest.h>

#include "util/user_io.h"

#include <string>

#include "forms/names.h"
#include "forms/tax_file.h"
#include "support/tax_model.h"

namespace orvek {
namespace {

using testing::TaxModel;

TEST(NameCheck, RulesInOrder) {
    const char* forbidden = "Names must not contain any of the following characters: + - / * ( ) :";
    const char* numeric = "Names must contain at least one non-numeric character to distinquish from numbers.";
    const char* point = "Names must not contain the decimal character.";
    struct Case {
        const char* name;
        const char* problem;
    } cases[] = {
        {"1040", numeric},     {"-5", forbidden},  // the minus is caught first
        {"$12.50", numeric},   {" 12 ", numeric},  {"1040A", ""},
        {"A.B", point},        {"A/B", forbidden}, {"A\\B", forbidden},
        {"A:B", forbidden},    {"(x)", forbidden}, {"a*b", forbidden},
        {"a+b", forbidden},    {"", ""},           {"   ", ""},
        {"Schedule A", ""},    {"$", numeric},     {".", numeric},
        {"\xE9t\xE9", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(name_problem(c.name), c.problem) << "[" << c.name << "]";
}

class Model : public ::testing::Test {
protected:
    TaxModel m;
};

TEST_F(Model, FormsByIdAndName) {
    int a = m.add_form("Schedule A");
    int b = m.add_form("F1040");
    int c = m.add_form("Schedule");
    EXPECT_EQ(form_by_name(m.tf, "schedule a"), 1);
    EXPECT_EQ(form_by_name(m.tf, "SCHEDULE A   "), 1);
    EXPECT_EQ(form_by_name(m.tf, "Schedule"), 3);
    EXPECT_EQ(form_by_name(m.tf, "Sched"), 0);
    EXPECT_EQ(form_by_id(m.tf, b), 2);
    // After a deletion positions no longer equal ids: the search still finds them.
    m.tf.forms[1] = m.tf.forms[2];
    m.tf.forms[2] = m.tf.forms[3];
    m.tf.file.header.form_count = 2;
    EXPECT_EQ(form_by_id(m.tf, b), 1);
    EXPECT_EQ(form_by_id(m.tf, c), 2);
    EXPECT_EQ(form_by_id(m.tf, a), 0);
    EXPECT_EQ(form_by_id(m.tf, 99), 0);
    EXPECT_EQ(form_name_of(m.tf, c), "Schedule");
}

TEST_F(Model, CellLookupByNameAndForm) {
    int f1 = m.add_form("F1040");
    int f2 = m.add_form("Sched B");
    int total1 = m.add_cell(f1, "TOTAL", CellType::DollarAmount);
    int total2 = m.add_cell(f2, "total", CellType::DollarAmount);
    int line9 = m.add_cell(f1, "LINE9", CellType::Number);
    int x9 = m.add_cell(f2, "X9", CellType::Number);
    EXPECT_EQ(cell_by_name(m.tf, "Total", f1), total1);
    EXPECT_EQ(cell_by_name(m.tf, "TOTAL", f2), total2);
    // Any form: the most recently hashed comes first.
    EXPECT_EQ(cell_by_name(m.tf, "total", 0), total2);
    rehash_cell(m.tf, total1);
    EXPECT_EQ(cell_by_name(m.tf, "total", 0), total1);
    EXPECT_EQ(name_bucket("LINE9"), '9');
    EXPECT_EQ(name_bucket("x9"), name_bucket("LINE9"));
    EXPECT_EQ(name_bucket("total"), 'L');
    EXPECT_EQ(name_bucket(""), 0);
    EXPECT_EQ(name_bucket("ab\xE9"), 0);
    EXPECT_EQ(cell_by_name(m.tf, "line9", f1), line9);
    EXPECT_EQ(cell_by_name(m.tf, "x9", f2), x9);
    EXPECT_EQ(cell_by_name(m.tf, "x9", f1), 0);
    EXPECT_EQ(cell_by_name(m.tf, "", 0), 0);

    // A 9-character name is never found, even when a cell holds it.
    int long_name = m.add_cell(f1, "ABCDEFGHI", CellType::Number);
    ASSERT_GT(long_name, 0);
    EXPECT_EQ(cell_by_name(m.tf, "ABCDEFGHI", f1), 0);
    EXPECT_EQ(cell_by_name(m.tf, "ABCDEFGH", f1), 0);

    // Renaming moves the cell to its new bucket; a deleted cell is not found.
    m.cell(x9).rec.name = "X10";
    rehash_cell(m.tf, x9);
    EXPECT_EQ(cell_by_name(m.tf, "x9", f2), 0);
    EXPECT_EQ(cell_by_name(m.tf, "x10", f2), x9);
    EXPECT_EQ(cell_by_name(m.tf, "line9", f1), line9);  // the old chain is intact
    m.cell(line9).record = 0;
    EXPECT_EQ(cell_by_name(m.tf, "line9", f1), 0);
}

// Names match ignoring the case of ASCII letters only, whatever the
// byte: every byte value in several positions of a full-length name,
// looked up as written, upper-cased and lower-cased.
TEST_F(Model, NamesMatchIgnoringAsciiCaseForEveryByte) {
    const int f = m.add_form("F");
    auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    const int n = m.add_cell(f, "X", CellType::Number);
    ASSERT_GT(n, 0);
    for (int byte = 1; byte <= 255; ++byte) {
        if (byte == ' ') continue;
        for (size_t at : {size_t{0}, size_t{3}, size_t{7}}) {
            std::string name = "Qz7&kB_x";
            name[at] = static_cast<char>(byte);
            m.cell(n).rec.name = name;
            rehash_cell(m.tf, n);
            for (const std::string& asked : {name, upper_ascii(name), lower(name)}) {
                EXPECT_EQ(cell_by_name(m.tf, asked, f), n) << "byte " << byte << " at " << at;
                EXPECT_EQ(cell_by_name(m.tf, asked, 0), n) << "byte " << byte << " at " << at;
            }
            // The same letters with one byte changed in case beyond ASCII, or
            // dropped, name no cell.
            std::string other = name;
            other[at] = static_cast<char>(byte ^ 0x20);
            const bool same = upper_ascii(other) == upper_ascii(name);
            EXPECT_EQ(cell_by_name(m.tf, other, f) == n, same) << "byte " << byte << " at " << at;
            EXPECT_EQ(cell_by_name(m.tf, name.substr(0, 7), f), 0);
        }
    }
}

// A look-up compares the name the cell holds now: a zero byte at the end
// makes another name, and a cell renamed without being hashed again is
// found under neither name.
TEST_F(Model, LookUpComparesTheNameTheCellHoldsNow) {
    const int f = m.add_form("F");
    const int n = m.add_cell(f, "AB", CellType::Number);
    ASSERT_GT(n, 0);
    const std::string zero_ended("AB\0", 3);
    EXPECT_EQ(cell_by_name(m.tf, zero_ended, f), 0);
    EXPECT_EQ(cell_by_name(m.tf, zero_ended, 0), 0);
    m.cell(n).rec.name = zero_ended;
    rehash_cell(m.tf, n);
    EXPECT_EQ(cell_by_name(m.tf, "AB", f), 0);
    EXPECT_EQ(cell_by_name(m.tf, "AB", 0), 0);
    EXPECT_EQ(cell_by_name(m.tf, std::string("ab\0", 3), f), n);
    m.cell(n).rec.name = "CD";
    EXPECT_EQ(cell_by_name(m.tf, zero_ended, f), 0);
    EXPECT_EQ(cell_by_name(m.tf, zero_ended, 0), 0);
    EXPECT_EQ(cell_by_name(m.tf, "CD", f), 0);
    rehash_cell(m.tf, n);
    EXPECT_EQ(cell_by_name(m.tf, "cd", f), n);
}

TEST_F(Model, RehashKeepsEveryChainWalkable) {
    int f = m.add_form("F");
    // Ten cells in bucket '1', renamed one after another in the middle of the chain.
    std::vector<int> cells;
    for (int i = 0; i < 10; ++i) cells.push_back(m.add_cell(f, "C" + std::to_string(i) + "1", CellType::Number));
    for (int i = 0; i < 10; i += 3) {
        m.cell(cells[i]).rec.name = "R" + std::to_string(i) + "2";
        rehash_cell(m.tf, cells[i]);
    }
    for (int i = 0; i < 10; ++i) {
        std::string name = (i % 3 == 0 ? "R" : "C") + std::to_string(i) + (i % 3 == 0 ? "2" : "1");
        EXPECT_EQ(cell_by_name(m.tf, name, f), cells[i]) << name;
    }
    // A damaged file with one name twice on a form: the chain order decides.
    int dup_a = m.add_cell(f, "DUP", CellType::Number);
    int dup_b = m.add_cell(f, "dup ", CellType::Number);
    EXPECT_EQ(cell_by_name(m.tf, "Dup", f), dup_b);
    rehash_cell(m.tf, dup_a);
    EXPECT_EQ(cell_by_name(m.tf, "Dup", f), dup_a);
    // Unhashed cells are gone from look-ups; the rest of the chain stays.
    unhash_cell(m.tf, dup_a);
    EXPECT_EQ(cell_by_name(m.tf, "Dup", f), dup_b);
    unhash_cell(m.tf, cells[4]);
    unhash_cell(m.tf, cells[4]);  // twice is harmless
    EXPECT_EQ(cell_by_name(m.tf, "C41", f), 0);
    EXPECT_EQ(cell_by_name(m.tf, "C51", f), cells[5]);
    EXPECT_EQ(cell_by_name(m.tf, "C11", f), cells[1]);
}

// Thousands of renames, moves between forms and deletions against a walk
// over every cell: the hash keeps finding what a full search would (the
// newest of several matches), also after it has grown and dropped emptied keys.
TEST_F(Model, NameHashAgreesWithFullSearchUnderChurn) {
    const int forms[] = {m.add_form("A"), m.add_form("B"), m.add_form("C")};
    std::vector<int> cells;
    std::vector<uint32_t> hashed_at;  // the order rehash_cell was called in
    uint32_t clock = 0;
    for (int i = 0; i < 240; ++i) {
        cells.push_back(m.add_cell(forms[i % 3], "N" + std::to_string(i % 97), CellType::Number));
        hashed_at.push_back(++clock);
    }
    auto full_search = [&](const std::string& name, int form) {
        int found = 0;
        uint32_t newest = 0;
        for (size_t k = 0; k < cells.size(); ++k) {
            const Cell& c = m.cell(cells[k]);
            if (hashed_at[k] == 0 || !is_live(c) || !same_name(c.rec.name, name)) continue;
            if ((form == 0 || c.rec.form_id == form) && (found == 0 || hashed_at[k] > newest)) {
                found = cells[k];
                newest = hashed_at[k];
            }
        }
        return found;
    };
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 100000; };
    for (int round = 0; round < 6000; ++round) {
        const size_t k = next() % cells.size();
        Cell& c = m.cell(cells[k]);
        switch (next() % 4) {
            case 0: c.rec.name = "n" + std::to_string(next() % 97); break;   // rename
            case 1: c.rec.form_id = static_cast<int16_t>(forms[next() % 3]); break;  // move
            case 2: unhash_cell(m.tf, cells[k]), hashed_at[k] = 0; continue;  // delete
            default: break;  // hashed again: becomes the newest of its name
        }
        rehash_cell(m.tf, cells[k]);
        hashed_at[k] = ++clock;
        if (round % 50 != 0) continue;
        for (int i = 0; i < 97; i += 3)
            for (int form : {0, forms[0], forms[1], forms[2]}) {
                const std::string name = "N" + std::to_string(i);
                ASSERT_EQ(cell_by_name(m.tf, name, form), full_search(name, form)) << name << " form " << form;
            }
    }
}

TEST(CellStore, CapacityAndBlocks) {
    RecordingIo ui;
    TaxFile tf;
    tf.file.header.cell_count = 100;
    ASSERT_EQ(build_cell_store(tf, ui), StoreBuild::Ok);
    EXPECT_EQ(tf.store.capacity, 400);
    EXPECT_EQ(tf.store.memory_limit, 199);  // two blocks of 100 cover numbers 0..100
    EXPECT_EQ(tf.store.block_count, 4);
    // New cells until a block would pass the capacity; then creation fails silently.
    int s = 101;
    while (cell_memory_for(tf, ui, s)) ++s;
    EXPECT_EQ(s, 400);
    EXPECT_EQ(tf.store.memory_limit, 399);
    EXPECT_TRUE(ui.messages.empty());

    release_cell_store(tf);
    EXPECT_TRUE(tf.store.blocks.empty());
    EXPECT_EQ(tf.store.block_count, 0);
    EXPECT_EQ(cell_at(tf, 1), nullptr);

    struct Case {
        int cells, limit, blocks;
    } cases[] = {{0, 49, 3}, {49, 49, 3}, {50, 99, 4}, {249, 497, 4}, {600, 749, 5}};
    for (const Case& c : cases) {
        TaxFile t;
        t.file.header.cell_count = static_cast<int16_t>(c.cells);
        ASSERT_EQ(build_cell_store(t, ui), StoreBuild::Ok);
        EXPECT_EQ(t.store.memory_limit, c.limit) << c.cells;
        EXPECT_EQ(t.store.block_count, c.blocks) << c.cells;
    }
}

TEST(CellStore, CellAtStaysInBounds) {
    RecordingIo ui;
    TaxFile tf;
    tf.file.header.cell_count = 10;
    ASSERT_EQ(build_cell_store(tf, ui), StoreBuild::Ok);
    EXPECT_NE(cell_at(tf, 1), nullptr);
    EXPECT_NE(cell_at(tf, 10), nullptr);
    EXPECT_EQ(cell_at(tf, 0), nullptr);
    EXPECT_EQ(cell_at(tf, 11), nullptr);  // above the cell count
    EXPECT_EQ(cell_at(tf, -3), nullptr);
    tf.file.header.cell_count = 30000;  // a count the store was not built for
    EXPECT_EQ(cell_at(tf, 20000), nullptr);
}

}  // namespace
}  // namespace orvek
