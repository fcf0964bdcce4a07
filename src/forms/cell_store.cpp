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

std::string name_key(std::string_view name) {
    name = trim_right(name);
    std::string key(name);
    for (char& c : key) c = ascii_upper(c);
    return key;
}

void index_add(CellStore& store, int n, std::string key) {
    store.by_name[key].push_back(static_cast<int16_t>(n));
    store.chained_key[n] = std::move(key);
}

void index_remove(CellStore& store, int n) {
    auto it = store.by_name.find(store.chained_key[n]);
    if (it == store.by_name.end()) return;
    std::vector<int16_t>& v = it->second;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == n) {
            v.erase(v.begin() + static_cast<long>(i));
            break;
        }
    }
    if (v.empty()) store.by_name.erase(it);
    store.chained_key[n].clear();
}

}  // namespace

int cell_by_name(const TaxFile& tf, std::string_view name, int form_id) {
    if (name.empty() || name.size() > static_cast<size_t>(kCellNameMax)) return 0;
    const CellStore& store = tf.store;
    if (store.chained_at.empty()) return 0;
    // Among several matches (one name on several forms, or twice on a
    // damaged form) the chain would give the most recently chained first.
    auto it = store.by_name.find(name_key(name));
    if (it == store.by_name.end()) return 0;
    int found = 0;
    uint32_t newest = 0;
    for (int16_t c : it->second) {
        if (!in_store(store, c)) continue;
        const Cell& cell = *store.cells[c];
        if (is_live(cell) && same_name(cell.rec.name, name) && (form_id == 0 || cell.rec.form_id == form_id) &&
            (found == 0 || store.chained_at[c] > newest)) {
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
    index_add(store, n, name_key(store.cells[n]->rec.name));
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
    store.chained_key.assign(capacity + 1, std::string());
    store.chained_at.assign(capacity + 1, 0);
    store.chain_clock = 0;
    store.by_name.clear();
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
    store.chained_key.clear();
    store.chained_at.clear();
    store.chain_clock = 0;
    store.by_name.clear();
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
