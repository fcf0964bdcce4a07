/*
 * Checks a tax file for internal consistency. A Walk goes over everything that can own a record
 * and counts one claim per owner, so a record claimed twice shows up as shared and one never
 * claimed as lost. On the way it gathers the stored dependents lists and marks the cells that
 * lines show. check_dependents then evaluates the live cells' equations and compares the
 * references it meets with those lists. check_structure needs this order: the whole walk with the
 * free list first, then the lost records, then the comparisons. unowned_records runs the owners'
 * part alone and reports no findings.
 */
#include "taxfile/structure_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <utility>

#include "equations/evaluation.h"
#include "records/record_io.h"

namespace orvek {

namespace {

// There is no default case: a value outside the enumeration falls out of the switch and gives "?".
const char* problem_name(StructureProblem p) {
    switch (p) {
        case StructureProblem::RecordOutOfRange: return "record out of range";
        case StructureProblem::RecordClaimedTwice: return "record claimed twice";
        case StructureProblem::FreeRecordOwned: return "free record owned";
        case StructureProblem::RecordLost: return "record lost";
        case StructureProblem::FreeListDamaged: return "free list damaged";
        case StructureProblem::CellIndexMismatch: return "cell index mismatch";
        case StructureProblem::DependentsChainDamaged: return "dependents chain damaged";
        case StructureProblem::DependentsMismatch: return "dependents mismatch";
        case StructureProblem::LineNamesMissingCell: return "line names a missing cell";
        case StructureProblem::CellOnTwoLines: return "cell on two lines";
        case StructureProblem::CellInWrongForm: return "cell in the wrong form";
        case StructureProblem::CellUnplaced: return "cell unplaced";
    }
    return "?";
}

// Rounds up, so a partly filled last record counts as one. With room for 10 in a record, 21
// dependents would give (21 + 9) / 10 = 3, and 20 would give 2.
int records_for(int n) { return (n + kDependentsPerRecord - 1) / kDependentsPerRecord; }

// Who claimed a record: a kind and up to two numbers (a form, table or
// cell; a line or an index), packed in one word that passes in a register.
// The text is made only for a finding, so a walk over a sound file builds
// no strings.
struct Owner {
    enum Kind : uint32_t { None, Fixed, Table, Form, LineIndex, Line, CellIndex, CellItself, Dependents, FreeBlock, FreeRecord };
    uint32_t bits = 0;
    constexpr Owner() = default;
    // a: a cell number at most, 15 bits; b: a line (300) or a record of a chain or the index (under 700), 12 bits.
    constexpr Owner(Kind kind, int a = 0, int b = 0)
        : bits(uint32_t{kind} << 28 | (static_cast<uint32_t>(a) & 0x7FFF) << 12 | (static_cast<uint32_t>(b) & 0xFFF)) {}
    Kind kind() const { return static_cast<Kind>(bits >> 28); }
    int a() const { return static_cast<int>(bits >> 12 & 0x7FFF); }
    int b() const { return static_cast<int>(bits & 0xFFF); }
};

// The dependents lists as stored, one after another: cell n's list is
// items[start[n]] up to items[start[n + 1]].
struct StoredLists {
    std::vector<int16_t> items;
    // Holds one entry more than there are lists, so the last list has an end too. For 3 cells
    // there are 5 entries: list 0, which stays empty because cells count from 1, lists 1 to 3, and
    // the closing end.
    std::vector<int> start;
    // Valid once Walk::cells has finished, since the end of list n is the start of list n + 1. The
    // span points into items and must not outlive a change to it.
    std::span<const int16_t> of(int n) const {
        return {items.data() + start[n], static_cast<size_t>(start[n + 1] - start[n])};
    }
    int size() const { return static_cast<int>(start.size()) - 1; }
};

// One pass over everything that owns records. Every claim is counted, so a
// record with two owners shows up however the owners are reached.
struct Walk {
    TaxFile& tf;
    UserIo& io;
    StructureReport* report;  // null: only the claims are wanted
    std::vector<uint8_t> claims;
    std::vector<Owner> first_owner;  // filled only when reporting
    // Marks what the free list has named, blocks as well as entries, so that free_list can tell
    // when a block comes round again.
    std::vector<uint8_t> free;
    StoredLists lists;
    // How many times lines have shown each cell, by cell number; zero at the end means no line
    // shows it.
    std::vector<uint8_t> placed;
    unsigned records;  // claims.size()

    Walk(TaxFile& t, UserIo& i, StructureReport* r) : tf(t), io(i), report(r) {
        // At least the fixed records are covered even if the header's count is smaller or
        // negative. fixed_records can then claim them in range, and lost can start its scan after
        // them without passing the end of claims.
        records = static_cast<unsigned>(std::max<int>(tf.file.header.record_count, kFirstAllocatedRecord));
        claims.assign(records, 0);
        if (report) {
            first_owner.resize(static_cast<size_t>(records));
            free.assign(static_cast<size_t>(records), 0);
            const size_t cells = static_cast<size_t>(std::max(cell_count(tf), 0)) + 1;
            lists.start.assign(cells + 1, 0);
            placed.assign(cells, 0);
        }
    }

    // Names an owner by looking it up in the model again. The cell kinds dereference cell_at
    // without a test, so an Owner of those kinds may be made only for a cell known to exist, as
    // cells does.
    std::string text(Owner o) const {
        switch (o.kind()) {
            case Owner::None: return std::string();
            case Owner::Fixed: return "fixed record";
            case Owner::Table: return "table " + tf.tables[o.a()].name;
            case Owner::Form: return "form " + tf.forms[o.a()].name;
            case Owner::LineIndex: return "form " + tf.forms[o.a()].name + " line index";
            case Owner::Line: return "form " + tf.forms[o.a()].name + " line " + std::to_string(o.b());
            case Owner::CellIndex: return "cell index record " + std::to_string(o.b());
            case Owner::CellItself: return "cell " + cell_at(tf, o.a())->rec.name;
            case Owner::Dependents: return cell_at(tf, o.a())->rec.name + " dependents record " + std::to_string(o.b());
            case Owner::FreeBlock: return "free block";
            case Owner::FreeRecord: return "free record";
        }
        return std::string();
    }

    // Without a report the finding is dropped, but the caller has built its text by then. That is
    // why claim tests report before calling this.
    void note(StructureProblem p, int record, int cell, std::string text) {
        if (report) report->findings.push_back({p, record, cell, std::move(text)});
    }
    // One comparison: a negative record number wraps to a large one.
    bool in_range(int record) const { return static_cast<unsigned>(record) < records; }

    // False when the record cannot be owned at all or already had an owner.
    // The free list's claims come last, so a record it shares is owned.
    bool claim(int record, Owner who, int cell = 0, bool free_claim = false) {
        // An out of range record is never counted, so claims is not indexed outside its bounds.
        if (!in_range(record)) {
            if (report)
                note(StructureProblem::RecordOutOfRange, record, cell, text(who) + " at record " + std::to_string(record));
            return false;
        }
        // The old count is tested and the new one kept, so a second claim is counted even though
        // it is refused. The first claimant stays in first_owner and is the one named when later
        // claims collide.
        if (claims[record]++ > 0) {
            if (report)
                note(free_claim ? StructureProblem::FreeRecordOwned : StructureProblem::RecordClaimedTwice, record, cell,
                     text(who) + " at record " + std::to_string(record) + " has another owner: " +
                         text(first_owner[record]));
            return false;
        }
        if (report) first_owner[record] = who;
        // Callers that follow links stop on false. A chain that leads back into itself meets a
        // record it has already claimed, so this result also ends such a loop.
        return true;
    }

    bool read(int record, RecordBytes& bytes) { return in_range(record) && read_record(tf.file, io, record, bytes); }

    void fixed_records() {
        for (int r = 0; r < kFirstAllocatedRecord; ++r) claim(r, {Owner::Fixed});
    }

    void tables() {
        for (int t = 1; t <= table_count(tf); ++t)
            for (int k = 0; k < kTaxTableRecords; ++k) claim(tf.table_records[t] + k, {Owner::Table, t});
    }

    void forms() {
        // Declared outside the loop because lines may be a view into it; each form that is read
        // from the file overwrites it.
        std::array<int16_t, kMaxLines> stored;
        for (int i = 1; i <= form_count(tf); ++i) {
            const Form& form = tf.forms[i];
            claim(form.form_record, {Owner::Form, i});
            int16_t index_record = kNoRecord;
            std::span<const int16_t> lines;
            // The form at the current position is taken from tf.current, both its index record and
            // its lines, and not from the file's copy.
            if (tf.current.position == i) {
                index_record = tf.current.line_index_record;
                lines = {tf.current.line_records.data(), static_cast<size_t>(tf.current.line_count)};
            } else {
                RecordBytes bytes;
                // Without the form record its line index and lines are unknown, so nothing more is
                // claimed for this form. Records reachable only through it remain unclaimed.
                if (!read(form.form_record, bytes)) continue;
                const FormRecord rec = decode_form(bytes);
                index_record = rec.line_index_record;
                // The stored count is clamped before it sizes a read: raw has two bytes for each
                // of at most kMaxLines lines. A negative count becomes 0, which skips the read and
                // gives no lines.
                const int count = std::clamp<int>(rec.line_count, 0, kMaxLines);
                std::array<uint8_t, 2 * kMaxLines> raw;
                if (count > 0 && (!in_range(index_record) ||
                                  !read_bytes(tf.file, io, record_offset(index_record), raw.data(), 2 * count))) {
                    note(StructureProblem::RecordOutOfRange, index_record, 0, "form " + form.name + ": line index unreadable");
                    continue;
                }
                lines = {stored.data(), decode_line_index({raw.data(), static_cast<size_t>(2 * count)}, stored)};
            }
            // The index records are claimed as one consecutive run whatever the line count, so a
            // form without lines still owns its index.
            for (int k = 0; k < kLineIndexRecords; ++k) claim(index_record + k, {Owner::LineIndex, i});
            for (size_t j = 0; j < lines.size(); ++j) {
                const Owner line{Owner::Line, i, static_cast<int>(j + 1)};
                // The result is ignored on purpose of the flow below: a line record with two
                // owners is still read, and its cells are checked under each owner.
                claim(lines[j], line);
                if (report == nullptr) continue;  // the claims alone were wanted
                RecordBytes bytes;
                if (!read(lines[j], bytes)) continue;
                line_cells(form, decode_line_cells(bytes), line);
            }
        }
    }

    void line_cells(const Form& form, const std::array<int16_t, kCellsPerLine>& cells, Owner line) {
        // The first zero or negative number ends the line; cells stored after such a gap are not
        // looked at.
        for (int k = 0; k < kCellsPerLine && cells[k] > 0; ++k) {
            const int c = cells[k];
            const Cell* cell = cell_at(tf, c);
            if (cell == nullptr || !is_live(*cell)) {
                note(StructureProblem::LineNamesMissingCell, 0, c, text(line) + " names cell number " + std::to_string(c));
                continue;
            }
            // The old count is tested, so the first showing passes and each further one is a
            // finding, including a repeat within the same line.
            if (placed[c]++) note(StructureProblem::CellOnTwoLines, 0, c, text(line) + " shows " + cell->rec.name + " again");
            if (cell->rec.form_id != form.form_id)
                note(StructureProblem::CellInWrongForm, 0, c, text(line) + " shows " + cell->rec.name + " of another form");
        }
    }

    void cell_index() {
        // At least one index record is visited, even when there are no cells.
        const int needed = std::max(1, cell_index_records_needed(cell_count(tf)));
        int16_t record = kFirstCellIndexRecordNumber;
        for (int i = 0; i < needed; ++i) {
            // The first index record is reached by its fixed number and not claimed here; those
            // reached through next are. A refused claim ends the walk, as the link can no longer
            // be followed reliably.
            if (i > 0 && !claim(record, {Owner::CellIndex, 0, i + 1})) return;
            RecordBytes bytes;
            if (!read(record, bytes)) {
                note(StructureProblem::CellIndexMismatch, record, 0, "cell index record unreadable");
                return;
            }
            const CellIndexRecord index = decode_cell_index(bytes);
            // Entries are compared only while the index is not marked as changed in memory; the
            // claims along the chain are made either way.
            for (int k = 0; k < kCellsPerIndexRecord && !tf.changed.cell_index && report; ++k) {
                // Entries run on across records: the first entry of the second record (i = 1, k =
                // 0) belongs to cell kCellsPerIndexRecord + 1.
                const int n = i * kCellsPerIndexRecord + k + 1;
                const Cell* cell = cell_at(tf, n);
                if (n > cell_count(tf) || cell == nullptr) break;
                const int16_t entry = index.cell_records[k];
                // A live cell's entry must equal its record number, while a cell that is not live
                // must have zero or a negative number there.
                const bool same = is_live(*cell) ? entry == cell->record : entry <= 0;
                if (!same)
                    note(StructureProblem::CellIndexMismatch, record, n,
                         "index entry of cell " + std::to_string(n) + " is " + std::to_string(entry));
            }
            record = index.next;
        }
    }

    void cells() {
        for (int n = 1; n <= cell_count(tf); ++n) {
            // Set before the cell is tested, so a missing or dead cell gets an empty list and the
            // starts stay in step with the cell numbers.
            if (report) lists.start[n] = static_cast<int>(lists.items.size());
            const Cell* cell = cell_at(tf, n);
            if (cell == nullptr || !is_live(*cell)) continue;
            claim(cell->record, {Owner::CellItself, n}, n);
            const int count = cell->rec.dependents_count;
            if (count < 0) {
                note(StructureProblem::DependentsChainDamaged, 0, n, cell->rec.name + ": negative dependents count");
            } else if (count <= kInlineDependents) {
                if (report) lists.items.insert(lists.items.end(), cell->rec.dependents.begin(), cell->rec.dependents.begin() + count);
            } else {
                chain(n, *cell);
            }
        }
        if (report) lists.start.back() = static_cast<int>(lists.items.size());
    }

    // Follows as many records as the count calls for, not as many as the links offer. When it
    // stops early, the entries gathered so far remain as the cell's list, and the next start
    // closes it correctly.
    void chain(int n, const Cell& cell) {
        const int count = cell.rec.dependents_count;
        const int wanted = records_for(count);
        int16_t record = cell.rec.dependents_record;
        int16_t previous = kNoRecord;
        for (int i = 0; i < wanted; ++i) {
            const Owner who{Owner::Dependents, n, i + 1};
            if (!claim(record, who, n)) return;
            RecordBytes bytes;
            if (!read(record, bytes)) {
                note(StructureProblem::DependentsChainDamaged, record, n, text(who) + " unreadable");
                return;
            }
            const DependentsRecord deps = decode_dependents(bytes);
            // A wrong back link is noted but does not stop the walk, which relies on next alone.
            if (deps.previous != previous)
                note(StructureProblem::DependentsChainDamaged, record, n, text(who) + ": wrong previous link");
            // Records before the last are full and the last holds the remainder. For a count of 2
            // * kDependentsPerRecord + 1, wanted is 3 and the last record gives 1 entry.
            const int entries = i + 1 < wanted ? kDependentsPerRecord : count - kDependentsPerRecord * (wanted - 1);
            if (report) lists.items.insert(lists.items.end(), deps.dependents.begin(), deps.dependents.begin() + entries);
            previous = record;
            record = deps.next;
        }
        // After the counted records the link must be kNoRecord. The finding names the last record
        // of the chain, where the surplus link is stored.
        if (record != kNoRecord)
            note(StructureProblem::DependentsChainDamaged, previous, n, cell.rec.name + ": chain goes on past its count");
    }

    // Needs a reporting walk, since free has no elements otherwise. The head block's contents come
    // from the image held in memory, and later blocks are read from the file.
    void free_list() {
        int16_t block = tf.file.header.free_list_head;
        FreeListRecord image = tf.file.free_head;
        bool first = true;
        while (block != kNoRecord) {
            if (!in_range(block) || block < kFirstAllocatedRecord) {
                note(StructureProblem::FreeListDamaged, block, 0, "free list names record " + std::to_string(block));
                return;
            }
            // Each block passed is marked, so the loop ends after at most as many rounds as there
            // are records. A block that was listed earlier as a mere entry is caught here as well.
            if (free[block]) {
                note(StructureProblem::FreeListDamaged, block, 0, "free list loops at record " + std::to_string(block));
                return;
            }
            if (!first) {
                RecordBytes bytes;
                if (!read(block, bytes)) {
                    note(StructureProblem::FreeListDamaged, block, 0, "free block unreadable");
                    return;
                }
                image = decode_free_list(bytes);
            }
            first = false;
            free[block] = 1;
            claim(block, {Owner::FreeBlock}, 0, true);
            // Checked before the entries are visited, because the count bounds the loop over them.
            if (image.count < 0 || image.count > kFreeEntriesPerRecord) {
                note(StructureProblem::FreeListDamaged, block, 0, "free block count " + std::to_string(image.count));
                return;
            }
            for (int k = 0; k < image.count; ++k) {
                const int16_t r = image.entries[k];
                // An entry naming a fixed record gives two findings: damage here, and an owned
                // free record from the claim below. One listed twice is found by its second claim.
                if (in_range(r) && r >= kFirstAllocatedRecord) free[r] = 1;
                else
                    note(StructureProblem::FreeListDamaged, r, 0, "free list holds record " + std::to_string(r));
                if (in_range(r)) claim(r, {Owner::FreeRecord}, 0, true);
            }
            block = image.next;
        }
    }

    // The order decides who is named as first owner when two of these collide: forms, for
    // instance, claim before cells do.
    void owners() {
        fixed_records();
        tables();
        forms();
        cell_index();
        cells();
    }
    void run() {
        owners();
        free_list();
    }

    // Gives the unclaimed records in ascending order, leaving out the fixed ones. What counts as
    // unclaimed depends on what has run: before free_list, free records are included.
    std::vector<int> lost() const {
        std::vector<int> out;
        const uint8_t* begin = claims.data();
        const uint8_t* end = begin + claims.size();
        for (const uint8_t* p = begin + kFirstAllocatedRecord; p < end; ++p) {
            // Jumps straight to the next zero count, and the loop's ++p then steps past it. Counts
            // 1, 0, 0, 2 give the second and third record.
            p = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
            if (p == nullptr) break;
            out.push_back(static_cast<int>(p - begin));
        }
        return out;
    }
};

// Which cells each live cell's equation references, as register mode would
// record them, as (referencing cell, referenced cell) pairs in the order
// met; the model is left as it was.
std::vector<std::pair<int, int>> references_by_cell(TaxFile& tf, const StructureOptions& options) {
    std::vector<std::pair<int, int>> refs;
    SilentIo quiet;
    EvaluationContext ctx;
    ctx.tax = &tf;
    ctx.io = &quiet;
    ctx.reg = options.reg;
    ctx.today = options.today;
    // Called for references met during evaluation; current_cell is the cell whose equation is
    // being evaluated. Repeats are kept here and removed in check_dependents.
    ctx.references.cell = [&refs](EvaluationContext& c, int r) { refs.emplace_back(c.current_cell, r); };
    const bool calc = tf.calc;
    for (int n = 1; n <= cell_count(tf); ++n) {
        Cell* cell = cell_at(tf, n);
        if (cell == nullptr || !is_live(*cell)) continue;
        const CellValue value = cell->value;
        // Evaluating overwrites state of the cell, so whatever it may change has to be saved here
        // and put back below. A new field that evaluation touches belongs in both places.
        const bool pending = cell->pending, dirty = cell->dirty;
        const uint8_t linked = cell->rec.register_linked;
        evaluate_cell(ctx, n, false, EvaluationMode::Register);
        // The pointer is fetched again instead of relying on the one obtained before the
        // evaluation.
        cell = cell_at(tf, n);
        cell->value = value;
        cell->pending = pending;
        cell->dirty = dirty;
        cell->rec.register_linked = linked;
    }
    tf.calc = calc;
    return refs;
}

// True when b can be reached from a through the stored lists: registering
// a reference that would close that loop is refused, so its absence from
// a list is correct.
bool reaches(const StoredLists& lists, int from, int to) {
    // A cell reaches itself, so a cell that references itself is not expected in its own list.
    if (from == to) return true;
    std::vector<uint8_t> seen(static_cast<size_t>(lists.size()), 0);
    std::vector<int> stack{from};
    seen[from] = 1;
    // Depth first with its own stack. seen lets a cell be pushed once at most, so the search ends
    // even when the stored lists contain loops.
    while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        for (int16_t d : lists.of(x)) {
            if (d == to) return true;
            if (d <= 0 || d >= lists.size() || seen[d]) continue;
            seen[d] = 1;
            stack.push_back(d);
        }
    }
    return false;
}

void check_dependents(TaxFile& tf, Walk& walk, const StructureOptions& options, StructureReport& report) {
    const int cells = walk.lists.size() - 1;
    // The cells referencing each cell r, sorted and without repeats:
    // expected[from[r]] up to expected[from[r + 1]].
    std::vector<int> expected, from(static_cast<size_t>(cells) + 2, 0);
    {
        const std::vector<std::pair<int, int>> refs = references_by_cell(tf, options);
        // Counts go one place up, so that the sums below turn them into starts. The pairs (3,1),
        // (2,1), (3,2) with 3 cells give from[2] = 2 and from[3] = 1, then starts 0, 2, 3 for
        // cells 1, 2, 3.
        for (const auto& [c, r] : refs)
            if (r > 0 && r <= cells && c > 0 && c <= cells) ++from[r + 1];
        for (int r = 1; r <= cells + 1; ++r) from[r] += from[r - 1];
        expected.resize(static_cast<size_t>(from[cells + 1]));
        // A moving copy of the starts, so that from keeps its values while the slots are filled.
        // The test in the loop must match the counting one, or entries would land in another
        // cell's range.
        std::vector<int> fill(from.begin(), from.end() - 1);
        for (const auto& [c, r] : refs)
            if (r > 0 && r <= cells && c > 0 && c <= cells) expected[fill[r]++] = c;
    }
    // have[d] == r: cell r's list holds d (1..cells); other numbers are
    // compared with the entries before them.
    std::vector<int> have(static_cast<size_t>(cells) + 1, 0);
    for (int r = 1; r <= cell_count(tf); ++r) {
        const Cell* cell = cell_at(tf, r);
        if (cell == nullptr || !is_live(*cell)) continue;
        auto want_begin = expected.begin() + from[r], want_end = expected.begin() + from[r + 1];
        // Sorted and stripped of repeats within cell r's own range, so the other ranges are
        // untouched. binary_search below depends on this order.
        std::sort(want_begin, want_end);
        want_end = std::unique(want_begin, want_end);
        const std::span<const int16_t> list = walk.lists.of(r);
        for (size_t k = 0; k < list.size(); ++k) {
            const int16_t d = list[k];
            bool repeated;
            if (d > 0 && d <= cells) {
                // Each cell r leaves its own number as the mark, so have needs no clearing between
                // lists.
                repeated = have[d] == r;
                have[d] = r;
            } else {
                repeated = std::find(list.begin(), list.begin() + k, d) != list.begin() + k;
            }
            const Cell* dep = cell_at(tf, d);
            // A repeat is reported as such and not tested further; its first occurrence has
            // already been checked against the references.
            if (repeated) {
                report.findings.push_back({StructureProblem::DependentsMismatch, 0, r,
                                           cell->rec.name + " lists cell " + std::to_string(d) + " twice"});
            } else if (dep == nullptr || !is_live(*dep) || !std::binary_search(want_begin, want_end, int{d})) {
                report.findings.push_back({StructureProblem::DependentsMismatch, 0, r,
                                           cell->rec.name + " lists cell " + std::to_string(d) +
                                               ", which does not reference it"});
            }
        }
        for (auto it = want_begin; it != want_end; ++it) {
            const int c = *it;
            // The marks are complete here because the whole list was gone through first. If cells
            // 1 and 2 reference each other and cell 1 lists 2, then cell 2 lacking 1 is accepted:
            // 1 already leads to 2.
            if (have[c] == r || reaches(walk.lists, c, r)) continue;
            report.findings.push_back({StructureProblem::DependentsMismatch, 0, r,
                                       cell->rec.name + " does not list cell " + std::to_string(c) +
                                           ", which references it"});
        }
    }
}

}  // namespace

int StructureReport::count(StructureProblem problem) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [problem](const StructureFinding& f) { return f.problem == problem; }));
}

// One line per finding, in the order found; an empty string means there were none.
std::string StructureReport::describe() const {
    std::string out;
    for (const StructureFinding& f : findings) {
        out += problem_name(f.problem);
        out += ": ";
        out += f.text;
        out += "\n";
    }
    return out;
}

StructureReport check_structure(TaxFile& tf, UserIo& io, const StructureOptions& options) {
    StructureReport report;
    Walk walk(tf, io, &report);
    walk.run();
    // The free list has been claimed by now, so a free record does not count as lost.
    for (int r : walk.lost())
        report.findings.push_back({StructureProblem::RecordLost, r, 0, "record " + std::to_string(r) + " is lost"});
    check_dependents(tf, walk, options, report);
    if (!options.allow_unplaced) {
        for (int n = 1; n <= cell_count(tf); ++n) {
            const Cell* cell = cell_at(tf, n);
            if (cell != nullptr && is_live(*cell) && !walk.placed[n])
                report.findings.push_back(
                    {StructureProblem::CellUnplaced, 0, n, "no line shows cell " + cell->rec.name});
        }
    }
    return report;
}

// The free list is not walked, so the records it holds are in the result along with those that
// nothing owns.
std::vector<int> unowned_records(TaxFile& tf, UserIo& io) {
    Walk walk(tf, io, nullptr);
    walk.owners();
    return walk.lost();
}

}  // namespace orvek
