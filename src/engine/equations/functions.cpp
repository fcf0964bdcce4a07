// The @function dispatcher, @if with conditions and yes/no items, the table
// lookups, and the text a Text cell shows.
#include "equations/functions.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "equations/register_functions.h"
#include "equations/scanner.h"
#include "equations/trace.h"
#include "forms/names.h"
#include "tables/tax_table.h"

namespace orvek {

namespace {

// The modes other than Plain go through an equation to meet its references, so they must also
// visit parts whose value is not needed, such as the branch an @if did not choose.
bool records_references(EvaluationMode mode) { return mode != EvaluationMode::Plain; }

bool is_comparison(char c) { return c == '>' || c == '<' || c == '='; }

bool flagged(const EvaluationContext& ctx) { return ctx.error || ctx.waiting; }

// Every argument of the list as scan_argument takes them; false (the
// error flag set by the scan) when a @text_cell argument failed.
bool scan_arguments(EvaluationContext& ctx, std::string list, std::vector<std::string>& arguments) {
    // The list is taken by value because each scan cuts the argument it returns off the front; the
    // caller's text stays whole for its messages.
    std::string argument;
    while (scan_argument(ctx, list, argument)) arguments.push_back(argument);
    // The loop ends both at the end of the list and at a failed argument, and the error flag is
    // what tells the two apart.
    return !ctx.error;
}

// Each argument evaluated in turn, as the operands of an expression are: a
// plain evaluation stops at the first that sets a flag, the other modes go
// on so that every reference is met. Flagged: the values are not used.
std::vector<double> evaluate_arguments(EvaluationContext& ctx, const std::vector<std::string>& arguments) {
    std::vector<double> values;
    for (const std::string& argument : arguments) {
        // The value is stored before the flags are tested, so a stopped evaluation returns fewer
        // values than arguments. Callers must test flagged() before they index the result.
        values.push_back(evaluate_numeric(ctx, argument));
        if (flagged(ctx) && ctx.mode == EvaluationMode::Plain) break;
    }
    return values;
}

// Fifteen significant digits hide binary noise: 2.5 prints as "2.5", and the sum 0.1 + 0.2 as
// "0.3".
std::string number_text(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

}  // namespace

double evaluate_min_max(EvaluationContext& ctx, const std::string& arguments, bool maximum) {
    const char* name = maximum ? "@max" : "@min";
    std::vector<std::string> list;
    // No message here: the scan that failed has already set the error flag.
    if (!scan_arguments(ctx, arguments, list)) return 0.0;
    if (list.size() < 2) {
        report_evaluation_error(ctx, std::string(name) + "() function requires two or more arguments separated by commas.");
        ctx.error = true;
        return 0.0;
    }
    const std::vector<double> values = evaluate_arguments(ctx, list);
    // This test has to precede values[0] and the loop, since a waiting or failed argument leaves
    // values that mean nothing.
    if (flagged(ctx)) return 0.0;
    // The first of equal values wins; equal as decimals with exact cents.
    const unsigned beats = maximum ? 2u : 4u;
    // beats uses the operator bits of evaluate_condition, 2 for ">" and 4 for "<". For @max(3, 7,
    // 7) the result starts at 3, the first 7 replaces it, and the second does not because it is
    // not greater.
    double result = values[0];
    for (size_t i = 1; i < values.size(); ++i)
        if (comparison_holds(values[i], result, beats, ctx.exact_cents)) result = values[i];
    return result;
}

double round_to_places(double v, int decimals, bool exact) {
    static constexpr double kScale[] = {1.0, 10.0, 100.0};
    static constexpr int64_t kUnit[] = {kMillionthsPerDollar, 100000, kMillionthsPerCent};
    // Clamping keeps the index inside both tables: -1 counts as 0 and 5 as 2. evaluate_round
    // rejects such values before it calls, so this matters to other callers.
    decimals = decimals < 0 ? 0 : decimals > 2 ? 2 : decimals;
    int64_t m = 0;
    // An amount that to_millionths cannot convert falls through to the binary rounding below.
    if (exact && to_millionths(v, m)) {
        const double units = static_cast<double>(round_millionths(m, kUnit[decimals]));
        // An integer has no negative zero, so copysign puts the sign back: -0.4 rounds to 0 units
        // and returns -0.0.
        return decimals == 0 ? std::copysign(units, v) : units / kScale[decimals];
    }
    if (decimals == 0) return round_to_dollars(v);
    // Scaling up makes the wanted place the units place: 2.25 to one decimal becomes 22.5, rounds
    // to 23 and returns 2.3.
    return round_to_dollars(v * kScale[decimals]) / kScale[decimals];
}

double evaluate_round(EvaluationContext& ctx, const std::string& arguments) {
    std::vector<std::string> list;
    if (!scan_arguments(ctx, arguments, list)) return 0.0;
    if (list.empty() || list.size() > 2) {
        report_evaluation_error(ctx, "@round() function requires one or two arguments: @round(amount) or "
                                     "@round(amount, decimals).");
        ctx.error = true;
        return 0.0;
    }
    const std::vector<double> values = evaluate_arguments(ctx, list);
    if (flagged(ctx)) return 0.0;
    int decimals = 0;
    if (values.size() == 2) {
        // With exact cents the count is read as the decimal it stands for, so a computed 2 that
        // carries binary noise can still match below.
        const double n = ctx.exact_cents ? exact_decimal(values[1]) : values[1];
        // Comparing with the three allowed values also refuses fractions such as 1.5 and a NaN, so
        // the cast to int below loses nothing.
        if (n != 0 && n != 1 && n != 2) {
            report_evaluation_error(ctx, "@round() function: decimals must be 0, 1 or 2, not " + number_text(n) + ".");
            ctx.error = true;
            return 0.0;
        }
        decimals = static_cast<int>(n);
    }
    return round_to_places(values[0], decimals, ctx.exact_cents);
}

namespace {

// operand must already hold the argument list alone, as classify_special_function leaves it. Only
// the two lookups can change handled; the other cases leave it as the caller set it.
double special_function_value(EvaluationContext& ctx, SpecialFunction code, std::string& operand, bool& handled) {
    switch (code) {
        case SpecialFunction::None: return 0.0;  // classify has set error
        case SpecialFunction::If: return evaluate_if(ctx, operand);
        case SpecialFunction::Lookup: return evaluate_table_function(ctx, operand, false, handled);
        case SpecialFunction::PercentLookup: return evaluate_table_function(ctx, operand, true, handled);
        case SpecialFunction::Min: return evaluate_min_max(ctx, operand, false);
        case SpecialFunction::Max: return evaluate_min_max(ctx, operand, true);
        case SpecialFunction::Round: return evaluate_round(ctx, operand);
        default: return evaluate_register_function(ctx, code, operand);
    }
}

// The default stands for SavingsInterest, so a function added to SpecialFunction needs its own
// case here or it is traced under that name. None does not get this far, because
// evaluate_special_function returns first.
TraceFunction traced(SpecialFunction code) {
    switch (code) {
        case SpecialFunction::If: return TraceFunction::If;
        case SpecialFunction::Lookup: return TraceFunction::Lookup;
        case SpecialFunction::PercentLookup: return TraceFunction::PercentLookup;
        case SpecialFunction::Category: return TraceFunction::Category;
        case SpecialFunction::Income: return TraceFunction::Income;
        case SpecialFunction::Expense: return TraceFunction::Expense;
        case SpecialFunction::Balance: return TraceFunction::Balance;
        case SpecialFunction::LoanBalance: return TraceFunction::LoanBalance;
        case SpecialFunction::LoanInterest: return TraceFunction::LoanInterest;
        case SpecialFunction::SavingsBalance: return TraceFunction::SavingsBalance;
        case SpecialFunction::Min: return TraceFunction::Min;
        case SpecialFunction::Max: return TraceFunction::Max;
        case SpecialFunction::Round: return TraceFunction::Round;
        default: return TraceFunction::SavingsInterest;
    }
}

}  // namespace

double evaluate_special_function(EvaluationContext& ctx, std::string& operand, bool& handled) {
    handled = true;
    // operand is passed on by reference, so the evaluation sees the argument list that
    // classification left in it.
    if (ctx.trace == nullptr) return special_function_value(ctx, classify_special_function(ctx, operand), operand, handled);
    // Classification cuts the function name off operand, so the trace needs this copy of the text
    // as written.
    const std::string written = operand;
    SpecialFunction code = classify_special_function(ctx, operand);
    // Returning before open keeps open and close paired; whatever the arguments trace falls
    // between the two.
    if (code == SpecialFunction::None) return 0.0;
    ctx.trace->open(traced(code), written);
    double v = special_function_value(ctx, code, operand, handled);
    ctx.trace->close(ctx.error || ctx.waiting ? 0.0 : v);
    return v;
}

double evaluate_table_function(EvaluationContext& ctx, const std::string& arguments, bool percent, bool& handled) {
    handled = true;
    // This refusal leaves the error flag alone: handled set to false tells the caller to read the
    // text as a plain operand instead.
    if (ctx.current_type != CellType::DollarAmount) {
        report_evaluation_error(ctx, "Table lookup permitted only in Dollar Amt fields");
        handled = false;
        return 0.0;
    }
    std::string list = arguments, name, amount;
    bool have_name = scan_argument(ctx, list, name);
    // Both scans run before either result is tested. Arguments after the second are not looked at.
    bool have_amount = scan_argument(ctx, list, amount);
    if (!have_name || !have_amount) {
        report_evaluation_error(ctx, "@[%]lookup function: '" + arguments + "' requires two arguments.");
        ctx.error = true;
        return 0.0;
    }
    std::string table_name(trim_blanks(name));
    TaxFile& tf = *ctx.tax;
    int t = find_tax_table(tf, table_name);
    // The table is recorded before the amount is evaluated, so the reference is kept even when the
    // amount waits or fails.
    if (t > 0 && (ctx.mode == EvaluationMode::Register || ctx.mode == EvaluationMode::Unregister) &&
        ctx.references.table)
        ctx.references.table(ctx, t);
    double x = evaluate_numeric(ctx, amount);
    if (ctx.trace && !ctx.error && !ctx.waiting) ctx.trace->table(t, x);
    if (ctx.error || ctx.waiting) return 0.0;
    // A missing table is reported only once the amount has a value, so a cell that is still
    // waiting does not show this message.
    if (t == 0) {
        report_evaluation_error(ctx, "Could not find tax table: " + table_name);
        ctx.error = true;
        return 0.0;
    }
    MessageSink show = [&ctx](std::string_view text) { show_evaluation_message(ctx, text); };
    double v = lookup_taxes(tf, t, x, ctx.error, show, ctx.exact_cents);
    // @%lookup runs the tax lookup first as well. An error there ends the evaluation, otherwise
    // the bracket replaces the tax as the result.
    if (percent && !ctx.error) v = lookup_bracket(tf, t, x, ctx.error, show, ctx.exact_cents);
    return ctx.error ? 0.0 : v;
}

double evaluate_if(EvaluationContext& ctx, std::string arguments) {
    std::string condition, if_true, if_false;
    bool found = scan_argument(ctx, arguments, condition);
    // The scan stands to the left of && so that it runs even when an earlier one failed.
    found = scan_argument(ctx, arguments, if_true) && found;
    found = scan_argument(ctx, arguments, if_false) && found;
    if (!found) {
        report_evaluation_error(ctx, "@if() function requires three arguments separated by commmas.");
        ctx.error = true;
        return 0.0;
    }
    bool c = evaluate_condition(ctx, condition);
    if (ctx.trace) ctx.trace->condition(c);
    const std::string& chosen = c ? if_true : if_false;
    const std::string& other = c ? if_false : if_true;
    // In a Yes/No or Check Mark cell the branches are yes/no items rather than expressions; the
    // condition is numeric in either case.
    bool yes_no = ctx.current_type == CellType::YesNo || ctx.current_type == CellType::CheckMark;
    auto branch = [&](const std::string& text) {
        return yes_no ? evaluate_yes_no_item(ctx, text) : evaluate_numeric(ctx, text);
    };
    // In Plain mode only this branch is evaluated, so a pending cell in the other one does not
    // make this cell wait.
    double result = branch(chosen);
    if (records_references(ctx.mode)) branch(other);  // its flags count, its references are met
    return result;
}

bool evaluate_condition(EvaluationContext& ctx, std::string_view text) {
    size_t split = 0;
    while (split < text.size() && !is_comparison(text[split])) ++split;
    std::string_view left = text.substr(0, split);
    std::string rest(text.substr(split));
    // Without an operator the whole part decides: 1.5 is true, 0.75 is false.
    if (rest.empty()) return whole_part(evaluate_numeric(ctx, left), ctx.exact_cents) != 0;

    // Every ">" anywhere takes one character off the front, then "<", then "=":
    // "a >= b" gives ">=" and leaves "b".
    unsigned accepted = 0;  // 1 "=", 2 ">", 4 "<"
    for (char wanted : {'>', '<', '='}) {
        // Traced for "a <> b": the search for ">" removes "<" and then ">", adding 4 and 2, and
        // leaves " b". The mask 6 accepts less or greater, that is, not equal. For ">=" the bits
        // are 2 and 1, giving 3.
        while (rest.find(wanted) != std::string::npos) {
            accepted |= rest[0] == '=' ? 1u : rest[0] == '>' ? 2u : rest[0] == '<' ? 4u : 0u;
            rest.erase(0, 1);
        }
    }
    double l = evaluate_numeric(ctx, left);
    // The right side is evaluated even if the left set a flag, so its references are met too. The
    // result means something only when neither flag is set.
    double r = evaluate_numeric(ctx, rest);
    return comparison_holds(l, r, accepted, ctx.exact_cents);
}

double evaluate_yes_no_item(EvaluationContext& ctx, std::string item) {
    double v = 0.0;
    bool negate = false;
    if (!item.empty() && item[0] == '-') {
        negate = true;
        item.erase(0, 1);
    }
    if (!item.empty() && item[0] == '@') {
        report_evaluation_error(ctx, "@function encountered where simple yes/no expected.");
        ctx.error = true;
    } else if (agrees_over_shorter("YES", item)) {
        // The constants are tried before cell names, so an item that agrees with YES or NO is not
        // looked up as a cell.
        v = 1.0;
        if (ctx.trace) ctx.trace->constant(item, v);
    } else if (agrees_over_shorter("NO", item)) {
        v = 0.0;
        if (ctx.trace) ctx.trace->constant(item, v);
    } else {
        int c = resolve_cell_reference(ctx, item);
        const Cell* cell = c > 0 ? cell_at(*ctx.tax, c) : nullptr;
        if (cell != nullptr && ctx.trace) ctx.trace->cell(c);
        if (cell == nullptr) {
            report_evaluation_error(ctx, "Can't find yes/no value " + item);
            ctx.error = true;
        } else if (cell->pending) {
            // Recorded too, so that the pending cell marks this one when it changes.
            ctx.waiting = true;
            // This hook runs in Plain mode too: recalculation uses it to note which cells a
            // waiting evaluation depends on, and tries again once one of them is calculated.
            if (ctx.references.pending_read) ctx.references.pending_read(ctx, c);
            if (records_references(ctx.mode) && ctx.references.cell) ctx.references.cell(ctx, c);
        } else if (cell_type(*cell) != CellType::YesNo && cell_type(*cell) != CellType::CheckMark) {
            report_evaluation_error(ctx, "Contains item which is not valid yes/no item.");
            ctx.error = true;
        } else {
            // Any nonzero whole part becomes exactly 1.0, so a negated item yields -1.0 whatever
            // number the cell holds.
            v = cell->value.whole != 0 ? 1.0 : 0.0;
            if (records_references(ctx.mode) && ctx.references.cell) ctx.references.cell(ctx, c);
        }
    }
    return negate ? -v : v;
}

bool shows_today(std::string_view content) {
    // Testing the first character first spares ordinary text the upper-case copy.
    return !content.empty() && content[0] == '@' && upper_ascii(content).find("@TOD") != std::string::npos;
}

std::string text_cell_display(std::string_view content, int width,
                              const std::function<std::string(int style)>& format_today) {
    if (!shows_today(content)) return std::string(content);
    std::string date = format_today ? format_today(20) : std::string();
    // The cast keeps the comparison signed, so a negative width counts as too narrow rather than
    // as a huge number.
    if (static_cast<int>(date.size()) <= width) return date;
    // Reaching a call here means the long date was not empty, so format_today is set. If the long
    // date does not fit, width 10 takes style 8, width 7 takes style 6 and width 4 shows "****".
    if (width >= 8) return format_today(8);
    if (width >= 6) return format_today(6);
    // A negative width must become 0, since as a string length it would convert to an enormous
    // count.
    return std::string(width > 0 ? width : 0, '*');
}

}  // namespace orvek
