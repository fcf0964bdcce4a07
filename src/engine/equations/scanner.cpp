/*
 * Takes equation text apart from its front, so that a caller can loop on one string that shrinks
 * until it is empty. scan_operand removes an operand and has scan_operator remove what follows it;
 * a group comes back without its parentheses, ready to be scanned as an expression of its own. An
 * operand that starts with "@" is reduced by classify_special_function to the argument list that
 * scan_argument then consumes piece by piece. Errors are reported through the context, and most of
 * them also set ctx.error.
 */
#include "equations/scanner.h"

#include "equations/trace.h"
#include "forms/names.h"

namespace orvek {

namespace {

bool is_operator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

void drop_leading_blanks(std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    text.erase(0, i);
}

void drop_trailing_blanks(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
}

bool is_recorded_mode(EvaluationMode mode) { return mode != EvaluationMode::Plain; }

struct FunctionName {
    const char* prefix;
    SpecialFunction code;
};

// Tried in this order; the first that agrees over the shorter length wins.
constexpr FunctionName kFunctions[] = {
    {"@if(", SpecialFunction::If},
    {"@loo", SpecialFunction::Lookup},
    {"@cat", SpecialFunction::Category},
    {"@inc", SpecialFunction::Income},
    {"@exp", SpecialFunction::Expense},
    {"@bal", SpecialFunction::Balance},
    {"@%lo", SpecialFunction::PercentLookup},
    {"@loan_b", SpecialFunction::LoanBalance},
    {"@loan_i", SpecialFunction::LoanInterest},
    {"@savings_b", SpecialFunction::SavingsBalance},
    {"@savings_i", SpecialFunction::SavingsInterest},
    // Whole names with their parenthesis, after every other: no content
    // that evaluated before begins with them.
    {"@min(", SpecialFunction::Min},
    {"@max(", SpecialFunction::Max},
    {"@round(", SpecialFunction::Round},
};

}  // namespace

// Sets no error flag itself, so the caller has to act on the false return.
bool check_parentheses(EvaluationContext& ctx, std::string_view content) {
    long open = 0, close = 0;
    for (char c : content) {
        if (c == '(') ++open;
        if (c == ')') ++close;
    }
    if (open == close) return true;
    report_evaluation_error(ctx, "Unmatched parentheses in expression");
    return false;
}

bool scan_operator(EvaluationContext& ctx, std::string& text, char& op) {
    op = kNoOperator;
    drop_leading_blanks(text);
    if (text.empty()) return true;
    char c = text[0];
    text.erase(0, 1);
    // Blanks after the operator go too: "a + - b" is then caught as two operators, and the next
    // operand starts at its first character, where scan_operand looks for "-", "(" or "@".
    drop_leading_blanks(text);
    // A sign is refused right after an operator: "2*-3" is an error, while "2*(-3)" scans, because
    // the group's inside starts with its own minus.
    if (!text.empty() && is_operator(text[0])) {
        report_evaluation_error(ctx, "Consecutive operators found - cannot evaluate expression.");
        ctx.error = true;
        text.erase(0, 1);
        return false;
    }
    // Any other character after an operand is dropped: "(a)b" reads as (a).
    if (is_operator(c)) op = c;
    return true;
}

bool scan_operand(EvaluationContext& ctx, std::string& text, ScannedOperand& out) {
    out = ScannedOperand{};
    if (text.empty()) return false;
    bool minus = false;
    if (text[0] == '-') {
        minus = true;
        text.erase(0, 1);
    }
    if (!text.empty() && (text[0] == '(' || text[0] == '@')) {
        // Counting depth keeps nested parentheses and the operators in them together:
        // "@max(a,(b+c))*2" gives the operand "@max(a,(b+c))" and the operator "*".
        long depth = 0;
        size_t end = std::string::npos;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '(') ++depth;
            if (text[i] == ')') {
                --depth;
                if (depth == 0) {
                    end = i;
                    break;
                }
            }
        }
        if (end == std::string::npos) return false;  // unclosed: nothing more at this level
        std::string operand = text.substr(0, end + 1);
        text.erase(0, end + 1);
        // Only a group loses its parentheses here; an @function keeps them, because
        // classify_special_function checks for the closing one.
        if (operand[0] == '(') {
            out.group = true;
            out.text = operand.substr(1, operand.size() - 2);
        } else {
            out.text = std::move(operand);
        }
    } else {
        size_t end = 0;
        while (end < text.size() && !is_operator(text[end])) ++end;
        out.text = text.substr(0, end);
        text.erase(0, end);
    }
    bool ok = scan_operator(ctx, text, out.op);
    // The sign binds to this operand alone: "-a*b" gives "-a" and "*". A group gets a flag
    // instead, since a "-" put before its inside would negate only the first operand there.
    if (minus) {
        if (out.group)
            out.negate_group = true;
        else
            out.text.insert(0, 1, '-');
    }
    drop_trailing_blanks(out.text);
    return ok;
}

int resolve_cell_reference(EvaluationContext& ctx, std::string& operand) {
    const TaxFile& tf = *ctx.tax;
    int form_id = ctx.current_form;
    size_t point = operand.find('.');
    // A decimal number takes this path as well: "3.5" looks for a form "3" and, when there is
    // none, returns -1 with the operand unchanged.
    if (point != std::string::npos) {
        int position = form_by_name(tf, std::string_view(operand).substr(0, point));
        if (position == 0) return -1;
        // form_by_name gives a position in tf.forms, but cells are looked up by form id, so the
        // one is translated into the other.
        form_id = tf.forms[position].form_id;
        operand.erase(0, point + 1);
        int n = cell_by_name(tf, operand, form_id);
        return n > 0 ? n : 0;
    }
    int n = cell_by_name(tf, operand, form_id);
    return n > 0 ? n : -1;
}

SpecialFunction classify_special_function(EvaluationContext& ctx, std::string& operand) {
    SpecialFunction code = SpecialFunction::None;
    for (const auto& f : kFunctions) {
        // An operand shorter than the prefix is compared over its own length, so a lone "@" agrees
        // with the first entry and fails below for want of a ")".
        if (agrees_over_shorter(operand, f.prefix)) {
            code = f.code;
            break;
        }
    }
    if (code == SpecialFunction::None) {
        report_evaluation_error(ctx, "'@' expected to be followed by special function name.");
        ctx.error = true;
        return SpecialFunction::None;
    }
    drop_trailing_blanks(operand);
    if (operand.empty() || operand.back() != ')') {
        report_evaluation_error(ctx, "Special @function: '" + operand + "' did not end with a ')'.");
        ctx.error = true;
        return SpecialFunction::None;
    }
    // "@if(a,1,2)" loses its last character and then everything through the first "(", which
    // leaves "a,1,2".
    operand.pop_back();
    size_t open = operand.find('(');
    operand.erase(0, open == std::string::npos ? operand.size() : open + 1);
    return code;
}

bool scan_argument(EvaluationContext& ctx, std::string& list, std::string& argument) {
    argument.clear();
    drop_leading_blanks(list);
    if (list.empty()) return false;
    size_t end = 0;
    while (end < list.size() && list[end] != ',' && end < static_cast<size_t>(kMaxArgumentLength)) ++end;
    argument = list.substr(0, end);
    // A comma ends an argument even inside parentheses, and only a comma is removed with it. An
    // argument cut at 80 characters leaves its rest in the list as the next one; "a,,b" yields an
    // empty second argument and still returns true.
    list.erase(0, end < list.size() && list[end] == ',' ? end + 1 : end);
    argument = std::string(trim_blanks(argument));

    // The size test is needed because agreement over the shorter length would also accept "@" or
    // "@te".
    if (argument.empty() || argument[0] != '@' || !agrees_over_shorter(argument, "@tex") || argument.size() < 4)
        return true;
    size_t open = argument.find('(');
    size_t start = open == std::string::npos ? argument.size() : open + 1;
    size_t stop = argument.size() - 1;  // drops the closing parenthesis
    std::string name = stop > start ? argument.substr(start, stop - start) : std::string();
    int c = resolve_cell_reference(ctx, name);
    const Cell* cell = c > 0 ? cell_at(*ctx.tax, c) : nullptr;
    if (cell == nullptr) {
        report_evaluation_error(ctx, "Can't locate field referenced in @text_cell(): " + name);
        ctx.error = true;
        argument.clear();
        return false;
    }
    if (cell_type(*cell) != CellType::Text) {
        report_evaluation_error(ctx, "Field referenced by @text_cell() must be of type TEXT.");
        ctx.error = true;
        argument.clear();
        return false;
    }
    // The content replaces the argument after splitting and trimming, so commas and blanks in it
    // stay as they are.
    argument = cell->rec.content;
    if (ctx.trace) ctx.trace->cell(c);
    if (is_recorded_mode(ctx.mode) && ctx.references.cell) ctx.references.cell(ctx, c);
    return true;
}

}  // namespace orvek
