// The cell store: cells live in a few large blocks reached through one
// pointer array, and a name hash finds them by name.
#include <new>
#include <string>

#include "forms/names.h"
#include "forms/tax_file.h"

namespace orvek {

namespace {

constexpr int kCellBytes = 110;  // a cell as the count of available memory sees it

bool budget_allows(CellStore& store, long cells) {
    if (store.allocation_budget < 0) return true;
    if (cells > store.allocation_budget) return false;
    store.allocation_budget -= cells;
    return true;
}

// One zeroed block of cells, or null when memory is short.
std::unique_ptr<Cell[]> new_block(CellStore& store, int count) {
    if (!budget_allows(store, count)) return nullptr;
    return std::unique_ptr<Cell[]>(new (std::nothrow) Cell[count]);
}

bool in_store(const CellStore& store, int n) {
    return n >= 1 && n < static_cast<int>(store.cells.size()) && n <= store.memory_limit &&
           store.cells[n] != nullptr;
}

}  // namespace

Cell* cell_at(TaxFile& tf, int n) {
    if (n > cell_count(tf) || !in_store(tf.store, n)) return nullptr;
    return tf.store.cells[n];
}

const Cell* cell_at(const TaxFile& tf, int n) {
    if (n > cell_count(tf) || !in_store(tf.store, n)) return nullptr;
    return tf.store.cells[n];
}

int name_bucket(std::string_view name) {
    name = trim_right(name);
    if (name.empty()) return 0;
    unsigned char last = static_cast<unsigned char>(ascii_upper(name.back()));
    return last > 127 ? 0 : last;
}

namespace {

constexpr uint64_t kUnpackable = ~uint64_t{0};  // a name no look-up can give

// The name's key: up to 8 upper-cased bytes, trailing blanks dropped.
// Longer names (only a damaged record or a test holds one) share a key
// that no look-up asks for.
uint64_t pack_name(std::string_view name) {
    name = trim_right(name);
    if (name.size() > static_cast<size_t>(kCellNameMax)) return kUnpackable;
    uint64_t key = 0;
    for (size_t i = 0; i < name.size(); ++i)
        key |= uint64_t{static_cast<unsigned char>(ascii_upper(name[i]))} << (8 * i);
    return key;
}

// Names differ mostly in their last bytes ("L12C3", "L12C4"): every input
// bit is mixed into the low bits the table uses.
size_t slot_hash(uint64_t name, int form) {
    uint64_t h = name ^ (uint64_t{static_cast<uint16_t>(form)} << 56 | uint64_t{static_cast<uint16_t>(form)});
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

// The slot of (name, form): the one holding the key, or the empty slot
// where it would go. The table is never full (it grows at half).
size_t find_slot(const CellStore& store, uint64_t name, int form) {
    const size_t mask = store.name_slots.size() - 1;
    size_t i = slot_hash(name, form) & mask;
    while (store.name_slots[i].used && (store.name_slots[i].name != name || store.name_slots[i].form != form))
        i = (i + 1) & mask;
    return i;
}

// Room for at least `keys` keys at most half full; emptied keys are dropped.
void grow_slots(CellStore& store, size_t keys = 0) {
    std::vector<CellStore::NameSlot> old = std::move(store.name_slots);
    size_t live = 0;
    for (const auto& slot : old) live += slot.used && slot.head != 0;
    size_t size = 64;
    while (size < 4 * (live + 1) || size < 2 * keys) size *= 2;
    store.name_slots.assign(size, CellStore::NameSlot{});
    store.name_slots_used = 0;
    for (const auto& slot : old) {
        if (!slot.used || slot.head == 0) continue;  // emptied keys go
        store.name_slots[find_slot(store, slot.name, slot.form)] = slot;
        ++store.name_slots_used;
    }
}

// A cell is kept under the form it had when hashed; whatever moves a cell
// to another form hashes it again.
void index_add(CellStore& store, int n, uint64_t name) {
    if (2 * (store.name_slots_used + 1) > static_cast<int>(store.name_slots.size())) grow_slots(store);
    const int16_t form = store.cells[n]->rec.form_id;
    CellStore::NameSlot& slot = store.name_slots[find_slot(store, name, form)];
    if (!slot.used) {
        slot = {name, form, 0, true};
        ++store.name_slots_used;
    }
    store.hashed_name[n] = name;
    store.hashed_form[n] = form;
    store.next_hashed[n] = slot.head;
    slot.head = static_cast<int16_t>(n);
}

void index_remove(CellStore& store, int n) {
    if (store.name_slots.empty()) return;
    CellStore::NameSlot& slot = store.name_slots[find_slot(store, store.hashed_name[n], store.hashed_form[n])];
    if (!slot.used) return;
    for (int16_t* link = &slot.head; *link != 0; link = &store.next_hashed[*link]) {
        if (*link == n) {
            *link = store.next_hashed[n];
            break;
        }
    }
    store.next_hashed[n] = 0;
}

// The newest live cell under (key, form) whose name still is the one asked for.
int newest_under(const CellStore& store, uint64_t key, int form, std::string_view name) {
    const CellStore::NameSlot& slot = store.name_slots[find_slot(store, key, form)];
    if (!slot.used) return 0;
    for (int c = slot.head; c != 0; c = store.next_hashed[c]) {
        if (!in_store(store, c)) continue;
        const Cell& cell = *store.cells[c];
        if (is_live(cell) && cell.rec.form_id == form && same_name(cell.rec.name, name)) return c;
    }
    return 0;
}

}  // namespace

int cell_by_name(const TaxFile& tf, std::string_view name, int form_id) {
    if (name.empty() || name.size() > static_cast<size_t>(kCellNameMax)) return 0;
    const CellStore& store = tf.store;
    if (store.chained_at.empty() || store.name_slots.empty()) return 0;
    const uint64_t key = pack_name(name);
    if (form_id != 0) return newest_under(store, key, form_id, name);
    // Any form: among several matches the chain would give the most
    // recently chained first. Rare enough to walk every hashed cell.
    int found = 0;
    uint32_t newest = 0;
    const int last = static_cast<int>(store.chained_at.size()) - 1;
    for (int c = 1; c <= last; ++c) {
        if (store.chained_at[c] == 0 || store.hashed_name[c] != key || !in_store(store, c)) continue;
        const Cell& cell = *store.cells[c];
        if (is_live(cell) && same_name(cell.rec.name, name) && (found == 0 || store.chained_at[c] > newest)) {
            found = c;
            newest = store.chained_at[c];
        }
    }
    return found;
}

void unhash_cell(TaxFile& tf, int n) {
    CellStore& store = tf.store;
    if (n < 1 || n >= static_cast<int>(store.chained_at.size()) || store.chained_at[n] == 0) return;
    index_remove(store, n);
    store.chained_at[n] = 0;
}

void rehash_cell(TaxFile& tf, int n) {
    CellStore& store = tf.store;
    if (!in_store(store, n) || n >= static_cast<int>(store.chained_at.size())) return;
    unhash_cell(tf, n);
    store.chained_at[n] = ++store.chain_clock;
    index_add(store, n, pack_name(store.cells[n]->rec.name));
}

StoreBuild build_cell_store(TaxFile& tf, UserIo& io) {
    release_cell_store(tf);
    CellStore& store = tf.store;
    int count = cell_count(tf) > 0 ? cell_count(tf) : 0;
    int capacity = count + kExtraCellCapacity;
    if (capacity > INT16_MAX) capacity = INT16_MAX;  // cell numbers are 16-bit
    if (store.allocation_budget == 0) {
        io.warning("Insufficient memory for reading basic tax file.");
        return StoreBuild::NoPointerMemory;  // the caller ends the program
    }
    store.capacity = capacity;
    store.cells.assign(capacity + 1, nullptr);
    store.hashed_name.assign(capacity + 1, 0);
    store.hashed_form.assign(capacity + 1, 0);
    store.next_hashed.assign(capacity + 1, 0);
    store.chained_at.assign(capacity + 1, 0);
    store.chain_clock = 0;
    store.name_slots.clear();
    store.name_slots_used = 0;
    grow_slots(store, static_cast<size_t>(count) + 1);
    store.block_count = 2;
    store.memory_limit = -1;

    int block_cells = count >= 50 ? (count < kMaxLoadBlockCells ? count : kMaxLoadBlockCells) : kCellsPerNewBlock;
    int first = 0;
    while (first <= count) {
        int cells = block_cells;
        if (first + cells - 1 > capacity) cells = capacity - first + 1;
        auto block = new_block(store, cells);
        if (!block) {
            io.warning("Insufficient memory for reading basic tax file.");
            return StoreBuild::Incomplete;
        }
        for (int i = 0; i < cells; ++i) store.cells[first + i] = &block[i];
        store.blocks.push_back(std::move(block));
        ++store.block_count;
        first += cells;
        store.memory_limit = first - 1;
    }
    return StoreBuild::Ok;
}

bool cell_memory_for(TaxFile& tf, UserIo& io, int s) {
    CellStore& store = tf.store;
    if (s < 1) return false;
    if (s <= store.memory_limit && in_store(store, s)) return true;
    if (s + kCellsPerNewBlock - 1 > store.capacity) return false;
    if (store.block_count >= kMaxMemoryBlocks) {
        io.warning("Too many memory blocks - exit and restart ORVEK.");
        return false;
    }
    auto block = new_block(store, kCellsPerNewBlock);
    if (!block) {
        io.warning("Insufficient memory for defining additional cells.");
        return false;
    }
    for (int i = 0; i < kCellsPerNewBlock; ++i) store.cells[s + i] = &block[i];
    store.blocks.push_back(std::move(block));
    ++store.block_count;
    // Numbers between the old limit and s (if any) keep null pointers,
    // which cell_at refuses.
    if (s + kCellsPerNewBlock - 1 > store.memory_limit) store.memory_limit = s + kCellsPerNewBlock - 1;
    return true;
}

void release_cell_store(TaxFile& tf) {
    CellStore& store = tf.store;
    store.blocks.clear();
    store.cells.clear();
    store.hashed_name.clear();
    store.hashed_form.clear();
    store.next_hashed.clear();
    store.chained_at.clear();
    store.chain_clock = 0;
    store.name_slots.clear();
    store.name_slots_used = 0;
    store.block_count = 0;
    store.memory_limit = -1;
    store.capacity = 0;
}

int count_available_cells(TaxFile& tf, UserIo& io) {
    int reusable = 0;
    for (int n = 1; n <= cell_count(tf); ++n) {
        const Cell* cell = cell_at(tf, n);
        if (cell == nullptr || !is_live(*cell)) ++reusable;
    }
    int n = 500 - reusable;
    if (n < 0) n = 0;
    while (n > 0) {
        long budget = tf.store.allocation_budget;
        bool allowed = budget < 0 || n <= budget;
        std::unique_ptr<char[]> probe(allowed ? new (std::nothrow) char[static_cast<size_t>(n) * kCellBytes] : nullptr);
        if (probe) break;  // freed again at once
        n -= 10;
    }
    if (n < 0) n = 0;
    int available = n + reusable;
    io.note("There is sufficient available memory for at least " + std::to_string(available) +
                     " additional cells.");
    return available;
}

}  // namespace orvek
