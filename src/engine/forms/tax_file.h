// The in-memory model of the open tax file: the form table, the current
// form's lines, the cell store with its name hash, the tax table images,
// counters and change flags.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/memory.h"
#include "records/record_io.h"
#include "records/records.h"
#include "util/user_io.h"

namespace orvek {

enum class CellType : uint8_t {
    DollarAmount = 1,
    Number = 2,
    Text = 3,
    YesNo = 4,
    CheckMark = 5,
};

// What a cell holds once calculated. Only the field of the cell's type is
// meaningful: a Dollar amount a single-precision value, or with exact cents
// its value to the cent (util/exact_amounts.h); a Number a 16-bit integer,
// Yes/no and Check mark 0 or 1; a Text cell's value is its content.
struct CellValue {
    double amount = 0.0;
    int16_t whole = 0;
};

struct Cell {
    CellRecord rec;       // the 100-byte file image
    int16_t record = 0;   // 0 or less: deleted cell, free number
    bool pending = false; // value not current
    bool dirty = false;   // record must be written at the next save
    uint8_t mark_a = 0;   // recalculation / validation scratch
    uint8_t mark_b = 0;
    CellValue value;
};

inline bool is_live(const Cell& cell) { return cell.record > 0; }
inline CellType cell_type(const Cell& cell) { return static_cast<CellType>(cell.rec.type); }
// "Dollar amount", "Number", "Text", "Yes/No", "Check Mark"; empty for a
// type byte that names none.
const char* cell_type_name(CellType type);

// Per cell number, for the name hash: the key the cell was hashed under
// and its form then, the next older cell under that key, and when it was
// hashed (0: not hashed).
struct HashedCell {
    uint64_t name = 0;
    uint32_t chained_at = 0;
    int16_t form = 0;
    int16_t next = 0;
};

// A run of T in memory that the store keeps elsewhere.
template <typename T>
struct StoreArray {
    T* items = nullptr;
    size_t count = 0;
    T& operator[](size_t i) const { return items[i]; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
};

// The store's tables that may share the memory of its loaded cells, in
// entries: hash entries, cell pointers and name slots, made empty (zero).
struct StoreTables {
    size_t hashed = 0;
    size_t pointers = 0;
    size_t slots = 0;
};

// A run of cells in one piece of memory, made (every cell as Cell{}) and
// given back whole; the piece may begin with the tables. Empty when memory
// was short.
class CellBlock {
public:
    CellBlock() = default;
    explicit CellBlock(size_t count, const StoreTables& tables = {});
    ~CellBlock();
    CellBlock(CellBlock&& other) noexcept;
    CellBlock& operator=(CellBlock&& other) noexcept;
    CellBlock(const CellBlock&) = delete;
    CellBlock& operator=(const CellBlock&) = delete;

    explicit operator bool() const { return memory_.at != nullptr; }
    Cell& operator[](size_t i) { return cells_[i]; }
    HashedCell* hashed() { return hashed_; }
    Cell** pointers() { return pointers_; }
    uint32_t* slots() { return slots_; }

private:
    void release();
    ArrayMemory memory_;
    HashedCell* hashed_ = nullptr;
    Cell** pointers_ = nullptr;
    uint32_t* slots_ = nullptr;
    Cell* cells_ = nullptr;
    size_t count_ = 0;
};

constexpr int kNameBuckets = 129;      // 0..128, keyed by the last character
constexpr int kExtraCellCapacity = 300;
constexpr int kMaxMemoryBlocks = 30;   // pointer array and name chains count too
constexpr int kCellsPerNewBlock = 50;
constexpr int kMaxLoadBlockCells = 250;

struct CellStore {
    int capacity = 0;                 // highest usable cell number until the next load
    StoreArray<Cell*> cells;          // capacity + 1 entries, [0] unused
    int memory_limit = -1;            // highest cell number with memory behind it
    std::vector<CellBlock> blocks;    // cell memory
    int block_count = 0;              // blocks in use, including pointer and chain arrays
    // The name hash: an open-addressed table keyed by the form and the
    // name packed into 8 bytes (upper-cased, trailing blanks dropped). Each
    // key heads a list of the cells hashed under it, newest first, so
    // look-ups prefer the most recently hashed cell as a chain pushed at
    // its head would. A slot holds a tag of the key and its newest cell;
    // keys whose list has emptied stay until the table grows.
    StoreArray<uint32_t> name_slots;    // a power of two in size, or empty
    std::vector<uint32_t> grown_slots;  // the slots once the table outgrew its first room
    int name_slots_used = 0;
    // capacity + 1 entries in the memory of the loaded cells, which is
    // filled whole at once; null when the store could not be built.
    HashedCell* hashed = nullptr;
    int hashed_size = 0;
    uint32_t chain_clock = 0;
    // Counts every change to the name index (a cell hashed or unhashed, the
    // store built or released), never reset: equal counts, equal index.
    uint64_t index_changes = 0;
};

struct Form {
    std::string name;        // at most 10 characters
    int16_t form_id = 0;
    int16_t form_record = kNoRecord;
    bool round_off = true;
    bool underline_amounts = true;
};

using FormLine = LineRecord;
using TaxTable = TaxTableRecord;

struct CurrentForm {
    int position = 0;          // 0: none
    int16_t form_id = 0;
    int16_t line_index_record = kNoRecord;
    int line_count = 0;
    std::array<int16_t, kMaxLines> line_records{};
};

// The header's own changed flag is the record layer's (RecordFile::header_changed).
struct ChangeFlags {
    bool form_directory = false;
    bool table_directory = false;
    bool cell_index = false;
    bool line_index = false;   // the current form's
};

struct TaxFile {
    // The open file, the write-failure state and the header values: version,
    // record_count, form count, table count, cell count (highest cell number
    // in use), free_list_head, form_id_counter, needs_validation.
    RecordFile file;
    std::array<Form, kMaxForms + 1> forms{};    // positions 1..15
    CurrentForm current;
    std::array<TaxTable, kMaxTables + 1> tables{};          // 1..10
    std::array<int16_t, kMaxTables + 1> table_records{};    // first of each table's 5 records
    std::array<bool, kMaxTables + 1> table_changed{};
    CellStore store;
    ChangeFlags changed;
    bool calc = false;         // some cell is pending ("CALC")
};

inline int form_count(const TaxFile& tf) { return tf.file.header.form_count; }
inline int table_count(const TaxFile& tf) { return tf.file.header.table_count; }
inline int cell_count(const TaxFile& tf) { return tf.file.header.cell_count; }

// Form by id: the position holding form_id, or 0.
int form_by_id(const TaxFile& tf, int form_id);
// Form by name, ignoring case and trailing blanks: the position, or 0.
int form_by_name(const TaxFile& tf, std::string_view name);
// The name of the form with this id, empty when there is none.
std::string form_name_of(const TaxFile& tf, int form_id);
// Whether the Dollar amounts of cells on the form with this id are stored
// and shown in whole dollars: the form's Round Off style. A cell whose form
// is not found has no style that asks for it, and keeps its cents.
bool rounds_off(const TaxFile& tf, int form_id);

// Cell by number: null unless 1 <= n <= cell count with memory behind it.
// Inline: every reference an evaluation reads comes through here.
inline const Cell* cell_at(const TaxFile& tf, int n) {
    const CellStore& store = tf.store;
    if (n < 1 || n > cell_count(tf) || n > store.memory_limit || n >= static_cast<int>(store.cells.size()))
        return nullptr;
    return store.cells[static_cast<size_t>(n)];
}
inline Cell* cell_at(TaxFile& tf, int n) { return const_cast<Cell*>(cell_at(static_cast<const TaxFile&>(tf), n)); }

// Cell by name within a form (form_id 0: any form): the cell number or 0.
int cell_by_name(const TaxFile& tf, std::string_view name, int form_id);
// Bucket of a name: its last character upper-cased, 0 for an empty name or
// a character above 127. Trailing blanks do not count.
int name_bucket(std::string_view name);
// After a cell's name is read or changed: hash it again, as the newest of its name.
void rehash_cell(TaxFile& tf, int n);
// Takes a cell out of the name hash (cell deletion).
void unhash_cell(TaxFile& tf, int n);

// A cap on the cells the store may take, for running out of memory on
// purpose: each allocation of cells takes its count from it, and one it
// cannot cover fails as an allocation would. The functions below take one
// where they allocate; without one the store takes what the system gives.
struct CellBudget {
    long cells = 0;
};

// Builds the store for the loaded cell count.
enum class StoreBuild { Ok, NoPointerMemory, Incomplete };
StoreBuild build_cell_store(TaxFile& tf, UserIo& io, CellBudget* budget = nullptr);
// Memory behind a new cell number s; false when the cell cannot be created.
bool cell_memory_for(TaxFile& tf, UserIo& io, int s, CellBudget* budget = nullptr);
// Frees every block; the store is empty afterwards.
void release_cell_store(TaxFile& tf);

// Menu command: shows how many more cells fit and returns that number.
int count_available_cells(TaxFile& tf, UserIo& io, const CellBudget* budget = nullptr);

// Name check for form, cell and table names: the message for the first rule
// the name breaks, or empty when it passes.
std::string name_problem(std::string_view name);
// The same, showing the message in a warning box; true when the name passes.
bool check_name(UserIo& io, std::string_view name);

// Asks for the name of a new form with this prompt (row 15, column 20, at
// most 10 characters) until it passes the name check and differs from every
// form name. False when 15 forms exist or the user cancels.
bool ask_new_form_name(const TaxFile& tf, UserIo& io, std::string_view prompt, std::string& name);

}  // namespace orvek
