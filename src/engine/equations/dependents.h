// Per-cell dependents lists (three inline slots, then a chain of
// DependentsRecords), the walks over them, and the evaluation hooks that
// keep them up to date as contents are registered and unregistered.
#pragma once

#include <cstdint>
#include <vector>

#include "equations/evaluation.h"
#include "forms/tax_file.h"
#include "util/user_io.h"

namespace orvek {

// Records d in x's list unless it is there already; writes x's cell record
// and every DependentsRecord touched. False when a record could not be read,
// taken or written (the list is left as far as it got).
bool add_dependent(TaxFile& tf, UserIo& io, int x, int d);
// Removes d from x's list if present; same writing.
bool remove_dependent(TaxFile& tf, UserIo& io, int x, int d);

// x's dependents in list order: the inline slots, or the first
// dependents_count entries of the chain. False when the chain is damaged or
// unreadable; out then holds what could be read.
bool read_dependents(TaxFile& tf, UserIo& io, int x, std::vector<int16_t>& out);

// Gives the records of x's dependents chain back to the free list and
// empties the list in memory (the cell record is the caller's to write).
// False when the chain could not be read whole.
bool release_dependents_chain(TaxFile& tf, UserIo& io, int x);

// Register mode adds cell c to table t's dependents (at most 20: the 21st
// gets the "Only twenty" message through show and is not recorded),
// unregister mode removes it; other modes do nothing. A changed list is
// saved at once. False only when that save failed.
bool table_dependent(TaxFile& tf, UserIo& io, int t, int c, EvaluationMode mode, const MessageSink& show);

// True when a is b or a is reachable from b through dependents lists.
bool depends_on(TaxFile& tf, UserIo& io, int a, int b);

// The references the hooks of dependents_hooks(AddedReferences*) have
// added to lists, kept the other way round: for each cell, the cells it
// was added as a dependent of. When every list was empty at the start and
// nothing else adds to them (a file being built), these are at least the
// edges of the stored lists, so a walk over them from a that never meets b
// proves that a is not reachable from b.
struct AddedReferences {
    std::vector<std::vector<int16_t>> reads;
    // Scratch marks for the walks: a cell is seen when its mark is the walk's number.
    std::vector<uint32_t> seen_forward, seen_backward;
    uint32_t walk = 0;
};

// depends_on, walking from b along the lists and from a along the added
// references in turn, so that the walk costs what the smaller side holds:
// either side running dry decides. Same answer as depends_on.
bool depends_on(TaxFile& tf, UserIo& io, int a, int b, AddedReferences& added);

// Sets pending on every cell reachable from x through dependents lists
// (a deleted cell is marked but not walked through). True when x is live and
// has at least one dependent; the caller then sets the CALC flag.
bool mark_dependents_pending(TaxFile& tf, UserIo& io, int x);

// After register data changed: every register-linked live cell and all that
// depends on it become pending; sets the CALC flag.
void mark_register_linked_pending(TaxFile& tf, UserIo& io);

// One resolved reference to cell r met while evaluating cell c in mode.
void record_reference(EvaluationContext& ctx, EvaluationMode mode, int r, int c);

// The hooks that connect an evaluation context to the lists above, to the
// tax tables' dependents and to the register_linked flag.
ReferenceHooks dependents_hooks();
// The same, keeping the references they add in `added` and using it for the
// cycle test: for building a file from empty lists in time linear in its cells.
ReferenceHooks dependents_hooks(AddedReferences& added);

}  // namespace orvek
