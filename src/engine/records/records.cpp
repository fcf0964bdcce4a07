/*
 * Turns raw tax-file records into structs and back through two templates, which the small per-kind
 * functions call with that kind's field table. The line index and a line's bare cell list skip the
 * tables and copy words directly. The remaining functions translate print formats, build the image
 * of an empty file and bring version "A" data to the "B" form. The functions hold no state and do
 * no file access: the caller supplies the bytes or struct and stores the result.
 */
#include "records/records.h"

#include <algorithm>

#include "records/record_fields.h"

namespace orvek {

namespace {

// Every record is a fixed 100 bytes and every field sits at a fixed offset
// inside it, so the codecs need no checks of their own beyond the record's
// size, which the types carry.
template <class R, class Table, size_t N>
R decode_record(const Table& table, const std::array<uint8_t, N>& bytes) {
    R record;
    decode_fields(table, bytes.data(), record);
    return record;
}

// N appears only in the return type, so it can't be deduced from the arguments. The default suits
// 100-byte records; another size has to be named by the caller.
template <class R, class Table, size_t N = kRecordSize>
std::array<uint8_t, N> encode_record(const Table& table, const R& record) {
    // Zeroed first, so bytes that no field writes go out as 0 instead of leftover memory.
    std::array<uint8_t, N> bytes{};
    encode_fields(table, record, bytes.data());
    return bytes;
}

}  // namespace

HeaderRecord decode_header(const RecordBytes& bytes) { return decode_record<HeaderRecord>(kHeaderFields, bytes); }
RecordBytes encode_header(const HeaderRecord& h) { return encode_record(kHeaderFields, h); }

FormDirectoryRecord decode_form_directory(const RecordBytes& bytes) {
    return decode_record<FormDirectoryRecord>(kFormDirectoryFields, bytes);
}
RecordBytes encode_form_directory(const FormDirectoryRecord& d) { return encode_record(kFormDirectoryFields, d); }

TableDirectoryRecord decode_table_directory(const RecordBytes& bytes) {
    return decode_record<TableDirectoryRecord>(kTableDirectoryFields, bytes);
}
RecordBytes encode_table_directory(const TableDirectoryRecord& d) { return encode_record(kTableDirectoryFields, d); }

CellIndexRecord decode_cell_index(const RecordBytes& bytes) {
    return decode_record<CellIndexRecord>(kCellIndexFields, bytes);
}
RecordBytes encode_cell_index(const CellIndexRecord& r) { return encode_record(kCellIndexFields, r); }

FormRecord decode_form(const RecordBytes& bytes) { return decode_record<FormRecord>(kFormFields, bytes); }
RecordBytes encode_form(const FormRecord& f) { return encode_record(kFormFields, f); }

size_t decode_line_index(std::span<const uint8_t> bytes, std::span<int16_t, kMaxLines> records) {
    // An odd last byte is dropped: 7 bytes give 3 words. Entries of records past the returned
    // count keep what the caller had there.
    const size_t words = std::min<size_t>(bytes.size() / 2, kMaxLines);
    field_bytes::load_words(bytes.data(), records.data(), words);
    return words;
}

std::vector<int16_t> decode_line_index(std::span<const uint8_t> bytes) {
    std::vector<int16_t> records(std::min<size_t>(bytes.size() / 2, kMaxLines));
    field_bytes::load_words(bytes.data(), records.data(), records.size());
    return records;
}

std::vector<uint8_t> encode_line_index(std::span<const int16_t> line_records) {
    // Lines past the 300th are dropped without notice, so a caller that must know compares sizes
    // itself.
    size_t n = std::min<size_t>(line_records.size(), kMaxLines);
    std::vector<uint8_t> bytes(2 * n);
    field_bytes::store_words(bytes.data(), line_records.data(), n);
    return bytes;
}

int line_cell_count(const LineRecord& line) { return line_cell_count(line.cells); }

// Stops at the first gap: {5, 9, 0, 12, ...} counts 2, and the 12 behind the 0 is not seen. The
// bound on n comes first in the test so that a full line of eight never reads cells[8].
int line_cell_count(const std::array<int16_t, kCellsPerLine>& cells) {
    int n = 0;
    while (n < kCellsPerLine && cells[n] > 0) ++n;
    return n;
}

LineRecord decode_line(const RecordBytes& bytes) { return decode_record<LineRecord>(kLineFields, bytes); }

std::array<int16_t, kCellsPerLine> decode_line_cells(const RecordBytes& bytes) {
    // Left uninitialised because load_words fills all eight entries; numbers behind the end of the
    // list come along as stored.
    std::array<int16_t, kCellsPerLine> cells;
    field_bytes::load_words(bytes.data() + kLineCellsField.offset, cells.data(), cells.size());
    return cells;
}

RecordBytes encode_line(const LineRecord& l) { return encode_record(kLineFields, l); }

CellRecord decode_cell(const RecordBytes& bytes) { return decode_record<CellRecord>(kCellFields, bytes); }
RecordBytes encode_cell(const CellRecord& c) { return encode_record(kCellFields, c); }

DependentsRecord decode_dependents(const RecordBytes& bytes) {
    return decode_record<DependentsRecord>(kDependentsFields, bytes);
}
RecordBytes encode_dependents(const DependentsRecord& d) { return encode_record(kDependentsFields, d); }

FreeListRecord decode_free_list(const RecordBytes& bytes) { return decode_record<FreeListRecord>(kFreeListFields, bytes); }
RecordBytes encode_free_list(const FreeListRecord& f) { return encode_record(kFreeListFields, f); }

TaxTableRecord decode_tax_table(const TaxTableBytes& bytes) {
    return decode_record<TaxTableRecord>(kTaxTableFields, bytes);
}
TaxTableBytes encode_tax_table(const TaxTableRecord& t) {
    // The size here is 242, not the default 100. Template arguments are given in order, so naming
    // N means naming the two before it as well.
    return encode_record<TaxTableRecord, decltype(kTaxTableFields), kTaxTableBytes>(kTaxTableFields, t);
}

// 'P' has no case of its own and reaches Printing through the default.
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

// Compares whole values, not bits: 3 gives '?' although 1 and 2 are both known formats.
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
    // The order is the file layout, since a record's number is its position in the image: record 2
    // starts at byte 200.
    for (const RecordBytes& rec : {encode_header(r.header), encode_form_directory(r.forms),
                                   encode_table_directory(r.tables), encode_cell_index(r.cell_index)})
        image.insert(image.end(), rec.begin(), rec.end());
    return image;
}

uint8_t convert_version_a_print_format(uint8_t code) {
    // Indexed by the old code, so the order matters: 3 gives Newpage (8) and 4 gives Centered (4).
    // Convert a code only once, because old and new values overlap: old 0 becomes 1, and a second
    // pass would turn that 1 into Hidden.
    static constexpr uint8_t kFromOld[] = {kFormatPrinting, kFormatHidden, kFormatFootnote,
                                           kFormatNewpage, kFormatCentered};
    return code < std::size(kFromOld) ? kFromOld[code] : uint8_t{kFormatPrinting};
}

void convert_version_a_line_block(std::span<uint8_t, kLineFormatBlockSize> block) {
    // The block starts at record byte 80, so the code at 81 is block[1].
    block[kLinePrintFormatOffset - kLineFormatBlockOffset] =
        convert_version_a_print_format(block[kLinePrintFormatOffset - kLineFormatBlockOffset]);
}

// A count of 60 becomes 48 and returns true; 48 or less, negative counts included, stays as it is
// and returns false.
bool cap_version_a_dependents(CellRecord& cell) {
    if (cell.dependents_count <= kDependentsPerRecord) return false;
    cell.dependents_count = kDependentsPerRecord;
    return true;
}

// Clears both links but keeps the entries, so the record stands alone as the whole chain.
void detach_version_a_dependents(DependentsRecord& record) {
    record.previous = kNoRecord;
    record.next = kNoRecord;
}

void convert_version_a_form(FormRecord& form) {
    form.round_off = 1;
    form.underline_amounts = 1;
}

void convert_version_a_header(HeaderRecord& header) { header.version = "B"; }

}  // namespace orvek
