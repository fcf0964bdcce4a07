// Dependents lists: up to three entries inline in the cell, beyond that a
// chain of DependentsRecords, 48 entries each, every record but the last full.
#include "equations/dependents.h"

#include <algorithm>

#include "forms/model_io.h"
#include "tables/tax_table.h"
#include "records/free_list.h"
#include "records/record_io.h"

namespace orvek {

namespace {

// Pairs a decoded record with the number it was read from, so that a changed image can be written
// back to its own place.
struct ChainLink {
    int16_t record = kNoRecord;
    DependentsRecord image;
};

// Record numbers come out of the file itself, so they are held against the header's record count
// before a read or write uses them.
bool allocated(const TaxFile& tf, int record) {
    return record >= kFirstAllocatedRecord && record < tf.file.header.record_count;
}

// Rounds up: 48 entries give (48 + 47) / 48 = 1 record, 49 give 2.
int records_for(int n) { return (n + kDependentsPerRecord - 1) / kDependentsPerRecord; }

// False without writing when the cell's record number lies outside the allocated range. The dirty
// flag is left as it is.
bool write_cell_record(TaxFile& tf, UserIo& io, Cell& cell) {
    if (!allocated(tf, cell.record)) return false;
    return write_record(tf.file, io, cell.record, encode_cell(cell.rec));
}

bool write_link(TaxFile& tf, UserIo& io, const ChainLink& link) {
    return write_record(tf.file, io, link.record, encode_dependents(link.image));
}

// The chain that holds n >= 4 entries: ceiling(n / 48) records from the
// cell's first. A link to a record the file cannot hold, or a record that
// does not read, fails the whole chain.
bool read_chain(TaxFile& tf, UserIo& io, const Cell& cell, std::vector<ChainLink>& chain) {
    // On failure the chain keeps the links read before the break; read_dependents and
    // release_dependents_chain both make use of that part.
    chain.clear();
    int wanted = records_for(cell.rec.dependents_count);
    int16_t record = cell.rec.dependents_record;
    // The cell's count decides how many links are followed, so the last record's next field is
    // never looked at.
    for (int i = 0; i < wanted; ++i) {
        if (!allocated(tf, record)) return false;
        // Without this test a record met twice would deliver its entries twice, and
        // release_dependents_chain would free it twice.
        for (const ChainLink& seen : chain)
            if (seen.record == record) return false;  // a looping chain
        RecordBytes bytes;
        if (!read_record(tf.file, io, record, bytes)) return false;
        chain.push_back({record, decode_dependents(bytes)});
        record = chain.back().image.next;
    }
    return true;
}

// Entries held by chain record i of a list of n.
int entries_in(int n, int i, int records) {
    // With n = 100 and 3 records the entries are 48, 48 and 100 - 96 = 4. With n = 96 and 2
    // records the last holds 48, never 0.
    return i + 1 < records ? kDependentsPerRecord : n - kDependentsPerRecord * (records - 1);
}

// The closing step of a list change, after the entries are in place. The count in memory changes
// and dirty is set even when the write then fails.
bool store_count(TaxFile& tf, UserIo& io, Cell& cell, int n) {
    cell.rec.dependents_count = static_cast<int16_t>(n);
    cell.dirty = true;
    return write_cell_record(tf, io, cell);
}

// A fresh record for the chain: free list first, else the end of the file.
int16_t new_record(TaxFile& tf, UserIo& io) { return allocate(tf.file, io, 1); }

bool valid_cell(const TaxFile& tf, int n) { return cell_at(tf, n) != nullptr; }

}  // namespace

// The count alone tells where the entries are: up to three inline, more in the chain. On a broken
// chain the result is false, but out still holds the entries of the records that could be read. A
// negative count gives false and an empty list.
bool read_dependents(TaxFile& tf, UserIo& io, int x, std::vector<int16_t>& out) {
    out.clear();
    Cell* cell = cell_at(tf, x);
    if (cell == nullptr) return false;
    int n = cell->rec.dependents_count;
    if (n <= 0) return n == 0;
    if (n <= kInlineDependents) {
        out.assign(cell->rec.dependents.begin(), cell->rec.dependents.begin() + n);
        return true;
    }
    std::vector<ChainLink> chain;
    bool ok = read_chain(tf, io, *cell, chain);
    // Taken from n and not from chain.size(), which is smaller after a failed read. With n = 100
    // and one record read, entries_in(100, 0, 3) gives 48; a record count of 1 would give 100 and
    // run past the record's entries.
    int records = records_for(n);
    for (size_t i = 0; i < chain.size(); ++i) {
        int e = entries_in(n, static_cast<int>(i), records);
        out.insert(out.end(), chain[i].image.dependents.begin(), chain[i].image.dependents.begin() + e);
    }
    return ok;
}

// Puts d at the end of x's list; an entry already there counts as success and writes nothing.
// Chain records are written before the count, so until the count goes up a new entry lies beyond
// the range that readers look at.
bool add_dependent(TaxFile& tf, UserIo& io, int x, int d) {
    Cell* cell = cell_at(tf, x);
    if (cell == nullptr) return false;
    CellRecord& rec = cell->rec;
    const auto dep = static_cast<int16_t>(d);
    int n = rec.dependents_count;
    if (n < 0) return false;  // a damaged count: validation rebuilds the list
    if (n <= kInlineDependents) {
        auto first = rec.dependents.begin();
        if (std::find(first, first + n, dep) != first + n) return true;
        if (n < kInlineDependents) {
            rec.dependents[n] = dep;
            return store_count(tf, io, *cell, n + 1);
        }
        // The fourth entry moves the whole list: all four go into the new record, because readers
        // ignore the inline slots once the count exceeds three. If the write fails, the cell still
        // has its old count and its inline list stays in force.
        int16_t record = new_record(tf, io);
        if (record == kNoRecord) return false;
        ChainLink link{record, {}};
        std::copy(first, first + n, link.image.dependents.begin());
        link.image.dependents[n] = dep;
        if (!write_link(tf, io, link)) return false;
        rec.dependents_record = record;  // the inline slots keep their old contents
        return store_count(tf, io, *cell, n + 1);
    }

    std::vector<ChainLink> chain;
    if (!read_chain(tf, io, *cell, chain)) return false;
    int records = static_cast<int>(chain.size());
    // The whole chain is searched before anything is added, since a duplicate may sit in an
    // earlier record than the one with room.
    for (int i = 0; i < records; ++i) {
        auto first = chain[i].image.dependents.begin();
        if (std::find(first, first + entries_in(n, i, records), dep) != first + entries_in(n, i, records))
            return true;
    }
    ChainLink& last = chain.back();
    int e = entries_in(n, records - 1, records);
    if (e < kDependentsPerRecord) {
        last.image.dependents[e] = dep;
        if (!write_link(tf, io, last)) return false;
    } else {
        int16_t record = new_record(tf, io);
        if (record == kNoRecord) return false;
        // Kept apart from the chain vector: appending to it could move its elements and leave the
        // reference `last` dangling.
        ChainLink link{record, {}};
        link.image.dependents[0] = dep;
        link.image.previous = last.record;
        // The new record is written before the old last one points to it. If this write fails, the
        // existing records have not been touched.
        if (!write_link(tf, io, link)) return false;
        last.image.next = record;
        if (!write_link(tf, io, last)) return false;
    }
    return store_count(tf, io, *cell, n + 1);
}

// Takes d out of x's list; an entry that is not there counts as success and writes nothing. The
// list moves back inline when it shrinks to three, and a chain record that runs empty is freed.
bool remove_dependent(TaxFile& tf, UserIo& io, int x, int d) {
    Cell* cell = cell_at(tf, x);
    if (cell == nullptr) return false;
    CellRecord& rec = cell->rec;
    const auto dep = static_cast<int16_t>(d);
    int n = rec.dependents_count;
    if (n <= 0) return n == 0;
    if (n <= kInlineDependents) {
        auto first = rec.dependents.begin();
        auto found = std::find(first, first + n, dep);
        if (found == first + n) return true;
        // Closes the gap and keeps the order: removing 7 from 5, 7, 9 leaves 5, 9, and the spare
        // last slot is then set to 0.
        std::copy(found + 1, first + n, found);
        rec.dependents[n - 1] = 0;
        return store_count(tf, io, *cell, n - 1);
    }

    std::vector<ChainLink> chain;
    if (!read_chain(tf, io, *cell, chain)) return false;
    int records = static_cast<int>(chain.size());
    int where_record = -1, where_entry = -1;
    for (int i = 0; i < records && where_record < 0; ++i) {
        auto first = chain[i].image.dependents.begin();
        int e = entries_in(n, i, records);
        auto found = std::find(first, first + e, dep);
        if (found != first + e) {
            where_record = i;
            where_entry = static_cast<int>(found - first);
        }
    }
    if (where_record < 0) return true;

    // Going from four entries to three must bring the list back into the cell, as a count of three
    // makes readers look inline. Removing 7 from 5, 7, 9, 11 first shifts the record to 5, 9, 11,
    // 11; its first three entries are then copied to the cell.
    if (n == kInlineDependents + 1) {
        DependentsRecord& only = chain[0].image;
        std::copy(only.dependents.begin() + where_entry + 1, only.dependents.begin() + n,
                  only.dependents.begin() + where_entry);
        std::copy(only.dependents.begin(), only.dependents.begin() + kInlineDependents, rec.dependents.begin());
        free_record(tf.file, io, chain[0].record);
        rec.dependents_record = kNoRecord;
        return store_count(tf, io, *cell, n - 1);
    }

    ChainLink& last = chain.back();
    int e = entries_in(n, records - 1, records);
    if (where_record == records - 1) {
        auto& entries = last.image.dependents;
        std::copy(entries.begin() + where_entry + 1, entries.begin() + e, entries.begin() + where_entry);
    } else {
        // The chain's last entry fills the hole, so only two records change.
        chain[where_record].image.dependents[where_entry] = last.image.dependents[e - 1];
        if (!write_link(tf, io, chain[where_record])) return false;
    }
    last.image.dependents[e - 1] = 0;
    // The last record held just the entry that went. As n is above 4 here, e can be 1 only from n
    // = 49 on, so an earlier record exists. It is unlinked before the empty one is freed, and if
    // its hole was filled above, its image already carries that entry into this second write.
    if (e == 1) {
        ChainLink& before = chain[records - 2];
        before.image.next = kNoRecord;
        if (!write_link(tf, io, before)) return false;
        free_record(tf.file, io, last.record);
    } else if (!write_link(tf, io, last)) {
        return false;
    }
    return store_count(tf, io, *cell, n - 1);
}

// Empties x's list and frees its chain records. After a failed read the links found so far are
// still freed and the list is still cleared, with false as the result. The cell's own record is
// not written here, only marked dirty.
bool release_dependents_chain(TaxFile& tf, UserIo& io, int x) {
    Cell* cell = cell_at(tf, x);
    if (cell == nullptr) return false;
    bool ok = true;
    if (cell->rec.dependents_count > kInlineDependents) {
        std::vector<ChainLink> chain;
        ok = read_chain(tf, io, *cell, chain);
        for (const ChainLink& link : chain) free_record(tf.file, io, link.record);
    }
    cell->rec.dependents_count = 0;
    cell->rec.dependents.fill(kNoRecord);
    cell->rec.dependents_record = kNoRecord;
    cell->dirty = true;
    return ok;
}

// Whether a is b itself or can be reached from b along the dependents lists. If b's list holds 8
// and 8's list holds a, the answer is true. A list that reads only in part is followed as far as
// it goes.
bool depends_on(TaxFile& tf, UserIo& io, int a, int b) {
    if (a == b) return true;
    // A cell nothing depends on reaches nothing: the common case while a
    // whole file's references are registered in cell order, answered
    // without the walk's table of every cell.
    if (const Cell* top = cell_at(tf, b); top != nullptr && top->rec.dependents_count == 0) return false;
    // Every cell is expanded once: a graph with many paths to one cell (or a
    // damaged one with a loop) costs no more than its lists.
    std::vector<uint8_t> seen(static_cast<size_t>(std::max(cell_count(tf), 0)) + 1, 0);
    std::vector<int> stack{b};
    std::vector<int16_t> list;
    if (b >= 0 && b < static_cast<int>(seen.size())) seen[b] = 1;
    while (!stack.empty()) {
        int x = stack.back();
        stack.pop_back();
        read_dependents(tf, io, x, list);
        for (int16_t d : list) {
            if (d == a) return true;
            if (!valid_cell(tf, d) || seen[d]) continue;
            seen[d] = 1;
            stack.push_back(d);
        }
    }
    return false;
}

// Gives the same answer by walking from both ends in turn: forward from b along the lists,
// backward from a along added.reads, which holds for a cell the cells it reads. This relies on
// added.reads containing at least all references the lists hold; a missing one could end the
// backward walk early with a wrong false.
bool depends_on(TaxFile& tf, UserIo& io, int a, int b, AddedReferences& added) {
    if (a == b) return true;
    const size_t size = static_cast<size_t>(std::max(cell_count(tf), 0)) + 1;
    if (added.seen_forward.size() < size) added.seen_forward.resize(size, 0);
    if (added.seen_backward.size() < size) added.seen_backward.resize(size, 0);
    if (added.reads.size() < size) added.reads.resize(size);
    // A cell counts as seen when its mark equals this call's number, so the marks of earlier calls
    // lapse without clearing the tables. The number 0 is skipped because it is the value of
    // unmarked cells.
    if (++added.walk == 0) {  // the marks wrapped: start them afresh
        std::fill(added.seen_forward.begin(), added.seen_forward.end(), 0);
        std::fill(added.seen_backward.begin(), added.seen_backward.end(), 0);
        added.walk = 1;
    }
    const uint32_t walk = added.walk;
    // Cells on the backward side are not checked through cell_at, so their numbers are held
    // against the table size before they serve as an index.
    auto inside = [size](int c) { return c >= 0 && static_cast<size_t>(c) < size; };
    std::vector<int> forward{b}, backward{a};
    if (inside(b)) added.seen_forward[b] = walk;
    if (inside(a)) added.seen_backward[a] = walk;
    std::vector<int16_t> list;
    // Either side running out settles the answer as false, so a cell that reads little is answered
    // quickly even when b has a large following.
    while (!forward.empty() && !backward.empty()) {
        const int x = forward.back();
        forward.pop_back();
        read_dependents(tf, io, x, list);
        for (int16_t d : list) {
            if (d == a) return true;
            if (!valid_cell(tf, d) || added.seen_forward[d] == walk) continue;
            added.seen_forward[d] = walk;
            forward.push_back(d);
        }
        const int y = backward.back();
        backward.pop_back();
        if (!inside(y)) continue;
        for (int16_t r : added.reads[static_cast<size_t>(y)]) {
            // The added references may hold more than the lists: meeting b
            // proves nothing, so the lists decide alone.
            if (r == b) return depends_on(tf, io, a, b);
            if (!inside(r) || added.seen_backward[r] == walk) continue;
            added.seen_backward[r] = walk;
            backward.push_back(r);
        }
    }
    return false;
}

// Marks all that depends on x, directly or through other cells, but not x itself unless a loop
// leads back to it. The result tells whether x's own list has entries, not whether a mark changed;
// a missing or deleted x gives false.
bool mark_dependents_pending(TaxFile& tf, UserIo& io, int x) {
    Cell* top = cell_at(tf, x);
    if (top == nullptr || !is_live(*top)) return false;
    std::vector<uint8_t> expanded(static_cast<size_t>(std::max(cell_count(tf), 0)) + 1, 0);
    std::vector<int> stack{x};
    std::vector<int16_t> list;
    expanded[x] = 1;
    bool any = false;
    bool first = true;
    while (!stack.empty()) {
        int c = stack.back();
        stack.pop_back();
        read_dependents(tf, io, c, list);
        // Only the first list popped is x's own, so the result is taken from it and later lists
        // leave it alone.
        if (first) any = !list.empty();
        first = false;
        for (int16_t d : list) {
            Cell* dep = cell_at(tf, d);
            if (dep == nullptr) continue;
            dep->pending = true;
            // A deleted cell is marked but its own list is not followed.
            if (!is_live(*dep) || expanded[d]) continue;
            expanded[d] = 1;
            stack.push_back(d);
        }
    }
    return any;
}

// Marks the live cells flagged by the register_item hook, and what depends on them. The calc flag
// is set even when no such cell exists.
void mark_register_linked_pending(TaxFile& tf, UserIo& io) {
    tf.calc = true;
    for (int n = 1; n <= cell_count(tf); ++n) {
        Cell* cell = cell_at(tf, n);
        if (cell == nullptr || !is_live(*cell) || cell->rec.register_linked == 0) continue;
        // Needed besides the call below, which marks the dependents but leaves the starting cell
        // out.
        cell->pending = true;
        mark_dependents_pending(tf, io, n);
    }
}

namespace {

// Notes that cell c reads cell r, the reverse of r's dependents list. Does nothing when the caller
// keeps no such table; repeated pairs are stored once.
void note_added(AddedReferences* added, int r, int c) {
    if (added == nullptr || c < 0) return;
    if (added->reads.size() <= static_cast<size_t>(c)) added->reads.resize(static_cast<size_t>(c) + 1);
    std::vector<int16_t>& reads = added->reads[static_cast<size_t>(c)];
    if (std::find(reads.begin(), reads.end(), r) == reads.end()) reads.push_back(static_cast<int16_t>(r));
}

// Here c is the cell whose equation is read and r the cell it refers to, so it is r's list that
// gains or loses c.
void record_reference_in(EvaluationContext& ctx, EvaluationMode mode, int r, int c, AddedReferences* added) {
    if (ctx.tax == nullptr || ctx.io == nullptr) return;
    TaxFile& tf = *ctx.tax;
    UserIo& io = *ctx.io;
    switch (mode) {
        case EvaluationMode::Register:
            // The new reference would close a circle if r already depends on c. Once cell 5 reads
            // cell 8, list 8 holds 5; registering 8 reading 5 asks depends_on(5, 8), gets true and
            // is refused with both lists unchanged. A cell that names itself is refused too, as
            // equal numbers give true.
            if (added ? depends_on(tf, io, r, c, *added) : depends_on(tf, io, r, c)) {
                show_evaluation_message(ctx, cell_description(tf, c) + " references itself through " +
                                                 cell_description(tf, r));
                ++ctx.refused_references;
                return;
            }
            note_added(added, r, c);  // before the list changes: a failed write may leave it changed
            add_dependent(tf, io, r, c);
            return;
        // Adds the reference without the circle test, so no message appears and refused_references
        // stays as it is.
        case EvaluationMode::Check:
            note_added(added, r, c);
            add_dependent(tf, io, r, c);
            return;
        // A removal is not taken out of `added`: it may stay a little larger.
        case EvaluationMode::Unregister: remove_dependent(tf, io, r, c); return;
        case EvaluationMode::Plain: return;
    }
}

}  // namespace

void record_reference(EvaluationContext& ctx, EvaluationMode mode, int r, int c) {
    record_reference_in(ctx, mode, r, c, nullptr);
}

// Replaces only the cell hook of the plain set. The hook holds `added` by reference, so that
// object must outlive the returned hooks.
ReferenceHooks dependents_hooks(AddedReferences& added) {
    ReferenceHooks hooks = dependents_hooks();
    hooks.cell = [&added](EvaluationContext& ctx, int r) {
        record_reference_in(ctx, ctx.mode, r, ctx.current_cell, &added);
    };
    return hooks;
}

// The hooks take the mode and the current cell from the context when they are called, so one set
// serves all modes; both must be set before the equation is scanned.
ReferenceHooks dependents_hooks() {
    ReferenceHooks hooks;
    hooks.cell = [](EvaluationContext& ctx, int r) { record_reference(ctx, ctx.mode, r, ctx.current_cell); };
    hooks.table = [](EvaluationContext& ctx, int t) {
        if (ctx.tax == nullptr || ctx.io == nullptr) return;
        // Sends the message about a full table through the evaluation's own message path instead
        // of io.error.
        MessageSink show = [&ctx](std::string_view text) { show_evaluation_message(ctx, text); };
        table_dependent(*ctx.tax, *ctx.io, t, ctx.current_cell, ctx.mode, show);
    };
    // Keeps the flag that mark_register_linked_pending looks for. Plain mode leaves it alone, and
    // a change is marked dirty but not written here.
    hooks.register_item = [](EvaluationContext& ctx) {
        if (ctx.tax == nullptr) return;
        Cell* cell = cell_at(*ctx.tax, ctx.current_cell);
        if (cell == nullptr) return;
        uint8_t linked;
        if (ctx.mode == EvaluationMode::Register || ctx.mode == EvaluationMode::Check)
            linked = 1;
        else if (ctx.mode == EvaluationMode::Unregister)
            linked = 0;
        else
            return;
        // The record needs writing only when the flag really changes.
        if (cell->rec.register_linked == linked) return;
        cell->rec.register_linked = linked;
        cell->dirty = true;
    };
    return hooks;
}

namespace {

// A count read from the file, held to what the list can carry.
int dependents_held(const TaxTable& table) { return std::clamp<int>(table.dependents_count, 0, kTableDependents); }

}  // namespace

// Keeps the table's own short list of the cells that use it. True also covers the cases with
// nothing to do: a table number out of range, another mode, an entry already present or absent,
// and a full list once its message is shown. False can come only from saving.
bool table_dependent(TaxFile& tf, UserIo& io, int t, int c, EvaluationMode mode, const MessageSink& show) {
    if (t < 1 || t > std::clamp<int>(table_count(tf), 0, kMaxTables)) return true;
    // Check mode does nothing here, unlike for cell references, where it adds the entry.
    if (mode != EvaluationMode::Register && mode != EvaluationMode::Unregister) return true;
    TaxTable& table = tf.tables[t];
    int n = dependents_held(table);
    auto first = table.dependents.begin();
    auto found = std::find(first, first + n, static_cast<int16_t>(c));
    if (mode == EvaluationMode::Register) {
        if (found != first + n) return true;
        if (n >= kTableDependents) {
            std::string text = table_message_text(tf, t, "Only twenty cell dependents can be recorded on each tax table.");
            if (show)
                show(text);
            else
                io.error(text);
            return true;
        }
        // The new count comes from the clamped n, so a negative count from the file is put right:
        // -3 is taken as 0, the cell goes into slot 0 and the count becomes 1.
        table.dependents[n] = static_cast<int16_t>(c);
        table.dependents_count = static_cast<int16_t>(n + 1);
    } else {
        if (found == first + n) return true;
        std::copy(found + 1, first + n, found);
        table.dependents[n - 1] = 0;
        table.dependents_count = static_cast<int16_t>(n - 1);
    }
    tf.table_changed[t] = true;
    return save_changed_tables(tf, io);
}

}  // namespace orvek
