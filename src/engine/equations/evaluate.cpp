// evaluate_cell, the numeric evaluator with its two reduction passes, and
// the operand evaluator.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "equations/compiled.h"
#include "equations/evaluation.h"
#include "equations/functions.h"
#include "equations/register_functions.h"
#include "equations/scanner.h"
#include "equations/trace.h"
#include "forms/names.h"
#include "util/exact_amounts.h"

namespace orvek {

namespace {

constexpr size_t kMessageLimit = 160;

bool flagged(const EvaluationContext& ctx) { return ctx.error || ctx.waiting; }

// A simple operand that is a number or a name, as the division message shows it.
bool is_number_or_name(const ScannedOperand& operand) {
    if (operand.group) return false;
    std::string_view text = operand.text;
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    return text.empty() || (text[0] != '@' && text[0] != '\\');
}

// Closes the gap after entry i has taken in the value of entry i + 1: entry i inherits the
// operator that followed the absorbed value, and everything later moves down one place. For 2+3*4,
// reducing at i = 1 leaves the values 2 and 12, with '+' still between them. Needs i + 1 < k.
void remove_entry(double* value, char* op, int& k, int i) {
    op[i] = op[i + 1];
    for (int m = i + 1; m + 1 < k; ++m) {
        value[m] = value[m + 1];
        op[m] = op[m + 1];
    }
    --k;
}

}  // namespace

// NaN and the infinities give 0, because the remainder and the integer casts below need a finite
// value. The remainder is first brought into 0..65535, so -1.5 becomes -1, then 65535, and reads
// back as -1.
int16_t to_int16_truncated(double v) {
    if (!std::isfinite(v)) return 0;
    double whole = std::fmod(std::trunc(v), 65536.0);  // exact for every finite double
    if (whole < 0) whole += 65536.0;
    auto bits = static_cast<uint16_t>(static_cast<uint32_t>(whole));
    return static_cast<int16_t>(bits);
}

double round_to_dollars(double v) {
    // Half is added away from zero and the fraction then cut: 2.5 goes through 3.0 to 3, and -2.5
    // through -3.0 to -3. The range test below keeps the value well inside what int64_t holds; NaN
    // fails it and reaches std::trunc.
    const double shifted = v > 0 ? v + 0.5 : v - 0.5;
    // The integer conversion is std::trunc without a library call; the
    // sign is put back so that -0.3 still gives -0.
    if (shifted > -9.0e15 && shifted < 9.0e15)
        return std::copysign(static_cast<double>(static_cast<int64_t>(shifted)), shifted);
    return std::trunc(shifted);
}

float to_stored_amount(double v) {
    // NaN has to be caught first, since it would pass both range tests. The clamps then keep the
    // cast within float's range, infinities included.
    if (std::isnan(v)) return 0.0f;
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

// The bounds are open and one beyond the 16-bit range because the fraction is cut on storing:
// 32767.9 fits and is kept as 32767, and -32768.9 as -32768, but 32768 does not fit.
bool fits_number(double v) {
    // NaN fails both tests.
    return v > -32769.0 && v < 32768.0;
}

std::string number_range_message(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return std::string("Value ") + text + " is outside the range of a Number cell, -32768 to 32767.";
}

bool store_evaluated_value(CellValue& value, CellType type, double v, StoreRule rule) {
    if (type == CellType::DollarAmount) {
        if (rule.exact_cents) {
            value.amount = exact_amount(v, rule.round_off);
        } else {
            if (rule.round_off) v = round_to_dollars(v);
            value.amount = to_stored_amount(v);
        }
        return true;
    }
    // Done before the range test, so that the test and the cut below see the same decimal.
    if (rule.exact_cents) v = exact_decimal(v);
    if (type == CellType::Number) {
        if (!fits_number(v)) return false;
        value.whole = to_int16_truncated(v);
    } else {
        // The fraction is cut before the test for zero, so 0.9 stores 0; 65536 also stores 0,
        // because its low 16 bits are empty.
        value.whole = to_int16_truncated(v) != 0 ? 1 : 0;
    }
    return true;
}

double stored_value(const Cell& c) {
    switch (cell_type(c)) {
        case CellType::DollarAmount: return c.value.amount;
        case CellType::Number: return c.value.whole;
        case CellType::YesNo:
        case CellType::CheckMark: return c.value.whole != 0 ? 1.0 : 0.0;
        default: return 0.0;
    }
}

std::string cell_description(const TaxFile& tf, int n) {
    const Cell* cell = cell_at(tf, n);
    std::string text = "Cell: '" + (cell ? cell->rec.name : std::string()) + "' of Form: '" +
                       (cell ? form_name_of(tf, cell->rec.form_id) : std::string()) + "'";
    // A text of 29 characters gets two blanks and one of 30 gets one, so the result ends in a
    // blank at any length. The messages append their own text directly after it.
    if (text.size() < 30)
        text.resize(31, ' ');
    else
        text.push_back(' ');
    return text;
}

void show_evaluation_message(EvaluationContext& ctx, std::string_view text) {
    if (ctx.io != nullptr) ctx.io->error(text);
}

// Only shows the message; it leaves ctx.error alone, so a caller that wants the evaluation to fail
// sets the flag itself. It depends on ctx.current_cell, which compute_cell sets before evaluating.
void report_evaluation_error(EvaluationContext& ctx, std::string_view text) {
    if (!ctx.report) return;
    std::string message = cell_description(*ctx.tax, ctx.current_cell);
    message.append(text);
    if (message.size() > kMessageLimit) message.resize(kMessageLimit);
    show_evaluation_message(ctx, message);
}

// Reads the text into a flat list of values, each with the operator that follows it, then reduces
// the list in two passes. Groups are evaluated by recursion through the same context, so a flag
// set inside a group also ends the expression around it with 0.
double evaluate_numeric(EvaluationContext& ctx, std::string_view text) {
    std::string rest(trim_blanks(text));
    if (!rest.empty() && rest[0] == '=') rest = std::string(trim_left(std::string_view(rest).substr(1)));
    if (rest.empty()) return 0.0;
    const std::string expression = rest;
    const bool plain = ctx.mode == EvaluationMode::Plain;
    // A traced evaluation meets every source of a waiting cell.
    const bool stop_at_waiting = plain && ctx.trace == nullptr;

    double value[kMaxOperands];
    char op[kMaxOperands];
    int k = 0;
    ScannedOperand operand;
    ScannedOperand last;
    while (scan_operand(ctx, rest, operand)) {
        // Outside plain mode the scan runs on to the end of the text after an error, but nothing
        // further is evaluated.
        if (ctx.error) {
            if (plain) break;
            continue;  // later operands are only scanned
        }
        // Tested before the store, since value and op have exactly kMaxOperands places.
        if (k == kMaxOperands) {
            report_evaluation_error(ctx, "Too many operands in one expression (at most 20 between parentheses).");
            ctx.error = true;
            if (plain) break;
            continue;
        }
        double v = operand.group ? evaluate_numeric(ctx, operand.text) : evaluate_operand(ctx, operand.text);
        if (operand.negate_group) v = -v;
        value[k] = v;
        op[k] = operand.op;
        ++k;
        last = operand;
        // Waiting alone does not stop the other modes, so references in later operands are still
        // met and passed to the hooks.
        if (plain && (ctx.error || (ctx.waiting && stop_at_waiting))) break;
    }
    if (flagged(ctx)) return 0.0;

    // The first pass takes * and /, the second + and -, which gives the usual precedence. i stays
    // put after a reduction, so equal operators group from the left: 8/4/2 becomes 2/2 and then 1.
    for (int pass = 0; pass < 2; ++pass) {
        const char a = pass == 0 ? '*' : '+';
        const char b = pass == 0 ? '/' : '-';
        int i = 0;
        while (i < k - 1) {
            if (op[i] == a) {
                value[i] = pass == 0 ? value[i] * value[i + 1] : value[i] + value[i + 1];
            } else if (op[i] == b) {
                if (pass == 1) {
                    value[i] = value[i] - value[i + 1];
                } else if (value[i + 1] > -kSmallestDivisor && value[i + 1] < kSmallestDivisor) {
                    // A division by zero is reported but sets no flag: the quotient counts as 0
                    // and the expression goes on, so 5/0+3 gives 3.
                    report_evaluation_error(ctx, "Illegal division by zero: " +
                                                     (is_number_or_name(last) ? last.text : expression));
                    value[i] = 0.0;
                } else {
                    value[i] = value[i] / value[i + 1];
                }
            } else {
                ++i;
                continue;
            }
            remove_entry(value, op, k, i);
        }
    }
    // A dangling operator after the last value ("5+") is ignored, as files
    // written before rely on.
    if (k == 1) return value[0];
    // Reached when no operand was scanned, or when an operator other than the four is left between
    // two values.
    report_evaluation_error(ctx, "Internal error evaluating numeric expression.");
    ctx.error = true;
    return 0.0;
}

// Tries the readings of an operand in a fixed order: special function, tax-code sum, number, cell,
// category. The first that succeeds sets done and shuts out the rest, so text accepted as a number
// is never looked up as a cell name. A leading minus is taken off first and applied to the result.
double evaluate_operand(EvaluationContext& ctx, std::string operand) {
    bool negate = false;
    if (!operand.empty() && operand[0] == '-') {
        negate = true;
        operand.erase(0, 1);
    }
    double v = 0.0;
    bool done = false;
    if (!operand.empty() && operand[0] == '@') {
        // A function that reports itself not handled leaves done false, and the operand goes on to
        // the later readings.
        bool handled = false;
        v = evaluate_special_function(ctx, operand, handled);
        done = handled;
    }
    if (!done && !operand.empty() && operand[0] == '\\') {
        // A tax-code sum never fails the expression.
        bool error = ctx.error, waiting = ctx.waiting;
        v = tax_code_sum(ctx, std::string_view(operand).substr(1));
        ctx.error = error;
        ctx.waiting = waiting;
        done = true;
    }
    if (!done && is_number_text(operand)) {
        v = read_number(operand);
        if (ctx.trace) ctx.trace->constant(operand, v);
        done = true;
    }
    if (!done) {
        int c = resolve_cell_reference(ctx, operand);
        const Cell* cell = c > 0 ? cell_at(*ctx.tax, c) : nullptr;
        if (cell != nullptr) {
            if (ctx.trace) ctx.trace->cell(c);
            if (cell->pending) {
                // v stays 0 here; the waiting flag makes evaluate_numeric discard the result.
                ctx.waiting = true;
                if (ctx.references.pending_read) ctx.references.pending_read(ctx, c);
            } else {
                v = stored_value(*cell);
                if (cell_type(*cell) == CellType::Text)
                    report_evaluation_error(ctx, " references a non-numeric cell " + cell_description(*ctx.tax, c) +
                                                     "- value assumed to be 0.");
            }
            // The reference is handed on even when the cell is pending, so the recorded lists do
            // not depend on which values are current. Check mode records none.
            if ((ctx.mode == EvaluationMode::Register || ctx.mode == EvaluationMode::Unregister) &&
                ctx.references.cell)
                ctx.references.cell(ctx, c);
            done = true;
        }
    }
    if (!done) done = bare_category_value(ctx, operand, v);
    if (!done) {
        ctx.error = true;
        report_evaluation_error(ctx, "Can't find: '" + operand + "'.");
    }
    return negate ? -v : v;
}

// Clears the flags and sets the context's per-cell fields before evaluating, so nothing carries
// over from the previous cell. A missing cell returns an error without touching those fields.
ComputedCell compute_cell(EvaluationContext& ctx, int n, bool report, EvaluationMode mode) {
    ctx.error = false;
    ctx.waiting = false;
    ComputedCell out;
    TaxFile& tf = *ctx.tax;
    const Cell* cell = cell_at(tf, n);
    if (cell == nullptr) {
        out.outcome = {true, false};
        return out;
    }
    ctx.current_cell = n;
    ctx.current_form = cell->rec.form_id;
    ctx.current_type = cell_type(*cell);
    ctx.report = report;
    ctx.mode = mode;

    const std::string content = cell->rec.content;
    switch (ctx.current_type) {
        case CellType::DollarAmount:
        case CellType::Number:
        case CellType::YesNo: {
            double v = 0.0;
            if (!check_parentheses(ctx, content))
                ctx.error = true;
            else
                v = evaluate_numeric(ctx, content);
            // Leaves valued false, so evaluate_cell keeps the cell's old value.
            if (flagged(ctx)) break;
            // The evaluation may have changed other cells' lists, never this pointer.
            cell = cell_at(tf, n);
            if (cell == nullptr) break;
            const StoreRule rule{ctx.current_type == CellType::DollarAmount && rounds_off(tf, cell->rec.form_id),
                                 ctx.exact_cents};
            if (store_evaluated_value(out.value, ctx.current_type, v, rule)) {
                out.valued = true;
            } else {
                report_evaluation_error(ctx, number_range_message(ctx.exact_cents ? exact_decimal(v) : v));
                ctx.error = true;
            }
            break;
        }
        case CellType::CheckMark:
            out.valued = true;
            // A check mark's content is not evaluated as an expression: any first character but a
            // blank counts as checked.
            out.value.whole = (!content.empty() && content[0] != ' ') ? 1 : 0;
            break;
        default:  // Text (and an unknown type byte): the content is the value
            break;
    }
    out.outcome = {ctx.error, ctx.waiting};
    return out;
}

EvaluationOutcome evaluate_cell(EvaluationContext& ctx, int n, bool report, EvaluationMode mode) {
    TaxFile& tf = *ctx.tax;
    if (cell_at(tf, n) == nullptr) {
        ctx.error = false;
        ctx.waiting = false;
        return {true, false};  // no such cell: nothing to store
    }
    const ComputedCell computed = compute_cell(ctx, n, report, mode);
    // Only the field belonging to the cell's type is written, and the cell is looked up again
    // after the evaluation.
    if (computed.valued) {
        if (Cell* cell = cell_at(tf, n)) {
            if (ctx.current_type == CellType::DollarAmount)
                cell->value.amount = computed.value.amount;
            else
                cell->value.whole = computed.value.whole;
        }
    }
    // Covers both errors and waiting: the cell keeps its earlier value but is marked pending, so
    // cells that refer to it wait as well.
    if (flagged(ctx)) {
        if (Cell* c = cell_at(tf, n)) c->pending = true;
        tf.calc = true;
    }
    return computed.outcome;
}

}  // namespace orvek
