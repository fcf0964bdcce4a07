// The compiler takes only texts whose scanning is beyond doubt: every
// operand a number, a cell of the current form or a form-qualified cell,
// every operator between two operands, a minus only in front of a level's
// first operand, parentheses only around groups. The two reduction passes
// of the general evaluator (first * and /, then + and -, each left to
// right) become the same operations in the same order. A division by a
// number near zero, a reference to a Text cell, or anything the compiler
// does not take is left to the general evaluator, which shows the message.
#include "equations/compiled.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "equations/scanner.h"
#include "forms/names.h"
#include "util/exact_amounts.h"

namespace orvek {

namespace {

constexpr int kMaxStack = 32;
constexpr int kMaxNesting = 16;

bool is_operator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

struct Compiler {
    const TaxFile& tf;
    int form_id;
    CompiledEquations& out;
    int depth = 0;

    bool push(CompiledCode code, uint32_t argument = 0) {
        switch (code) {
            case kPushNumber:
            case kPushWhole:
            case kPushCell:
            case kPushNegatedCell:
                if (++depth > kMaxStack) return false;
                break;
            case kNegate:
            case kConditional:
            case kTruth:
            case kJump: break;
            default: --depth; break;
        }
        out.steps.push_back(code | argument << 8);
        return true;
    }
    bool push_number(double v) {
        // Whole numbers up to 2^22 ride in the step itself (not -0, which is no whole number here).
        if (v >= 0 && v < (1 << 22) && v == static_cast<double>(static_cast<uint32_t>(v)) && !std::signbit(v))
            return push(kPushWhole, static_cast<uint32_t>(v));
        out.numbers.push_back(v);
        return push(kPushNumber, static_cast<uint32_t>(out.numbers.size() - 1));
    }

    static CompiledCode code_of(char op) {
        switch (op) {
            case '+': return kAdd;
            case '-': return kSubtract;
            case '*': return kMultiply;
            default: return kDivide;
        }
    }

    // form_by_name, remembered for the same text of the last qualifier.
    int qualified_form(std::string_view qualifier) {
        if (qualifier.size() == out.qualifier_length && qualifier.size() != 0 &&
            std::memcmp(qualifier.data(), out.qualifier, qualifier.size()) == 0)
            return out.qualifier_position;
        const int position = form_by_name(tf, qualifier);
        if (qualifier.size() <= sizeof out.qualifier) {
            std::memcpy(out.qualifier, qualifier.data(), qualifier.size());
            out.qualifier_length = static_cast<uint8_t>(qualifier.size());
            out.qualifier_position = position;
        }
        return position;
    }

    // A simple operand, trailing blanks already dropped.
    bool operand(std::string_view text, bool negate) {
        if (text.empty()) return false;
        bool number = true;
        size_t point = std::string_view::npos;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '(' || c == ')' || c == '@' || c == '\\') return false;
            if (c == '.' && point == std::string_view::npos) point = i;
            number = number && ((c >= '0' && c <= '9') || c == '.' || c == '$');
        }
        if (number) {  // the operand's own minus is the negate flag
            const double v = read_number(text);
            return push_number(negate ? -v : v);
        }
        int form = form_id;
        std::string_view name = text;
        if (point != std::string_view::npos) {
            const int position = qualified_form(text.substr(0, point));
            if (position == 0) return false;
            form = tf.forms[position].form_id;
            name = text.substr(point + 1);
        }
        const int c = cell_by_name(tf, name, form);
        if (c <= 0 || cell_at(tf, c) == nullptr) return false;
        return push(negate ? kPushNegatedCell : kPushCell, static_cast<uint32_t>(c));
    }

    // One expression level, as evaluate_numeric receives it.
    bool level(std::string_view text, int nesting) {
        if (nesting > kMaxNesting) return false;
        text = trim_blanks(text);
        if (!text.empty() && text[0] == '=') text = trim_left(text.substr(1));
        if (text.empty()) return push_number(0.0);
        size_t pos = 0;
        int operands = 0;
        char product = 0;  // the * or / waiting for the operand after it
        char sum = 0;      // the + or - waiting for the term after it
        for (;;) {
            bool negate = false;
            if (text[pos] == '-') {
                negate = true;
                if (++pos == text.size() || text[pos] == ' ') return false;
            }
            if (text[pos] == '(') {
                long open = 0;
                size_t end = pos;
                for (; end < text.size(); ++end) {
                    if (text[end] == '(') ++open;
                    if (text[end] == ')' && --open == 0) break;
                }
                if (end == text.size()) return false;
                if (!level(text.substr(pos + 1, end - pos - 1), nesting + 1)) return false;
                if (negate && !push(kNegate)) return false;
                pos = end + 1;
            } else {
                size_t end = pos;
                while (end < text.size() && !is_operator(text[end])) ++end;
                if (!operand(trim_right(text.substr(pos, end - pos)), negate)) return false;
                pos = end;
            }
            if (++operands > kMaxOperands) return false;
            if (product != 0 && !push(code_of(product))) return false;
            product = 0;
            while (pos < text.size() && text[pos] == ' ') ++pos;
            if (pos == text.size()) break;
            const char op = text[pos++];
            if (!is_operator(op)) return false;  // the general scanner would drop it
            while (pos < text.size() && text[pos] == ' ') ++pos;
            if (pos == text.size() || is_operator(text[pos])) return false;
            if (op == '*' || op == '/') {
                product = op;
                continue;
            }
            if (sum != 0 && !push(code_of(sum))) return false;
            sum = op;
        }
        return sum == 0 || push(code_of(sum));
    }
};

// "@if(condition, a, b)" as the whole content, taken only where its
// scanning is beyond doubt: "@if(" in any case, then three arguments
// separated by two commas, none empty and none holding a parenthesis, "@"
// or "\", and nothing after the closing parenthesis. The condition splits
// at its first comparison character and its operator is read as
// evaluate_condition reads it. Only the chosen branch is evaluated, as in a
// plain evaluation. A pending operand anywhere in it leaves the cell to the
// general evaluator, whose wait goes on through the later parts. The text
// comes without its blanks around and its leading "=".
bool compile_conditional(Compiler& compiler, std::string_view text, size_t first) {
    if (text.size() < 5 || text[0] != '@' || !agrees_over_shorter(text.substr(0, 4), "@if(") || text.back() != ')')
        return false;
    const std::string_view inside = text.substr(4, text.size() - 5);
    for (const char c : inside)
        if (c == '(' || c == ')' || c == '@' || c == '\\') return false;
    std::string_view parts[3];
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = i < 2 ? inside.find(',', from) : inside.size();
        if (comma == std::string_view::npos) return false;
        // The scanner cuts an argument at its length limit, blanks after it included.
        const std::string_view raw = trim_left(inside.substr(from, comma - from));
        parts[i] = trim_right(raw);
        if (parts[i].empty() || raw.size() >= static_cast<size_t>(kMaxArgumentLength)) return false;
        from = comma + 1;
    }
    if (parts[2].find(',') != std::string_view::npos) return false;

    CompiledEquations& out = compiler.out;
    if (!compiler.push(kConditional)) return false;
    const std::string_view condition = parts[0];
    size_t split = 0;
    while (split < condition.size() && condition[split] != '>' && condition[split] != '<' && condition[split] != '=') ++split;
    if (split == condition.size()) {
        if (!compiler.level(condition, 0) || !compiler.push(kTruth)) return false;
    } else {
        // Every ">" anywhere takes one character off the front, then "<",
        // then "=": "a >= b" gives ">=" and leaves "b".
        std::string_view rest = condition.substr(split);
        uint32_t flags = 0;
        for (const char wanted : {'>', '<', '='}) {
            while (rest.find(wanted) != std::string_view::npos) {
                flags |= rest[0] == '=' ? 1u : rest[0] == '>' ? 2u : rest[0] == '<' ? 4u : 0u;
                rest.remove_prefix(1);
            }
        }
        if (!compiler.level(condition.substr(0, split), 0) || !compiler.level(rest, 0) || !compiler.push(kCompare, flags))
            return false;
    }
    const size_t jump_if_false = out.steps.size();
    if (!compiler.push(kJumpIfFalse)) return false;
    const int depth = compiler.depth;
    if (!compiler.level(parts[1], 0)) return false;
    const size_t jump = out.steps.size();
    if (!compiler.push(kJump)) return false;
    const size_t otherwise = out.steps.size();
    compiler.depth = depth;
    if (!compiler.level(parts[2], 0)) return false;
    const size_t end = out.steps.size();
    // The jumps name positions counted from the program's first step.
    out.steps[jump_if_false] = kJumpIfFalse | static_cast<uint32_t>(otherwise - first) << 8;
    out.steps[jump] = kJump | static_cast<uint32_t>(end - first) << 8;
    return true;
}

struct Program {
    size_t first = 0;
    uint8_t length = 0;
    bool round_off = true;
};

// The cell's program, made at the end of the steps; false (with nothing
// left of it, and the cell marked for the general evaluator) when the
// compiler does not take the content.
bool compile(CompiledEquations& programs, const TaxFile& tf, const Cell& cell, int n, Program& program) {
    if (programs.steps.empty()) programs.steps.reserve(8 * programs.start.size());
    const size_t first = programs.steps.size(), numbers = programs.numbers.size();
    Compiler compiler{tf, cell.rec.form_id, programs};
    // An @if with yes/no branches reads them as yes/no items: left to the
    // general evaluator.
    std::string_view body = trim_blanks(cell.rec.content);
    if (!body.empty() && body[0] == '=') body = trim_left(body.substr(1));
    const bool taken = !body.empty() && body[0] == '@'
                           ? cell_type(cell) != CellType::YesNo && compile_conditional(compiler, body, first)
                           : compiler.level(cell.rec.content, 0);
    if (!taken || programs.steps.size() - first > UINT8_MAX) {
        programs.steps.resize(first);
        programs.numbers.resize(numbers);
        programs.start[n] = CompiledEquations::kGeneral;
        return false;
    }
    program.first = first;
    program.length = static_cast<uint8_t>(programs.steps.size() - first);
    program.round_off = rounds_off(tf, cell.rec.form_id);
    return true;
}

void keep(CompiledEquations& programs, int n, const Program& program) {
    programs.start[n] = static_cast<int32_t>(program.first) + 1;
    programs.length[n] = program.length;
    programs.round_off[n] = program.round_off ? 1 : 0;
}

// Each cell's words are mixed on their own and the results summed under
// the cell's number, so that the cells' mixing chains can overlap.
uint64_t mix(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// The text's bytes; its length is mixed in by the caller.
uint64_t mix_bytes(uint64_t h, std::string_view s) {
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = mix(h, w);
    }
    if (i < s.size()) {
        uint64_t w = 0;
        for (size_t k = 0; i + k < s.size(); ++k) w |= uint64_t{static_cast<uint8_t>(s[i + k])} << (8 * k);
        h = mix(h, w);
    }
    return h;
}

uint64_t finish(uint64_t h, uint64_t position) {
    h = mix(h, position * 0xD6E8FEB86659FD93ull + 1);
    return mix(h, h >> 17);
}

uint64_t byte_length(const std::string& s) { return s.size() < 255 ? s.size() : 255; }

}  // namespace

uint64_t program_inputs_digest(const TaxFile& tf) {
    const int forms = std::clamp(form_count(tf), 0, kMaxForms);
    uint64_t h = mix(0x243F6A8885A308D3ull, static_cast<uint64_t>(static_cast<int64_t>(form_count(tf))));
    for (int i = 1; i <= forms; ++i) {
        const Form& f = tf.forms[static_cast<size_t>(i)];
        h = mix(h, uint64_t{static_cast<uint16_t>(f.form_id)} | uint64_t{f.round_off} << 16 | uint64_t{f.name.size()} << 24);
        h = mix_bytes(h, f.name);
    }
    const CellStore& store = tf.store;
    h = mix(h, uint64_t{static_cast<uint32_t>(cell_count(tf))} | uint64_t{static_cast<uint32_t>(store.memory_limit)} << 32);
    h = mix(h, uint64_t{store.cells.size()} | uint64_t{static_cast<uint32_t>(store.hashed_size)} << 32);
    h = mix(h, store.index_changes);
    h = mix(h, reinterpret_cast<uintptr_t>(&tf));
    uint64_t sum = finish(h, 0);
    // Every cell a look-up or cell_at can reach (its memory is there). The
    // index's own changes are counted in index_changes; when each cell was
    // hashed (which of two cells of one name is found) goes with its number.
    const long last = std::min<long>(static_cast<long>(store.cells.size()) - 1, store.memory_limit);
    for (long n = 1; n <= last; ++n) {
        const Cell* c = store.cells[static_cast<size_t>(n)];
        uint64_t g = 0x13198A2E03707344ull;
        if (c != nullptr) {
            const std::string& name = c->rec.name;
            const std::string& content = c->rec.content;
            g = mix(g, uint64_t{static_cast<uint16_t>(c->record)} | uint64_t{static_cast<uint16_t>(c->rec.form_id)} << 16 |
                           uint64_t{c->rec.type} << 32 | byte_length(name) << 40 | byte_length(content) << 48 |
                           uint64_t{1} << 56);
            if (name.size() >= 255 || content.size() >= 255) g = mix(g, uint64_t{name.size()} ^ uint64_t{content.size()} << 32);
            g = mix_bytes(g, name);
            g = mix_bytes(g, content);
        }
        const uint64_t hashed_at = store.hashed != nullptr && n < store.hashed_size ? store.hashed[n].chained_at : 0;
        sum += finish(g, static_cast<uint64_t>(n) | hashed_at << 16);
    }
    return sum;
}

double read_number(std::string_view text) {
    // Up to 15 digits are exact in a double, and so is a power of ten up to
    // 10^15: their quotient, rounded once by the division, is the nearest
    // double to the decimal, which is what the parser gives.
    if (!text.empty() && text.size() <= 16) {
        static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        int64_t whole = 0;
        int digits = 0, fraction = -1;
        size_t i = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') {
                whole = whole * 10 + (c - '0');
                ++digits;
                if (fraction >= 0) ++fraction;
            } else if (c == '.' && fraction < 0) {
                fraction = 0;
            } else {
                break;
            }
        }
        if (i == text.size() && digits > 0 && digits <= 15)
            return fraction <= 0 ? static_cast<double>(whole) : static_cast<double>(whole) / kTens[fraction];
    }
    std::string digits;
    if (text.find('$') != std::string_view::npos) {
        for (char c : text)
            if (c != '$') digits.push_back(c);
        text = digits;
    }
    double v = 0.0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), v);
    if (result.ec != std::errc()) return 0.0;
    return v;
}

bool evaluate_compiled(CompiledEquations& programs, EvaluationContext& ctx, int n, bool report,
                       EvaluationOutcome& outcome) {
    TaxFile& tf = *ctx.tax;
    Cell* cell = cell_at(tf, n);
    if (cell == nullptr) return false;
    const CellType type = cell_type(*cell);
    if (type != CellType::DollarAmount && type != CellType::Number && type != CellType::YesNo) return false;
    if (static_cast<size_t>(n) >= programs.start.size()) {
        const size_t size = static_cast<size_t>(std::max(n, cell_count(tf))) + 1;
        programs.start.grow(size);
        programs.length.grow(size);
        programs.round_off.grow(size);
    }
    if (programs.start[n] == CompiledEquations::kGeneral) return false;
    // A program made now is kept only when it is needed again: its cell
    // waits, or the general evaluator must take over.
    const bool fresh = programs.start[n] == CompiledEquations::kUnknown;
    const size_t steps_before = programs.steps.size(), numbers_before = programs.numbers.size();
    Program program;
    if (fresh) {
        if (!compile(programs, tf, *cell, n, program)) return false;
    } else {
        program.first = static_cast<size_t>(programs.start[n] - 1);
        program.length = programs.length[n];
        program.round_off = programs.round_off[n] != 0;
    }
    auto decline = [&] {
        if (fresh) keep(programs, n, program);
        return false;
    };

    double stack[kMaxStack];
    int top = -1;
    int waits_for = 0;
    bool conditional = false;
    const CompiledStep* begin = programs.steps.data() + program.first;
    const CompiledStep* step = begin;
    const CompiledStep* end = step + program.length;
    for (; step != end; ++step) {
        const uint32_t argument = *step >> 8;
        switch (static_cast<CompiledCode>(*step & 0xFF)) {
            case kConditional: conditional = true; break;
            case kCompare: {
                --top;
                stack[top] = comparison_holds(stack[top], stack[top + 1], argument, ctx.exact_cents) ? 1.0 : 0.0;
                break;
            }
            case kTruth: stack[top] = whole_part(stack[top], ctx.exact_cents) != 0 ? 1.0 : 0.0; break;
            case kJumpIfFalse:
                if (stack[top--] == 0.0) step = begin + argument - 1;
                break;
            case kJump: step = begin + argument - 1; break;
            case kPushNumber: stack[++top] = programs.numbers[argument]; break;
            case kPushWhole: stack[++top] = static_cast<double>(argument); break;
            case kPushCell:
            case kPushNegatedCell: {
                const Cell* r = cell_at(tf, static_cast<int>(argument));
                if (r == nullptr || cell_type(*r) == CellType::Text) return decline();
                if (r->pending) {
                    if (conditional) return decline();  // the later parts are looked at too
                    waits_for = static_cast<int>(argument);
                    step = end - 1;  // a plain evaluation stops at the first pending operand
                    break;
                }
                const double v = stored_value(*r);
                stack[++top] = (*step & 0xFF) == kPushCell ? v : -v;
                break;
            }
            case kNegate: stack[top] = -stack[top]; break;
            case kAdd: --top, stack[top] = stack[top] + stack[top + 1]; break;
            case kSubtract: --top, stack[top] = stack[top] - stack[top + 1]; break;
            case kMultiply: --top, stack[top] = stack[top] * stack[top + 1]; break;
            case kDivide: {
                const double d = stack[top--];
                if (d > -kSmallestDivisor && d < kSmallestDivisor) return decline();  // its message
                stack[top] = stack[top] / d;
                break;
            }
        }
    }

    // A Number that cannot hold the value fails with a message: the general
    // evaluator's.
    if (waits_for == 0 && type == CellType::Number &&
        !fits_number(ctx.exact_cents ? exact_decimal(stack[0]) : stack[0]))
        return decline();
    ctx.error = false;
    ctx.waiting = waits_for != 0;
    ctx.current_cell = n;
    ctx.current_form = cell->rec.form_id;
    ctx.current_type = type;
    ctx.report = report;
    ctx.mode = EvaluationMode::Plain;
    outcome = {false, ctx.waiting};
    if (ctx.waiting) {
        if (fresh) keep(programs, n, program);
        if (programs.pending_reads != nullptr)
            programs.pending_reads->push_back(waits_for);
        else if (ctx.references.pending_read)
            ctx.references.pending_read(ctx, waits_for);
        cell->pending = true;
        tf.calc = true;
        return true;
    }
    // A calculated cell is not tried again in this run: unless the programs
    // are kept for the next run, a program just made for it goes and its
    // room serves the next one.
    if (fresh && programs.keep_all) {
        keep(programs, n, program);
    } else if (fresh) {
        programs.steps.resize(steps_before);
        programs.numbers.resize(numbers_before);
    }
    store_evaluated_value(cell->value, type, stack[0], StoreRule{program.round_off, ctx.exact_cents});
    return true;
}

}  // namespace orvek
