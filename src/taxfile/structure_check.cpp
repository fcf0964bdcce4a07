/*
 * Cross-checks the bookkeeping of a tax file: who owns each record, what the cell index and the
 * lines say about cells, and whether stored dependents lists agree with what the equations
 * reference. check_structure drives a Walk that claims records for their owners first and for the
 * free list afterwards, and only then asks which records stayed unclaimed. The same pass gathers
 * the stored dependents lists and the cells shown on lines, which the later comparisons need, so
 * they must come after it. Problems are added to the report as findings; a branch that can't be
 * followed is given up and the check goes on. unowned_records reuses the walk without a report and
 * without the free list.
 */
#include "taxfile/structure_check.h"

#include <algorithm>
#include <unordered_set>

#include "equations/evaluation.h"
#include "taxfile/record_io.h"

namespace orvek {

namespace {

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
    // Reached only by a value outside the cases above. With no default label, compilers can warn
    // when a new enumerator has no name here.
    return "?";
}

// Rounds up to whole DependentsRecords of 48 entries: 48 dependents need 1 record, 49 need 2, 100
// need 3.
int records_for(int n) { return (n + kDependentsPerRecord - 1) / kDependentsPerRecord; }

// One pass over everything that owns records. Every claim is counted, so a
// record with two owners shows up however the owners are reached.
struct Walk {
    TaxFile& tf;
    UserIo& io;
    StructureReport* report;  // null: only the claims are wanted
    // Indexed by record number. It is the shared result of the walk: 0 after the last claim means
    // nobody owns the record.
    std::vector<uint8_t> claims;
    std::vector<std::string> first_owner;  // filled only when reporting
    // Marks free blocks and the entries they hold, so that free_list() notices when it comes back
    // to a block.
    std::vector<uint8_t> free;
    // Indexed by cell number, so slot 0 stays empty. A damaged chain leaves the part that was read
    // before the damage.
    std::vector<std::vector<int16_t>> lists;  // dependents as stored, per cell
    // Counts how often lines show a cell. It stays zero without a report, because forms() then
    // skips the cells of its lines.
    std::vector<uint8_t> placed;

    Walk(TaxFile& t, UserIo& i, StructureReport* r) : tf(t), io(i), report(r) {
        // At least the six fixed records are covered even if the header counts fewer, so
        // fixed_records() stays in range.
        const int records = std::max<int>(tf.file.header.record_count, kFirstAllocatedRecord);
        claims.assign(static_cast<size_t>(records), 0);
        if (report) first_owner.resize(static_cast<size_t>(records));
        free.assign(static_cast<size_t>(records), 0);
        // One more than the cell count, as cell numbers start at 1. The max keeps a negative count
        // from turning into a huge size.
        lists.resize(static_cast<size_t>(std::max(cell_count(tf), 0)) + 1);
        placed.assign(lists.size(), 0);
    }

    // Does nothing without a report, so the walk code can call it unconditionally. Cell 0 means
    // that no cell is concerned; findings about a cell alone pass 0 as the record.
    void note(StructureProblem p, int record, int cell, std::string text) {
        if (report) report->findings.push_back({p, record, cell, std::move(text)});
    }
    // Guards each index into claims, first_owner and free. Stored record numbers are decoded
    // unchecked and may be negative, such as kNoRecord.
    bool in_range(int record) const { return record >= 0 && record < static_cast<int>(claims.size()); }

    // False when the record cannot be owned at all or already had an owner.
    // The free list's claims come last, so a record it shares is owned.
    bool claim(int record, const std::string& what, int cell = 0, bool free_claim = false) {
        if (!in_range(record)) {
            note(StructureProblem::RecordOutOfRange, record, cell, what + " at record " + std::to_string(record));
            return false;
        }
        // The count goes up even for a refused claim, while first_owner keeps the first claimant,
        // so a third owner is reported against the first one too.
        if (claims[record]++ > 0) {
            note(free_claim ? StructureProblem::FreeRecordOwned : StructureProblem::RecordClaimedTwice, record, cell,
                 what + " at record " + std::to_string(record) + " has another owner" +
                     (report ? ": " + first_owner[record] : std::string()));
            return false;
        }
        if (report) first_owner[record] = what;
        return true;
    }

    bool read(int record, RecordBytes& bytes) { return in_range(record) && read_record(tf.file, io, record, bytes); }

    void fixed_records() {
        // Records 0 to 5 are taken before anything else, so a form or cell that points at one of
        // them shows up as a second owner. It also covers record 3, the first cell index record.
        for (int r = 0; r < kFirstAllocatedRecord; ++r) claim(r, "fixed record");
    }

    void tables() {
        // A table occupies five consecutive records from its directory entry: first record 20
        // claims 20 to 24.
        for (int t = 1; t <= table_count(tf); ++t)
            for (int k = 0; k < kTaxTableRecords; ++k)
                claim(tf.table_records[t] + k, "table " + tf.tables[t].name);
    }

    void forms() {
        for (int i = 1; i <= form_count(tf); ++i) {
            const Form& form = tf.forms[i];
            const std::string what = "form " + form.name;
            claim(form.form_record, what);
            int16_t index_record = kNoRecord;
            std::vector<int16_t> lines;
            // For the form that is currently loaded, the index record and line numbers come from
            // memory; for the others they are read from the file.
            if (tf.current.position == i) {
                index_record = tf.current.line_index_record;
                lines.assign(tf.current.line_records.begin(), tf.current.line_records.begin() + tf.current.line_count);
            } else {
                RecordBytes bytes;
                if (!read(form.form_record, bytes)) continue;
                const FormRecord rec = decode_form(bytes);
                index_record = rec.line_index_record;
                // The stored count is not range-checked by decoding. Limited to 300 lines, the
                // index takes at most 600 bytes, which is exactly its six records.
                const int count = std::clamp<int>(rec.line_count, 0, kMaxLines);
                std::vector<uint8_t> raw(static_cast<size_t>(2 * count));
                if (count > 0 && (!in_range(index_record) ||
                                  !read_bytes(tf.file, io, record_offset(index_record), raw.data(), 2 * count))) {
                    note(StructureProblem::RecordOutOfRange, index_record, 0, what + ": line index unreadable");
                    continue;
                }
                lines = decode_line_index(raw);
            }
            // All six index records belong to the form however few lines it has: index record 40
            // claims 40 to 45 even for a single line.
            for (int k = 0; k < kLineIndexRecords; ++k) claim(index_record + k, what + " line index");
            for (size_t j = 0; j < lines.size(); ++j) {
                const std::string line_what = report ? what + " line " + std::to_string(j + 1) : std::string();
                claim(lines[j], line_what);
                if (report == nullptr) continue;  // the claims alone were wanted
                RecordBytes bytes;
                if (!read(lines[j], bytes)) continue;
                // Reached even when the claim on the line record failed, so a line shared by two
                // forms has its cells checked for both.
                line_cells(form, decode_line(bytes), line_what);
            }
        }
    }

    void line_cells(const Form& form, const LineRecord& line, const std::string& what) {
        // The first entry that is 0 or less ends the list, as in line_cell_count; entries behind
        // it are not looked at.
        for (int k = 0; k < kCellsPerLine && line.cells[k] > 0; ++k) {
            const int c = line.cells[k];
            const Cell* cell = cell_at(tf, c);
            if (cell == nullptr || !is_live(*cell)) {
                note(StructureProblem::LineNamesMissingCell, 0, c, what + " names cell number " + std::to_string(c));
                continue;
            }
            // The old value is tested, so the first showing passes and each further one is
            // reported. A cell named twice on the same line counts as well.
            if (placed[c]++) note(StructureProblem::CellOnTwoLines, 0, c, what + " shows " + cell->rec.name + " again");
            if (cell->rec.form_id != form.form_id)
                note(StructureProblem::CellInWrongForm, 0, c, what + " shows " + cell->rec.name + " of another form");
        }
    }

    void cell_index() {
        // cell_index_records_needed gives 0 for a file without cells, but record 3 exists even
        // then and is read.
        const int needed = std::max(1, cell_index_records_needed(cell_count(tf)));
        int16_t record = kFirstCellIndexRecordNumber;
        for (int i = 0; i < needed; ++i) {
            // Record 3 was claimed by fixed_records(), so only its followers are claimed here. A
            // link back to an earlier index record fails this claim, which ends the walk of a
            // looping chain.
            if (i > 0 && !claim(record, "cell index record " + std::to_string(i + 1))) return;
            RecordBytes bytes;
            if (!read(record, bytes)) {
                note(StructureProblem::CellIndexMismatch, record, 0, "cell index record unreadable");
                return;
            }
            const CellIndexRecord index = decode_cell_index(bytes);
            // While the index is marked as changed, its entries are not compared with the cells in
            // memory. The chain is still followed, since its records need their claims.
            for (int k = 0; k < kCellsPerIndexRecord && !tf.changed.cell_index; ++k) {
                // Inverse of cell_index_slot: record 1 of the chain, entry 0, is 1 * 49 + 0 + 1 =
                // cell 50.
                const int n = i * kCellsPerIndexRecord + k + 1;
                const Cell* cell = cell_at(tf, n);
                if (n > cell_count(tf) || cell == nullptr) break;
                const int16_t entry = index.cell_records[k];
                // A live cell must have its own record number here; an unused cell number must
                // have 0 or less.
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
            const Cell* cell = cell_at(tf, n);
            if (cell == nullptr || !is_live(*cell)) continue;
            claim(cell->record, report ? "cell " + cell->rec.name : std::string(), n);
            const int count = cell->rec.dependents_count;
            std::vector<int16_t>& list = lists[n];
            if (count < 0) {
                note(StructureProblem::DependentsChainDamaged, 0, n, cell->rec.name + ": negative dependents count");
            } else if (count <= kInlineDependents) {
                // Up to three dependents sit in the cell itself. From four on, the whole list is
                // taken from the chain and the inline entries are not read.
                list.assign(cell->rec.dependents.begin(), cell->rec.dependents.begin() + count);
            } else {
                chain(n, *cell, list);
            }
        }
    }

    void chain(int n, const Cell& cell, std::vector<int16_t>& list) {
        const int count = cell.rec.dependents_count;
        const int wanted = records_for(count);
        int16_t record = cell.rec.dependents_record;
        int16_t previous = kNoRecord;
        // The count decides how many records are followed, not the links, so the loop is bounded
        // whatever the next fields hold.
        for (int i = 0; i < wanted; ++i) {
            const std::string what = report ? cell.rec.name + " dependents record " + std::to_string(i + 1) : std::string();
            // A record that is out of range or already owned is not read: its entries would belong
            // to someone else. The list keeps what was gathered so far.
            if (!claim(record, what, n)) return;
            RecordBytes bytes;
            if (!read(record, bytes)) {
                note(StructureProblem::DependentsChainDamaged, record, n, what + " unreadable");
                return;
            }
            const DependentsRecord deps = decode_dependents(bytes);
            // The first record must have kNoRecord as its previous link, each later one the record
            // just left. A wrong link is reported, but the entries are still used.
            if (deps.previous != previous)
                note(StructureProblem::DependentsChainDamaged, record, n, what + ": wrong previous link");
            // Every record but the last is full. For 100 dependents, three records are wanted and
            // the last supplies 100 - 48 * 2 = 4 entries.
            const int entries = i + 1 < wanted ? kDependentsPerRecord : count - kDependentsPerRecord * (wanted - 1);
            list.insert(list.end(), deps.dependents.begin(), deps.dependents.begin() + entries);
            previous = record;
            record = deps.next;
        }
        if (record != kNoRecord)
            note(StructureProblem::DependentsChainDamaged, previous, n, cell.rec.name + ": chain goes on past its count");
    }

    void free_list() {
        int16_t block = tf.file.header.free_list_head;
        // The head block is taken from its image in memory; only the blocks behind it are read
        // from the file.
        FreeListRecord image = tf.file.free_head;
        bool first = true;
        while (block != kNoRecord) {
            if (!in_range(block) || block < kFirstAllocatedRecord) {
                note(StructureProblem::FreeListDamaged, block, 0, "free list names record " + std::to_string(block));
                return;
            }
            // Without this test a chain that leads back to itself would never end. It also fires
            // when an earlier block listed this one as a free entry.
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
            claim(block, "free block", 0, true);
            // Must come before the loop below, which indexes the 47 entries by this count.
            if (image.count < 0 || image.count > kFreeEntriesPerRecord) {
                note(StructureProblem::FreeListDamaged, block, 0, "free block count " + std::to_string(image.count));
                return;
            }
            for (int k = 0; k < image.count; ++k) {
                const int16_t r = image.entries[k];
                if (in_range(r) && r >= kFirstAllocatedRecord) free[r] = 1;
                else
                    note(StructureProblem::FreeListDamaged, r, 0, "free list holds record " + std::to_string(r));
                // Entries 0 to 5 are claimed too, so they give a second finding: the fixed records
                // own them already.
                if (in_range(r)) claim(r, "free record", 0, true);
            }
            block = image.next;
        }
    }

    void owners() {
        fixed_records();
        tables();
        forms();
        cell_index();
        cells();
    }
    // The free list has to come last: claim() blames the later claimant, and a record that is both
    // owned and free should be reported as FreeRecordOwned.
    void run() {
        owners();
        free_list();
    }

    // The result depends on what ran before. After run() it leaves out records held by the free
    // list; after owners() alone it includes them.
    std::vector<int> lost() const {
        std::vector<int> out;
        for (size_t r = kFirstAllocatedRecord; r < claims.size(); ++r)
            if (claims[r] == 0) out.push_back(static_cast<int>(r));
        return out;
    }
};

// Which cells each live cell's equation references, as register mode would
// record them; the model is left as it was.
std::vector<std::vector<int>> references_by_cell(TaxFile& tf, const StructureOptions& options) {
    // Indexed by the referencing cell. One cell can appear several times in an entry if an
    // equation names it repeatedly; check_dependents removes the duplicates.
    std::vector<std::vector<int>> refs(static_cast<size_t>(std::max(cell_count(tf), 0)) + 1);
    SilentIo quiet;
    EvaluationContext ctx;
    ctx.tax = &tf;
    ctx.io = &quiet;
    ctx.reg = options.reg;
    ctx.today = options.today;
    // Collects each reference under the cell being evaluated, so the caller gets a list to compare
    // with the stored dependents.
    ctx.references.cell = [&refs](EvaluationContext& c, int r) {
        refs[static_cast<size_t>(c.current_cell)].push_back(r);
    };
    const bool calc = tf.calc;
    for (int n = 1; n <= cell_count(tf); ++n) {
        Cell* cell = cell_at(tf, n);
        if (cell == nullptr || !is_live(*cell)) continue;
        // Value, flags and the register mark are saved here and put back after the evaluation,
        // because a check must not alter the model.
        const CellValue value = cell->value;
        const bool pending = cell->pending, dirty = cell->dirty;
        const uint8_t linked = cell->rec.register_linked;
        evaluate_cell(ctx, n, false, EvaluationMode::Register);
        // Looked up again so that the restore does not rely on a pointer obtained before the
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
bool reaches(const std::vector<std::vector<int16_t>>& lists, int from, int to) {
    // A cell that references itself ends here, so its absence from its own list is not reported.
    if (from == to) return true;
    std::vector<uint8_t> seen(lists.size(), 0);
    std::vector<int> stack{from};
    seen[from] = 1;
    while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        for (int16_t d : lists[x]) {
            if (d == to) return true;
            // Stored entries can hold any number, so they are checked before they index seen or
            // lists. The seen mark lets the search end on lists that already contain a loop.
            if (d <= 0 || d >= static_cast<int>(lists.size()) || seen[d]) continue;
            seen[d] = 1;
            stack.push_back(d);
        }
    }
    return false;
}

// Turns the references around and compares them with the stored lists in both directions. If cell
// 7 references cell 3, expected[3] contains 7, and the stored list of cell 3 should name 7. Needs
// the lists that Walk::cells() filled.
void check_dependents(TaxFile& tf, Walk& walk, const StructureOptions& options, StructureReport& report) {
    const std::vector<std::vector<int>> refs = references_by_cell(tf, options);
    std::vector<std::vector<int>> expected(refs.size());
    for (size_t c = 1; c < refs.size(); ++c)
        for (int r : refs[c])
            if (r > 0 && r < static_cast<int>(expected.size())) expected[r].push_back(static_cast<int>(c));
    for (int r = 1; r <= cell_count(tf); ++r) {
        const Cell* cell = cell_at(tf, r);
        if (cell == nullptr || !is_live(*cell)) continue;
        std::vector<int>& want = expected[r];
        // The binary search below needs sorted numbers, and removing repeats means a missing
        // dependent is reported once.
        std::sort(want.begin(), want.end());
        want.erase(std::unique(want.begin(), want.end()), want.end());
        std::unordered_set<int> have;
        for (int16_t d : walk.lists[r]) {
            const Cell* dep = cell_at(tf, d);
            if (!have.insert(d).second) {
                report.findings.push_back({StructureProblem::DependentsMismatch, 0, r,
                                           cell->rec.name + " lists cell " + std::to_string(d) + " twice"});
            } else if (dep == nullptr || !is_live(*dep) || !std::binary_search(want.begin(), want.end(), int{d})) {
                report.findings.push_back({StructureProblem::DependentsMismatch, 0, r,
                                           cell->rec.name + " lists cell " + std::to_string(d) +
                                               ", which does not reference it"});
            }
        }
        for (int c : want) {
            // Suppose cells 2 and 5 reference each other and only cell 2 lists 5. Cell 5 lacks 2,
            // but 2 already leads to 5 through its list, so the gap is accepted.
            if (have.count(c) || reaches(walk.lists, c, r)) continue;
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

// Gives one text line per finding, in the order found, and an empty string when there are none.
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
    // Lost records can be told only now, after owners and free list have both made their claims.
    for (int r : walk.lost())
        report.findings.push_back({StructureProblem::RecordLost, r, 0, "record " + std::to_string(r) + " is lost"});
    check_dependents(tf, walk, options, report);
    // Relies on the placed counts from the walk. Callers that expect cells which are not on a line
    // yet can switch this off.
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

std::vector<int> unowned_records(TaxFile& tf, UserIo& io) {
    Walk walk(tf, io, nullptr);
    // Leaving out free_list() is deliberate in effect: records on the free list are returned along
    // with those nobody mentions. The null report also spares building owner texts and reading the
    // line records.
    walk.owners();
    return walk.lost();
}

}  // namespace orvek
