// The cell store: cells live in a few large blocks reached through one
// pointer array, and a name hash finds them by name.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "forms/names.h"
#include "forms/tax_file.h"
#include "platform/memory.h"

namespace orvek {

namespace {

constexpr int kCellBytes = 110;  // a cell as the count of available memory sees it

bool budget_allows(CellBudget* budget, long cells) {
    if (budget == nullptr) return true;
    if (cells > budget->cells) return false;
    budget->cells -= cells;
    return true;
}

// One block of fresh cells; empty when memory is short.
CellBlock new_block(CellBudget* budget, int count) {
    if (!budget_allows(budget, count)) return CellBlock();
    return CellBlock(static_cast<size_t>(count));
}

bool in_store(const CellStore& store, int n) {
    return n >= 1 && n < static_cast<int>(store.cells.size()) && n <= store.memory_limit &&
           store.cells[n] != nullptr;
}

}  // namespace

CellBlock::CellBlock(size_t count, const StoreTables& tables) {
    static_assert(sizeof(HashedCell) % alignof(Cell*) == 0 && alignof(Cell*) % alignof(uint32_t) == 0 &&
                      alignof(Cell) <= alignof(Cell*),
                  "each table follows the one before aligned");
    // A large store's memory comes on huge pages where the system has them:
    // it is filled whole at once, and the load of a 28,000-cell file took
    // some 1,000 page faults for it otherwise.
    const size_t slot_bytes = (tables.slots * sizeof(uint32_t) + alignof(Cell) - 1) / alignof(Cell) * alignof(Cell);
    const size_t bytes = tables.hashed * sizeof(HashedCell) + tables.pointers * sizeof(Cell*) + slot_bytes +
                         count * sizeof(Cell);
    if (bytes > 0) memory_ = array_memory(bytes);
    if (memory_.at == nullptr) return;
    // The memory comes as zeros (from calloc, which makes objects of plain
    // types in it), and zeros are what the empty tables hold: only the
    // cells are made.
    static_assert(std::is_aggregate_v<HashedCell> && std::is_trivially_destructible_v<HashedCell>,
                  "hash entries are plain data that zeros make empty");
    auto* at = static_cast<unsigned char*>(memory_.at);
    hashed_ = reinterpret_cast<HashedCell*>(at);
    at += tables.hashed * sizeof(HashedCell);
    pointers_ = reinterpret_cast<Cell**>(at);
    at += tables.pointers * sizeof(Cell*);
    slots_ = reinterpret_cast<uint32_t*>(at);
    at += slot_bytes;
    cells_ = reinterpret_cast<Cell*>(at);
    for (size_t i = 0; i < count; ++i) ::new (static_cast<void*>(cells_ + i)) Cell();
    count_ = count;
}

CellBlock::~CellBlock() { release(); }

CellBlock::CellBlock(CellBlock&& other) noexcept
    : memory_(other.memory_),
      hashed_(other.hashed_),
      pointers_(other.pointers_),
      slots_(other.slots_),
      cells_(other.cells_),
      count_(other.count_) {
    other.memory_ = ArrayMemory{};
    other.hashed_ = nullptr;
    other.pointers_ = nullptr;
    other.slots_ = nullptr;
    other.cells_ = nullptr;
    other.count_ = 0;
}

CellBlock& CellBlock::operator=(CellBlock&& other) noexcept {
    if (this != &other) {
        release();
        memory_ = other.memory_;
        hashed_ = other.hashed_;
        pointers_ = other.pointers_;
        slots_ = other.slots_;
        cells_ = other.cells_;
        count_ = other.count_;
        other.memory_ = ArrayMemory{};
        other.hashed_ = nullptr;
        other.pointers_ = nullptr;
        other.slots_ = nullptr;
        other.cells_ = nullptr;
        other.count_ = 0;
    }
    return *this;
}

void CellBlock::release() {
    if (memory_.at == nullptr) return;
    for (size_t i = 0; i < count_; ++i) cells_[i].~Cell();
    release_array_memory(memory_);
    hashed_ = nullptr;
    pointers_ = nullptr;
    slots_ = nullptr;
    cells_ = nullptr;
    count_ = 0;
}

int name_bucket(std::string_view name) {
    name = trim_right(name);
    if (name.empty()) return 0;
    unsigned char last = static_cast<unsigned char>(ascii_upper(name.back()));
    return last > 127 ? 0 : last;
}

namespace {

constexpr uint64_t kUnpackable = ~uint64_t{0};  // a name no look-up can give

// The length of a name without its trailing blanks.
size_t trimmed_length(std::string_view name) {
    size_t n = name.size();
    while (n > 0 && name[n - 1] == ' ') --n;
    return n;
}

// Every byte from 'a' to 'z' of eight at once made upper case; bytes above
// 127 stay as they are.
uint64_t upper_bytes(uint64_t x) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const uint64_t low = x & ~kHighs;
    const uint64_t above_z = low + (0x7F - 'z') * kOnes;  // high bit: above 'z'
    const uint64_t from_a = low + (0x80 - 'a') * kOnes;   // high bit: 'a' or above
    return x - (((from_a & ~above_z & ~x & kHighs)) >> 2);
}

// The first `length` (at most 8) bytes of a name as a key, byte i at bit
// 8i. Two loads that may overlap instead of a loop over the bytes: every
// look-up and every load of a cell packs a name, and the loop's branches
// cost more than the rest of the hashing.
uint64_t pack_bytes(std::string_view name, size_t length) {
    const char* p = name.data();
    uint64_t key = 0;
    if constexpr (std::endian::native != std::endian::little) {
        for (size_t i = 0; i < length; ++i) key |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    } else if (length >= 4) {
        uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + length - 4, 4);
        key = uint64_t{low} | uint64_t{high} << (8 * (length - 4));
    } else if (length > 0) {
        key = uint64_t{static_cast<unsigned char>(p[0])} |
              uint64_t{static_cast<unsigned char>(p[length / 2])} << (8 * (length / 2)) |
              uint64_t{static_cast<unsigned char>(p[length - 1])} << (8 * (length - 1));
    }
    return upper_bytes(key);
}

// The name's key: up to 8 upper-cased bytes, trailing blanks dropped.
// Longer names (only a damaged record or a test holds one) share a key
// that no look-up asks for.
uint64_t pack_name(std::string_view name) {
    const size_t length = trimmed_length(name);
    if (length > static_cast<size_t>(kCellNameMax)) return kUnpackable;
    return pack_bytes(name, length);
}

// same_name(name, asked) for an asked name of `length` characters without
// trailing blanks whose key is `key`: keys of equal lengths agree exactly
// when the names do.
bool name_is(std::string_view name, uint64_t key, size_t length) {
    return trimmed_length(name) == length && pack_bytes(name, length) == key;
}

// One multiplication mixes every byte of the name into the product's top
// bits: the tag is taken from them (and slot_home from those of the name
// without its last character).
uint64_t slot_hash(uint64_t name, int form) {
    return (name ^ (uint64_t{static_cast<uint16_t>(form)} * 0x9E3779B97F4A7C15ull)) * 0xD6E8FEB86659FD93ull;
}
int slot_bits(const CellStore& store) { return __builtin_ctzll(store.name_slots.size()); }

// Where a key's probe path begins. Every character but the last picks a
// place at random; the last steps on from there, so that the cells of one
// line ("L5C1", "L5C2", ...) sit side by side and the slots an equation
// reads, or a load hashes one after another, come a cache line at a time.
size_t slot_home(uint64_t name, int form, int bits) {
    const int last = name == 0 ? 0 : (63 - __builtin_clzll(name)) / 8 * 8;  // packed: byte i at bit 8i
    const uint64_t prefix = name & ~(uint64_t{0xFF} << last);
    const uint64_t start = slot_hash(prefix, form) >> (64 - bits);
    return static_cast<size_t>((start + ((name >> last) & 0xFF)) & ((uint64_t{1} << bits) - 1));
}

// A slot: the key's tag (hash bits the position does not use, never 0)
// above, its newest cell below. 0: never used; a tag over cell 0: a key
// whose list emptied, skipped by look-ups and taken again by insertions.
uint32_t slot_tag(uint64_t hash, int bits) { return static_cast<uint32_t>((hash >> (48 - bits)) & 0xFFFF) | 1u; }
int slot_cell(uint32_t slot) { return static_cast<int>(slot & 0xFFFF); }

// The slot holding (name, form) with a cell under it, or -1. The key of a
// slot is that of its newest cell.
long find_slot(const CellStore& store, uint64_t name, int form) {
    const size_t mask = store.name_slots.size() - 1;
    const int bits = slot_bits(store);
    const uint64_t hash = slot_hash(name, form);
    const uint32_t tag = slot_tag(hash, bits);
    for (size_t i = slot_home(name, form, bits);; i = (i + 1) & mask) {
        const uint32_t slot = store.name_slots[i];
        if (slot == 0) return -1;
        const int c = slot_cell(slot);
        if (c != 0 && (slot >> 16) == tag && store.hashed[c].name == name && store.hashed[c].form == form)
            return static_cast<long>(i);
    }
}

// Where a new key goes: the first emptied or unused slot on its probe path.
size_t free_slot(CellStore& store, uint64_t name, int form) {
    const size_t mask = store.name_slots.size() - 1;
    size_t i = slot_home(name, form, slot_bits(store));
    while (store.name_slots[i] != 0 && slot_cell(store.name_slots[i]) != 0) i = (i + 1) & mask;
    if (store.name_slots[i] == 0) ++store.name_slots_used;
    return i;
}

// A table for `live` keys and room for at least `keys` keys at most half full.
size_t slots_for(size_t live, size_t keys) {
    size_t size = 64;
    while (size < 4 * (live + 1) || size < 2 * keys) size *= 2;
    return size;
}

// The table laid anew, larger; emptied keys are dropped.
void grow_slots(CellStore& store) {
    const std::vector<uint32_t> old(store.name_slots.items, store.name_slots.items + store.name_slots.count);
    size_t live = 0;
    for (uint32_t slot : old) live += slot_cell(slot) != 0;
    const size_t size = slots_for(live, 0);
    store.grown_slots.assign(size, 0);
    store.name_slots = {store.grown_slots.data(), size};
    store.name_slots_used = 0;
    for (uint32_t slot : old) {
        const int c = slot_cell(slot);
        if (c == 0) continue;
        // The tag depends on the table's size: made again for the new one.
        const uint64_t hash = slot_hash(store.hashed[c].name, store.hashed[c].form);
        store.name_slots[free_slot(store, store.hashed[c].name, store.hashed[c].form)] =
            slot_tag(hash, slot_bits(store)) << 16 | static_cast<uint32_t>(c);
    }
}

// A cell is kept under the form it had when hashed; whatever moves a cell
// to another form hashes it again.
void index_add(CellStore& store, int n, uint64_t name) {
    if (2 * (store.name_slots_used + 1) > static_cast<int>(store.name_slots.size())) grow_slots(store);
    const int16_t form = store.cells[n]->rec.form_id;
    store.hashed[n].name = name;
    store.hashed[n].form = form;
    // One walk along the probe path: the key's slot if it is there (n goes
    // to the head of its list), else the first slot free on the way.
    const size_t mask = store.name_slots.size() - 1;
    const int bits = slot_bits(store);
    const uint64_t hash = slot_hash(name, form);
    const uint32_t tag = slot_tag(hash, bits);
    size_t free = mask + 1;
    for (size_t i = slot_home(name, form, bits);; i = (i + 1) & mask) {
        uint32_t& slot = store.name_slots[i];
        const int c = slot_cell(slot);
        if (slot != 0 && c == 0) {
            if (free > mask) free = i;
            continue;
        }
        if (slot == 0) {
            if (free > mask) {
                free = i;
                ++store.name_slots_used;
            }
            store.hashed[n].next = 0;
            store.name_slots[free] = tag << 16 | static_cast<uint32_t>(n);
            return;
        }
        if ((slot >> 16) == tag && store.hashed[c].name == name && store.hashed[c].form == form) {
            store.hashed[n].next = static_cast<int16_t>(c);
            slot = (slot & 0xFFFF0000u) | static_cast<uint32_t>(n);
            return;
        }
    }
}

void index_remove(CellStore& store, int n) {
    if (store.name_slots.empty()) return;
    const long found = find_slot(store, store.hashed[n].name, store.hashed[n].form);
    if (found < 0) return;
    uint32_t& slot = store.name_slots[static_cast<size_t>(found)];
    if (slot_cell(slot) == n) {
        slot = (slot & 0xFFFF0000u) | static_cast<uint16_t>(store.hashed[n].next);
    } else {
        for (int c = slot_cell(slot); c != 0; c = store.hashed[c].next) {
            if (store.hashed[c].next == n) {
                store.hashed[c].next = store.hashed[n].next;
                break;
            }
        }
    }
    store.hashed[n].next = 0;
}

// The newest live cell under (key, form) whose name still is the one asked for.
int newest_under(const CellStore& store, uint64_t key, int form, size_t length) {
    const long found = find_slot(store, key, form);
    if (found < 0) return 0;
    for (int c = slot_cell(store.name_slots[static_cast<size_t>(found)]); c != 0; c = store.hashed[c].next) {
        if (!in_store(store, c)) continue;
        const Cell& cell = *store.cells[c];
        if (is_live(cell) && cell.rec.form_id == form && name_is(cell.rec.name, key, length)) return c;
    }
    return 0;
}

}  // namespace

int cell_by_name(const TaxFile& tf, std::string_view name, int form_id) {
    if (name.empty() || name.size() > static_cast<size_t>(kCellNameMax)) return 0;
    const CellStore& store = tf.store;
    if (store.hashed == nullptr || store.name_slots.empty()) return 0;
    const size_t length = trimmed_length(name);
    const uint64_t key = pack_bytes(name, length);
    if (form_id != 0) return newest_under(store, key, form_id, length);
    // Any form: among several matches the chain would give the most
    // recently chained first. Rare enough to walk every hashed cell.
    int found = 0;
    uint32_t newest = 0;
    const int last = store.hashed_size - 1;
    for (int c = 1; c <= last; ++c) {
        if (store.hashed[c].chained_at == 0 || store.hashed[c].name != key || !in_store(store, c)) continue;
        const Cell& cell = *store.cells[c];
        if (is_live(cell) && name_is(cell.rec.name, key, length) && (found == 0 || store.hashed[c].chained_at > newest)) {
            found = c;
            newest = store.hashed[c].chained_at;
        }
    }
    return found;
}

void unhash_cell(TaxFile& tf, int n) {
    CellStore& store = tf.store;
    if (n < 1 || n >= store.hashed_size || store.hashed[n].chained_at == 0) return;
    index_remove(store, n);
    store.hashed[n].chained_at = 0;
    ++store.index_changes;
}

void rehash_cell(TaxFile& tf, int n) {
    CellStore& store = tf.store;
    if (!in_store(store, n) || n >= store.hashed_size) return;
    if (store.hashed[n].chained_at != 0) unhash_cell(tf, n);  // a loaded cell was never hashed
    store.hashed[n].chained_at = ++store.chain_clock;
    ++store.index_changes;
    index_add(store, n, pack_name(store.cells[n]->rec.name));
}

StoreBuild build_cell_store(TaxFile& tf, UserIo& io, CellBudget* budget) {
    release_cell_store(tf);
    CellStore& store = tf.store;
    int count = cell_count(tf) > 0 ? cell_count(tf) : 0;
    int capacity = count + kExtraCellCapacity;
    if (capacity > INT16_MAX) capacity = INT16_MAX;  // cell numbers are 16-bit
    if (budget != nullptr && budget->cells == 0) {
        io.warning("Insufficient memory for reading basic tax file.");
        return StoreBuild::NoPointerMemory;  // the caller ends the program
    }
    store.capacity = capacity;
    store.chain_clock = 0;
    ++store.index_changes;
    store.name_slots_used = 0;
    store.block_count = 2;
    store.memory_limit = -1;

    // The loaded cells take one allocation; they count as the blocks of
    // block_cells the store has always been made of, and the allocation
    // budget is met block by block as it always was.
    const int block_cells =
        count >= 50 ? (count < kMaxLoadBlockCells ? count : kMaxLoadBlockCells) : kCellsPerNewBlock;
    int cells = 0, blocks = 0;
    bool short_of_memory = false;
    while (cells <= count) {
        int take = block_cells;
        if (cells + take - 1 > capacity) take = capacity - cells + 1;
        if (!budget_allows(budget, take)) {
            short_of_memory = true;
            break;
        }
        cells += take;
        ++blocks;
    }
    // The tables for every number come first in the same memory.
    StoreTables tables;
    tables.hashed = tables.pointers = static_cast<size_t>(capacity) + 1;
    tables.slots = slots_for(0, static_cast<size_t>(count) + 1);
    CellBlock block(static_cast<size_t>(cells), tables);
    if (!block) {
        short_of_memory = true;
    } else {
        store.cells = {block.pointers(), tables.pointers};
        store.name_slots = {block.slots(), tables.slots};
        for (int i = 0; i < cells; ++i) store.cells[i] = &block[i];
        store.hashed = block.hashed();
        store.hashed_size = capacity + 1;
        store.blocks.push_back(std::move(block));
        store.block_count += blocks;
        store.memory_limit = cells - 1;
    }
    if (short_of_memory) {
        io.warning("Insufficient memory for reading basic tax file.");
        return StoreBuild::Incomplete;
    }
    return StoreBuild::Ok;
}

bool cell_memory_for(TaxFile& tf, UserIo& io, int s, CellBudget* budget) {
    CellStore& store = tf.store;
    if (s < 1) return false;
    if (s <= store.memory_limit && in_store(store, s)) return true;
    if (s + kCellsPerNewBlock - 1 > store.capacity) return false;
    if (store.block_count >= kMaxMemoryBlocks) {
        io.warning("Too many memory blocks - exit and restart ORVEK.");
        return false;
    }
    // Without the store's tables (memory ran out as it was built) no cell can be added.
    auto block = store.cells.empty() ? CellBlock() : new_block(budget, kCellsPerNewBlock);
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
    store.cells = {};
    store.hashed = nullptr;
    store.hashed_size = 0;
    store.chain_clock = 0;
    ++store.index_changes;
    store.name_slots = {};
    std::vector<uint32_t>().swap(store.grown_slots);
    store.name_slots_used = 0;
    store.block_count = 0;
    store.memory_limit = -1;
    store.capacity = 0;
}

int count_available_cells(TaxFile& tf, UserIo& io, const CellBudget* budget) {
    int reusable = 0;
    for (int n = 1; n <= cell_count(tf); ++n) {
        const Cell* cell = cell_at(tf, n);
        if (cell == nullptr || !is_live(*cell)) ++reusable;
    }
    int n = 500 - reusable;
    if (n < 0) n = 0;
    while (n > 0) {
        const bool allowed = budget == nullptr || n <= budget->cells;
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
