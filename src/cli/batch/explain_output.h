// The explanation of a figure as batch mode prints it: indented text, or
// JSON. Both draw the engine's tree (explain/explain.h) node for node, in
// reading order, and in UTF-8.
#pragma once

#include <string>

#include "batch/batch.h"
#include "explain/explain.h"
#include "session/session.h"

namespace orvek {

// --explain=, --depth= and --format= into the options; after every
// argument, what they lack or what does not go with them.
void parse_explain_arg(const std::string& arg, BatchOptions& options);
void check_explain_args(BatchOptions& options);

// --explain on an open session: the tree on out. 0 when the cell is
// calculated, 1 when it is pending or failed, 2 when there is no such cell.
int explain_batch(const BatchOptions& options, Session& s, TextSink& out, TextSink& err);

// "FORM.CELL" (UTF-8) to a cell number; 0 when there is no such cell.
int cell_named(const TaxFile& tf, const std::string& form_dot_cell);

// Two parts: "comes from:" and the cell with its sources, "goes into:"
// and the cell with its dependents; two blanks a level.
std::string explain_text(const ExplainTree& tree);
// {"comes_from": NODE, "goes_into": NODE}, each node with its own fields
// and "sources" (the children) nested.
std::string explain_json(const ExplainTree& tree);

// One node's own JSON fields, without the braces and its children (the
// browser page carries the same).
std::string node_json_fields(const ExplainTree& tree, int node);

}  // namespace orvek
