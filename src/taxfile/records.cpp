/*
 * Translates between the tax file's fixed byte layouts and the structs the program works with.
 * Each decode function has an encode partner using the same offsets, so a field moved in one has
 * to move in the other. Numbers are stored low byte first whatever the machine, and texts are
 * padded with zeros. Decoding copies counts and record numbers as stored, without range checks, so
 * callers check them before use. Bytes outside the known fields are not carried in the structs,
 * and encoding writes them as zero. The last functions build an empty file's first records and
 * change version A data to the current form.
 */
#include "taxfile/records.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orvek {

namespace {

// Joined as unsigned and then cast, so that negative values survive: bytes FF FF give -1, the
// value for no record.
int16_t get16(std::span<const uint8_t> b, int offset) {
    return static_cast<int16_t>(static_cast<uint16_t>(b[offset] | (b[offset + 1] << 8)));
}

// 300 is hex 012C and is stored as 2C 01.
void put16(std::span<uint8_t> b, int offset, int16_t value) {
    auto u = static_cast<uint16_t>(value);
    b[offset] = static_cast<uint8_t>(u & 0xFF);
    b[offset + 1] = static_cast<uint8_t>(u >> 8);
}

// The four bytes are the float's bit pattern, low byte first: 00 00 80 3F gives 1.0.
float get_float(std::span<const uint8_t> b, int offset) {
    uint32_t u = static_cast<uint32_t>(b[offset]) | (static_cast<uint32_t>(b[offset + 1]) << 8) |
                 (static_cast<uint32_t>(b[offset + 2]) << 16) |
                 (static_cast<uint32_t>(b[offset + 3]) << 24);
    return std::bit_cast<float>(u);
}

void put_float(std::span<uint8_t> b, int offset, float value) {
    auto u = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

// A zero-terminated text of at most max_len characters starting at offset;
// a missing terminator is treated as one at offset + max_len.
std::string get_text(std::span<const uint8_t> b, int offset, int max_len) {
    std::string text;
    for (int i = 0; i < max_len; ++i) {
        uint8_t c = b[offset + i];
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// Writes at most max_len characters and always leaves room for the terminator
// inside a field of field_len bytes (field_len > max_len).
void put_text(std::span<uint8_t> b, int offset, int field_len, int max_len, std::string_view text) {
    int n = std::min<int>(static_cast<int>(text.size()), max_len);
    // The whole field is cleared first, so bytes after the text are zero and the terminator is
    // there even for a text cut at max_len.
    for (int i = 0; i < field_len; ++i) b[offset + i] = 0;
    for (int i = 0; i < n; ++i) b[offset + i] = static_cast<uint8_t>(text[i]);
}

}  // namespace

// Up to 12 characters of the version are read, though encode_header writes back just the first. A
// validation word other than 1 reads as not set.
HeaderRecord decode_header(const RecordBytes& bytes) {
    HeaderRecord h;
    h.version = get_text(bytes, 0, 12);
    h.record_count = get16(bytes, 12);
    h.form_count = get16(bytes, 14);
    h.table_count = get16(bytes, 16);
    h.cell_count = get16(bytes, 18);
    h.free_list_head = get16(bytes, 20);
    h.form_id_counter = get16(bytes, 22);
    h.needs_validation = get16(bytes, 24) == 1;
    return h;
}

// Bytes after 25 come out as zero. write_header therefore copies only the owned ranges from this
// result when it knows the stored record.
RecordBytes encode_header(const HeaderRecord& h) {
    RecordBytes b{};
    // Only the letter and its terminator belong to the version; 2..11 stay zero.
    put_text(b, 0, 2, 1, h.version);
    put16(b, 12, h.record_count);
    put16(b, 14, h.form_count);
    put16(b, 16, h.table_count);
    put16(b, 18, h.cell_count);
    put16(b, 20, h.free_list_head);
    put16(b, 22, h.form_id_counter);
    put16(b, 24, h.needs_validation ? 1 : 0);
    return b;
}

// Two parallel arrays, record numbers from byte 0 and form ids from byte 50; slot 3 is at bytes 6
// and 56. The first array has room for 25 slots before it would meet the second.
FormDirectoryRecord decode_form_directory(const RecordBytes& bytes) {
    FormDirectoryRecord d;
    for (int i = 0; i < kFormDirectorySlots; ++i) {
        d.form_records[i] = get16(bytes, 2 * i);
        d.form_ids[i] = get16(bytes, 50 + 2 * i);
    }
    return d;
}

RecordBytes encode_form_directory(const FormDirectoryRecord& d) {
    RecordBytes b{};
    for (int i = 0; i < kFormDirectorySlots; ++i) {
        put16(b, 2 * i, d.form_records[i]);
        put16(b, 50 + 2 * i, d.form_ids[i]);
    }
    return b;
}

// Slot i is the word at byte 2 * i, copied for unused slots too, so the table count in the header
// has to tell how many are meant.
TableDirectoryRecord decode_table_directory(const RecordBytes& bytes) {
    TableDirectoryRecord d;
    for (int i = 0; i < kTableDirectorySlots; ++i) d.table_records[i] = get16(bytes, 2 * i);
    return d;
}

RecordBytes encode_table_directory(const TableDirectoryRecord& d) {
    RecordBytes b{};
    for (int i = 0; i < kTableDirectorySlots; ++i) put16(b, 2 * i, d.table_records[i]);
    return b;
}

// The link to the next index record sits at byte 98, which leaves room for at most 49 cell numbers
// before it.
CellIndexRecord decode_cell_index(const RecordBytes& bytes) {
    CellIndexRecord r;
    for (int k = 0; k < kCellsPerIndexRecord; ++k) r.cell_records[k] = get16(bytes, 2 * k);
    r.next = get16(bytes, 98);
    return r;
}

RecordBytes encode_cell_index(const CellIndexRecord& r) {
    RecordBytes b{};
    for (int k = 0; k < kCellsPerIndexRecord; ++k) put16(b, 2 * k, r.cell_records[k]);
    put16(b, 98, r.next);
    return b;
}

// The name field takes bytes 0 to 15 and is followed by four words. Whatever lies after byte 23 is
// not kept in the struct.
FormRecord decode_form(const RecordBytes& bytes) {
    FormRecord f;
    f.name = get_text(bytes, 0, kFormNameMax);
    f.line_index_record = get16(bytes, 16);
    f.line_count = get16(bytes, 18);
    f.round_off = get16(bytes, 20);
    f.underline_amounts = get16(bytes, 22);
    return f;
}

RecordBytes encode_form(const FormRecord& f) {
    RecordBytes b{};
    put_text(b, 0, 16, kFormNameMax, f.name);
    put16(b, 16, f.line_index_record);
    put16(b, 18, f.line_count);
    put16(b, 20, f.round_off);
    put16(b, 22, f.underline_amounts);
    return b;
}

// Works on a span rather than one record, because the index is as long as the form's lines need.
// An odd last byte is dropped, so 7 bytes give 3 numbers, and numbers past kMaxLines are ignored.
std::vector<int16_t> decode_line_index(std::span<const uint8_t> bytes) {
    size_t words = std::min<size_t>(bytes.size() / 2, kMaxLines);
    std::vector<int16_t> records(words);
    for (size_t j = 0; j < words; ++j) records[j] = get16(bytes, static_cast<int>(2 * j));
    return records;
}

// The result is exactly two bytes per line, 6 for 3 lines, and is not padded to whole records.
// Lines past kMaxLines are left out.
std::vector<uint8_t> encode_line_index(std::span<const int16_t> line_records) {
    size_t n = std::min<size_t>(line_records.size(), kMaxLines);
    std::vector<uint8_t> bytes(2 * n);
    for (size_t j = 0; j < n; ++j) put16(bytes, static_cast<int>(2 * j), line_records[j]);
    return bytes;
}

// Counts up to the first slot that is not positive, so cells have to be kept without gaps: slots
// starting 12, 15, 0, 9 give 2.
int line_cell_count(const LineRecord& line) {
    int n = 0;
    while (n < kCellsPerLine && line.cells[n] > 0) ++n;
    return n;
}

// The text field is bytes 0 to 79, the print format byte 81, and the cell numbers start at byte
// 84. Bytes 80, 82 and 83 are not decoded and become zero when the line is encoded again.
LineRecord decode_line(const RecordBytes& bytes) {
    LineRecord l;
    l.text = get_text(bytes, 0, kLineTextWidth);
    l.print_format = bytes[81];
    for (int k = 0; k < kCellsPerLine; ++k) l.cells[k] = get16(bytes, 84 + 2 * k);
    return l;
}

RecordBytes encode_line(const LineRecord& l) {
    RecordBytes b{};
    put_text(b, 0, 80, kLineTextWidth, l.text);
    b[81] = l.print_format;
    for (int k = 0; k < kCellsPerLine; ++k) put16(b, 84 + 2 * k, l.cells[k]);
    return b;
}

// dependents_count is taken as stored and may be larger than the inline slots, so it must not be
// used alone as the limit of a loop over c.dependents. The inline numbers start at byte 92, and
// dependents_record at 98 leaves room for three.
CellRecord decode_cell(const RecordBytes& bytes) {
    CellRecord c;
    c.register_linked = bytes[1];
    c.name = get_text(bytes, 2, kCellNameMax);
    c.protection = bytes[11];
    c.type = bytes[12];
    c.column = bytes[13];
    c.width = bytes[14];
    c.content = get_text(bytes, 16, kContentMax);
    c.form_id = get16(bytes, 88);
    c.dependents_count = get16(bytes, 90);
    for (int k = 0; k < kInlineDependents; ++k) c.dependents[k] = get16(bytes, 92 + 2 * k);
    c.dependents_record = get16(bytes, 98);
    return c;
}

// Bytes 0, 15, 86 and 87 belong to no field and are written as zero.
RecordBytes encode_cell(const CellRecord& c) {
    RecordBytes b{};
    b[1] = c.register_linked;
    put_text(b, 2, 9, kCellNameMax, c.name);
    b[11] = c.protection;
    b[12] = c.type;
    b[13] = c.column;
    b[14] = c.width;
    put_text(b, 16, 70, kContentMax, c.content);
    put16(b, 88, c.form_id);
    put16(b, 90, c.dependents_count);
    for (int k = 0; k < kInlineDependents; ++k) put16(b, 92 + 2 * k, c.dependents[k]);
    put16(b, 98, c.dependents_record);
    return b;
}

// The record links both ways, with previous at byte 96 and next at 98, so at most 48 cell numbers
// fit before them.
DependentsRecord decode_dependents(const RecordBytes& bytes) {
    DependentsRecord d;
    for (int k = 0; k < kDependentsPerRecord; ++k) d.dependents[k] = get16(bytes, 2 * k);
    d.previous = get16(bytes, 96);
    d.next = get16(bytes, 98);
    return d;
}

RecordBytes encode_dependents(const DependentsRecord& d) {
    RecordBytes b{};
    for (int k = 0; k < kDependentsPerRecord; ++k) put16(b, 2 * k, d.dependents[k]);
    put16(b, 96, d.previous);
    put16(b, 98, d.next);
    return b;
}

// The count is not checked here. free_list.cpp tests it with count_valid before a loaded block is
// used, since it serves as an index into entries.
FreeListRecord decode_free_list(const RecordBytes& bytes) {
    FreeListRecord f;
    f.next = get16(bytes, 0);
    f.reclaimed = get16(bytes, 2);
    f.count = get16(bytes, 4);
    for (int k = 0; k < kFreeEntriesPerRecord; ++k) f.entries[k] = get16(bytes, 6 + 2 * k);
    return f;
}

RecordBytes encode_free_list(const FreeListRecord& f) {
    RecordBytes b{};
    put16(b, 0, f.next);
    put16(b, 2, f.reclaimed);
    put16(b, 4, f.count);
    for (int k = 0; k < kFreeEntriesPerRecord; ++k) put16(b, 6 + 2 * k, f.entries[k]);
    return b;
}

// Taxable amounts and taxes are two separate columns, not pairs: row 2 has its amount at byte 86
// and its tax at byte 170. Both arrays are read in full whatever t.rows says.
TaxTableRecord decode_tax_table(const TaxTableBytes& bytes) {
    TaxTableRecord t;
    t.name = get_text(bytes, 0, kTableNameMax);
    for (int i = 0; i < 3; ++i) t.creation_words[i] = get16(bytes, 16 + 2 * i);
    t.rows = get16(bytes, 22);
    t.lowest = get_float(bytes, 24);
    t.highest = get_float(bytes, 28);
    t.dependents_count = get16(bytes, 32);
    for (int k = 0; k < kTableDependents; ++k) t.dependents[k] = get16(bytes, 34 + 2 * k);
    for (int k = 0; k < kTableRows; ++k) {
        t.taxable[k] = get_float(bytes, 78 + 4 * k);
        t.taxes[k] = get_float(bytes, 162 + 4 * k);
    }
    return t;
}

// Unused rows and dependent slots are written too, so what the struct holds there reaches the
// file.
TaxTableBytes encode_tax_table(const TaxTableRecord& t) {
    TaxTableBytes b{};
    put_text(b, 0, 16, kTableNameMax, t.name);
    for (int i = 0; i < 3; ++i) put16(b, 16 + 2 * i, t.creation_words[i]);
    put16(b, 22, t.rows);
    put_float(b, 24, t.lowest);
    put_float(b, 28, t.highest);
    put16(b, 32, t.dependents_count);
    for (int k = 0; k < kTableDependents; ++k) put16(b, 34 + 2 * k, t.dependents[k]);
    for (int k = 0; k < kTableRows; ++k) {
        put_float(b, 78 + 4 * k, t.taxable[k]);
        put_float(b, 162 + 4 * k, t.taxes[k]);
    }
    return b;
}

// P has no case of its own and gets the printing format through the default, as an unknown letter
// does.
uint8_t print_format_from_letter(char letter) {
    switch (letter) {
        case 'H': case 'h': return kFormatHidden;
        case 'F': case 'f': return kFormatFootnote;
        case 'C': case 'c': return kFormatCentered;
        case 'N': case 'n': return kFormatNewpage;
        case 'O': case 'o': return kFormatOverprint;
        default: return kFormatPrinting;
    }
}

// A code outside the list gives a question mark, which print_format_from_letter would turn into
// the printing format.
char print_format_letter(uint8_t format) {
    switch (format) {
        case kFormatHidden: return 'H';
        case kFormatPrinting: return 'P';
        case kFormatFootnote: return 'F';
        case kFormatCentered: return 'C';
        case kFormatNewpage: return 'N';
        case kFormatOverprint: return 'O';
        default: return '?';
    }
}

// Apart from the index link set here, the records keep the default values of their structs, so a
// changed default there also changes what a new tax file contains.
EmptyTaxFileRecords empty_tax_file_records() {
    EmptyTaxFileRecords r;
    r.header = HeaderRecord{};
    r.cell_index.next = kNoRecord;
    return r;
}

std::vector<uint8_t> empty_tax_file_image() {
    EmptyTaxFileRecords r = empty_tax_file_records();
    std::vector<uint8_t> image;
    image.reserve(4 * kRecordSize);
    // The order in this list is the record order in the file, 0 to 3. Swapping two entries would
    // put a directory where another record is expected.
    for (const RecordBytes& rec : {encode_header(r.header), encode_form_directory(r.forms),
                                   encode_table_directory(r.tables), encode_cell_index(r.cell_index)})
        image.insert(image.end(), rec.begin(), rec.end());
    return image;
}

// The old code is the index into the table: 1 becomes hidden, 3 newpage and 4 centered. Codes from
// 5 up would lie outside it and become printing.
uint8_t convert_version_a_print_format(uint8_t code) {
    static constexpr uint8_t kFromOld[] = {kFormatPrinting, kFormatHidden, kFormatFootnote,
                                           kFormatNewpage, kFormatCentered};
    return code < std::size(kFromOld) ? kFromOld[code] : uint8_t{kFormatPrinting};
}

// The block is a slice of a line record, so the format's place, byte 81 of the record, is reduced
// by the slice's start. Convert a block once only: a second pass would read the new code as an old
// one.
void convert_version_a_line_block(std::span<uint8_t, kLineFormatBlockSize> block) {
    block[81 - kLineFormatBlockOffset] = convert_version_a_print_format(block[81 - kLineFormatBlockOffset]);
}

// Cuts the count to what one dependents record holds. True means the cell was changed and needs
// writing; a count equal to the limit is left alone and gives false.
bool cap_version_a_dependents(CellRecord& cell) {
    if (cell.dependents_count <= kDependentsPerRecord) return false;
    cell.dependents_count = kDependentsPerRecord;
    return true;
}

// Cuts both links, so the record stands alone and whatever the link bytes held before is not
// followed.
void detach_version_a_dependents(DependentsRecord& record) {
    record.previous = kNoRecord;
    record.next = kNoRecord;
}

// Both settings are turned on whatever was decoded from those words.
void convert_version_a_form(FormRecord& form) {
    form.round_off = 1;
    form.underline_amounts = 1;
}

// Changes the header in memory. It reaches record 0 through write_header, which needs
// header_changed set, and is stored as the letter and a zero.
void convert_version_a_header(HeaderRecord& header) { header.version = "B"; }

}  // namespace orvek
