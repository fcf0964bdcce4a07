// The calculator's scanner, its recursive-descent grammar and the variable
// table. The grammar (statements, signs, assignment, where an error is
// recorded) is the calculator's own; the arithmetic of each level is handed
// to the equation evaluator, so that a sum or a product comes out exactly
// as it would in a cell. Where the two differ:
//  - the evaluator allows no sign after an operator ("2*-3"); the grammar
//    reduces every signed operand to a value first and hands the evaluator
//    only plain numbers, negative ones in parentheses;
//  - the evaluator takes at most 20 operands a level; longer runs of one
//    level are reduced in pieces, left to right, which gives the same value;
//  - the evaluator counts a divisor below 1e-6 as zero and makes the
//    quotient 0; the calculator keeps that limit but leaves the dividend
//    standing (so "x = 5/0" leaves 5 in x) and records "Division by zero".
#include "equations/calculator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "equations/evaluation.h"
#include "equations/scanner.h"
#include "util/amounts.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr std::string_view kOperators = "=+-*/()";
constexpr double kSmallestDivisor = 0.000001;  // the equation evaluator's
constexpr double kDefaultBand = 0.005;

enum class TokenKind { Operator, Number, Name };

struct Token {
    TokenKind kind = TokenKind::Number;
    std::string text;  // empty at the end of the text
    int column = 1;    // 1-based start
};

bool is_delimiter(char c) {
    return c == ' ' || c == '\t' || c == '\r' || kOperators.find(c) != std::string_view::npos;
}

// A number as the equation evaluator reads it back exactly: fixed notation
// (the evaluator has no exponents), negative values as a group.
std::string number_text(double v) {
    char buf[400];
    auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
    std::string digits(buf, result.ec == std::errc() ? result.ptr : buf);
    if (digits.empty()) digits = "0";
    return v < 0 ? "(-" + digits + ")" : digits;
}

// Values joined by one level's operators, reduced by the equation
// evaluator. ops[i] stands between values[i] and values[i + 1].
double engine_reduce(const std::vector<double>& values, const std::vector<char>& ops, bool& too_large) {
    if (values.empty()) return 0.0;
    double acc = values[0];
    size_t i = 1;
    while (i < values.size()) {
        std::string text = number_text(acc);
        for (int k = 1; k < kMaxOperands && i < values.size(); ++k, ++i) {
            text.push_back(ops[i - 1]);
            text += number_text(values[i]);
        }
        EvaluationContext ctx;  // numbers only: no tax file, nothing reported
        acc = evaluate_numeric(ctx, text);
        if (!std::isfinite(acc)) {
            too_large = true;
            return 0.0;
        }
    }
    return acc;
}

struct Parser {
    CalculatorState& st;
    UserIo& io;
    std::string_view text;
    size_t pos = 0;
    Token tok;
    int error = kCalcOk;
    int error_column = 0;

    Token scan() {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        Token t;
        t.column = static_cast<int>(pos) + 1;
        if (pos >= text.size()) {
            t.column = static_cast<int>(text.size()) + 1;
            return t;
        }
        if (kOperators.find(text[pos]) != std::string_view::npos) {
            t.kind = TokenKind::Operator;
            t.text = std::string(1, text[pos++]);
            return t;
        }
        size_t start = pos;
        while (pos < text.size() && !is_delimiter(text[pos])) ++pos;
        t.text = std::string(text.substr(start, pos - start));
        t.kind = TokenKind::Number;
        for (char c : t.text)
            if (!(c >= '0' && c <= '9') && c != '.' && c != ',') t.kind = TokenKind::Name;
        return t;
    }
    void advance() { tok = scan(); }
    bool is_op(char c) const { return tok.kind == TokenKind::Operator && tok.text[0] == c; }

    void record(int code) {
        if (error != kCalcOk) return;
        error = code;
        error_column = tok.column;
    }
    double checked(double v) {
        if (!std::isfinite(v)) {
            record(kCalcTooLarge);
            return 0.0;
        }
        return v;
    }

    double statement() {
        if (tok.kind == TokenKind::Name) {
            size_t back_pos = pos;
            Token name = tok;
            advance();
            if (is_op('=')) {
                advance();
                double v = sum();
                // A value that overflowed is no value to keep.
                if (error != kCalcTooLarge) assign_calc_variable(st, name.text, v, io);
                return v;
            }
            pos = back_pos;
            tok = name;
        }
        return sum();
    }

    double sum() {
        std::vector<double> values{product()};
        std::vector<char> ops;
        while (is_op('+') || is_op('-')) {
            ops.push_back(tok.text[0]);
            advance();
            values.push_back(product());
        }
        return reduce(values, ops);
    }

    double product() {
        std::vector<double> values{signed_operand()};
        std::vector<char> ops;
        while (is_op('*') || is_op('/')) {
            char op = tok.text[0];
            advance();
            int divisor_column = tok.column;
            double v = signed_operand();
            if (op == '/' && std::fabs(v) < kSmallestDivisor) {
                if (error == kCalcOk) {
                    error = kCalcDivision;
                    error_column = divisor_column;
                }
                continue;  // the dividend stands
            }
            ops.push_back(op);
            values.push_back(v);
        }
        return reduce(values, ops);
    }

    double reduce(const std::vector<double>& values, const std::vector<char>& ops) {
        if (ops.empty()) return values[0];
        bool too_large = false;
        double v = engine_reduce(values, ops, too_large);
        if (too_large) record(kCalcTooLarge);
        return v;
    }

    double signed_operand() {
        if (is_op('+') || is_op('-')) {
            bool negate = is_op('-');
            advance();
            double v = primary();
            return negate ? -v : v;
        }
        return primary();
    }

    double primary() {
        if (is_op('(')) {
            advance();
            double v = statement();
            if (is_op(')'))
                advance();
            else
                record(kCalcUnbalanced);
            return v;
        }
        if (tok.kind == TokenKind::Number) {
            std::string digits;
            for (char c : tok.text)
                if (c != ',') digits.push_back(c);
            double v = digits.empty() ? 0.0 : checked(parse_double(digits));
            if (!tok.text.empty()) advance();
            return v;
        }
        if (tok.kind == TokenKind::Name) {
            int slot = find_calc_variable(st, tok.text, io);
            if (slot < 0) {
                record(kCalcUndefined);
                advance();
                return 0.0;
            }
            advance();
            return st.variables[slot].value;
        }
        record(kCalcSyntax);
        return 0.0;
    }
};

}  // namespace

std::string_view calc_error_message(int code) {
    switch (code) {
        case kCalcUnbalanced: return "Unbalanced parentheses";
        case kCalcSyntax: return "Syntax error";
        case kCalcUndefined: return "Undefined variable";
        case kCalcDivision: return "Division by zero";
        case kCalcTooLarge: return "Number too large";
        default: return {};
    }
}

CalcOutcome evaluate_calc_expression(CalculatorState& st, std::string_view text, UserIo& io) {
    CalcOutcome out;
    st.error_code = kCalcOk;
    long open = 0, close = 0;
    for (char c : text) {
        if (c == '(') ++open;
        if (c == ')') ++close;
    }
    if (open != close) {
        st.error_code = kCalcUnbalanced;
        io.error(calc_error_message(kCalcUnbalanced));
        out.evaluated = true;
        out.error = kCalcUnbalanced;
        out.value = st.last_result;
        return out;
    }
    Parser p{st, io, text, 0, Token{}, kCalcOk, 0};
    p.advance();
    if (p.tok.text.empty()) return out;  // a blank text
    out.evaluated = true;
    double v = p.statement();
    if (p.error == kCalcOk && !std::isfinite(v)) p.record(kCalcTooLarge);
    if (p.error != kCalcOk) {
        st.error_code = p.error;
        st.error_column = p.error_column;
        st.last_result = 0.0;
        io.error(calc_error_message(p.error));
        out.error = p.error;
        return out;
    }
    st.last_result = v;
    st.variables[0].value = v;
    out.value = v;
    return out;
}

int find_calc_variable(const CalculatorState& st, std::string_view name, UserIo& io) {
    int found = -1, matches = 0;
    for (int k = 0; k < kCalcVariables; ++k) {
        if (prefix_match(name, st.variables[k].name)) {
            found = k;
            ++matches;
        }
    }
    if (matches > 1) io.warning("There is more than one match for: '" + std::string(name) + "'");
    return found;
}

void assign_calc_variable(CalculatorState& st, std::string_view name, double value, UserIo& io) {
    int slot = find_calc_variable(st, name, io);
    if (slot >= 0) {
        st.variables[slot].value = value;
        return;
    }
    for (int k = 1; k < kCalcVariables; ++k) {
        if (st.variables[k].name.empty()) {
            st.variables[k] = {copy_max(name, kCalcNameLength), value};
            return;
        }
    }
    for (int k = 1; k + 1 < kCalcVariables; ++k) st.variables[k] = st.variables[k + 1];
    st.variables[kCalcVariables - 1] = {copy_max(name, kCalcNameLength), value};
}

std::vector<std::string> calc_variable_entries(const CalculatorState& st) {
    std::vector<std::string> entries;
    for (const CalcVariable& v : st.variables) {
        if (v.name.empty()) break;
        entries.push_back(pad_or_cut(v.name, 11) + "=" + format_calc_result(v.value));
    }
    return entries;
}

std::string format_calc_result(double value) {
    if (!std::isfinite(value)) return std::string(10, '*');
    return format_double(value, "", "%10.2f", "");
}

bool calc_result_is_default(const CalculatorState& st) {
    return st.error_code == kCalcOk && (st.last_result < -kDefaultBand || st.last_result > kDefaultBand);
}

std::string calc_operand_insert(std::string_view expression, int cursor, std::string_view operand) {
    auto is_op = [](char c) { return std::string_view("+-*/()").find(c) != std::string_view::npos; };
    cursor = std::clamp(cursor, 0, static_cast<int>(expression.size()));
    std::string text = trim(operand);
    size_t point = text.find('.');
    if (point != std::string::npos && point > 0 &&
        text.find_first_not_of('0', point + 1) == std::string::npos)
        text.resize(point);
    bool plus_before = false, plus_after = false;
    if (text.empty() || !is_op(text[0])) {
        for (int i = cursor - 1; i >= 0; --i) {
            if (expression[i] == ' ') continue;
            plus_before = !is_op(expression[i]);
            break;
        }
    }
    for (size_t i = cursor; i < expression.size(); ++i) {
        if (expression[i] == ' ') continue;
        plus_after = !is_op(expression[i]);
        break;
    }
    return (plus_before ? "+" : "") + text + (plus_after ? "+" : "");
}

bool calc_paste_text(double value, std::string& text) {
    // Binary noise below a ten-thousandth of a cent goes first, so that a
    // result of 1234.56 is not cut to 1234.55.
    double cents = std::trunc(std::round(value * 100.0 * 10000.0) / 10000.0);
    if (!std::isfinite(cents) || cents > INT32_MAX || cents < INT32_MIN) return false;
    text = format_cents(static_cast<int32_t>(cents), "");
    return true;
}

}  // namespace orvek
