// Evaluation of cell contents: the one entry evaluate_cell, the numeric
// evaluator and the context every scanning and evaluating step reports into.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "forms/tax_file.h"
#include "util/exact_amounts.h"
#include "util/user_io.h"

namespace orvek {

enum class EvaluationMode : int {
    Plain = 0,        // compute only; stop at the first operand that sets a flag
    Register = 1,     // compute and record references (with the cycle test)
    Unregister = -1,  // compute and remove the references
    Check = 2,        // try new content: go on after flags, both @if branches
};

struct EvaluationContext;
struct EvaluationTrace;
struct RegisterData;
struct DateContext;

// Where references met during an evaluation go. The dependents bookkeeping
// plugs in here; an empty hook records nothing.
struct ReferenceHooks {
    // A resolved cell reference of the current cell (only called in the
    // modes where that kind of reference is recorded).
    std::function<void(EvaluationContext&, int referenced_cell)> cell;
    // A tax table found by @lookup or @%lookup, in register and unregister mode.
    std::function<void(EvaluationContext&, int table)> table;
    // A register item found (category, tax code, account, loan), in every mode
    // but plain, after the current cell's register_linked has been set
    // (register, check) or cleared (unregister).
    std::function<void(EvaluationContext&)> register_item;
    // A referenced cell found pending (the evaluation waits), in every mode.
    // The recalculation uses it to know what a waiting cell waits for.
    std::function<void(EvaluationContext&, int pending_cell)> pending_read;
};

struct EvaluationContext {
    TaxFile* tax = nullptr;
    UserIo* io = nullptr;       // where messages go; null: nowhere
    int today = 0;              // day number, from the program state
    // The register figures, with the actual-month choice and the tax-year
    // amounts computed from it; null when TELMIR.REG was not read. Nothing
    // in it is changed but the loan status dates that balance_at moves.
    RegisterData* reg = nullptr;
    // The date order for dates typed into loan and savings functions; the
    // default order when null.
    const DateContext* dates = nullptr;
    ReferenceHooks references;
    // Told what each operand reads (equations/trace.h); null: nothing is
    // told. With a trace a plain evaluation also goes on past an operand
    // found pending, so that every source of a waiting cell is met.
    EvaluationTrace* trace = nullptr;

    // Set by evaluate_cell for each cell.
    int current_cell = 0;
    int current_form = 0;        // form_id
    CellType current_type = CellType::DollarAmount;
    bool report = false;
    EvaluationMode mode = EvaluationMode::Plain;

    // Dollar amounts held to the cent, and values compared, cut and rounded
    // as the decimals they stand for (util/exact_amounts.h): the settings
    // file's exact_cents, through SessionOptions.
    bool exact_cents = false;

    // References the cycle test refused while registering; a content whose
    // reference was refused cannot have a current value.
    int refused_references = 0;

    // Outcome flags: once set they stay set for the rest of the cell.
    bool error = false;
    bool waiting = false;

    // The recalculation's buffers between runs (a type of its own).
    std::shared_ptr<void> recalc_scratch;
    // A recalculation over most of the file keeps its compiled equations
    // for the next one. A run that recalculates once and leaves turns it
    // off: the programs would only take memory and their check time.
    bool keep_programs = true;
};

struct EvaluationOutcome {
    bool error = false;
    bool waiting = false;
};

// Evaluates cell n by its type and stores the value when no flag is set;
// otherwise marks the cell pending and sets the CALC flag. Never clears
// pending itself.
EvaluationOutcome evaluate_cell(EvaluationContext& ctx, int n, bool report, EvaluationMode mode);

// What evaluate_cell would store, without storing it or marking anything
// (in plain mode nothing else is written either). value holds the field of
// the cell's type; a Text cell has none.
struct ComputedCell {
    EvaluationOutcome outcome;
    bool valued = false;  // a value was computed (no flag, a numeric type)
    CellValue value;
};
ComputedCell compute_cell(EvaluationContext& ctx, int n, bool report, EvaluationMode mode);

// A numeric expression (a content, a group, an argument); 0 when a flag is set.
double evaluate_numeric(EvaluationContext& ctx, std::string_view text);
// One operand as cut out by scan_operand.
double evaluate_operand(EvaluationContext& ctx, std::string operand);

// Shown only when the context reports: the current cell's description
// followed by the text, cut to 160 characters.
void report_evaluation_error(EvaluationContext& ctx, std::string_view text);
// Shown whatever the report setting (table messages, cycle messages).
void show_evaluation_message(EvaluationContext& ctx, std::string_view text);

// "Cell: 'name' of Form: 'form'" padded to 31 characters, or with one blank.
std::string cell_description(const TaxFile& tf, int n);

// A divisor between -kSmallestDivisor and kSmallestDivisor is a division by zero.
constexpr double kSmallestDivisor = 0.000001;

// Whole-number conversions the cell types use: truncation toward zero, then
// the low 16 bits as a signed integer (40000 -> -25536).
int16_t to_int16_truncated(double v);
// The same of the decimal v stands for when exact (exact cents).
inline int16_t whole_part(double v, bool exact) { return to_int16_truncated(exact ? exact_decimal(v) : v); }
// Round half away from zero to whole dollars.
double round_to_dollars(double v);
// A double narrowed to a stored Dollar amount (out of range: the largest float).
float to_stored_amount(double v);

// Whether a Number cell can hold v: its whole part within -32768..32767.
// A Number never keeps a wrapped value; one outside fails its evaluation.
bool fits_number(double v);
// What such a failure says after the cell's description.
std::string number_range_message(double v);

// How a value is stored: rounded to whole dollars (rounds_off of the
// cell's form, for a Dollar amount) and with exact cents.
struct StoreRule {
    bool round_off = false;
    bool exact_cents = false;
};

// The one rule for storing an evaluated value v in a Dollar amount, Number
// or Yes/no cell: a Dollar amount is rounded to whole dollars when
// round_off and kept as a single, or with exact cents to the cent; a
// Number keeps its whole part; a Yes/no 1 when the low 16 bits of that are
// not 0. With exact cents the whole parts are those of the decimal v
// stands for. False, with nothing stored, for a Number that does not fit.
bool store_evaluated_value(CellValue& value, CellType type, double v, StoreRule rule);

// A comparison of an @if condition: true when the sign of left - right is
// one the operator takes ("=" 1, ">" 2, "<" 4), as decimals when exact.
inline bool comparison_holds(double left, double right, unsigned accepted, bool exact) {
    if (exact) {
        const int c = compare_exact(left, right);
        return (c == 0 && (accepted & 1)) || (c == 1 && (accepted & 2)) || (c == -1 && (accepted & 4));
    }
    const double d = left - right;
    return (d == 0 && (accepted & 1)) || (d > 0 && (accepted & 2)) || (d < 0 && (accepted & 4));
}

// The value a reference to cell c reads, widened to double (Text reads 0).
double stored_value(const Cell& c);

}  // namespace orvek
