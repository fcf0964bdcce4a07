/*
 * Builds the trees that show which cells, register records and tables a figure comes from and
 * which cells it goes into. explain_cell checks the cell and hands it to a Builder, which
 * evaluates cells again in a context of its own while listening as their EvaluationTrace. Both
 * trees share one node vector and link by index; the callbacks hang each thing read under the node
 * on top of a stack. node_line and reading_order later turn a finished tree into lines of text.
 * The loans are saved before the evaluations and put back after them.
 */
#include "explain/explain.h"

#include <cstdio>
#include <deque>
#include <unordered_map>

#include "equations/dependents.h"
#include "equations/functions.h"
#include "equations/register_functions.h"
#include "forms/cell_display.h"
#include "forms/names.h"
#include "register/loans.h"
#include "tables/tax_table.h"
#include "util/amounts.h"

namespace orvek {

namespace {

// Adding 0.0 turns a negative zero into a plain zero, so it prints without a minus sign. snprintf
// steps in when fixed_point_text returns false.
std::string money(double v) {
    std::string text;
    if (fixed_point_text(v + 0.0, 0, 2, text)) return text;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", v + 0.0);
    return buffer;
}

// Keeps six significant digits: 0.0765 stays "0.0765", while 1234567 becomes "1.23457e+06".
std::string plain_number(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", v + 0.0);
    return buffer;
}

bool numeric(CellType type) { return type != CellType::Text; }

// Listener and tree builder in one. Its private context keeps error and waiting flags, messages
// and the trace pointer of these evaluations out of the caller's context, but the tax file and
// register data behind it are the caller's own. The context points to the io member, so a Builder
// must not be copied or moved.
struct Builder : EvaluationTrace {
    EvaluationContext& outer;
    DateContext& dates;
    const ExplainOptions& options;
    ExplainTree& tree;
    TaxFile& tf;
    RecordingIo io;
    EvaluationContext ctx;

    // While a cell is evaluated: the nodes its reads go under, the cell
    // nodes met, and the cell's own depth.
    std::vector<int> open_nodes;
    std::vector<int> met;
    // Constants, functions and records take this depth and the cells read take one more, so depth
    // counts steps from cell to cell. With A = @max(B,2) at depth 0, the function is at 0 and B at
    // 1, although B hangs under the function.
    int owner_depth = 0;

    Builder(EvaluationContext& c, DateContext& d, const ExplainOptions& o, ExplainTree& t)
        : outer(c), dates(d), options(o), tree(t), tf(*c.tax) {
        ctx.tax = c.tax;
        ctx.io = &io;
        ctx.today = c.today;
        ctx.reg = c.reg;
        ctx.dates = c.dates;
        ctx.keep_programs = false;
    }

    RegisterData* reg() const { return ctx.reg != nullptr && ctx.reg->register_loaded ? ctx.reg : nullptr; }

    // The push_back can move the whole vector, so a reference to a node taken before a call of add
    // must not be used after it. Nodes are therefore passed around by index. A parent of -1 makes
    // a root.
    int add(SourceKind kind, int parent, int depth) {
        ExplainNode node;
        node.kind = kind;
        node.parent = parent;
        node.depth = depth;
        tree.nodes.push_back(std::move(node));
        const int at = static_cast<int>(tree.nodes.size()) - 1;
        if (parent >= 0) tree.nodes[parent].children.push_back(at);
        return at;
    }

    int add_cell(int parent, int n, int depth) {
        const int at = add(SourceKind::Cell, parent, depth);
        ExplainNode& node = tree.nodes[at];
        // The cell number must be valid, since the pointer is not tested here; the callers check
        // it first.
        const Cell& c = *cell_at(tf, n);
        node.cell = n;
        node.form = form_name_of(tf, c.rec.form_id);
        node.name = std::string(trim_right(c.rec.name));
        node.type = cell_type(c);
        node.content = c.rec.content;
        node.display = cell_display_text(tf, n, dates, static_cast<DayNumber>(outer.today));
        node.status = c.pending ? CellStatus::Pending : CellStatus::Calculated;
        // The stored value is copied in either case; valued tells whether it may be shown, which
        // rules out Text cells and pending ones.
        node.valued = !c.pending && numeric(node.type);
        node.value = stored_value(c);
        return at;
    }

    // Needs a non-empty stack, which evaluate provides by putting the cell's own node at the
    // bottom.
    int top() const { return open_nodes.back(); }

    // Evaluates the cell of node `at` as a recalculation would, reading
    // nothing into the model; with `traced` what it reads becomes its
    // children, else they only tell what it waits for. Sets the node's
    // status and message.
    void evaluate(int at, bool traced) {
        const int n = tree.nodes[at].cell;
        // Marks the end of the vector, so that an untraced evaluation can drop every node it adds.
        const size_t before = tree.nodes.size();
        io.messages.clear();
        open_nodes.assign(1, at);
        met.clear();
        owner_depth = tree.nodes[at].depth;
        ctx.trace = this;
        // Plain mode records no references, so explaining a cell leaves the dependents alone. Only
        // the outcome flags are used below: the node goes on showing the stored value and not the
        // one just computed.
        const ComputedCell computed = compute_cell(ctx, n, true, EvaluationMode::Plain);
        ctx.trace = nullptr;
        // Taken only now, because the callbacks during the evaluation add nodes and may have moved
        // the vector.
        ExplainNode& node = tree.nodes[at];
        std::string said;
        for (const auto& [kind, text] : io.messages) {
            if (!said.empty()) said += " ";
            said += text;
        }
        // An error outranks waiting: a cell that has both is shown as failed, with its messages
        // joined into one line.
        if (computed.outcome.error) {
            node.status = CellStatus::Failed;
            node.valued = false;
            node.message = said;
        } else if (computed.outcome.waiting) {
            node.status = CellStatus::Pending;
            node.valued = false;
            std::string waits;
            // The nodes in met are in reading order, so the message names the first pending cell
            // that was read directly.
            for (int child : met) {
                const Cell* c = cell_at(tf, tree.nodes[child].cell);
                if (c != nullptr && c->pending) {
                    waits = qualified_name(tree.nodes[child]);
                    break;
                }
            }
            node.message = waits.empty() ? "waits for a pending cell" : "waits for " + waits;
        }
        if (!computed.outcome.error && !computed.outcome.waiting) {
            // The evaluation succeeded although the model still holds the cell as pending. It
            // keeps that status, and the message tells it apart from a cell that waits for
            // another.
            if (node.status == CellStatus::Pending) node.message = "not calculated yet";
            else node.message = said;
        }
        // The reads were needed to find the pending cell above. Now their nodes go, and the child
        // list and met are emptied with them, as their indices would point past the end or at
        // later nodes.
        if (!traced) {
            tree.nodes.resize(before);
            tree.nodes[at].children.clear();
            met.clear();
        }
        if (traced && node.type == CellType::Text && shows_today(node.content)) {
            const int d = add(SourceKind::Date, at, node.depth);
            tree.nodes[d].date = outer.today;
            tree.nodes[d].text = "today";
        }
    }

    // ---- what the evaluator reports ----

    void constant(std::string_view text, double value) override {
        const int at = add(SourceKind::Constant, top(), owner_depth);
        tree.nodes[at].text = std::string(text);
        tree.nodes[at].value = value;
        tree.nodes[at].valued = true;
    }

    void cell(int n) override {
        const Cell* c = cell_at(tf, n);
        if (c == nullptr) return;
        // A cell read twice gets two nodes; sources later makes the second refer to the first.
        met.push_back(add_cell(top(), n, owner_depth + 1));
    }

    void open(TraceFunction function, std::string_view text) override {
        const int at = add(SourceKind::Function, top(), owner_depth);
        tree.nodes[at].function = function;
        tree.nodes[at].text = std::string(text);
        open_nodes.push_back(at);
    }

    void close(double value) override {
        // Keeps the cell's own node at the bottom of the stack, so top() stays valid for the reads
        // that follow.
        if (open_nodes.size() < 2) return;
        ExplainNode& node = tree.nodes[top()];
        node.value = value;
        // An error or a wait raised earlier in the same evaluation also leaves the function
        // without a value.
        node.valued = !ctx.error && !ctx.waiting;
        open_nodes.pop_back();
    }

    void table(int t, double amount) override {
        const int at = add(SourceKind::Lookup, top(), owner_depth);
        ExplainNode& node = tree.nodes[at];
        LookupFacts& f = node.lookup;
        const TaxTable& table = tf.tables[t];
        f.table = std::string(trim_right(table.name));
        f.table_number = t;
        f.amount = amount;
        const TableRows rows = bracket_rows(table, amount);
        f.row_below = rows.below;
        f.row_above = rows.above;
        // Row numbers start at 1 and the arrays at 0, hence the subtraction; a number below 1
        // means there is no such row, and its figures are left unset.
        if (rows.below >= 1) {
            f.taxable_below = table.taxable[rows.below - 1];
            f.taxes_below = table.taxes[rows.below - 1];
        }
        if (rows.above >= 1) {
            f.taxable_above = table.taxable[rows.above - 1];
            f.taxes_above = table.taxes[rows.above - 1];
        }
        bool error = false;
        // The lookup is repeated for the node's own value. The local error flag and the separate
        // sink keep a failure here out of the evaluation's state and messages.
        node.value = table_lookup(tf, t, amount, error, MessageSink());
        node.valued = !error;
    }

    void condition(bool value) override { tree.nodes[top()].condition = value ? 1 : 0; }

    void categories(const TracedCategories& found) override {
        RegisterData* r = reg();
        if (r == nullptr) return;
        for (size_t k = 0; k < found.entries.size(); ++k) {
            const int entry = found.entries[k];
            const bool income = entry > 0;
            // The sign of an entry selects the table: -7 is expense record 7, and 7 is income
            // record 7.
            const int record = income ? entry : -entry;
            RecordTable<CategoryRecord>& table = income ? r->incomes : r->expenses;
            if (!table.valid(record)) continue;
            const CategoryRecord& rec = table[record];
            const int at = add(SourceKind::Category, top(), owner_depth);
            ExplainNode& node = tree.nodes[at];
            CategoryFacts& f = node.category;
            f.name = std::string(trim_right(record_name(rec.name)));
            f.income = income;
            f.record = record;
            f.basis = found.basis;
            // An entry without a matching sign is added.
            f.sign = k < found.signs.size() ? found.signs[k] : 1;
            double cents = 0;
            for (int m = 1; m <= 12; ++m) {
                if (!found.months[m]) continue;
                MonthFigure month;
                month.month = m;
                // Amounts stay in cents until shown: months of 10000 and 12500 with sign -1 give
                // -100.00 and -125.00, and the node gets -225.00.
                const double amount = f.sign * category_month_cents(*r, rec, found.basis, m);
                cents += amount;
                month.amount = amount / 100.0;
                switch (found.basis) {
                    case 'A': month.actual = true; break;
                    case 'B': month.actual = false; month.basis = 'B'; break;
                    case 'D': month.actual = false; month.basis = 'D'; break;
                    // Covers mixed and tax year alike: the register's month flags decide whether
                    // the month is labelled actual or budget.
                    default:
                        month.actual = r->months.actual[m];
                        month.basis = month.actual ? 'A' : 'B';
                        break;
                }
                f.months.push_back(month);
            }
            node.value = cents / 100.0;
            node.valued = true;
        }
    }

    void account(int record) override {
        RegisterData* r = reg();
        if (r == nullptr || !r->accounts.valid(record)) return;
        const int at = add(SourceKind::Account, top(), owner_depth);
        tree.nodes[at].account = std::string(trim_right(record_name(r->accounts[record].name)));
        tree.nodes[at].value = current_balance(*r, record) / 100.0;
        tree.nodes[at].valued = true;
    }

    void loan(bool savings, int index, int date) override {
        RegisterData* r = reg();
        const int number = loan_entry_number(savings ? LoanKind::Savings : LoanKind::Loan, index);
        if (r == nullptr || number < 1) return;
        // A copy: completing it and computing its payment changes nothing.
        LoanEntry e = r->loans.entries[number];
        loan_complete(e, r->today);
        // A savings entry keeps the payment it already holds.
        if (!e.savings) loan_payment(e, r->today);
        const int at = add(SourceKind::Loan, top(), owner_depth);
        // Valid only until the next add, so the facts are filled in completely before the two date
        // nodes are created.
        LoanFacts& f = tree.nodes[at].loan;
        f.name = std::string(trim_right(e.name));
        f.savings = savings;
        f.index = index;
        f.principal = e.principal / 100.0;
        f.rate = e.rate;
        f.payment = e.payment / 100.0;
        f.term = e.term;
        f.payments_per_year = e.payments_per_year;
        f.original_date = e.original_date;
        f.date = date;
        // A date before the original date is raised to it, so the range passed on never runs
        // backwards.
        f.payments_made = payments_between(e, e.original_date, date < e.original_date ? e.original_date : date);
        const YearPayments year = payments_in_year(e, date);
        f.payments_before = year.before;
        f.payments_by_year_end = year.by_year_end;
        const int from = add(SourceKind::Date, at, owner_depth);
        tree.nodes[from].date = e.original_date;
        tree.nodes[from].text = "original date";
        const int when = add(SourceKind::Date, at, owner_depth);
        tree.nodes[when].date = date;
        tree.nodes[when].text = "date";
    }

    // ---- the two trees ----

    bool has_sources(int n) const {
        const Cell* c = cell_at(tf, n);
        if (c == nullptr || !numeric(cell_type(*c)) || cell_type(*c) == CellType::CheckMark) return false;
        const std::string content(trim_blanks(c->rec.content));
        return !content.empty() && !is_number_text(content);
    }

    bool has_dependents(int n) const {
        const Cell* c = cell_at(tf, n);
        return c != nullptr && c->rec.dependents_count > 0;
    }

    // A limit of 0 or less means none. With a limit of 2, cells at depth 1 are expanded, while
    // those at depth 2 are shown but not followed.
    bool below_limit(int depth) const { return options.depth <= 0 || depth < options.depth; }

    // Walks breadth first and expands a cell once, at the first node made for it. That node has
    // the smallest depth at which the cell is reached, so the limit cuts off nothing that a
    // shorter path would show. Later meetings become references, which also ends circular ones.
    // With A = B+C and C = B, the B under C refers to the B under A.
    int sources(int n) {
        const int root = add_cell(-1, n, 0);
        std::unordered_map<int, int> expanded{{n, root}};
        std::deque<int> queue{root};
        std::vector<int> references;
        while (!queue.empty()) {
            const int at = queue.front();
            queue.pop_front();
            evaluate(at, true);
            // A copy, because the untraced evaluations in the loop clear met.
            const std::vector<int> found = met;
            for (int child : found) {
                const int c = tree.nodes[child].cell;
                auto seen = expanded.find(c);
                if (seen != expanded.end()) {
                    tree.nodes[child].same_as = seen->second;
                    references.push_back(child);
                } else if (!below_limit(tree.nodes[child].depth)) {
                    tree.nodes[child].cut = has_sources(c);
                    // Gives the cell its status and message without expanding it. It is not
                    // entered in expanded, so it can still be met again as a node of its own.
                    evaluate(child, false);
                } else {
                    // Entered when queued and not when evaluated; otherwise a second meeting
                    // before its turn would queue the cell again.
                    expanded.emplace(c, child);
                    queue.push_back(child);
                }
            }
        }
        settle_references(references);
        return root;
    }

    // The same walk in the other direction: children here are the cells that read their parent,
    // taken from the stored dependents lists. The root gets a node of its own, apart from the one
    // in the sources tree.
    int dependents(int n) {
        const int root = add_cell(-1, n, 0);
        evaluate(root, false);
        std::unordered_map<int, int> expanded{{n, root}};
        std::deque<int> queue{root};
        std::vector<int> references;
        std::vector<int16_t> list;
        while (!queue.empty()) {
            const int at = queue.front();
            queue.pop_front();
            read_dependents(tf, io, tree.nodes[at].cell, list);
            const std::vector<int16_t> found = list;
            for (int d : found) {
                const Cell* c = cell_at(tf, d);
                if (c == nullptr || !is_live(*c)) continue;
                const int child = add_cell(at, d, tree.nodes[at].depth + 1);
                auto seen = expanded.find(d);
                if (seen != expanded.end()) {
                    tree.nodes[child].same_as = seen->second;
                    references.push_back(child);
                    continue;
                }
                // Has to come before the child's own dependents are added, since an untraced
                // evaluation clears the child list. Cells at the limit are evaluated too, so their
                // status is known.
                evaluate(child, false);
                if (!below_limit(tree.nodes[child].depth)) {
                    tree.nodes[child].cut = has_dependents(d);
                } else {
                    expanded.emplace(d, child);
                    queue.push_back(child);
                }
            }
        }
        // Done last, because a first node may still be waiting in the queue when a reference to it
        // is made.
        settle_references(references);
        return root;
    }

    // A cell met again shows what its first node found.
    void settle_references(const std::vector<int>& references) {
        for (int at : references) {
            ExplainNode& node = tree.nodes[at];
            // One step is enough: same_as is taken from expanded, which holds first nodes and no
            // references.
            const ExplainNode& first = tree.nodes[node.same_as];
            node.status = first.status;
            node.message = first.message;
            node.valued = first.valued;
        }
    }
};

std::string months_text(const CategoryFacts& f) {
    std::string text;
    for (const MonthFigure& m : f.months) {
        if (!text.empty()) text += ", ";
        text += std::string(month_short_name(m.month)) + " " +
                (m.basis == 'A' ? "actual" : m.basis == 'B' ? "budget" : "budget less actual") + " " + money(m.amount);
    }
    return text;
}

const char* basis_text(char basis) {
    switch (basis) {
        case 'A': return "actual";
        case 'B': return "budget";
        case 'D': return "budget less actual";
        case 'M': return "mixed";
        default: return "tax year";
    }
}

}  // namespace

std::string function_name(TraceFunction function) {
    switch (function) {
        case TraceFunction::If: return "@if";
        case TraceFunction::Lookup: return "@lookup";
        case TraceFunction::PercentLookup: return "@%lookup";
        case TraceFunction::Category: return "@category";
        case TraceFunction::Income: return "@income";
        case TraceFunction::Expense: return "@expense";
        case TraceFunction::Balance: return "@balance";
        case TraceFunction::LoanBalance: return "@loan_balance";
        case TraceFunction::LoanInterest: return "@loan_interest";
        case TraceFunction::SavingsBalance: return "@savings_balance";
        case TraceFunction::SavingsInterest: return "@savings_interest";
        case TraceFunction::TaxCode: return "tax code";
        case TraceFunction::BareCategory: return "category";
        case TraceFunction::Min: return "@min";
        case TraceFunction::Max: return "@max";
        case TraceFunction::Round: return "@round";
    }
    // Reached only for a value outside the enumeration. Without a default label, a compiler can
    // warn when a new function is missing above.
    return "";
}

std::string iso_date(int day) {
    if (day <= 0) return "none";
    const CalendarDate d = from_day_number(static_cast<DayNumber>(day));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buffer;
}

// Gives the form "FORM.CELL" that resolve_cell_reference reads in an equation.
std::string qualified_name(const ExplainNode& node) { return node.form + "." + node.name; }

std::string value_text(const ExplainNode& node) {
    if (!node.valued) return "";
    if (node.kind == SourceKind::Cell) {
        if (node.type == CellType::DollarAmount) return money(node.value);
        // Cells other than dollar amounts are shown as whole numbers, cut towards zero: 12.9 gives
        // "12".
        return std::to_string(static_cast<long>(node.value));
    }
    if (node.kind == SourceKind::Constant) return plain_number(node.value);
    return money(node.value);
}

std::string node_line(const ExplainTree& tree, int at) {
    const ExplainNode& node = tree.nodes[static_cast<size_t>(at)];
    switch (node.kind) {
        case SourceKind::Cell: {
            std::string line = qualified_name(node);
            if (node.status == CellStatus::Failed) {
                line += " failed";
            } else if (node.status == CellStatus::Pending) {
                line += " pending";
            } else if (node.type == CellType::Text) {
                line += " \"" + std::string(trim_right(node.display)) + "\"";
            } else {
                line += " = " + value_text(node);
            }
            if (node.type != CellType::Text && !node.content.empty()) line += "  [" + node.content + "]";
            // A calculated cell can carry a message as well, but it is not printed in the line.
            if (!node.message.empty() && node.status != CellStatus::Calculated) line += ": " + node.message;
            if (node.same_as >= 0) line += " (see above)";
            if (node.cut) line += " ...";
            return line;
        }
        case SourceKind::Constant: return "constant " + node.text;
        case SourceKind::Function: {
            std::string line = node.function == TraceFunction::TaxCode ? "tax code \\" + node.text
                               : node.function == TraceFunction::BareCategory ? "category " + node.text
                                                                              : node.text;
            line += node.valued ? " = " + value_text(node) : " (no value)";
            // A negative condition means that none was reported for this function.
            if (node.condition >= 0) line += node.condition ? ", condition true" : ", condition false";
            return line;
        }
        case SourceKind::Lookup: {
            const LookupFacts& f = node.lookup;
            std::string line = "table " + f.table + " at " + money(f.amount) + ": ";
            // Without a lower row there are no figures to print, so the line ends here.
            if (f.row_below < 1) return line + "below every row";
            if (f.row_below == f.row_above)
                line += "row " + std::to_string(f.row_below) + " (" + money(f.taxable_below) + " -> " +
                        money(f.taxes_below) + ")";
            else
                line += "rows " + std::to_string(f.row_below) + " (" + money(f.taxable_below) + " -> " +
                        money(f.taxes_below) + ") and " + std::to_string(f.row_above) + " (" +
                        money(f.taxable_above) + " -> " + money(f.taxes_above) + ")";
            return line + (node.valued ? " = " + value_text(node) : std::string(", out of range"));
        }
        case SourceKind::Category: {
            const CategoryFacts& f = node.category;
            return std::string(f.income ? "income " : "expense ") + f.name + ", " + basis_text(f.basis) +
                   (f.sign < 0 ? ", subtracted" : "") + " = " + value_text(node) + ": " + months_text(f);
        }
        case SourceKind::Account: return "account " + node.account + " balance = " + value_text(node);
        case SourceKind::Loan: {
            const LoanFacts& f = node.loan;
            char rate[32];
            std::snprintf(rate, sizeof rate, "%.3f", f.rate);
            std::string line = std::string(f.savings ? "savings " : "loan ") + f.name + ": " + money(f.principal) +
                               " at " + rate + "%, " + std::to_string(f.payments_per_year) + " payments a year";
            if (!f.savings) line += " over " + std::to_string(f.term);
            // The payments of the year are a difference of running counts: 24 before it and 36 by
            // its end make 12.
            line += ", payment " + money(f.payment) + "; " + std::to_string(f.payments_made) + " made by " +
                    iso_date(f.date) + "; " + std::to_string(f.payments_by_year_end - f.payments_before) +
                    " in the year from " + iso_date(f.date);
            return line;
        }
        case SourceKind::Date: return node.text + " " + iso_date(node.date);
    }
    return "";
}

// Lists each node before its children, in the order they were read. The level counts links in the
// tree, functions included, and so can exceed the node's depth. same_as is not followed, so a
// repeated cell is not expanded again.
std::vector<std::pair<int, int>> reading_order(const ExplainTree& tree, int from) {
    std::vector<std::pair<int, int>> out;
    if (from < 0 || from >= static_cast<int>(tree.nodes.size())) return out;
    std::vector<std::pair<int, int>> stack{{from, 0}};
    while (!stack.empty()) {
        // Copies the pair, since pop_back destroys the element it came from.
        const auto [at, level] = stack.back();
        stack.pop_back();
        out.emplace_back(at, level);
        const std::vector<int>& children = tree.nodes[static_cast<size_t>(at)].children;
        // Pushed last to first, so that the first child is popped first: children 1 and 2 go on as
        // 2, 1 and come off as 1, 2.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, level + 1);
    }
    return out;
}

ExplainTree explain_cell(EvaluationContext& ctx, DateContext& dates, int n, const ExplainOptions& options) {
    ExplainTree tree;
    const Cell* c = ctx.tax != nullptr ? cell_at(*ctx.tax, n) : nullptr;
    // For a missing tax file, an unknown cell or one that is not live, the tree comes back without
    // nodes. The Builder depends on this test, as it dereferences the tax file at once.
    if (c == nullptr || !is_live(*c)) return tree;
    // balance_at moves a loan's status date and computes its balance: the
    // evaluations here leave the loans as they found them.
    LoanBook loans;
    if (ctx.reg != nullptr) loans = ctx.reg->loans;
    Builder builder(ctx, dates, options, tree);
    if (options.sources) tree.comes_from = builder.sources(n);
    if (options.dependents) tree.goes_into = builder.dependents(n);
    if (ctx.reg != nullptr) ctx.reg->loans = loans;
    return tree;
}

}  // namespace orvek
