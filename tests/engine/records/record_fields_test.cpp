// Every field of every tax-file record kind at its byte offset, written out
// here from the file layout, and back through the decoder.
#include "records/record_fields.h"

#include <gtest/gtest.h>

#include "support/field_table_check.h"

namespace orvek {
namespace {

using test::Image;
using test::Placement;

// Adapts an encoder and decoder for one fixed-size record to the variable-length Image that the
// table check works with. The caller must name R, since nothing in the two arguments lets it be
// deduced. Both callables are copied into the returned lambdas, so the pair can outlive this call.
template <class R, class Encode, class Decode>
auto record_codec(Encode encode, Decode decode) {
    return std::pair{[encode](const R& r) {
                         const auto bytes = encode(r);
                         return Image(bytes.begin(), bytes.end());
                     },
                     [decode](const Image& image) {
                         // Starts zeroed, so a shorter image decodes as if padded with zeros. The
                         // copy goes by the image's length, which must therefore not exceed
                         // kRecordSize.
                         std::array<uint8_t, kRecordSize> bytes{};
                         std::copy(image.begin(), image.end(), bytes.begin());
                         return decode(bytes);
                     }};
}

TEST(RecordFields, Header) {
    auto [enc, dec] = record_codec<HeaderRecord>(encode_header, decode_header);
    // Each row gives a field's name, byte offset and size; text rows add the longest text that
    // fits, here one letter in a two-byte field.
    test::check_field_table(kHeaderFields,
                            {{"version", 0, 2, 1},
                             {"record_count", 12, 2},
                             {"form_count", 14, 2},
                             {"table_count", 16, 2},
                             {"cell_count", 18, 2},
                             {"free_list_head", 20, 2},
                             {"form_id_counter", 22, 2},
                             {"needs_validation", 24, 2}},
                            enc, dec, HeaderRecord{});
}

TEST(RecordFields, Directories) {
    auto [fenc, fdec] = record_codec<FormDirectoryRecord>(encode_form_directory, decode_form_directory);
    // Fifty bytes are 25 words, so the two halves fill the record: the id in slot 14 lies at 50 +
    // 2 * 14 = 78.
    test::check_field_table(kFormDirectoryFields, {{"form_records", 0, 50}, {"form_ids", 50, 50}}, fenc, fdec,
                            FormDirectoryRecord{});
    auto [tenc, tdec] = record_codec<TableDirectoryRecord>(encode_table_directory, decode_table_directory);
    test::check_field_table(kTableDirectoryFields, {{"table_records", 0, 100}}, tenc, tdec, TableDirectoryRecord{});
}

TEST(RecordFields, CellIndex) {
    auto [enc, dec] = record_codec<CellIndexRecord>(encode_cell_index, decode_cell_index);
    test::check_field_table(kCellIndexFields, {{"cell_records", 0, 98}, {"next", 98, 2}}, enc, dec, CellIndexRecord{});
}

TEST(RecordFields, Form) {
    auto [enc, dec] = record_codec<FormRecord>(encode_form, decode_form);
    test::check_field_table(kFormFields,
                            {{"name", 0, 16, 10},
                             {"line_index_record", 16, 2},
                             {"line_count", 18, 2},
                             {"round_off", 20, 2},
                             {"underline_amounts", 22, 2}},
                            enc, dec, FormRecord{});
}

TEST(RecordFields, Line) {
    auto [enc, dec] = record_codec<LineRecord>(encode_line, decode_line);
    // The print format is a single byte at an odd offset. The eight cell words take bytes 84 to
    // 99, up to the record's end.
    test::check_field_table(kLineFields, {{"text", 0, 80, 78}, {"print_format", 81, 1}, {"cells", 84, 16}}, enc, dec,
                            LineRecord{});
}

TEST(RecordFields, LineCellsAloneReadTheSameBytes) {
    LineRecord line;
    line.text = "Total";
    // Adding 0x0111 changes both bytes of the word, so a swapped or shifted word shows. The last
    // one is 0x1201 + 7 * 0x0111 = 0x1978, stored as 0x78 at 98 and 0x19 at 99.
    for (int k = 0; k < kCellsPerLine; ++k) line.cells[k] = static_cast<int16_t>(0x1201 + 0x0111 * k);
    const RecordBytes bytes = encode_line(line);
    EXPECT_EQ(decode_line_cells(bytes), line.cells);
    EXPECT_EQ(bytes[84], 0x01);
    EXPECT_EQ(bytes[85], 0x12);
    EXPECT_EQ(bytes[98], 0x78);
    EXPECT_EQ(bytes[99], 0x19);
}

TEST(RecordFields, Cell) {
    auto [enc, dec] = record_codec<CellRecord>(encode_cell, decode_cell);
    // The 9 bytes of the name and the 70 of the content each leave one byte beyond the longest
    // text. Three dependents fit in the record itself, at 92, 94 and 96.
    test::check_field_table(kCellFields,
                            {{"register_linked", 1, 1},
                             {"name", 2, 9, 8},
                             {"protection", 11, 1},
                             {"type", 12, 1},
                             {"column", 13, 1},
                             {"width", 14, 1},
                             {"content", 16, 70, 69},
                             {"form_id", 88, 2},
                             {"dependents_count", 90, 2},
                             {"dependents", 92, 6},
                             {"dependents_record", 98, 2}},
                            enc, dec, CellRecord{});
}

TEST(RecordFields, Dependents) {
    auto [enc, dec] = record_codec<DependentsRecord>(encode_dependents, decode_dependents);
    test::check_field_table(kDependentsFields, {{"dependents", 0, 96}, {"previous", 96, 2}, {"next", 98, 2}}, enc, dec,
                            DependentsRecord{});
}

TEST(RecordFields, FreeList) {
    auto [enc, dec] = record_codec<FreeListRecord>(encode_free_list, decode_free_list);
    test::check_field_table(kFreeListFields,
                            {{"next", 0, 2}, {"reclaimed", 2, 2}, {"count", 4, 2}, {"entries", 6, 94}}, enc, dec,
                            FreeListRecord{});
}

TEST(RecordFields, TaxTable) {
    // A tax table is longer than one record, its last field ending at 162 + 80 = 242, so the
    // kRecordSize array in record_codec cannot hold it and the adapters are written out here.
    auto enc = [](const TaxTableRecord& t) {
        const TaxTableBytes bytes = encode_tax_table(t);
        return Image(bytes.begin(), bytes.end());
    };
    auto dec = [](const Image& image) {
        TaxTableBytes bytes{};
        std::copy(image.begin(), image.end(), bytes.begin());
        return decode_tax_table(bytes);
    };
    // Each amount array follows a four-byte gap, the place of a row 0 that has no field:
    // dependents end at 74 but taxable starts at 78, and taxable ends at 158 but taxes start at
    // 162.
    test::check_field_table(kTaxTableFields,
                            {{"name", 0, 16, 15},
                             {"creation_words", 16, 6},
                             {"rows", 22, 2},
                             {"lowest", 24, 4},
                             {"highest", 28, 4},
                             {"dependents_count", 32, 2},
                             {"dependents", 34, 40},
                             {"taxable", 78, 80},
                             {"taxes", 162, 80}},
                            enc, dec, TaxTableRecord{});
}

}  // namespace
}  // namespace orvek
