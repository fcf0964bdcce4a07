// Record layouts of the tax file: 100-byte records, 16-bit little-endian
// integers, zero-terminated texts in fixed fields, IEEE single floats.
// Each record kind is a plain struct with one decode/encode pair, both
// walking the kind's field table (records/record_fields.h). Decoding
// never interprets bytes the layout leaves alone and keeps every number as
// stored: range checks belong to the code that uses a number.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvek {

constexpr int kRecordSize = 100;
using RecordBytes = std::array<uint8_t, kRecordSize>;

constexpr int16_t kNoRecord = -1;
constexpr int16_t kHeaderRecordNumber = 0;
constexpr int16_t kFormDirectoryRecordNumber = 1;
constexpr int16_t kTableDirectoryRecordNumber = 2;
constexpr int16_t kFirstCellIndexRecordNumber = 3;
constexpr int16_t kFirstAllocatedRecord = 6;  // records 4 and 5 are reserved

constexpr int kMaxForms = 15;
constexpr int kFormDirectorySlots = 25;
constexpr int kMaxTables = 10;
constexpr int kTableDirectorySlots = 50;
constexpr int kCellsPerIndexRecord = 49;
constexpr int kMaxLines = 300;
constexpr int kLineIndexRecords = 6;
constexpr int kLineIndexBytes = kLineIndexRecords * kRecordSize;
constexpr int kCellsPerLine = 8;
constexpr int kLineTextWidth = 78;
constexpr int kInlineDependents = 3;
constexpr int kDependentsPerRecord = 48;
constexpr int kFreeEntriesPerRecord = 47;
constexpr int kTaxTableRecords = 5;
constexpr int kTaxTableBytes = 242;
constexpr int kTableRows = 20;
constexpr int kTableDependents = 20;

constexpr int kFormNameMax = 10;
constexpr int kCellNameMax = 8;
constexpr int kTableNameMax = 15;
constexpr int kContentMax = 69;

// Byte offsets that callers read or write on their own (partial records).
constexpr int kFormStyleOffset = 20;        // Round Off at 20, Underline Amounts at 22
constexpr int kLineFormatBlockOffset = 80;  // bytes 80..83, print format at 81
constexpr int kLineFormatBlockSize = 4;
constexpr int kLinePrintFormatOffset = 81;
constexpr int kLineCellsOffset = 84;        // a line's eight cell numbers, 84..99

// Record 0.
struct HeaderRecord {
    std::string version = "B";  // the stored version text; "B" now, "A" old
    int16_t record_count = kFirstAllocatedRecord;
    int16_t form_count = 0;
    int16_t table_count = 0;
    int16_t cell_count = 0;
    int16_t free_list_head = kNoRecord;
    int16_t form_id_counter = 0;
    bool needs_validation = false;  // stored 1; any other value reads as false

    bool operator==(const HeaderRecord&) const = default;
};

// Record 1.
struct FormDirectoryRecord {
    std::array<int16_t, kFormDirectorySlots> form_records{};  // FormRecord of form i at [i-1]
    std::array<int16_t, kFormDirectorySlots> form_ids{};

    bool operator==(const FormDirectoryRecord&) const = default;
};

// Record 2.
struct TableDirectoryRecord {
    std::array<int16_t, kTableDirectorySlots> table_records{};  // first of 5 records of table i at [i-1]

    bool operator==(const TableDirectoryRecord&) const = default;
};

// Record 3 and its chain.
struct CellIndexRecord {
    std::array<int16_t, kCellsPerIndexRecord> cell_records{};  // 0 or less: free cell number
    int16_t next = kNoRecord;

    bool operator==(const CellIndexRecord&) const = default;
};

// Where cell n (1-based) sits in the index chain: the chain_position-th
// record from record 3 (0-based), entry 0..48 of it.
struct CellIndexSlot {
    int chain_position = 0;
    int entry = 0;
};
constexpr CellIndexSlot cell_index_slot(int cell_number) {
    return {(cell_number - 1) / kCellsPerIndexRecord, (cell_number - 1) % kCellsPerIndexRecord};
}
// Index records that hold cell_count cells (record 3 exists even for none).
constexpr int cell_index_records_needed(int cell_count) {
    return cell_count <= 0 ? 0 : (cell_count + kCellsPerIndexRecord - 1) / kCellsPerIndexRecord;
}

struct FormRecord {
    std::string name;  // at most 10 characters
    int16_t line_index_record = kNoRecord;
    int16_t line_count = 0;
    int16_t round_off = 1;          // 1 yes, 0 no
    int16_t underline_amounts = 1;  // 1 yes, 0 no

    bool operator==(const FormRecord&) const = default;
};

// The line print format stored at offset 81 of a LineRecord.
enum LinePrintFormat : uint8_t {
    kFormatHidden = 0,
    kFormatPrinting = 1,
    kFormatFootnote = 2,
    kFormatCentered = 4,
    kFormatNewpage = 8,
    kFormatOverprint = 16,
};

struct LineRecord {
    std::string text;  // at most 78 characters
    uint8_t print_format = kFormatPrinting;
    // As stored; the list ends at the first entry that is 0 or less.
    std::array<int16_t, kCellsPerLine> cells{};

    bool operator==(const LineRecord&) const = default;
};

// Number of cells on the line: entries before the first that is 0 or less.
int line_cell_count(const LineRecord& line);
int line_cell_count(const std::array<int16_t, kCellsPerLine>& cells);

// The first 100 bytes of an in-memory cell. Defaults are those of a cell
// created from nothing.
struct CellRecord {
    uint8_t register_linked = 0;
    std::string name;  // at most 8 characters
    uint8_t protection = 0;
    uint8_t type = 1;  // 1 Dollar amount, 2 Number, 3 Text, 4 Yes/no, 5 Check mark
    uint8_t column = 1;
    uint8_t width = 10;
    std::string content;  // at most 69 characters
    int16_t form_id = 0;
    int16_t dependents_count = 0;
    std::array<int16_t, kInlineDependents> dependents{kNoRecord, kNoRecord, kNoRecord};
    int16_t dependents_record = kNoRecord;

    bool operator==(const CellRecord&) const = default;
};

struct DependentsRecord {
    std::array<int16_t, kDependentsPerRecord> dependents{};
    int16_t previous = kNoRecord;
    int16_t next = kNoRecord;

    bool operator==(const DependentsRecord&) const = default;
};

struct FreeListRecord {
    int16_t next = kNoRecord;
    int16_t reclaimed = kNoRecord;  // block that was in front of this one, waiting for reuse
    int16_t count = 0;              // entries held, 0..47; entries[count-1] goes next
    std::array<int16_t, kFreeEntriesPerRecord> entries{};

    bool operator==(const FreeListRecord&) const = default;
};

using TaxTableBytes = std::array<uint8_t, kTaxTableBytes>;

struct TaxTableRecord {
    std::string name;  // at most 15 characters
    std::array<int16_t, 3> creation_words{};  // 1, 0, the directory slot's previous value
    int16_t rows = 0;
    float lowest = 0.0f;
    float highest = 0.0f;
    int16_t dependents_count = 0;
    std::array<int16_t, kTableDependents> dependents{};
    std::array<float, kTableRows> taxable{};  // rows 1..20 at [0..19]
    std::array<float, kTableRows> taxes{};

    bool operator==(const TaxTableRecord&) const = default;
};

HeaderRecord decode_header(const RecordBytes& bytes);
RecordBytes encode_header(const HeaderRecord& header);

FormDirectoryRecord decode_form_directory(const RecordBytes& bytes);
RecordBytes encode_form_directory(const FormDirectoryRecord& directory);

TableDirectoryRecord decode_table_directory(const RecordBytes& bytes);
RecordBytes encode_table_directory(const TableDirectoryRecord& directory);

CellIndexRecord decode_cell_index(const RecordBytes& bytes);
RecordBytes encode_cell_index(const CellIndexRecord& index);

FormRecord decode_form(const RecordBytes& bytes);
RecordBytes encode_form(const FormRecord& form);

// The line index is 2 bytes per line: decoding takes as many whole words as
// bytes holds (at most 300); encoding writes 2 x size bytes (at most 300 lines).
std::vector<int16_t> decode_line_index(std::span<const uint8_t> bytes);
// The same into a caller's array, for readers that keep no list; returns
// the number of lines decoded.
size_t decode_line_index(std::span<const uint8_t> bytes, std::span<int16_t, kMaxLines> records);
std::vector<uint8_t> encode_line_index(std::span<const int16_t> line_records);

LineRecord decode_line(const RecordBytes& bytes);
// Only the cell numbers of a line record, for readers that need no text.
std::array<int16_t, kCellsPerLine> decode_line_cells(const RecordBytes& bytes);
RecordBytes encode_line(const LineRecord& line);

CellRecord decode_cell(const RecordBytes& bytes);
RecordBytes encode_cell(const CellRecord& cell);

DependentsRecord decode_dependents(const RecordBytes& bytes);
RecordBytes encode_dependents(const DependentsRecord& record);

FreeListRecord decode_free_list(const RecordBytes& bytes);
RecordBytes encode_free_list(const FreeListRecord& record);

TaxTableRecord decode_tax_table(const TaxTableBytes& bytes);
TaxTableBytes encode_tax_table(const TaxTableRecord& table);

// Line print format letters as typed in the form editor and shown back.
uint8_t print_format_from_letter(char letter);  // any unknown letter: Printing
char print_format_letter(uint8_t format);       // '?' for an unknown value

// An empty tax file: records 0 to 3 (records 4 and 5 are never written).
struct EmptyTaxFileRecords {
    HeaderRecord header;
    FormDirectoryRecord forms;
    TableDirectoryRecord tables;
    CellIndexRecord cell_index;
};
EmptyTaxFileRecords empty_tax_file_records();
// The 400 bytes of a new file, records 0 to 3 in order.
std::vector<uint8_t> empty_tax_file_image();

// Version "A" conversion.
// Old print format codes 0..4 mean P, H, F, N, C; an unknown code becomes Printing.
uint8_t convert_version_a_print_format(uint8_t code);
// Bytes 80..83 of an old LineRecord: only the code at 81 changes.
void convert_version_a_line_block(std::span<uint8_t, kLineFormatBlockSize> block);
// Old files allowed more than 48 dependents: caps the count at 48 and returns
// true when the cell's first DependentsRecord must be cut loose with
// detach_version_a_dependents.
bool cap_version_a_dependents(CellRecord& cell);
void detach_version_a_dependents(DependentsRecord& record);
void convert_version_a_form(FormRecord& form);  // both print styles on
void convert_version_a_header(HeaderRecord& header);

}  // namespace orvek
