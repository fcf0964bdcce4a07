// Opening a damaged file repairs it in memory only and says so; closing it
// without a change leaves every byte as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tax_file_rig.h"

namespace orvek {
namespace {

using testing::OpenTaxFile;
using testing::TaxFolder;
using testing::built_cell;
using testing::built_line;

TaxFileDescription small_file() {
    TaxFileDescription d;
    BuiltForm f;
    f.name = "Main";
    f.lines.push_back(built_line("One", {built_cell("A", 10, "4"), built_cell("B", 30, "A*2")}));
    d.forms = {f};
    d.deleted_cells = {};
    return d;
}

TEST(DamagedOpen, RepairsAtLoadStayInMemory) {
    struct Row {
        const char* what;
        int offset;  // in record 0
        int value;
        bool damaged;  // the damage warning is expected
    } rows[] = {
        {"form count above 15", 14, 20, true},
        {"negative table count", 16, -1, true},
        {"negative cell count", 18, -5, true},
        {"record count below 6", 12, 2, true},
        {"record count below the records held", 12, 7, true},
        {"free-list head on a fixed record", 20, 2, true},
        {"free-list head beyond the file", 20, 9000, true},
        {"needs_validation neither 0 nor 1", 24, 7, false},
        {"reserved bytes in use", 40, 0x5AA5, false},
        {"reserved version bytes in use", 4, 0x1234, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TaxFolder folder;
        std::string error;
        ASSERT_TRUE(build_tax_file(folder.path(), small_file(), error)) << error;
        folder.put_word(0, row.offset, row.value);
        const std::vector<uint8_t> before = folder.bytes();
        {
            OpenTaxFile f;
            ASSERT_TRUE(f.open(folder.path()));
            const std::vector<std::string> w = f.io.of(MessageKind::Warning);
            const bool warned = std::find(w.begin(), w.end(), std::string(kTaxFileDamaged)) != w.end();
            EXPECT_EQ(warned, row.damaged) << f.io.joined();
        }
        EXPECT_EQ(folder.bytes(), before);
    }
}

// A change the user makes writes the header, but only the fields it owns:
// reserved bytes and an odd needs_validation word come back as read.
TEST(DamagedOpen, HeaderWriteKeepsBytesItDoesNotOwn) {
    TaxFolder folder;
    std::string error;
    ASSERT_TRUE(build_tax_file(folder.path(), small_file(), error)) << error;
    folder.put_word(0, 24, 7);
    folder.put_word(0, 60, 0x7E7E);
    folder.put_word(0, 6, 0x4242);
    {
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        ++f.tf.file.header.form_id_counter;
        f.tf.file.header_changed = true;
    }
    EXPECT_EQ(folder.word(0, 24), 7);
    EXPECT_EQ(folder.word(0, 60), 0x7E7E);
    EXPECT_EQ(folder.word(0, 6), 0x4242);
    EXPECT_EQ(folder.word(0, 22), 2);
    // Setting the flag writes it; clearing it afterwards writes 0.
    {
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        f.tf.file.header.needs_validation = true;
        f.tf.file.header_changed = true;
    }
    EXPECT_EQ(folder.word(0, 24), 1);
    {
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        f.tf.file.header.needs_validation = false;
        f.tf.file.header_changed = true;
    }
    EXPECT_EQ(folder.word(0, 24), 0);
    EXPECT_EQ(folder.word(0, 60), 0x7E7E);
}

}  // namespace
}  // namespace orvek
