#include "records/records.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orvek {

namespace {

// Every record is a fixed 100 bytes and every field sits at a fixed offset
// inside it, so the decoders and encoders below need no checks of their own
// beyond the record's size, which the types carry.
int16_t get16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

void put16(uint8_t* p, int16_t value) {
    auto u = static_cast<uint16_t>(value);
    p[0] = static_cast<uint8_t>(u & 0xFF);
    p[1] = static_cast<uint8_t>(u >> 8);
}

// A run of n words: on a little-endian machine the file's layout is the
// machine's, and the run is copied whole instead of a byte at a time.
void get_words(const uint8_t* p, int16_t* out, size_t n) {
    if (n == 0) return;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, p, 2 * n);
    } else {
        for (size_t k = 0; k < n; ++k) out[k] = get16(p + 2 * k);
    }
}

void put_words(uint8_t* p, const int16_t* in, size_t n) {
    if (n == 0) return;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, in, 2 * n);
    } else {
        for (size_t k = 0; k < n; ++k) put16(p + 2 * k, in[k]);
    }
}

template <size_t N>
void get_words(const uint8_t* p, std::array<int16_t, N>& out) {
    get_words(p, out.data(), N);
}
template <size_t N>
void put_words(uint8_t* p, const std::array<int16_t, N>& in) {
    put_words(p, in.data(), N);
}

float get_float(const uint8_t* p) {
    uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return std::bit_cast<float>(u);
}

void put_float(uint8_t* p, float value) {
    auto u = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// A zero-terminated text of at most max_len characters starting at p; a
// missing terminator is treated as one at p + max_len.
std::string get_text(const uint8_t* p, int max_len) {
    const void* end = std::memchr(p, 0, static_cast<size_t>(max_len));
    const size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : static_cast<size_t>(max_len);
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Writes at most max_len characters and always leaves room for the terminator
// inside a field of field_len bytes (field_len > max_len).
void put_text(uint8_t* p, int field_len, int max_len, std::string_view text) {
    const size_t n = std::min(text.size(), static_cast<size_t>(max_len));
    std::memset(p, 0, static_cast<size_t>(field_len));
    if (n > 0) std::memcpy(p, text.data(), n);
}

}  // namespace

HeaderRecord decode_header(const RecordBytes& bytes) {
    const uint8_t* b = bytes.data();
    HeaderRecord h;
    h.version = get_text(b, 12);
    h.record_count = get16(b + 12);
    h.form_count = get16(b + 14);
    h.table_count = get16(b + 16);
    h.cell_count = get16(b + 18);
    h.free_list_head = get16(b + 20);
    h.form_id_counter = get16(b + 22);
    h.needs_validation = get16(b + 24) == 1;
    return h;
}

RecordBytes encode_header(const HeaderRecord& h) {
    RecordBytes bytes{};
    uint8_t* b = bytes.data();
    // Only the letter and its terminator belong to the version; 2..11 stay zero.
    put_text(b, 2, 1, h.version);
    put16(b + 12, h.record_count);
    put16(b + 14, h.form_count);
    put16(b + 16, h.table_count);
    put16(b + 18, h.cell_count);
    put16(b + 20, h.free_list_head);
    put16(b + 22, h.form_id_counter);
    put16(b + 24, h.needs_validation ? 1 : 0);
    return bytes;
}

FormDirectoryRecord decode_form_directory(const RecordBytes& bytes) {
    FormDirectoryRecord d;
    get_words(bytes.data(), d.form_records);
    get_words(bytes.data() + 50, d.form_ids);
    return d;
}

RecordBytes encode_form_directory(const FormDirectoryRecord& d) {
    RecordBytes b{};
    put_words(b.data(), d.form_records);
    put_words(b.data() + 50, d.form_ids);
    return b;
}

TableDirectoryRecord decode_table_directory(const RecordBytes& bytes) {
    TableDirectoryRecord d;
    get_words(bytes.data(), d.table_records);
    return d;
}

RecordBytes encode_table_directory(const TableDirectoryRecord& d) {
    RecordBytes b{};
    put_words(b.data(), d.table_records);
    return b;
}

CellIndexRecord decode_cell_index(const RecordBytes& bytes) {
    CellIndexRecord r;
    get_words(bytes.data(), r.cell_records);
    r.next = get16(bytes.data() + 98);
    return r;
}

RecordBytes encode_cell_index(const CellIndexRecord& r) {
    RecordBytes b{};
    put_words(b.data(), r.cell_records);
    put16(b.data() + 98, r.next);
    return b;
}

FormRecord decode_form(const RecordBytes& bytes) {
    const uint8_t* b = bytes.data();
    FormRecord f;
    f.name = get_text(b, kFormNameMax);
    f.line_index_record = get16(b + 16);
    f.line_count = get16(b + 18);
    f.round_off = get16(b + 20);
    f.underline_amounts = get16(b + 22);
    return f;
}

RecordBytes encode_form(const FormRecord& f) {
    RecordBytes bytes{};
    uint8_t* b = bytes.data();
    put_text(b, 16, kFormNameMax, f.name);
    put16(b + 16, f.line_index_record);
    put16(b + 18, f.line_count);
    put16(b + 20, f.round_off);
    put16(b + 22, f.underline_amounts);
    return bytes;
}

size_t decode_line_index(std::span<const uint8_t> bytes, std::span<int16_t, kMaxLines> records) {
    const size_t words = std::min<size_t>(bytes.size() / 2, kMaxLines);
    get_words(bytes.data(), records.data(), words);
    return words;
}

std::vector<int16_t> decode_line_index(std::span<const uint8_t> bytes) {
    std::vector<int16_t> records(std::min<size_t>(bytes.size() / 2, kMaxLines));
    get_words(bytes.data(), records.data(), records.size());
    return records;
}

std::vector<uint8_t> encode_line_index(std::span<const int16_t> line_records) {
    size_t n = std::min<size_t>(line_records.size(), kMaxLines);
    std::vector<uint8_t> bytes(2 * n);
    put_words(bytes.data(), line_records.data(), n);
    return bytes;
}

int line_cell_count(const LineRecord& line) { return line_cell_count(line.cells); }

int line_cell_count(const std::array<int16_t, kCellsPerLine>& cells) {
    int n = 0;
    while (n < kCellsPerLine && cells[n] > 0) ++n;
    return n;
}

LineRecord decode_line(const RecordBytes& bytes) {
    LineRecord l;
    l.text = get_text(bytes.data(), kLineTextWidth);
    l.print_format = bytes[81];
    get_words(bytes.data() + kLineCellsOffset, l.cells);
    return l;
}

std::array<int16_t, kCellsPerLine> decode_line_cells(const RecordBytes& bytes) {
    std::array<int16_t, kCellsPerLine> cells;
    get_words(bytes.data() + kLineCellsOffset, cells);
    return cells;
}

RecordBytes encode_line(const LineRecord& l) {
    RecordBytes b{};
    put_text(b.data(), 80, kLineTextWidth, l.text);
    b[81] = l.print_format;
    put_words(b.data() + kLineCellsOffset, l.cells);
    return b;
}

CellRecord decode_cell(const RecordBytes& bytes) {
    const uint8_t* b = bytes.data();
    CellRecord c;
    c.register_linked = b[1];
    c.name = get_text(b + 2, kCellNameMax);
    c.protection = b[11];
    c.type = b[12];
    c.column = b[13];
    c.width = b[14];
    c.content = get_text(b + 16, kContentMax);
    c.form_id = get16(b + 88);
    c.dependents_count = get16(b + 90);
    get_words(b + 92, c.dependents);
    c.dependents_record = get16(b + 98);
    return c;
}

RecordBytes encode_cell(const CellRecord& c) {
    RecordBytes bytes{};
    uint8_t* b = bytes.data();
    b[1] = c.register_linked;
    put_text(b + 2, 9, kCellNameMax, c.name);
    b[11] = c.protection;
    b[12] = c.type;
    b[13] = c.column;
    b[14] = c.width;
    put_text(b + 16, 70, kContentMax, c.content);
    put16(b + 88, c.form_id);
    put16(b + 90, c.dependents_count);
    put_words(b + 92, c.dependents);
    put16(b + 98, c.dependents_record);
    return bytes;
}

DependentsRecord decode_dependents(const RecordBytes& bytes) {
    DependentsRecord d;
    get_words(bytes.data(), d.dependents);
    d.previous = get16(bytes.data() + 96);
    d.next = get16(bytes.data() + 98);
    return d;
}

RecordBytes encode_dependents(const DependentsRecord& d) {
    RecordBytes b{};
    put_words(b.data(), d.dependents);
    put16(b.data() + 96, d.previous);
    put16(b.data() + 98, d.next);
    return b;
}

FreeListRecord decode_free_list(const RecordBytes& bytes) {
    const uint8_t* b = bytes.data();
    FreeListRecord f;
    f.next = get16(b);
    f.reclaimed = get16(b + 2);
    f.count = get16(b + 4);
    get_words(b + 6, f.entries);
    return f;
}

RecordBytes encode_free_list(const FreeListRecord& f) {
    RecordBytes bytes{};
    uint8_t* b = bytes.data();
    put16(b, f.next);
    put16(b + 2, f.reclaimed);
    put16(b + 4, f.count);
    put_words(b + 6, f.entries);
    return bytes;
}

TaxTableRecord decode_tax_table(const TaxTableBytes& bytes) {
    const uint8_t* b = bytes.data();
    TaxTableRecord t;
    t.name = get_text(b, kTableNameMax);
    get_words(b + 16, t.creation_words);
    t.rows = get16(b + 22);
    t.lowest = get_float(b + 24);
    t.highest = get_float(b + 28);
    t.dependents_count = get16(b + 32);
    get_words(b + 34, t.dependents);
    for (int k = 0; k < kTableRows; ++k) {
        t.taxable[k] = get_float(b + 78 + 4 * k);
        t.taxes[k] = get_float(b + 162 + 4 * k);
    }
    return t;
}

TaxTableBytes encode_tax_table(const TaxTableRecord& t) {
    TaxTableBytes bytes{};
    uint8_t* b = bytes.data();
    put_text(b, 16, kTableNameMax, t.name);
    put_words(b + 16, t.creation_words);
    put16(b + 22, t.rows);
    put_float(b + 24, t.lowest);
    put_float(b + 28, t.highest);
    put16(b + 32, t.dependents_count);
    put_words(b + 34, t.dependents);
    for (int k = 0; k < kTableRows; ++k) {
        put_float(b + 78 + 4 * k, t.taxable[k]);
        put_float(b + 162 + 4 * k, t.taxes[k]);
    }
    return bytes;
}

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
    for (const RecordBytes& rec : {encode_header(r.header), encode_form_directory(r.forms),
                                   encode_table_directory(r.tables), encode_cell_index(r.cell_index)})
        image.insert(image.end(), rec.begin(), rec.end());
    return image;
}

uint8_t convert_version_a_print_format(uint8_t code) {
    static constexpr uint8_t kFromOld[] = {kFormatPrinting, kFormatHidden, kFormatFootnote,
                                           kFormatNewpage, kFormatCentered};
    return code < std::size(kFromOld) ? kFromOld[code] : uint8_t{kFormatPrinting};
}

void convert_version_a_line_block(std::span<uint8_t, kLineFormatBlockSize> block) {
    block[81 - kLineFormatBlockOffset] = convert_version_a_print_format(block[81 - kLineFormatBlockOffset]);
}

bool cap_version_a_dependents(CellRecord& cell) {
    if (cell.dependents_count <= kDependentsPerRecord) return false;
    cell.dependents_count = kDependentsPerRecord;
    return true;
}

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
