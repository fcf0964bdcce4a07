/*
 * Checks, on a real file, that rewriting a form line's print format changes bytes 80 to 83 of that
 * line's record and leaves the other 96 alone, and that the write is refused for a line outside
 * the form or one whose record is a fixed record. The fixture opens the file and gives a two-line
 * current form one newly allocated record per line; the tests then compare raw record bytes before
 * and after the call.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/tax_model.h"
#include "support/tax_model_on_disk.h"
#include "records/free_list.h"
#include "records/record_io.h"
#include "taxfile/tax_file_io.h"

namespace orvek {
namespace {

using testing::TaxModel;

// A current form of two lines with records in a real file.
class FormLines : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testing::open_tax_file_on_disk(m, "orvek_form_lines", dir));
        CurrentForm& cur = m.tf.current;
        cur.line_count = 2;
        for (int k = 0; k < 2; ++k) cur.line_records[k] = allocate(m.tf.file, m.io, 1);
    }
    void TearDown() override { testing::close_tax_file_on_disk(m, dir); }
    // Takes a line number counted from 1, while line_records counts from 0: raw(1) reads slot 0.
    RecordBytes raw(int k) {
        RecordBytes b{};
        EXPECT_TRUE(read_record(m.tf.file, m.io, m.tf.current.line_records[k - 1], b));
        return b;
    }
    TaxModel m;
    std::string dir;
};

TEST_F(FormLines, FormatWriteTouchesOnlyBytes80To83) {
    FormLine line;
    line.text = "Wages and salaries";
    line.print_format = kFormatPrinting;
    line.cells = {7, 3, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(write_form_line(m.tf, m.io, 1, line));
    RecordBytes before = raw(1);
    before[79] = 0x55;  // a stray byte next to the format must survive too
    // Byte 82 is part of the format field, so this 0x66 must be gone afterwards: the write sets
    // all four bytes.
    before[82] = 0x66;
    ASSERT_TRUE(write_record(m.tf.file, m.io, m.tf.current.line_records[0], before));

    ASSERT_TRUE(write_form_line_format(m.tf, m.io, 1, kFormatNewpage));
    const RecordBytes after = raw(1);
    for (int i = 0; i < 100; ++i) {
        if (i >= 80 && i <= 83) continue;
        EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
    EXPECT_EQ(after[80], 0);
    EXPECT_EQ(after[81], kFormatNewpage);
    EXPECT_EQ(after[82], 0);
    EXPECT_EQ(after[83], 0);
    FormLine back;
    ASSERT_TRUE(read_form_line(m.tf, m.io, 1, back));
    EXPECT_EQ(back.print_format, kFormatNewpage);
    EXPECT_EQ(back.cells[0], 7);
    EXPECT_EQ(back.cells[1], 3);
}

TEST_F(FormLines, FormatWriteRefusesLinesThatAreNotThere) {
    EXPECT_FALSE(write_form_line_format(m.tf, m.io, 0, kFormatHidden));
    EXPECT_FALSE(write_form_line_format(m.tf, m.io, 3, kFormatHidden));
    m.tf.current.line_records[1] = 1;  // a fixed record, never the line's own
    EXPECT_FALSE(write_form_line_format(m.tf, m.io, 2, kFormatHidden));
}

}  // namespace
}  // namespace orvek
