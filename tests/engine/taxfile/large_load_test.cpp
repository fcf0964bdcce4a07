// Loading a file of a few thousand cells, the way a large return is read:
// writable (through the record layer's copy of the file) and read-only
// (straight from the file, its pages given back as the load moves on)
// must give the very cells the file's records hold, and the same values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/names.h"
#include "platform/files.h"
#include "support/tax_file_rig.h"
#include "records/records.h"
#include "taxfile/tax_builder.h"
#include "taxfile/tax_file_io.h"
#include "util/user_io.h"

namespace orvek {
namespace {

using testing::TaxFolder;

constexpr int kForms = 3;
constexpr int kPerForm = 1200;  // several forgetting rounds of the mapped image

// One chain through every form: each amount the one before plus one (the
// first of a form after the first reads the previous form's last amount by
// its qualified name); every tenth cell a Text cell with a content of a
// length from 1 to 69; mixed-case names.
TaxFileDescription large_file() {
    TaxFileDescription d;
    for (int f = 1; f <= kForms; ++f) {
        BuiltForm form;
        form.name = "Form" + std::to_string(f);
        form.round_off = f != 2;
        std::string previous;
        for (int k = 0; k < kPerForm; k += 8) {
            BuiltLine line;
            line.text = "Line " + std::to_string(k / 8 + 1);
            for (int j = k; j < k + 8 && j < kPerForm; ++j) {
                BuiltCell c;
                c.name = (j % 3 == 0 ? "c" : "C") + std::to_string(j);
                c.column = 1 + 9 * (j - k);
                c.width = 8;
                if (j % 10 == 9) {
                    c.type = CellType::Text;
                    c.content = std::string(static_cast<size_t>(1 + (j * 7) % 69), static_cast<char>('a' + j % 26));
                } else if (previous.empty()) {
                    c.content = f == 1 ? "1" : "FORM" + std::to_string(f - 1) + ".C" + std::to_string(kPerForm - 2) + "+1";
                } else {
                    c.content = previous + "+1";
                }
                if (c.type != CellType::Text) previous = c.name;
                line.cells.push_back(c);
            }
            form.lines.push_back(line);
        }
        d.forms.push_back(form);
    }
    return d;
}

struct Loaded {
    PlainIo io;
    TaxFile tf;
    TaxFileSession s;
    bool loaded = false;

    Loaded(const std::string& path, bool writable) {
        s.tax = &tf;
        s.io = &io;
        FileHandle handle;
        if (!file_open(path, writable ? OpenMode::ReadWrite : OpenMode::ReadOnly, handle)) return;
        attach_tax_file(s, handle, writable, path);
        loaded = read_header_and_directories(s) == TaxFileOutcome::Opened && load_cells(s) == TaxFileOutcome::Opened;
    }
    ~Loaded() {
        if (s.open) close_tax_file(s);
        release_cell_store(tf);
    }
};

bool same_cell(const CellRecord& a, const CellRecord& b) {
    return a.register_linked == b.register_linked && a.name == b.name && a.protection == b.protection &&
           a.type == b.type && a.column == b.column && a.width == b.width && a.content == b.content &&
           a.form_id == b.form_id && a.dependents_count == b.dependents_count && a.dependents == b.dependents &&
           a.dependents_record == b.dependents_record;
}

TEST(LargeLoad, ReadOnlyAndWritableLoadsHoldTheFileRecords) {
    TaxFolder dir;
    std::string error;
    ASSERT_TRUE(build_tax_file(dir.path(), large_file(), error)) << error;
    const std::vector<uint8_t> bytes = dir.bytes();

    Loaded writable(dir.path(), true);
    Loaded read_only(dir.path(), false);
    ASSERT_TRUE(writable.loaded);
    ASSERT_TRUE(read_only.loaded);
    EXPECT_EQ(writable.io.errors + writable.io.warnings, 0);
    EXPECT_EQ(read_only.io.errors + read_only.io.warnings, 0);
    // Neither keeps any of the file's pages once it is loaded: a writable
    // file holds only what a transaction writes, until its commit.
    EXPECT_TRUE(writable.tf.file.disk.pages.empty());
    EXPECT_TRUE(read_only.tf.file.disk.pages.empty());
    EXPECT_FALSE(in_transaction(writable.tf.file));

    ASSERT_EQ(cell_count(writable.tf), kForms * kPerForm);
    ASSERT_EQ(cell_count(read_only.tf), kForms * kPerForm);
    int texts = 0;
    for (int n = 1; n <= cell_count(writable.tf); ++n) {
        const Cell* w = cell_at(writable.tf, n);
        const Cell* r = cell_at(read_only.tf, n);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(r, nullptr);
        ASSERT_GT(w->record, 0);
        const size_t offset = static_cast<size_t>(w->record) * kRecordSize;
        ASSERT_LE(offset + kRecordSize, bytes.size());
        RecordBytes record;
        std::copy_n(bytes.begin() + static_cast<long>(offset), kRecordSize, record.begin());
        const CellRecord stored = decode_cell(record);
        EXPECT_TRUE(same_cell(w->rec, stored)) << "cell " << n << " (writable)";
        EXPECT_TRUE(same_cell(r->rec, stored)) << "cell " << n << " (read-only)";
        EXPECT_EQ(r->record, w->record);
        EXPECT_FALSE(w->pending) << n;
        EXPECT_FALSE(r->pending) << n;
        EXPECT_EQ(r->value.amount, w->value.amount) << n;
        EXPECT_EQ(r->value.whole, w->value.whole) << n;
        // Names are found again as the equations found them.
        EXPECT_EQ(cell_by_name(read_only.tf, upper_ascii(stored.name), stored.form_id), n);
        texts += cell_type(*r) == CellType::Text;
    }
    EXPECT_EQ(texts, kForms * (kPerForm / 10));
    // The chain counts the amounts: its last link is the last form's last amount.
    const Cell* last = cell_at(read_only.tf, kForms * kPerForm - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->value.amount, static_cast<float>(kForms * (kPerForm - kPerForm / 10)));
}

// Any record, terminated texts or not, reads into a cell as decode_cell
// reads it: a damaged record's bytes are taken as they are.
TEST(LargeLoad, ReadCellTakesEveryFieldAsDecodeCell) {
    constexpr int kRecords = 200;
    MemoryFile memory;
    memory.bytes.resize(static_cast<size_t>(kRecords) * kRecordSize);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int r = 0; r < kRecords; ++r) {
        uint8_t* b = memory.bytes.data() + static_cast<size_t>(r) * kRecordSize;
        for (int i = 0; i < kRecordSize; ++i) {
            // Mostly letters; now and then a zero, so that texts end at every length.
            const uint32_t v = next() >> 16;
            b[i] = v % 11 == 0 ? 0 : static_cast<uint8_t>(v % 2 == 0 ? 'A' + v % 26 : v);
        }
        if (r % 4 == 0) std::fill_n(b + 2, 9, 'N');    // a name with no terminator
        if (r % 4 == 1) std::fill_n(b + 16, 72, 'x');  // a content with none either
    }
    PlainIo io;
    TaxFile tf;
    tf.file.header.cell_count = 2;
    ASSERT_EQ(build_cell_store(tf, io), StoreBuild::Ok);
    ASSERT_TRUE(record_file_attach(tf.file, memory_handle(memory), -1));
    for (int r = 0; r < kRecords; ++r) {
        const int n = 1 + r % 2;
        ASSERT_TRUE(read_cell(tf, io, r, n));
        RecordBytes bytes;
        std::copy_n(memory.bytes.begin() + static_cast<long>(r) * kRecordSize, kRecordSize, bytes.begin());
        const Cell& cell = *cell_at(tf, n);
        EXPECT_TRUE(same_cell(cell.rec, decode_cell(bytes))) << "record " << r;
        EXPECT_EQ(cell.record, r);
        EXPECT_TRUE(cell.pending);
        EXPECT_FALSE(cell.dirty);
        EXPECT_EQ(cell.value.amount, 0.0f);
    }
    release_cell_store(tf);
}

}  // namespace
}  // namespace orvek
