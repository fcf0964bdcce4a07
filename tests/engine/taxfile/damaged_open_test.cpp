// Opening a damaged file repairs it in memory only and says so; closing it
// without a change leaves every byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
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
// A file cut short loses records it still uses: the open says so with the
// damaged-file warning, whatever it lost. A file that ends early only where
// nothing is used (the reserved records of a new file, the unwritten end of
// a line index) opens without a word.
TEST(DamagedOpen, AFileCutShortIsDamaged) {
    TaxFileDescription d = small_file();
    d.tables.push_back({"RATES", {{0, 0}, {100, 10}}});
    d.forms[0].lines.push_back(built_line("Two", {built_cell("C", 10, "A+B+A+B")}));
    TaxFolder folder;
    std::string error;
    ASSERT_TRUE(build_tax_file(folder.path(), d, error)) << error;
    const std::vector<uint8_t> whole = folder.bytes();
    {
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        EXPECT_TRUE(f.io.of(MessageKind::Warning).empty()) << f.io.joined();
    }
    for (size_t cut : {size_t{1}, size_t{100}, size_t{200}, whole.size() - 450}) {
        SCOPED_TRACE(cut);
        folder.put(std::vector<uint8_t>(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut)));
        OpenTaxFile f;
        ASSERT_TRUE(f.open(folder.path()));
        const std::vector<std::string> w = f.io.of(MessageKind::Warning);
        EXPECT_EQ(std::count(w.begin(), w.end(), std::string(kTaxFileDamaged)), 1) << f.io.joined();
    }
    // A new file: 400 bytes for record_count 6.
    const std::string fresh = folder.path("NEW.TAX");
    {
        RecordingIo io;
        TaxFile tf;
        TaxFileSession s;
        s.tax = &tf;
        s.io = &io;
        std::string directory = folder.dir;
        ASSERT_TRUE(create_new_tax_file(s, directory, "NEW.TAX"));
        close_tax_file(s);
    }
    OpenTaxFile f;
    ASSERT_TRUE(f.open(fresh));
    EXPECT_TRUE(f.io.of(MessageKind::Warning).empty()) << f.io.joined();
}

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
