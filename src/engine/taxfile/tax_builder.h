// Builds a tax file from a description, for tests, the demonstration
// folder, benchmarks and seed files. Everything goes through the record
// layer, the forms model and the evaluation in register mode, as the
// program's own editors would do it, so the dependents lists, the cell
// index chain and the tables' dependents come out as the program keeps them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/tax_file.h"
#include "records/records.h"

namespace orvek {

struct RegisterData;

struct BuiltCell {
    std::string name;  // at most 8 characters
    CellType type = CellType::DollarAmount;
    int column = 1;
    int width = 10;
    std::string content;  // a value or an equation, at most 69 characters
    bool protect = false;
};

struct BuiltLine {
    std::string text;  // at most 78 characters
    uint8_t print_format = kFormatPrinting;
    std::vector<BuiltCell> cells;  // at most 8; stored left to right by column
};

struct BuiltForm {
    std::string name;  // at most 10 characters
    bool round_off = true;
    bool underline_amounts = true;
    std::vector<BuiltLine> lines;  // at most 300
};

struct BuiltTable {
    std::string name;  // at most 15 characters
    // (taxable, taxes) rows in ascending order; the rows before them are
    // (0, 0) as an edited table sorts its empty rows to the front.
    std::vector<std::pair<float, float>> rows;
    bool edited = true;  // false: created and never edited (no rows)
};

struct TaxFileDescription {
    std::vector<BuiltTable> tables;
    std::vector<BuiltForm> forms;
    // Cell numbers (1-based, in description order) deleted after the build:
    // their numbers stay free and their records go on the free list.
    std::vector<int> deleted_cells;
    bool needs_validation = false;
    // Keep contents that fail to calculate or would close a cycle (the
    // evaluation's messages are dropped); by default the build fails on
    // the first message.
    bool allow_failures = false;
    // Register figures and today for equations that read them; none by default.
    RegisterData* reg = nullptr;
    int today = 0;
};

// Creates (or empties) the file at path. False with a reason in error when
// the description breaks a format limit or the name rules (two cells of a
// form may not share a name, ignoring case), a content does not evaluate,
// or a write failed.
bool build_tax_file(const std::string& path, const TaxFileDescription& description, std::string& error);

// Turns a file built above into the older version "A": print format codes
// of every line rewritten to the old codes (P 0, H 1, F 2, N 3, C 4;
// Overprint has none and becomes P), both print styles of every form off,
// version letter "A".
bool make_version_a(const std::string& path, std::string& error);

// Cells the description holds (what the cell count of the built file is).
int described_cell_count(const TaxFileDescription& description);

}  // namespace orvek
