// The trace window: where a cell's figure comes from and what it goes
// into, as a tree to walk (the engine's explanation, explain/explain.h).
// Up and Down move, Right opens a node and Left closes it, Tab switches
// between "comes from" and "goes into", Enter chooses the highlighted cell,
// Esc leaves; a click highlights a row and a second click chooses it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "explain/explain.h"
#include "ui/keyboard.h"
#include "ui/ui.h"

namespace orvek {

// The key that opens the window from the form editor and its fields.
constexpr int kTraceKey = kKeyF9;

// What the window shows: one side of the tree with the nodes opened so far.
struct TraceView {
    ExplainTree tree;
    bool dependents = false;          // showing "goes into"
    std::vector<bool> opened;         // by node
    std::vector<std::pair<int, int>> rows;  // shown: node and level
};

TraceView make_trace_view(ExplainTree tree);
// The rows again after a node opened or closed, or the side changed.
void lay_out_rows(TraceView& view);
// A row as shown: indent, "+" closed with something below, "-" open, the node's line.
std::string trace_row_text(const TraceView& view, int row, int width);

// Runs the window on cell n; the cell chosen with Enter, or 0.
int open_trace_window(Ui& ui, EvaluationContext& ctx, DateContext& dates, int n);

}  // namespace orvek
