// The recalculation command: every pending live cell is evaluated in passes
// over the cell numbers until a pass calculates nothing.
#pragma once

#include "equations/evaluation.h"

namespace orvek {

struct RecalcOptions {
    // Walk every cell in every pass instead of scheduling the evaluations
    // from what each waiting cell waits for. Same results, slower.
    bool pass_by_pass = false;
};

struct RecalcResult {
    int left = 0;           // live cells still pending
    int passes = 0;
    long evaluations = 0;   // evaluate_cell calls
    bool fell_back = false; // the scheduled order could not be proved and passes were walked
};

// Shows the progress window, evaluates (report on, plain mode), warns about
// cells left pending and sets or clears the CALC flag. Evaluation messages
// go where the context sends them, in the order the passes meet them.
RecalcResult recalculate_all(EvaluationContext& ctx, const RecalcOptions& options = {});

}  // namespace orvek
