/*
 * Builds one HTML page, with its style sheet and script inside it, from a session's forms, the
 * explanations of its live cells and the register items those cells read. Page appends everything
 * to one string, and its steps depend on each other: laying out the forms marks which cells have
 * an anchor, the explanations use those marks and collect register items, and the register section
 * prints what was collected. return_page runs them in that order, then joins the pieces in the
 * order a reader sees them. Ids made from numbers link the parts: "c" for a figure, "w" for its
 * explanation, "f" for a form, "r-" for a register item.
 */
#include "batch/html_export.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "forms/cell_display.h"
#include "forms/names.h"
#include "printing/print_forms.h"
#include "util/cp437.h"
#include "util/dates.h"

namespace orvek {

namespace {

// The page's look: the forms in a monospace face as on paper, the chosen
// figure's explanation in a panel beside them, and for paper one form a
// page without the rest.
constexpr const char* kStyleSheet = R"(
body { font-family: sans-serif; margin: 0; color: #111; background: #fff; }
nav#contents { padding: 0.5em 1em; border-bottom: 1px solid #999; }
nav#contents ol { columns: 4; margin: 0.3em 0; }
main { padding: 0 1em; }
section.form h2, section.register h2 { font-size: 1.1em; border-bottom: 1px solid #999; }
pre.page { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: 13px; line-height: 1.25;
           border: 1px solid #bbb; padding: 0.5em; width: max-content; background: #fffef8; }
pre.page a.fig { color: #003c8f; text-decoration: none; background: #eef3ff; }
pre.page a.fig:hover, pre.page a.fig:focus, pre.page a.fig.chosen { background: #ffe08a; outline: 1px solid #c90; }
pre.page a.fig.pending { color: #8a4b00; }
pre.page a.fig.failed { color: #a00000; }
section.why { border-top: 1px dotted #bbb; padding: 0.3em 0; }
section.why:target { background: #fff6d8; }
section.why h3 { font-size: 1em; margin: 0.2em 0; }
section.why h4 { font-size: 0.9em; margin: 0.4em 0 0.1em; font-weight: normal; font-style: italic; }
code, .line { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: 13px; white-space: pre-wrap; }
ul.tree { list-style: none; padding-left: 1.2em; margin: 0.1em 0; }
ul.tree li { margin: 0.1em 0; }
li.failed > .line, p.failed { color: #a00000; }
li.pending > .line, p.pending { color: #8a4b00; }
button.grow { font-size: 11px; padding: 0 0.3em; margin-right: 0.3em; min-width: 1.6em; }
a.why-link { font-size: 0.8em; margin-left: 0.5em; }
#panel { position: fixed; right: 0; top: 0; bottom: 0; width: 44%; overflow: auto; background: #fbfbff;
         border-left: 2px solid #446; padding: 0.5em 1em; box-shadow: -2px 0 6px rgba(0,0,0,0.2); }
#panel[hidden] { display: none; }
#panel .close { float: right; }
html.js #figures { display: none; }
.chart { display: flex; gap: 1.5em; align-items: flex-start; flex-wrap: wrap; }
.chart table { border-collapse: collapse; font-size: 13px; }
.chart td, .chart th { border: 1px solid #bbb; padding: 0.1em 0.5em; text-align: right; }
.chart th { background: #eee; }
svg rect.budget { fill: #b8c4d6; }
svg rect.actual { fill: #2d5a9b; }
svg text { font-size: 10px; font-family: sans-serif; }
@media print {
  nav#contents, #figures, #panel, section.register .users { display: none !important; }
  main { padding: 0; }
  section.form { break-after: page; page-break-after: always; }
  pre.page { border: none; background: none; font-size: 10pt; }
  pre.page a.fig { background: none; color: #000; }
  pre.newpage { break-before: page; page-break-before: always; }
  section.register { break-before: page; }
}
)";

// With scripts: a figure opens its explanation in the panel, and a source
// grows its own sources in place (copied from its explanation, which the
// page holds once for every figure).
constexpr const char* kScript = R"(
document.documentElement.classList.add('js');
(function () {
  var panel = document.getElementById('panel');
  var body = document.getElementById('panel-body');
  function copyOf(id) {
    var why = document.getElementById(id);
    if (!why) return null;
    var copy = why.cloneNode(true);
    copy.removeAttribute('id');
    copy.querySelectorAll('[id]').forEach(function (e) { e.removeAttribute('id'); });
    addButtons(copy);
    return copy;
  }
  function addButtons(root) {
    root.querySelectorAll('li[data-why]').forEach(function (li) {
      if (li.querySelector(':scope > button.grow')) return;
      var b = document.createElement('button');
      b.className = 'grow';
      b.textContent = '+';
      b.title = 'show where this comes from';
      li.insertBefore(b, li.firstChild);
    });
  }
  function grow(button) {
    var li = button.parentNode;
    var grown = li.querySelector(':scope > .grown');
    if (grown) { li.removeChild(grown); button.textContent = '+'; return; }
    var copy = copyOf(li.getAttribute('data-why'));
    if (!copy) return;
    var tree = copy.querySelector('ul.tree');
    if (!tree) return;
    tree.classList.add('grown');
    li.appendChild(tree);
    button.textContent = '\u2212';
  }
  function show(id, fig) {
    var copy = copyOf(id);
    if (!copy) return;
    body.innerHTML = '';
    body.appendChild(copy);
    panel.hidden = false;
    document.querySelectorAll('a.fig.chosen').forEach(function (a) { a.classList.remove('chosen'); });
    if (fig) fig.classList.add('chosen');
  }
  document.addEventListener('click', function (e) {
    var fig = e.target.closest('a.fig');
    if (fig) { e.preventDefault(); show(fig.getAttribute('href').slice(1), fig); return; }
    var b = e.target.closest('button.grow');
    if (b) { e.preventDefault(); grow(b); return; }
    if (e.target.closest('button.close')) { panel.hidden = true; return; }
    var why = e.target.closest('#panel a.why-link');
    if (why) { e.preventDefault(); show(why.getAttribute('href').slice(1), null); }
  });
})();
)";

// Both quote marks are escaped along with the angle brackets, so the result fits inside an
// attribute value as well as between tags. The input must already be UTF-8: bytes of 0x80 and
// above pass through unchanged.
void escape_into(std::string& out, std::string_view utf8) {
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // The cast matters where char is signed: without it every byte of a multibyte UTF-8
            // character would be negative, count as below 0x20 and turn into a blank.
            default:
                // Control characters other than tab and line ends have no place in HTML.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
                    out += ' ';
                else
                    out += c;
        }
    }
}

// Two decimals, no thousands separator. Adding 0.0 turns a negative zero into a plain one, so that
// it prints as 0.00 and not as -0.00.
std::string money(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", v + 0.0);
    return buffer;
}

// A register item the return reads: 'i'ncome, 'e'xpense or 'a'ccount and its record.
using ItemKey = std::pair<char, int>;

// Income record 3 becomes "r-i3". The links in the explanations and the sections of the register
// are both named through this function, which keeps them matching.
std::string item_id(const ItemKey& key) { return "r-" + std::string(1, key.first) + std::to_string(key.second); }

// The page while it is being written. Every method appends to `out`, so the order of calls is the
// order of the text, unless the caller takes `out` away in between as return_page does. `on_form`
// is empty until forms() has run, and `items` fills only while explanations are written.
struct Page {
    Session& s;
    std::string out;
    std::vector<bool> on_form;  // by cell number: laid out on a form, so its line has an anchor
    std::map<ItemKey, std::vector<int>> items;  // register items and the cells that read them
    int style = 2;

    explicit Page(Session& session) : s(session) {}

    // For strings in code page 437, which is what the forms and the explanation tree hold. Text
    // that is UTF-8 already, such as the page title, goes to escape_into directly, or it would be
    // converted twice.
    void text(const std::string& cp437) { escape_into(out, cp437_text_to_utf8(cp437)); }

    // Writes one form's lines as preformatted blocks, with each laid-out cell turned into a link
    // to its explanation. The text between the cells is copied as it stands, so the columns line
    // up as they do in the layout.
    void form_lines(const std::vector<LaidLine>& lines) {
        bool in_pre = false;
        bool footnotes = false;
        for (const LaidLine& line : lines) {
            // A new block starts at the first line, at each new page and at the first footnote
            // line after ordinary lines. `footnotes` remembers that the open block began with a
            // footnote, so the footnote lines after it stay together in one block.
            if (!in_pre || line.new_page || (line.footnote && !footnotes)) {
                if (in_pre) out += "</pre>\n";
                out += line.new_page ? "<pre class=\"page newpage\">" : "<pre class=\"page\">";
                in_pre = true;
                footnotes = line.footnote;
            }
            // The loop below goes through the line from left to right and needs the cells by
            // column. The lines are const, so a copy is sorted.
            std::vector<LaidCell> cells = line.cells;
            std::sort(cells.begin(), cells.end(), [](const LaidCell& a, const LaidCell& b) { return a.col < b.col; });
            size_t at = 0;
            for (const LaidCell& c : cells) {
                // Columns count from 1 and string offsets from 0. In a line of 15 characters, a
                // cell at column 11 with width 8 gives from = 10 and to = 15, cut off at the end
                // of the text. Offsets equal columns only while the text is in code page 437, one
                // byte a character, so the line is cut first and each piece converted afterwards.
                const size_t from = static_cast<size_t>(std::max(c.col - 1, 0));
                if (from < at || from >= line.text.size()) continue;  // overlapped by the one before
                const size_t to = std::min(line.text.size(), from + static_cast<size_t>(std::max(c.width, 0)));
                text(line.text.substr(at, from - at));
                const Cell* cell = cell_at(s.tax, c.cell);
                const char* state = cell != nullptr && cell->pending ? " pending" : "";
                out += "<a class=\"fig" + std::string(state) + "\" id=\"c" + std::to_string(c.cell) +
                       "\" href=\"#w" + std::to_string(c.cell) + "\" title=\"";
                if (cell != nullptr) text(form_name_of(s.tax, cell->rec.form_id) + "." + std::string(trim_right(cell->rec.name)));
                out += "\">";
                text(line.text.substr(from, to - from));
                out += "</a>";
                at = to;
            }
            // What follows the last cell, without its trailing blanks. After a cell that reaches
            // the end of the line there is nothing left to write.
            if (at < line.text.size()) text(std::string(trim_right(line.text.substr(at))));
            out += "\n";
        }
        if (in_pre) out += "</pre>\n";
    }

    // Lays out every form into `laid`, indexed by form position from 1, with slot 0 left empty. It
    // has to run before any explanation is written, because explanation() and node_item() look up
    // `on_form` to decide whether a cell can be linked to its place on a form.
    void forms(std::vector<std::vector<LaidLine>>& laid) {
        const int count = form_count(s.tax);
        laid.assign(static_cast<size_t>(count + 1), {});
        on_form.assign(static_cast<size_t>(cell_count(s.tax) + 1), false);
        // The layout gets at the session through these callbacks. They capture `this`, and
        // `source` lives no longer than this call.
        FormSource source;
        source.tax = &s.tax;
        source.make_current = [this](int p) { return make_form_current(s, p); };
        source.read_line = [this](int k, FormLine& line) { return read_line(s, k, line); };
        source.cell_text = [this](int cell) { return cell_display_text(s.tax, cell, s.dates, static_cast<DayNumber>(s.today)); };
        for (int p = 1; p <= count; ++p) {
            bool ok = true;
            laid[static_cast<size_t>(p)] = lay_out_form(source, p, style, ok);
            // Marks the cells this form shows. The range check keeps a cell number of 0, or one
            // past the last cell, from indexing outside the vector.
            for (const LaidLine& line : laid[static_cast<size_t>(p)])
                for (const LaidCell& c : line.cells)
                    if (c.cell > 0 && c.cell < static_cast<int>(on_form.size())) on_form[static_cast<size_t>(c.cell)] = true;
        }
    }

    // Writes one node of an explanation and leaves its <li> open, so that tree_list can nest the
    // node's children inside it before closing it. `owner` is the cell whose explanation this is;
    // it is noted as a reader of any register item the node stands for.
    void node_item(const ExplainTree& tree, int at, int owner) {
        const ExplainNode& node = tree.nodes[static_cast<size_t>(at)];
        std::string classes;
        if (node.kind == SourceKind::Cell && node.status == CellStatus::Failed) classes = "failed";
        if (node.kind == SourceKind::Cell && node.status == CellStatus::Pending) classes = "pending";
        out += "<li";
        if (!classes.empty()) out += " class=\"" + classes + "\"";
        // Names the explanation that the script's "+" button copies from when it grows this item
        // in place. The two roots get none, as they are the cell being explained itself.
        if (node.kind == SourceKind::Cell && at != tree.comes_from && at != tree.goes_into)
            out += " data-why=\"w" + std::to_string(node.cell) + "\"";
        out += ">";
        std::string href;
        if (node.kind == SourceKind::Cell && node.cell < static_cast<int>(on_form.size()) &&
            on_form[static_cast<size_t>(node.cell)])
            href = "#c" + std::to_string(node.cell);
        // A first part of 0 means that the node is no register item. Without register data there
        // will be no register section, so neither a link is made nor a reader noted.
        ItemKey key{0, 0};
        if (node.kind == SourceKind::Category) key = {node.category.income ? 'i' : 'e', node.category.record};
        if (node.kind == SourceKind::Account) key = account_key(node);
        if (key.first != 0 && register_loaded(s)) {
            href = "#" + item_id(key);
            // One explanation can name the same item several times, among its sources and again
            // among its dependents. All of its nodes are written before the next cell's, so
            // comparing with the last entry is enough to list each reader once.
            std::vector<int>& users = items[key];
            if (users.empty() || users.back() != owner) users.push_back(owner);
        }
        if (!href.empty()) out += "<a class=\"src\" href=\"" + href + "\">";
        out += "<span class=\"line\">";
        text(node_line(tree, at));
        out += "</span>";
        if (!href.empty()) out += "</a>";
        if (node.kind == SourceKind::Cell && at != tree.comes_from && at != tree.goes_into)
            out += "<a class=\"why-link\" href=\"#w" + std::to_string(node.cell) + "\">why</a>";
    }

    // The node carries only the account's name, so the record is found by going through the
    // defined accounts. Where two have the same name the first one is taken; with no match the
    // result is {0, 0}, and the node stays without a link.
    ItemKey account_key(const ExplainNode& node) const {
        const RegisterData& reg = s.reg;
        for (int r = 1; r < reg.accounts.count; ++r)
            if (reg.accounts[r].defined && record_name(reg.accounts[r].name) == node.account) return {'a', r};
        return {0, 0};
    }

    // The nodes below `root` as nested lists, without recursion.
    void tree_list(const ExplainTree& tree, int root, int owner) {
        // Pairs of node and depth, with the root itself first. A single entry therefore means that
        // there is nothing below the root, and the lists start from the second.
        const std::vector<std::pair<int, int>> order = reading_order(tree, root);
        if (order.size() <= 1) {
            out += "<p class=\"none\">nothing</p>\n";
            return;
        }
        out += "<ul class=\"tree\">";
        int level = 1;
        bool item_open = false;
        for (size_t i = 1; i < order.size(); ++i) {
            const int at = order[i].first, depth = order[i].second;
            // One level deeper: the new list opens inside the item still open, and there is no
            // item in it yet to close.
            if (depth > level) {
                out += "<ul class=\"tree\">";
                level = depth;
                item_open = false;
            }
            // Each step back up closes the last item and its list, but leaves the parent item open
            // for the `item_open` line below. Depths 1, 2, 1 for A, B, C give: A opens, a list
            // with B opens inside it, B and that list close, then A closes and C opens beside it.
            while (depth < level) {
                out += "</li></ul>";
                --level;
            }
            if (item_open) out += "</li>";
            node_item(tree, at, owner);
            item_open = true;
        }
        // The last node may lie at any depth. This closes the lists down to level 1, and the line
        // after the loop closes the outermost one.
        while (level > 1) {
            out += "</li></ul>";
            --level;
        }
        out += "</li></ul>\n";
    }

    // The section for cell n: its name, its own line, its equation and the two lists. n has to be
    // a cell number that `on_form` covers, so forms() must have run.
    void explanation(int n) {
        ExplainOptions how;
        // One level is enough, because each source that is a cell has its own section on the page,
        // which the "why" link and the "+" button reach. Deeper trees would repeat the same nodes
        // under many cells.
        how.depth = 1;
        const ExplainTree tree = explain(s, n, how);
        if (tree.comes_from < 0) return;
        const ExplainNode& root = tree.nodes[static_cast<size_t>(tree.comes_from)];
        out += "<section class=\"why\" id=\"w" + std::to_string(n) + "\" data-cell=\"";
        text(qualified_name(root));
        out += "\">\n<h3>";
        if (on_form[static_cast<size_t>(n)]) out += "<a href=\"#c" + std::to_string(n) + "\">";
        text(qualified_name(root));
        if (on_form[static_cast<size_t>(n)]) out += "</a>";
        out += "</h3>\n<p class=\"summary";
        if (root.status == CellStatus::Failed) out += " failed";
        if (root.status == CellStatus::Pending) out += " pending";
        out += "\"><span class=\"line\">";
        text(node_line(tree, tree.comes_from));
        out += "</span></p>\n<p class=\"eq\">";
        text(cell_type_name(root.type));
        out += ": <code>";
        text(root.content);
        out += "</code></p>\n<h4>comes from</h4>\n";
        tree_list(tree, tree.comes_from, n);
        out += "<h4>goes into</h4>\n";
        tree_list(tree, tree.goes_into, n);
        out += "</section>\n";
    }

    // Two bars a month, budget on the left and actual on the right. The amounts are whole
    // hundredths, with months at 1 to 12; entry 0 is not read.
    void chart(const int32_t (&actual)[13], const int32_t (&budget)[13]) {
        // Both limits start at 0, so the zero line is always inside the drawing, even when all
        // amounts have the same sign.
        double low = 0, high = 0;
        for (int m = 1; m <= 12; ++m) {
            low = std::min({low, actual[m] / 100.0, budget[m] / 100.0});
            high = std::max({high, actual[m] / 100.0, budget[m] / 100.0});
        }
        // With every amount 0 the range would be empty and y() would divide by zero. The scale
        // then runs from 0 to 1, with the zero line at the bottom.
        if (high - low < 0.01) high = low + 1;
        const int width = 12 * 34 + 50, height = 180, top = 10, bottom = 150;
        // SVG counts y downwards, so the highest amount maps to `top` and the lowest to `bottom`.
        // With high = 300 and low = -100, zero lies at 10 + 300 / 400 * 140 = 115.
        auto y = [&](double v) { return top + (high - v) / (high - low) * (bottom - top); };
        char buffer[256];
        out += "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" + std::to_string(width) +
               "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
               std::to_string(height) + "\"><title>Budget and actual by month</title>";
        std::snprintf(buffer, sizeof buffer, "<line x1=\"40\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"#444\"/>",
                      width, y(0), y(0));
        out += buffer;
        std::snprintf(buffer, sizeof buffer, "<text x=\"0\" y=\"%.1f\">%.0f</text><text x=\"0\" y=\"%.1f\">%.0f</text>",
                      y(high) + 8, high, y(low), low);
        out += buffer;
        for (int m = 1; m <= 12; ++m) {
            // Each month takes 34 units. December starts at 418, and its second bar ends at 445,
            // inside the width of 458.
            const int x = 44 + (m - 1) * 34;
            int k = 0;
            for (const auto& [amount, cls] : {std::pair<double, const char*>{budget[m] / 100.0, "budget"},
                                               std::pair<double, const char*>{actual[m] / 100.0, "actual"}}) {
                // A bar runs between the amount and zero, whichever is higher on the page, since a
                // rect cannot have a negative height. On a scale from -100 to 300, an amount of
                // 100 spans 80 to 115 and one of -100 spans 115 to 150. The least height of 0.5
                // leaves a thin line for a month of 0.
                const double a = y(std::max(amount, 0.0)), b = y(std::min(amount, 0.0));
                std::snprintf(buffer, sizeof buffer,
                              "<rect class=\"%s\" x=\"%d\" y=\"%.1f\" width=\"13\" height=\"%.1f\"><title>%s %s %.2f</title></rect>",
                              cls, x + k * 14, a, std::max(b - a, 0.5), std::string(month_short_name(m)).c_str(), cls,
                              amount);
                out += buffer;
                ++k;
            }
            std::snprintf(buffer, sizeof buffer, "<text x=\"%d\" y=\"%d\">%s</text>", x + 2, bottom + 14,
                          std::string(month_short_name(m)).c_str());
            out += buffer;
        }
        out += "<rect class=\"budget\" x=\"44\" y=\"166\" width=\"10\" height=\"10\"/><text x=\"58\" y=\"175\">budget</text>"
               "<rect class=\"actual\" x=\"110\" y=\"166\" width=\"10\" height=\"10\"/><text x=\"124\" y=\"175\">actual</text>";
        out += "</svg>\n";
    }

    // Prints the items that the explanations collected, so it has to run after all of them; before
    // that `items` is empty and nothing would be written.
    void register_section() {
        if (!register_loaded(s) || items.empty()) return;
        RegisterData& reg = s.reg;
        out += "<section class=\"register\" id=\"register\"><h2>Register: budget and actual by month</h2>\n";
        // The map sorts by letter and then by record number, so accounts come first, then
        // expenses, then income.
        for (const auto& [key, users] : items) {
            const int32_t* actual = nullptr;
            const int32_t* budget = nullptr;
            std::string name, what;
            if (key.first == 'a') {
                if (!reg.accounts.valid(key.second)) continue;
                const AccountRecord& a = reg.accounts[key.second];
                actual = a.actual, budget = a.budget, name = record_name(a.name), what = "account";
            } else {
                RecordTable<CategoryRecord>& table = key.first == 'i' ? reg.incomes : reg.expenses;
                if (!table.valid(key.second)) continue;
                const CategoryRecord& c = table[key.second];
                actual = c.actual, budget = c.budget, name = record_name(c.name);
                what = key.first == 'i' ? "income" : "expense";
            }
            out += "<section class=\"item\" id=\"" + item_id(key) + "\"><h3>";
            text(what + " " + name);
            out += "</h3>\n<div class=\"chart\">";
            // chart() takes arrays of exactly 13 entries, while `actual` and `budget` are plain
            // pointers by now that have lost their length, hence the copies.
            int32_t a13[13], b13[13];
            std::copy(actual, actual + 13, a13);
            std::copy(budget, budget + 13, b13);
            chart(a13, b13);
            out += "<table><tr><th>Month</th><th>Budget</th><th>Actual</th><th>Counts</th></tr>\n";
            double budget_sum = 0, actual_sum = 0, counted_sum = 0;
            for (int m = 1; m <= 12; ++m) {
                // A month marked as actual counts with its actual amount, any other with its
                // budget. With a budget of 100.00 in every month and 90.00 actual in January to
                // March, those three marked, the year counts 3 * 90 + 9 * 100 = 1170.00.
                const bool counts_actual = reg.months.actual[m];
                budget_sum += b13[m] / 100.0;
                actual_sum += a13[m] / 100.0;
                counted_sum += (counts_actual ? a13[m] : b13[m]) / 100.0;
                out += "<tr><td>" + std::string(month_short_name(m)) + "</td><td>" + money(b13[m] / 100.0) +
                       "</td><td>" + money(a13[m] / 100.0) + "</td><td>" + (counts_actual ? "actual" : "budget") +
                       "</td></tr>\n";
            }
            out += "<tr><th>Year</th><th>" + money(budget_sum) + "</th><th>" + money(actual_sum) + "</th><th>" +
                   money(counted_sum) + "</th></tr></table></div>\n<p class=\"users\">Read by: ";
            bool first = true;
            for (int n : users) {
                const Cell* c = cell_at(s.tax, n);
                if (c == nullptr) continue;
                if (!first) out += ", ";
                first = false;
                out += "<a href=\"#w" + std::to_string(n) + "\">";
                text(form_name_of(s.tax, c->rec.form_id) + "." + std::string(trim_right(c->rec.name)));
                out += "</a>";
            }
            out += "</p></section>\n";
        }
        out += "</section>\n";
    }
};

}  // namespace

std::string html_text(const std::string& cp437) {
    std::string out;
    escape_into(out, cp437_text_to_utf8(cp437));
    return out;
}

// The parts are written in the order they depend on each other and joined in the order they are
// read: forms, register, explanations.
std::string return_page(Session& s, const std::string& title, int style) {
    Page page(s);
    page.style = style;
    std::vector<std::vector<LaidLine>> laid;
    // Comes first: the contents of every form section are needed below, and so are the anchor
    // marks for the explanations.
    page.forms(laid);
    std::string& out = page.out;
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    escape_into(out, title);
    out += "</title>\n<style>";
    out += kStyleSheet;
    out += "</style>\n</head>\n<body>\n<nav id=\"contents\"><strong>";
    escape_into(out, title);
    out += "</strong><ol>\n";
    const int count = form_count(s.tax);
    for (int p = 1; p <= count; ++p) {
        out += "<li><a href=\"#f" + std::to_string(p) + "\">";
        page.text(s.tax.forms[static_cast<size_t>(p)].name);
        out += "</a></li>\n";
    }
    if (register_loaded(s)) out += "<li><a href=\"#register\">Register</a></li>\n";
    out += "<li><a href=\"#figures\">Every figure</a></li>\n</ol></nav>\n<main>\n";
    for (int p = 1; p <= count; ++p) {
        out += "<section class=\"form\" id=\"f" + std::to_string(p) + "\"><h2>";
        page.text(s.tax.forms[static_cast<size_t>(p)].name);
        out += "</h2>\n";
        page.form_lines(laid[static_cast<size_t>(p)]);
        out += "</section>\n";
    }
    // Explanations in form order, each form's cells in cell order.
    std::vector<std::vector<int>> cells(static_cast<size_t>(count + 1));
    for (int n = 1; n <= cell_count(s.tax); ++n) {
        const Cell* c = cell_at(s.tax, n);
        if (c == nullptr || !is_live(*c)) continue;
        // A cell whose form id belongs to no form gives position 0 and is left out.
        if (const int p = form_by_id(s.tax, c->rec.form_id)) cells[static_cast<size_t>(p)].push_back(n);
    }
    std::string figures;
    // Sets aside the head and the forms written so far, under the name `figures`, and leaves `out`
    // empty for the explanations. The two swaps below do the same with the explanations and the
    // register.
    std::swap(figures, out);
    out += "<section id=\"figures\"><h2>Every figure: its equation, where it comes from and what it goes into</h2>\n";
    for (int p = 1; p <= count; ++p)
        for (int n : cells[static_cast<size_t>(p)]) page.explanation(n);
    out += "</section>\n";
    std::string explanations;
    std::swap(explanations, out);
    page.register_section();
    std::string register_part;
    std::swap(register_part, out);
    out = std::move(figures);
    out += register_part;
    out += explanations;
    out += "</main>\n<aside id=\"panel\" hidden><button class=\"close\" type=\"button\">close</button>"
           "<div id=\"panel-body\"></div></aside>\n<script>";
    // The script looks up the panel as soon as it runs, so it has to stand after the panel's
    // elements. It goes in unescaped, as does the style sheet, because entities are not decoded
    // inside those tags.
    out += kScript;
    out += "</script>\n</body>\n</html>\n";
    // `out` is a reference to a member of `page`, so a plain return would copy the whole page; the
    // move hands its buffer over.
    return std::move(out);
}

int html_batch(const BatchOptions& options, Session& s, TextSink& out, TextSink& err) {
    std::string name = options.tax_file;
    // Only the part after the last slash goes into the title; a name without a slash is used
    // whole.
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    out << return_page(s, "Tax return " + name, options.style);
    // One live cell still pending is enough for a result of 1. The page has been written by then
    // in either case.
    for (int n = 1; n <= cell_count(s.tax); ++n) {
        const Cell* c = cell_at(s.tax, n);
        if (c != nullptr && is_live(*c) && c->pending) return 1;
    }
    return 0;
}

}  // namespace orvek
