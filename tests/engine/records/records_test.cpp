/*
 * Checks in memory how tax-file records turn into bytes and back. Most layout tests fill a struct,
 * encode it, compare raw bytes at fixed offsets and then decode the same bytes, so an error made
 * alike in encoder and decoder still shows. Images built or altered by hand cover input such as
 * missing terminators, odd lengths and unknown codes. The last tests cover the print-format
 * letters and the conversion of version A data. The tests share small byte helpers but no state,
 * so they can run in any order.
 */
#include "records/records.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace orvek {
namespace {

// Reads a little-endian word without help from the code under test. The cast restores the sign:
// bytes 0xFF 0xFF combine to 65535 and come back as -1.
int16_t word(const RecordBytes& b, int offset) {
    return static_cast<int16_t>(b[offset] | (b[offset + 1] << 8));
}

// Takes an int, so a test can store a word that a record field might not allow. Only the low 16
// bits are kept: 257 is stored as 01 01 and -1 as FF FF.
void put_word(RecordBytes& b, int offset, int value) {
    b[offset] = static_cast<uint8_t>(value & 0xFF);
    b[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Writes no terminating zero and leaves the bytes after the text as they were, which is what the
// tests of overlong text rely on. The text must fit between offset and the record's end.
void put_chars(RecordBytes& b, int offset, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) b[offset + i] = static_cast<uint8_t>(s[i]);
}

// The end is exclusive, so zero_from(b, 2, 12) covers bytes 2 to 11, and an empty range counts as
// zero.
bool zero_from(const RecordBytes& b, int from, int to) {
    for (int i = from; i < to; ++i)
        if (b[i] != 0) return false;
    return true;
}

TEST(Records, HeaderLayout) {
    HeaderRecord h;
    h.version = "B";
    // Two different bytes, so a swapped byte order would show as 0x12 at offset 12.
    h.record_count = 0x1234;
    h.form_count = 15;
    h.table_count = 10;
    h.cell_count = 300;
    h.free_list_head = -1;
    h.form_id_counter = 17;
    h.needs_validation = true;
    RecordBytes b = encode_header(h);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 0);
    // The gap between the version letter and the record count must stay zero, because the decoder
    // reads version text up to byte 12 when nothing ends it sooner.
    EXPECT_TRUE(zero_from(b, 2, 12));
    EXPECT_EQ(b[12], 0x34);
    EXPECT_EQ(b[13], 0x12);
    EXPECT_EQ(word(b, 14), 15);
    EXPECT_EQ(word(b, 16), 10);
    EXPECT_EQ(word(b, 18), 300);
    EXPECT_EQ(b[20], 0xFF);
    EXPECT_EQ(b[21], 0xFF);
    EXPECT_EQ(word(b, 22), 17);
    EXPECT_EQ(word(b, 24), 1);
    EXPECT_TRUE(zero_from(b, 26, 100));

    HeaderRecord back = decode_header(b);
    EXPECT_EQ(back.version, "B");
    EXPECT_EQ(back.record_count, 0x1234);
    EXPECT_EQ(back.form_count, 15);
    EXPECT_EQ(back.table_count, 10);
    EXPECT_EQ(back.cell_count, 300);
    EXPECT_EQ(back.free_list_head, -1);
    EXPECT_EQ(back.form_id_counter, 17);
    EXPECT_TRUE(back.needs_validation);
}

TEST(Records, HeaderNeedsValidationOnlyForOneAndVersionTextAsStored) {
    // 257 has 1 as its low byte, so this row fails if just one byte is looked at instead of the
    // whole word.
    struct Row {
        int stored;
        bool expected;
    } rows[] = {{1, true}, {0, false}, {2, false}, {-1, false}, {257, false}};
    for (const Row& row : rows) {
        RecordBytes b{};
        b[0] = 'B';
        put_word(b, 24, row.stored);
        EXPECT_EQ(decode_header(b).needs_validation, row.expected) << row.stored;
    }
    RecordBytes b{};
    put_chars(b, 0, "C7x");  // a foreign file: its text is kept for the message
    EXPECT_EQ(decode_header(b).version, "C7x");
    b.fill('Z');  // no terminator: the text stops at the reserved field's end
    EXPECT_EQ(decode_header(b).version, std::string(12, 'Z'));
    // The zero after the letter ends the text. Decoding reports the old version as it stands;
    // changing it to B is a separate step, convert_version_a_header.
    RecordBytes a{};
    a[0] = 'A';
    EXPECT_EQ(decode_header(a).version, "A");
}

TEST(Records, EmptyFileIs400BytesWithRecordCountSix) {
    // The image holds records 0 to 3, yet the header counts six: records 4 and 5 are counted
    // without having any bytes here.
    std::vector<uint8_t> image = empty_tax_file_image();
    ASSERT_EQ(image.size(), 400u);
    RecordBytes header;
    std::copy(image.begin(), image.begin() + 100, header.begin());
    HeaderRecord h = decode_header(header);
    EXPECT_EQ(h.version, "B");
    EXPECT_EQ(h.record_count, 6);
    EXPECT_EQ(h.form_count, 0);
    EXPECT_EQ(h.table_count, 0);
    EXPECT_EQ(h.cell_count, 0);
    EXPECT_EQ(h.free_list_head, -1);
    EXPECT_EQ(h.form_id_counter, 0);
    EXPECT_FALSE(h.needs_validation);
    // The raw bytes are checked as well, so that a decoder error cannot hide a wrong image.
    EXPECT_EQ(image[12], 6);
    EXPECT_EQ(image[20], 0xFF);
    EXPECT_EQ(image[21], 0xFF);
    // ASSERT stops at the first wrong byte instead of reporting up to 298 of them.
    for (int i = 100; i < 398; ++i) ASSERT_EQ(image[i], 0) << i;  // directories, 49 free cells
    EXPECT_EQ(image[398], 0xFF);                                   // link of record 3: none
    EXPECT_EQ(image[399], 0xFF);
}

TEST(Records, FormDirectoryHalves) {
    // The first and fifteenth slots pin down both start and spacing: slot 14 lies at 2 * 14 = 28
    // in the first half and at 50 + 28 = 78 in the second.
    FormDirectoryRecord d;
    d.form_records[0] = 6;
    d.form_records[14] = 200;
    d.form_ids[0] = 1;
    d.form_ids[14] = -2;
    RecordBytes b = encode_form_directory(d);
    EXPECT_EQ(word(b, 0), 6);
    EXPECT_EQ(word(b, 28), 200);
    EXPECT_EQ(word(b, 50), 1);   // form_id of form i is word 24 + i
    EXPECT_EQ(word(b, 78), -2);
    FormDirectoryRecord back = decode_form_directory(b);
    EXPECT_EQ(back.form_records, d.form_records);
    EXPECT_EQ(back.form_ids, d.form_ids);

    TableDirectoryRecord t;
    t.table_records[0] = 12;
    t.table_records[9] = 400;
    // The last slot lies at 2 * 49 = 98. Table numbers fill the whole record, with no word left
    // for a link.
    t.table_records[49] = 7;
    RecordBytes tb = encode_table_directory(t);
    EXPECT_EQ(word(tb, 0), 12);
    EXPECT_EQ(word(tb, 18), 400);
    EXPECT_EQ(word(tb, 98), 7);
    EXPECT_EQ(decode_table_directory(tb).table_records, t.table_records);
}

TEST(Records, CellIndexPositions) {
    // Cells count from 1, positions and entries from 0. The rows fit (cell - 1) / 49 and (cell -
    // 1) % 49: cell 98 gives 97 / 49 = 1 and 97 % 49 = 48.
    struct Row {
        int cell;
        int chain_position, entry;
    } rows[] = {
        {1, 0, 0}, {49, 0, 48},   // the 49th cell is the last entry of record 3
        {50, 1, 0}, {98, 1, 48},  // the 50th starts the second index record
        {99, 2, 0},
    };
    for (const Row& row : rows) {
        CellIndexSlot slot = cell_index_slot(row.cell);
        EXPECT_EQ(slot.chain_position, row.chain_position) << row.cell;
        EXPECT_EQ(slot.entry, row.entry) << row.cell;
    }
    // A started index record counts as a whole one, so 49 cells need one and 50 need two. No cells
    // need none, although an empty file already has record 3.
    struct Needed {
        int cells, records;
    } needed[] = {{0, 0}, {1, 1}, {49, 1}, {50, 2}, {98, 2}, {99, 3}};
    for (const Needed& n : needed) EXPECT_EQ(cell_index_records_needed(n.cells), n.records) << n.cells;

    CellIndexRecord r;
    r.cell_records[0] = 6;
    r.cell_records[1] = 0;  // deleted cell: later entries keep their place
    r.cell_records[2] = 9;
    // The largest positive word goes into the last entry, right before the link, so an overlap
    // between the two would show.
    r.cell_records[48] = 0x7FFF;
    r.next = 1000;
    RecordBytes b = encode_cell_index(r);
    EXPECT_EQ(word(b, 0), 6);
    EXPECT_EQ(word(b, 2), 0);
    EXPECT_EQ(word(b, 4), 9);
    EXPECT_EQ(b[96], 0xFF);
    EXPECT_EQ(b[97], 0x7F);
    EXPECT_EQ(word(b, 98), 1000);
    CellIndexRecord back = decode_cell_index(b);
    EXPECT_EQ(back.cell_records, r.cell_records);
    EXPECT_EQ(back.next, 1000);
}

TEST(Records, FormRecordWithFullLengthName) {
    FormRecord f;
    // This name uses every byte the readers look at, so it has no terminator of its own; the bytes
    // up to 16 must still be zero.
    f.name = "SCHEDULE_A";  // 10 characters
    f.line_index_record = 7;
    f.line_count = 300;
    f.round_off = 0;
    f.underline_amounts = 1;
    RecordBytes b = encode_form(f);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 10), "SCHEDULE_A");
    EXPECT_TRUE(zero_from(b, 10, 16));
    EXPECT_EQ(word(b, 16), 7);
    EXPECT_EQ(word(b, 18), 300);
    EXPECT_EQ(word(b, 20), 0);
    EXPECT_EQ(word(b, 22), 1);
    EXPECT_TRUE(zero_from(b, 24, 100));

    FormRecord back = decode_form(b);
    EXPECT_EQ(back.name, "SCHEDULE_A");
    EXPECT_EQ(back.line_index_record, 7);
    EXPECT_EQ(back.line_count, 300);
    EXPECT_EQ(back.round_off, 0);
    EXPECT_EQ(back.underline_amounts, 1);

    // Readers stop at offset 10 even when the field runs on.
    put_chars(b, 0, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(decode_form(b).name, "ABCDEFGHIJ");
    // The round trip cuts 13 characters to 10. It shows the result and not which side does the
    // cutting.
    f.name = "TOO_LONG_NAME";
    EXPECT_EQ(decode_form(encode_form(f)).name, "TOO_LONG_N");
}

TEST(Records, LineIndexWords) {
    std::vector<int16_t> records{7, 300, -1};
    std::vector<uint8_t> bytes = encode_line_index(records);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x07, 0x00, 0x2C, 0x01, 0xFF, 0xFF}));
    EXPECT_EQ(decode_line_index(bytes), records);
    EXPECT_TRUE(encode_line_index({}).empty());
    // Five bytes hold two whole words; the byte left over is dropped, not read as half a word.
    std::vector<uint8_t> odd(5, 1);
    EXPECT_EQ(decode_line_index(odd).size(), 2u);
    // 602 bytes are 301 words, one more than the limit. The encoder keeps the same limit below,
    // where 301 numbers give 600 bytes.
    std::vector<uint8_t> too_many(602, 0);  // never more than 300 lines
    EXPECT_EQ(decode_line_index(too_many).size(), 300u);
    std::vector<int16_t> many(301, 5);
    EXPECT_EQ(encode_line_index(many).size(), 600u);

    // Into a caller's array: the same words, the same limits.
    std::array<int16_t, kMaxLines> into{};
    // ASSERT, because the next check reads three entries from the array.
    ASSERT_EQ(decode_line_index(bytes, into), 3u);
    EXPECT_EQ(std::vector<int16_t>(into.begin(), into.begin() + 3), records);
    EXPECT_EQ(decode_line_index(odd, into), 2u);
    // The first call left 300 in this entry, so 0x0101 shows that the array was written again and
    // not just counted.
    EXPECT_EQ(into[1], 0x0101);
    EXPECT_EQ(decode_line_index(too_many, into), 300u);
    EXPECT_EQ(decode_line_index(std::span<const uint8_t>{}, into), 0u);
}

TEST(Records, LineRecordWithEightCells) {
    LineRecord l;
    l.text = std::string(78, 'T');
    l.print_format = kFormatOverprint;
    for (int k = 0; k < 8; ++k) l.cells[k] = static_cast<int16_t>(100 + k);
    RecordBytes b = encode_line(l);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 78), std::string(78, 'T'));
    // Zeros are expected on both sides of the print format, so a format written one byte off, or
    // as a word with stray high bits, would show.
    EXPECT_EQ(b[78], 0);
    EXPECT_EQ(b[79], 0);
    EXPECT_EQ(b[80], 0);
    EXPECT_EQ(b[81], 16);
    EXPECT_EQ(b[82], 0);
    EXPECT_EQ(b[83], 0);
    EXPECT_EQ(word(b, 84), 100);
    EXPECT_EQ(word(b, 98), 107);  // the 8th cell fills the record: no terminating 0
    LineRecord back = decode_line(b);
    EXPECT_EQ(back.text, l.text);
    EXPECT_EQ(back.print_format, kFormatOverprint);
    EXPECT_EQ(back.cells, l.cells);
    EXPECT_EQ(decode_line_cells(b), l.cells);
    EXPECT_EQ(line_cell_count(back), 8);

    b[78] = 'X';  // readers force a zero at 78
    EXPECT_EQ(decode_line(b).text.size(), 78u);

    // A new line prints and has no cells: its first cell word is 0, which ends the list at once.
    LineRecord empty;
    RecordBytes e = encode_line(empty);
    EXPECT_EQ(word(e, 84), 0);
    EXPECT_EQ(e[81], kFormatPrinting);
}

TEST(Records, LineCellListEndsAtFirstEntryNotAboveZero) {
    struct Row {
        std::array<int16_t, 8> cells;
        int count;
    } rows[] = {
        {{0, 5, 6, 0, 0, 0, 0, 0}, 0},
        {{3, 1, 2, 0, 9, 0, 0, 0}, 3},    // any order; 9 after the 0 is not read
        {{4, 4, -1, 7, 0, 0, 0, 0}, 2},   // a negative entry ends the list too
        {{1, 2, 3, 4, 5, 6, 7, 8}, 8},
    };
    // The count is the length of the leading run of positive entries, so a 0 in front hides the 5
    // and 6 behind it. With eight positive entries nothing ends the list, and the count has to
    // stop at the array's end.
    for (const Row& row : rows) {
        LineRecord l;
        l.cells = row.cells;
        EXPECT_EQ(line_cell_count(l), row.count);
    }
}

TEST(Records, CellRecordLayout) {
    // Name and content have their full lengths, 8 and 69, so the zeros at 10 and 85 are the last
    // bytes of their fields. The form id of 300 does not fit in one byte and so needs its word.
    CellRecord c;
    c.register_linked = 1;
    c.name = "ABCDEFGH";  // 8 characters
    c.protection = 1;
    c.type = 4;
    c.column = 80;
    c.width = 15;
    c.content = std::string(69, 'q');
    c.form_id = 300;
    c.dependents_count = 3;
    c.dependents = {11, 12, 13};
    c.dependents_record = -1;
    RecordBytes b = encode_cell(c);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 10), "ABCDEFGH");
    EXPECT_EQ(b[10], 0);
    EXPECT_EQ(b[11], 1);
    EXPECT_EQ(b[12], 4);
    EXPECT_EQ(b[13], 80);
    EXPECT_EQ(b[14], 15);
    EXPECT_EQ(b[15], 0);
    EXPECT_EQ(std::string(b.begin() + 16, b.begin() + 85), std::string(69, 'q'));
    EXPECT_EQ(b[85], 0);
    EXPECT_EQ(word(b, 88), 300);
    EXPECT_EQ(word(b, 90), 3);
    EXPECT_EQ(word(b, 92), 11);
    EXPECT_EQ(word(b, 94), 12);
    EXPECT_EQ(word(b, 96), 13);
    EXPECT_EQ(word(b, 98), -1);

    CellRecord back = decode_cell(b);
    EXPECT_EQ(back.register_linked, 1);
    EXPECT_EQ(back.name, "ABCDEFGH");
    EXPECT_EQ(back.protection, 1);
    EXPECT_EQ(back.type, 4);
    EXPECT_EQ(back.column, 80);
    EXPECT_EQ(back.width, 15);
    EXPECT_EQ(back.content, c.content);
    EXPECT_EQ(back.form_id, 300);
    EXPECT_EQ(back.dependents_count, 3);
    EXPECT_EQ(back.dependents, c.dependents);
    EXPECT_EQ(back.dependents_record, -1);

    // Readers force zeros at 10 and 85.
    b[10] = 'Z';
    // Without the forced zeros the name would run to 9 characters and the content to 70.
    b[85] = 'Z';
    EXPECT_EQ(decode_cell(b).name, "ABCDEFGH");
    EXPECT_EQ(decode_cell(b).content.size(), 69u);
}

TEST(Records, NewCellDefaults) {
    // A new cell is not an all-zero record: its type, column and width have values of their own,
    // and its three dependents and their link are -1. Code that zeroes a record does not get the
    // same cell.
    RecordBytes b = encode_cell(CellRecord{});
    EXPECT_EQ(b[1], 0);   // not register linked
    EXPECT_EQ(b[2], 0);   // empty name
    EXPECT_EQ(b[11], 0);  // not protected
    EXPECT_EQ(b[12], 1);  // Dollar amount
    EXPECT_EQ(b[13], 1);
    EXPECT_EQ(b[14], 10);
    EXPECT_EQ(b[16], 0);  // empty content
    EXPECT_EQ(word(b, 88), 0);
    EXPECT_EQ(word(b, 90), 0);
    for (int off : {92, 94, 96, 98}) EXPECT_EQ(word(b, off), -1) << off;
}

TEST(Records, DependentsAndFreeListLayouts) {
    DependentsRecord d;
    d.dependents[0] = 4;
    // The last of 48 slots lies at 2 * 47 = 94, directly before the two links.
    d.dependents[47] = 52;
    d.previous = -1;
    d.next = 99;
    RecordBytes b = encode_dependents(d);
    EXPECT_EQ(word(b, 0), 4);
    EXPECT_EQ(word(b, 94), 52);
    EXPECT_EQ(word(b, 96), -1);
    EXPECT_EQ(word(b, 98), 99);
    DependentsRecord dback = decode_dependents(b);
    EXPECT_EQ(dback.dependents, d.dependents);
    EXPECT_EQ(dback.previous, -1);
    EXPECT_EQ(dback.next, 99);

    FreeListRecord f;
    f.next = 20;
    f.reclaimed = 30;
    f.count = 47;
    // The numbers all differ, so a shifted entry would show. Entry 47 lies at 6 + 2 * 46 = 98 and
    // fills the record to its end.
    for (int k = 0; k < 47; ++k) f.entries[k] = static_cast<int16_t>(1000 + k);
    RecordBytes fb = encode_free_list(f);
    EXPECT_EQ(word(fb, 0), 20);
    EXPECT_EQ(word(fb, 2), 30);
    EXPECT_EQ(word(fb, 4), 47);
    EXPECT_EQ(word(fb, 6), 1000);   // entry 1
    EXPECT_EQ(word(fb, 98), 1046);  // entry 47
    FreeListRecord fback = decode_free_list(fb);
    EXPECT_EQ(fback.next, 20);
    EXPECT_EQ(fback.reclaimed, 30);
    EXPECT_EQ(fback.count, 47);
    EXPECT_EQ(fback.entries, f.entries);
}

TEST(Records, TaxTableLayout) {
    TaxTableRecord t;
    t.name = "SINGLE_FILER_XY";  // 15 characters
    t.creation_words = {1, 0, -1};
    t.rows = 20;
    // The amounts in this test are exact in binary floating point, so bits and values can be
    // compared for equality. The negative one sets the sign bit, in the top byte.
    t.lowest = 1.5f;  // 0x3FC00000
    t.highest = -2.0f;  // 0xC0000000
    t.dependents_count = 20;
    for (int k = 0; k < 20; ++k) {
        t.dependents[k] = static_cast<int16_t>(k + 1);
        t.taxable[k] = static_cast<float>(k * 1000);
        t.taxes[k] = static_cast<float>(k * 100) + 0.25f;
    }
    TaxTableBytes b = encode_tax_table(t);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 15), "SINGLE_FILER_XY");
    EXPECT_EQ(b[15], 0);
    // The helper word() takes RecordBytes, and a tax table has a longer array type, hence these
    // local readers.
    auto w = [&](int o) { return static_cast<int16_t>(b[o] | (b[o + 1] << 8)); };
    auto u32 = [&](int o) {
        // Each byte is widened to unsigned before the shift, so a top byte such as 0xC0 does not
        // reach the sign bit of an int.
        return static_cast<uint32_t>(b[o]) | (static_cast<uint32_t>(b[o + 1]) << 8) |
               (static_cast<uint32_t>(b[o + 2]) << 16) | (static_cast<uint32_t>(b[o + 3]) << 24);
    };
    EXPECT_EQ(w(16), 1);
    EXPECT_EQ(w(18), 0);
    EXPECT_EQ(w(20), -1);
    EXPECT_EQ(w(22), 20);
    EXPECT_EQ(u32(24), 0x3FC00000u);
    EXPECT_EQ(u32(28), 0xC0000000u);
    EXPECT_EQ(w(32), 20);
    EXPECT_EQ(w(34), 1);
    EXPECT_EQ(w(72), 20);           // dependent 20
    EXPECT_EQ(u32(74), 0u);         // row 0 of the amounts, reserved
    // Rows count from 1 in the file and from 0 in the struct: taxable[k] lies at 78 + 4 * k, so
    // taxable[1], which is row 2, is at 82 and taxable[19] at 154. Taxes follow the same rule from
    // 162.
    EXPECT_EQ(u32(82), 0x447A0000u);  // taxable row 2 = 1000.0
    EXPECT_EQ(u32(154), std::bit_cast<uint32_t>(19000.0f));  // taxable row 20
    EXPECT_EQ(u32(158), 0u);        // row 0 of the taxes, reserved
    EXPECT_EQ(u32(162), 0x3E800000u);  // taxes row 1 = 0.25
    EXPECT_EQ(u32(238), std::bit_cast<uint32_t>(1900.25f));  // taxes row 20, last bytes

    TaxTableRecord back = decode_tax_table(b);
    EXPECT_EQ(back.name, t.name);
    EXPECT_EQ(back.creation_words, t.creation_words);
    EXPECT_EQ(back.rows, 20);
    EXPECT_EQ(back.lowest, 1.5f);
    EXPECT_EQ(back.highest, -2.0f);
    EXPECT_EQ(back.dependents_count, 20);
    EXPECT_EQ(back.dependents, t.dependents);
    EXPECT_EQ(back.taxable, t.taxable);
    EXPECT_EQ(back.taxes, t.taxes);
}

TEST(Records, PrintFormatLetters) {
    struct Row {
        char letter;
        uint8_t value;
    } rows[] = {{'H', 0}, {'P', 1}, {'F', 2}, {'C', 4}, {'N', 8}, {'O', 16}};
    for (const Row& row : rows) {
        EXPECT_EQ(print_format_from_letter(row.letter), row.value) << row.letter;
        // In ASCII a lower-case letter is 32 above its capital, so 'H' (72) becomes 'h' (104).
        // Both cases must give the same value.
        EXPECT_EQ(print_format_from_letter(static_cast<char>(row.letter + 32)), row.value) << row.letter;
        EXPECT_EQ(print_format_letter(row.value), row.letter) << row.letter;
    }
    EXPECT_EQ(print_format_from_letter('X'), kFormatPrinting);
    EXPECT_EQ(print_format_from_letter(' '), kFormatPrinting);
    // Values are matched whole, not bit by bit: 3 is 1 + 2 but has no letter. int{stray} makes a
    // failure print a number, since a uint8_t would be streamed as a character.
    for (uint8_t stray : {3, 5, 32, 255}) EXPECT_EQ(print_format_letter(stray), '?') << int{stray};
}

TEST(Records, VersionAConversion) {
    // Code 9 stands for the codes that have no meaning of their own; it falls back to printing.
    struct Row {
        uint8_t old_code, value;
    } rows[] = {{0, kFormatPrinting}, {1, kFormatHidden}, {2, kFormatFootnote},
                {3, kFormatNewpage},  {4, kFormatCentered}, {9, kFormatPrinting}};
    for (const Row& row : rows) {
        EXPECT_EQ(convert_version_a_print_format(row.old_code), row.value) << int{row.old_code};
        // Just the second of the four bytes is converted and its neighbours must come through
        // untouched. In a line record the print format is likewise second among bytes 80 to 83.
        std::array<uint8_t, 4> block{0x11, row.old_code, 0x22, 0x33};
        convert_version_a_line_block(block);
        EXPECT_EQ(block, (std::array<uint8_t, 4>{0x11, row.value, 0x22, 0x33})) << int{row.old_code};
    }

    // 48 is as many dependents as one DependentsRecord holds. The result tells whether the count
    // was cut, so 60 gives true and exactly 48 gives false.
    CellRecord many;
    many.dependents_count = 60;
    EXPECT_TRUE(cap_version_a_dependents(many));
    EXPECT_EQ(many.dependents_count, 48);
    CellRecord at_limit;
    at_limit.dependents_count = 48;
    EXPECT_FALSE(cap_version_a_dependents(at_limit));
    EXPECT_EQ(at_limit.dependents_count, 48);

    // Detaching clears both links but keeps the entries, so the record stands alone with its own
    // dependents.
    DependentsRecord d;
    d.previous = 40;
    d.next = 41;
    d.dependents[0] = 5;
    detach_version_a_dependents(d);
    EXPECT_EQ(d.previous, -1);
    EXPECT_EQ(d.next, -1);
    EXPECT_EQ(d.dependents[0], 5);

    FormRecord f;
    // Both settings start at 0 so that the conversion turning them on can be seen.
    f.round_off = 0;
    f.underline_amounts = 0;
    convert_version_a_form(f);
    EXPECT_EQ(f.round_off, 1);
    EXPECT_EQ(f.underline_amounts, 1);

    // An old header takes the whole path of decode, convert and encode. The version letter
    // changes, while the record count of 40 must survive.
    RecordBytes hb{};
    hb[0] = 'A';
    put_word(hb, 12, 40);
    HeaderRecord h = decode_header(hb);
    convert_version_a_header(h);
    RecordBytes out = encode_header(h);
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(word(out, 12), 40);
}

}  // namespace
}  // namespace orvek
