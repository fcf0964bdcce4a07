/*
 * Turns the tree that explain builds for one cell into indented text or JSON, and handles the
 * command-line side of it. parse_explain_arg takes the arguments one at a time and
 * check_explain_args tests them together; explain_batch then finds the cell, has the tree built
 * and writes it out. Both writers go through the nodes as reading_order lists them, each with its
 * level, and rebuild the nesting from the levels alone, without recursion, so a long chain does
 * not deepen the call stack here.
 */
#include "batch/explain_output.h"

#include <cstdio>

#include "batch/batch.h"
#include "forms/names.h"
#include "util/cp437.h"

namespace orvek {

namespace {

// Deeper levels stop moving right, so that a long chain's text grows with
// its nodes, not with their square; the level is written instead.
constexpr int kIndentedLevels = 40;

// Two blanks a level: level 3 gets 6, while level 41 gets 80 blanks and then [41], so that its
// depth can still be read.
std::string indent(int level) {
    if (level <= kIndentedLevels) return std::string(static_cast<size_t>(2 * level), ' ');
    return std::string(2 * kIndentedLevels, ' ') + "[" + std::to_string(level) + "] ";
}

// Adding 0.0 turns a negative zero into a plain one, which would otherwise print with a minus
// sign.
std::string number(double v, const char* format) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v + 0.0);
    return buffer;
}

std::string amount(double v) { return number(v, "%.2f"); }

const char* status_name(CellStatus status) {
    switch (status) {
        case CellStatus::Calculated: return "calculated";
        case CellStatus::Pending: return "pending";
        case CellStatus::Failed: return "failed";
    }
    return "";
}

const char* kind_name(SourceKind kind) {
    switch (kind) {
        case SourceKind::Cell: return "cell";
        case SourceKind::Constant: return "constant";
        case SourceKind::Function: return "function";
        case SourceKind::Lookup: return "lookup";
        case SourceKind::Category: return "category";
        case SourceKind::Account: return "account";
        case SourceKind::Loan: return "loan";
        case SourceKind::Date: return "date";
    }
    return "";
}

// Serves a whole category and each of its months; a letter not listed here reads as the tax year.
const char* basis_word(char basis) {
    switch (basis) {
        case 'A': return "actual";
        case 'B': return "budget";
        case 'D': return "difference";
        case 'M': return "mixed";
        default: return "tax year";
    }
}

void text_tree(const ExplainTree& tree, int root, std::string& out) {
    for (const auto& [at, level] : reading_order(tree, root)) {
        out += indent(level);
        out += cp437_text_to_utf8(node_line(tree, at));
        out += '\n';
    }
}

void field(std::string& out, const char* name, const std::string& json) {
    out += ", \"";
    out += name;
    out += "\": ";
    out += json;
}

std::string boolean(bool b) { return b ? "true" : "false"; }

// A node is written with its children's array left open, and it is closed once a node at the same
// or a shallower level comes. With levels 0, 1, 1 the second child finds open at 2, closes the
// first child and puts a comma before itself. This needs the root at level 0 and a level that
// never rises by more than one at a step.
void json_tree(const ExplainTree& tree, int root, const char* children, std::string& out) {
    if (root < 0) {
        out += "null";
        return;
    }
    int open = 0;  // nodes whose children's array is still open
    bool first_at_level = true;
    for (const auto& [at, level] : reading_order(tree, root)) {
        while (open > level) {
            out += "]}";
            --open;
            first_at_level = false;
        }
        if (!first_at_level) out += ",";
        out += "\n" + std::string(static_cast<size_t>(2 * std::min(level + 1, kIndentedLevels)), ' ');
        out += "{" + node_json_fields(tree, at) + ", \"" + children + "\": [";
        ++open;
        first_at_level = true;
    }
    while (open > 0) {
        out += "]}";
        --open;
    }
}

}  // namespace

// Gives the cell's number, or 0 when there is no point, no such form, or no live cell of that
// name, so callers need a single test.
int cell_named(const TaxFile& tf, const std::string& form_dot_cell) {
    std::string bytes;
    // Names in the file are in its code page; a name that cannot be converted is looked up as
    // typed.
    const std::string name = utf8_to_cp437_text(form_dot_cell, bytes) ? bytes : form_dot_cell;
    // Split at the first point, so A.B.C asks for cell B.C on form A.
    const size_t point = name.find('.');
    if (point == std::string::npos) return 0;
    const int position = form_by_name(tf, std::string_view(name).substr(0, point));
    if (position == 0) return 0;
    const int n = cell_by_name(tf, std::string_view(name).substr(point + 1), tf.forms[position].form_id);
    const Cell* c = n > 0 ? cell_at(tf, n) : nullptr;
    return c != nullptr && is_live(*c) ? n : 0;
}

// Returns bare fields without braces, as json_tree adds the children's array to the same object.
// Kind, value and line are written for every node, the rest by kind.
std::string node_json_fields(const ExplainTree& tree, int at) {
    const ExplainNode& node = tree.nodes[static_cast<size_t>(at)];
    std::string out = "\"kind\": " + json_string(kind_name(node.kind));
    const std::string value = value_text(node);
    field(out, "value", value.empty() ? "null" : value);
    field(out, "line", json_string(node_line(tree, at)));
    switch (node.kind) {
        case SourceKind::Cell:
            field(out, "form", json_string(node.form));
            field(out, "cell", json_string(node.name));
            field(out, "type", json_string(cell_type_name(node.type)));
            field(out, "content", json_string(node.content));
            field(out, "display", json_string(node.display));
            field(out, "status", json_string(status_name(node.status)));
            field(out, "message", json_string(node.message));
            // Refers by name to another node of the tree, whose index is in same_as; a negative
            // index means there is none.
            if (node.same_as >= 0) field(out, "see", json_string(qualified_name(tree.nodes[node.same_as])));
            if (node.cut) field(out, "cut", "true");
            break;
        case SourceKind::Constant: field(out, "text", json_string(node.text)); break;
        case SourceKind::Function:
            field(out, "function", json_string(function_name(node.function)));
            field(out, "text", json_string(node.text));
            // condition has three states: negative is left out, 1 is true and anything else from 0
            // up is false.
            if (node.condition >= 0) field(out, "condition", boolean(node.condition == 1));
            break;
        case SourceKind::Lookup: {
            const LookupFacts& f = node.lookup;
            field(out, "table", json_string(f.table));
            field(out, "amount", amount(f.amount));
            field(out, "row_below", std::to_string(f.row_below));
            field(out, "row_above", std::to_string(f.row_above));
            field(out, "taxable_below", amount(f.taxable_below));
            field(out, "taxes_below", amount(f.taxes_below));
            field(out, "taxable_above", amount(f.taxable_above));
            field(out, "taxes_above", amount(f.taxes_above));
            break;
        }
        case SourceKind::Category: {
            const CategoryFacts& f = node.category;
            field(out, "category", json_string(f.name));
            field(out, "income", boolean(f.income));
            field(out, "basis", json_string(basis_word(f.basis)));
            field(out, "sign", std::to_string(f.sign));
            std::string months = "[";
            for (const MonthFigure& m : f.months) {
                // The opening bracket is already in months, so a size above 1 means a month has
                // been written.
                if (months.size() > 1) months += ", ";
                months += "{\"month\": " + std::to_string(m.month) + ", \"counted\": " +
                          json_string(basis_word(m.basis)) + ", \"amount\": " + amount(m.amount) + "}";
            }
            field(out, "months", months + "]");
            break;
        }
        case SourceKind::Account: field(out, "account", json_string(node.account)); break;
        case SourceKind::Loan: {
            const LoanFacts& f = node.loan;
            field(out, "loan", json_string(f.name));
            field(out, "savings", boolean(f.savings));
            field(out, "principal", amount(f.principal));
            field(out, "rate", number(f.rate, "%.3f"));
            field(out, "term", std::to_string(f.term));
            field(out, "payments_per_year", std::to_string(f.payments_per_year));
            field(out, "original_date", json_string(iso_date(f.original_date)));
            field(out, "payment", amount(f.payment));
            field(out, "date", json_string(iso_date(f.date)));
            field(out, "payments_made", std::to_string(f.payments_made));
            field(out, "payments_before", std::to_string(f.payments_before));
            field(out, "payments_by_year_end", std::to_string(f.payments_by_year_end));
            break;
        }
        case SourceKind::Date:
            field(out, "what", json_string(node.text));
            field(out, "date", json_string(iso_date(node.date)));
            break;
    }
    return out;
}

std::string explain_text(const ExplainTree& tree) {
    std::string out;
    if (tree.comes_from >= 0) {
        out += "comes from:\n";
        text_tree(tree, tree.comes_from, out);
    }
    if (tree.goes_into >= 0) {
        out += "goes into:\n";
        text_tree(tree, tree.goes_into, out);
    }
    return out;
}

std::string explain_json(const ExplainTree& tree) {
    // Both keys are always there; a tree without a root is written as null.
    std::string out = "{\"comes_from\": ";
    json_tree(tree, tree.comes_from, "sources", out);
    out += ",\n\"goes_into\": ";
    json_tree(tree, tree.goes_into, "dependents", out);
    out += "\n}\n";
    return out;
}

void parse_explain_arg(const std::string& arg, BatchOptions& o) {
    auto fail = [&o](const char* text) {
        // An error already set is not replaced here.
        if (o.error.empty()) o.error = text;
    };
    if (arg.rfind("--explain=", 0) == 0) {
        o.explain = arg.substr(10);
    } else if (arg.rfind("--depth=", 0) == 0) {
        const std::string n = arg.substr(8);
        int depth = 0;
        // Five digits at most, so depth stays at or below 99999 and cannot overflow. For 12, depth
        // goes to 1, then 12; for 1x it stops at 1 and digits is false.
        bool digits = !n.empty() && n.size() <= 5;
        for (char c : n) {
            if (c < '0' || c > '9') digits = false;
            if (digits) depth = depth * 10 + (c - '0');
        }
        // 0 is refused, as check_explain_args takes a depth of 0 to mean that none was given.
        if (!digits || depth < 1)
            fail("--depth takes a number of levels, 1 or more");
        else
            o.depth = depth;
    }
}

// Run once mode, depth and form are all known; testing them while arguments are still being read
// would make the result depend on their order.
void check_explain_args(BatchOptions& o) {
    if (o.mode == BatchMode::Explain && o.explain.find('.') == std::string::npos)
        o.error = "--explain takes FORM.CELL";
    else if (o.mode != BatchMode::Explain && o.depth != 0)
        o.error = "--depth goes with --explain";
    else if (o.mode == BatchMode::Explain && !o.form.empty())
        o.error = "--form goes with --export";
}

int explain_batch(const BatchOptions& options, Session& s, TextSink& out, TextSink& err) {
    const int n = cell_named(s.tax, options.explain);
    if (n == 0) {
        err << "orvek: no cell named " << options.explain << "\n";
        return kExitUsage;
    }
    ExplainOptions how;
    how.depth = options.depth;
    const ExplainTree tree = explain(s, n, how);
    out << (options.format == OutputFormat::Json ? explain_json(tree) : explain_text(tree));
    // Exit status 0 needs the node at the root of comes_from to be calculated; pending or failed
    // gives 1, with the tree written all the same. comes_from is used as an index here, so the
    // tree must have that root.
    return tree.nodes[static_cast<size_t>(tree.comes_from)].status == CellStatus::Calculated ? 0 : 1;
}

}  // namespace orvek
