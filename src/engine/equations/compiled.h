// Equations of plain arithmetic (numbers, cell references, + - * /,
// parentheses) turned once into a short stack program, so that a
// recalculation that tries a cell again does not scan its text again.
// Everything else, and every evaluation that would show a message, goes
// through evaluate_cell: a compiled evaluation either gives exactly what
// evaluate_cell in plain mode gives or declines before changing anything.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "equations/evaluation.h"
#include "equations/zeroed_array.h"

namespace orvek {

// One step: the code in the low byte, above it the cell, the index into
// `numbers`, or (kPushWhole) the whole number itself.
using CompiledStep = uint32_t;
enum CompiledCode : uint8_t {
    kPushNumber,
    kPushWhole,
    kPushCell,
    kPushNegatedCell,
    kNegate,
    kAdd,
    kSubtract,
    kMultiply,
    kDivide,
    // An @if program: the first step marks it, the condition leaves 1 or 0,
    // the jumps' arguments are step positions within the program.
    kConditional,
    kCompare,     // argument: 1 when "=" counts, 2 ">", 4 "<"
    kTruth,       // a condition without comparison: its whole part not 0
    kJumpIfFalse,
    kJump,
};

// Programs for the cells of one open file while no content, name or form
// changes: made afresh for each recalculation. A program is kept while its
// cell waits; one whose cell calculated is dropped at once.
struct CompiledEquations {
    static constexpr int32_t kUnknown = 0;    // not tried yet
    static constexpr int32_t kGeneral = -1;   // needs the general evaluator
    // Per cell: 1 + the first step of its kept program, or one of the
    // above; its steps and whether its form rounds off. Only cells whose
    // program is kept or that need the general evaluator are written.
    ZeroedArray<int32_t> start;
    ZeroedArray<uint8_t> length;
    ZeroedArray<uint8_t> round_off;
    std::vector<CompiledStep> steps;
    std::vector<double> numbers;
    // Programs of cells that calculate are kept as well, for the next run
    // over the same file: see program_inputs_digest.
    bool keep_all = false;
    // Where a waiting evaluation puts the cell it found pending, in place
    // of the context's pending_read hook; null: the hook is called.
    std::vector<int>* pending_reads = nullptr;
    // The last form qualifier looked up and the position it named: the
    // references of a file name few forms, mostly the same one in a row.
    // Forms do not change during a run; each run starts without it.
    char qualifier[16] = {};
    uint8_t qualifier_length = 0;  // 0: nothing remembered
    int qualifier_position = 0;
};

// Evaluates cell n as evaluate_cell(ctx, n, report, Plain) would and
// returns true; false, with nothing changed, when the general evaluator
// must do it (other content, or an outcome that shows a message).
bool evaluate_compiled(CompiledEquations& programs, EvaluationContext& ctx, int n, bool report,
                       EvaluationOutcome& outcome);

// A digest of everything programs are made from: each cell's number,
// liveness, form, type, name and content and when it was hashed, the name
// index's change count, and each form's number, name and round-off. Programs made while it had
// one value give what compiling again would give while it has that value.
uint64_t program_inputs_digest(const TaxFile& tf);

// The decimal number a text of number characters begins with; every "$"
// is dropped first, and a text without digits reads as 0.
double read_number(std::string_view text);

}  // namespace orvek
