// Any bytes as TELMIR.TAX, held in memory and run through the engine alone:
// open, read the header and directories, load the cells (converting a
// version "A" file), make every form current and read its lines and every
// cell's dependents, change a cell, validate, and check that the repaired
// file is sound with the structural checker; then save and close. Every
// question takes its default; the program's end is only noted.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "equations/dependents.h"
#include "taxfile/structure_check.h"
#include "session/session.h"
#include "taxfile/tax_file_io.h"
#include "taxfile/validate.h"
#include "util/user_io.h"

namespace {

using namespace orvek;

// What validation must always leave behind, however damaged the input: a
// free list that can be walked and holds exactly the records nothing owns,
// so that no later allocation hands out a record in use.
bool must_hold(StructureProblem p) {
    switch (p) {
        case StructureProblem::FreeRecordOwned:
        case StructureProblem::RecordLost:
        case StructureProblem::FreeListDamaged:
            return true;
        default:
            return false;
    }
}

int word_at(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// A count word above limit becomes limit.
void cap_word(std::vector<uint8_t>& bytes, size_t offset, int limit) {
    if (word_at(bytes, offset) <= limit) return;
    bytes[offset] = static_cast<uint8_t>(limit & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(limit >> 8);
}

// A header may claim up to 32,767 records and cells whatever the file
// holds; every run would then build a store and a record map for all of
// them, and the fuzzer would spend its time on page faults. The claims are
// capped a little beyond what the input holds, which keeps every path that
// meets a count beyond the file while the runs stay short.
void cap_header_counts(std::vector<uint8_t>& bytes) {
    if (bytes.size() < 20) return;
    const int held = static_cast<int>(bytes.size() / kRecordSize) + 64;
    cap_word(bytes, 12, held);
    cap_word(bytes, 18, held);
}

// The same for the forms' line counts: a form of a few hundred bytes that
// claims 300 lines sends validation through 300 copies of whatever record
// its line index names, hundreds of allocations for one small input. A
// claim beyond what the input holds is cut to a little beyond it; one over
// the 300-line limit stays, so the refusal of such a form is still met.
void cap_line_counts(std::vector<uint8_t>& bytes) {
    const size_t records = bytes.size() / kRecordSize;
    if (records < 2) return;
    const int held = static_cast<int>(records) + 8;
    const int forms = std::min(word_at(bytes, 14), 25);
    for (int i = 0; i < forms; ++i) {
        const int record = word_at(bytes, kRecordSize + 2 * static_cast<size_t>(i));
        if (record < 0 || static_cast<size_t>(record) >= records) continue;
        const size_t at = static_cast<size_t>(record) * kRecordSize + 18;
        if (word_at(bytes, at) <= kMaxLines) cap_word(bytes, at, held);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFile memory;
    memory.bytes.assign(data, data + size);
    cap_header_counts(memory.bytes);
    cap_line_counts(memory.bytes);

    DefaultsIo io;
    Session session;
    start_session(session, io, SessionOptions{});
    TaxFile& tf = session.tax;
    EvaluationContext& ctx = session.eval;
    if (usable(open_tax_file(session, memory_handle(memory), true, kTaxFileName))) {
        for (int j = 1; j <= form_count(tf); ++j) {
            if (!make_form_current(tf, io, j)) continue;
            for (int k = 1; k <= tf.current.line_count; ++k) {
                FormLine line;
                if (read_form_line(tf, io, k, line)) cell_at(tf, line.cells[0]);
            }
        }
        // The explanation of the first and the last live cell, as the trace
        // window and --explain read a file that may be damaged.
        int first = 0, last = 0;
        for (int n = 1; n <= cell_count(tf); ++n) {
            const Cell* cell = cell_at(tf, n);
            if (cell == nullptr || !is_live(*cell)) continue;
            if (first == 0) first = n;
            last = n;
        }
        for (int n : {first, last}) {
            if (n == 0) continue;
            ExplainOptions how;
            how.depth = 4;
            explain(session, n, how);
        }
        std::vector<int16_t> dependents;
        for (int n = 1; n <= cell_count(tf); ++n) {
            Cell* cell = cell_at(tf, n);
            if (cell == nullptr || !is_live(*cell)) continue;
            read_dependents(tf, io, n, dependents);
            if (n == 1) {
                cell->rec.content = "1";
                cell->dirty = true;
                mark_dependents_pending(tf, io, n);
                depends_on(tf, io, cell_count(tf), n);
            }
        }
        const ValidationOutcome out = validate_tax_file(ctx, false);
        if (out.ran && !out.write_failed && !tf.file.writes_disabled) {
            SilentIo quiet;
            StructureOptions options;
            options.allow_unplaced = true;
            const StructureReport report = check_structure(tf, quiet, options);
            for (const StructureFinding& f : report.findings) {
                if (!must_hold(f.problem)) continue;
                std::fprintf(stderr, "after validation:\n%s", report.describe().c_str());
                std::abort();
            }
        }
    }
    close_tax_file(session);
    return 0;
}
