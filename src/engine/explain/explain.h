// Why a figure is what it is: the tree of what a cell's value comes from
// (other cells to any depth, tax-table look-ups, register figures, loans
// and savings plans, dates and constants) and of what it goes into. The
// sources are what the evaluator itself reads while it evaluates the cell
// (equations/trace.h), so the tree cannot disagree with the figure. Reads
// only: nothing in the model, the register data or the file changes.
//
// Each cell is expanded once per tree: met again, it is a node that names
// the first one (same_as) instead, so the cost follows the nodes returned
// even where many cells read the same ones, and a cycle ends.
#pragma once

#include <string>
#include <vector>

#include "equations/evaluation.h"
#include "equations/trace.h"
#include "forms/tax_file.h"
#include "register/register_file.h"
#include "util/dates.h"

namespace orvek {

enum class SourceKind {
    Cell,
    Constant,   // a number (or Yes/No) written in the content
    Function,   // an @function, a tax-code sum or a bare category name
    Lookup,     // a tax-table look-up inside @lookup or @%lookup
    Category,   // a register category's amounts
    Account,    // a register account's balance
    Loan,       // a loan or savings plan
    Date,       // a date a figure was taken at
};

enum class CellStatus {
    Calculated,
    Pending,  // waits for a source that is pending, or was not calculated yet
    Failed,   // its evaluation fails: message says why
};

struct LookupFacts {
    std::string table;
    int table_number = 0;
    double amount = 0;      // the amount looked up
    int row_below = 0;      // 1-based rows interpolated between (equal: on a row)
    int row_above = 0;
    double taxable_below = 0, taxes_below = 0;
    double taxable_above = 0, taxes_above = 0;
};

struct MonthFigure {
    int month = 0;        // 1..12
    bool actual = false;  // the actual amount (else the budget's)
    char basis = 'A';     // 'A' actual, 'B' budget, 'D' budget less actual
    double amount = 0;    // dollars, with the entry's sign
};

struct CategoryFacts {
    std::string name;
    bool income = false;
    int record = 0;
    // 'T' the tax-year amount, else @category's 'A', 'B', 'D' or 'M'.
    char basis = 'T';
    int sign = 1;
    std::vector<MonthFigure> months;  // the months counted, in order
};

struct LoanFacts {
    std::string name;
    bool savings = false;
    int index = 0;  // 1..8
    double principal = 0, rate = 0, payment = 0;  // dollars; rate per cent a year
    int term = 0, payments_per_year = 0;
    int original_date = 0;
    int date = 0;  // the balance's date, or the first day of the interest's year
    int payments_made = 0;  // by the date
    // For interest: the payments before the date and by a year later.
    int payments_before = 0, payments_by_year_end = 0;
};

struct ExplainNode {
    SourceKind kind = SourceKind::Cell;
    int parent = -1;
    std::vector<int> children;
    int depth = 0;  // cells between it and the root

    // Every kind: the figure and how it shows.
    double value = 0;
    bool valued = false;  // value means something (not a Text cell, not pending)
    std::string text;     // constant: as written; function: the operand; date: what date it is

    // Cell.
    int cell = 0;
    std::string form, name;
    CellType type = CellType::DollarAmount;
    std::string content, display;
    CellStatus status = CellStatus::Calculated;
    std::string message;     // why it failed or what it waits for
    int same_as = -1;        // met before: the node where it is expanded
    bool cut = false;        // not expanded: the depth limit

    // Function.
    TraceFunction function = TraceFunction::If;
    int condition = -1;  // @if: 1 true, 0 false, -1 not reached

    LookupFacts lookup;
    CategoryFacts category;
    std::string account;
    LoanFacts loan;
    int date = 0;  // Date: the day number
};

struct ExplainTree {
    std::vector<ExplainNode> nodes;
    int comes_from = -1;  // the cell and its sources
    int goes_into = -1;   // the cell and its dependents
};

struct ExplainOptions {
    int depth = 0;  // cell levels expanded below the cell; 0: all
    bool sources = true;
    bool dependents = true;
};

// The explanation of cell n (none when n is no live cell). ctx is the
// open file's evaluation context; dates format today's date for Text cells.
ExplainTree explain_cell(EvaluationContext& ctx, DateContext& dates, int n, const ExplainOptions& options);

std::string function_name(TraceFunction function);
std::string iso_date(int day);
// "Form.CELL" of a cell node.
std::string qualified_name(const ExplainNode& node);
// One line for a node, the same in every front end: the text and JSON
// outputs, the browser page and the trace window show it.
std::string node_line(const ExplainTree& tree, int node);
// The value as the front ends print it: "2636.00", "1", or "" when none.
std::string value_text(const ExplainNode& node);

// The nodes in reading order (the node first, then each child's subtree),
// with their depth below `from`, without recursion.
std::vector<std::pair<int, int>> reading_order(const ExplainTree& tree, int from);

}  // namespace orvek
