// A read-only check of the open tax file's structure: every record has
// exactly one owner or is on the free list, the free list holds exactly
// the records nothing owns, every dependents list says what the equations
// say, and every line entry names a live cell of its own form, once.
// Tests use it to judge a file after an operation; validation uses the
// ownership walk to take back records a repair left without an owner.
// The check reads the file and evaluates contents, but leaves the model
// and the file as it found them.
#pragma once

#include <string>
#include <vector>

#include "forms/tax_file.h"
#include "util/user_io.h"

namespace orvek {

struct RegisterData;

enum class StructureProblem {
    RecordOutOfRange,    // a record number that the file has not handed out
    RecordClaimedTwice,  // two owners
    FreeRecordOwned,     // on the free list and owned, or on the list twice
    RecordLost,          // neither owned nor free
    FreeListDamaged,     // a block that cannot be read, a bad count, a loop
    CellIndexMismatch,   // the index chain on disk disagrees with the cells in memory
    DependentsChainDamaged,
    DependentsMismatch,  // a list entry no equation explains, or a reference not listed
    LineNamesMissingCell,
    CellOnTwoLines,
    CellInWrongForm,
    CellUnplaced,  // a live cell no line shows
};

struct StructureFinding {
    StructureProblem problem;
    int record = 0;  // the record concerned, or 0
    int cell = 0;    // the cell concerned, or 0
    std::string text;
};

struct StructureReport {
    std::vector<StructureFinding> findings;
    bool ok() const { return findings.empty(); }
    int count(StructureProblem problem) const;
    // One finding a line, for test failure messages.
    std::string describe() const;
};

struct StructureOptions {
    // Register figures and today for equations that read them.
    RegisterData* reg = nullptr;
    int today = 0;
    // Cells that may legitimately stay off every line (validation leaves a
    // cell unplaced when line 1 of its form is full or the form has none).
    bool allow_unplaced = false;
};

StructureReport check_structure(TaxFile& tf, UserIo& io, const StructureOptions& options = {});

// Records from 6 up to record_count - 1 that nothing owns, whether or not
// the free list holds them, from the same walk as check_structure: what a
// free list rebuilt from scratch must hold.
std::vector<int> unowned_records(TaxFile& tf, UserIo& io);

}  // namespace orvek
