// One trace, four ways of showing it: the indented text and the JSON of
// --explain, the figure's part of the browser page and the rows of the
// trace window all hold the engine's lines, in the same order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/explain_output.h"
#include "batch/html_export.h"
#include "editing/trace_window.h"
#include "support/demo_session.h"
#include "util/cp437.h"

namespace orvek {
namespace {

// Gives the expected lines for one side of the tree, walked in reading order from its root. The
// level is dropped, so the comparisons cover wording and order but not indentation, and the text
// is turned into UTF-8 to match the outputs.
std::vector<std::string> engine_lines(const ExplainTree& tree, int root) {
    std::vector<std::string> out;
    for (const auto& [at, level] : reading_order(tree, root)) out.push_back(cp437_text_to_utf8(node_line(tree, at)));
    return out;
}

// Collects the lines after the heading `from` up to a line equal to `to`, without their
// indentation. A missing heading gives an empty list, which then fails against the engine's lines.
std::vector<std::string> text_lines(const std::string& text, const std::string& from, const std::string& to) {
    std::vector<std::string> out;
    size_t at = text.find(from + "\n");
    if (at == std::string::npos) return out;
    at += from.size() + 1;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        if (line == to) break;
        // Each line taken must hold something other than blanks: with none, find_first_not_of
        // gives npos and substr throws.
        out.push_back(line.substr(line.find_first_not_of(' ')));
        at = end + 1;
    }
    return out;
}

// The "line" strings of a JSON text, in order, unescaped.
std::vector<std::string> json_lines(const std::string& json, size_t from, size_t to) {
    std::vector<std::string> out;
    const std::string key = "\"line\": \"";
    for (size_t at = json.find(key, from); at != std::string::npos && at < to; at = json.find(key, at)) {
        at += key.size();
        std::string value;
        while (at < json.size() && json[at] != '"') {
            // The backslash is dropped and the next character kept as it stands, so \" becomes a
            // quote and does not end the string.
            if (json[at] == '\\') ++at;
            value += json[at++];
        }
        out.push_back(value);
    }
    return out;
}

std::string html_unescape(std::string s) {
    // &amp; has to come last: "&amp;lt;" stands for the text "&lt;", and replacing the ampersand
    // first would turn it into "<".
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, std::string(from).size(), to);
    return s;
}

std::vector<std::string> html_lines(const std::string& section) {
    std::vector<std::string> out;
    const std::string open = "<span class=\"line\">";
    for (size_t at = section.find(open); at != std::string::npos; at = section.find(open, at)) {
        at += open.size();
        // The line ends at the first closing tag, so a span nested inside it would cut the text
        // short.
        const size_t end = section.find("</span>", at);
        out.push_back(html_unescape(section.substr(at, end - at)));
        at = end;
    }
    return out;
}

TEST(TraceAgreement, TextJsonPageAndWindowShowTheEnginesTree) {
    testing::DemoSession demo(true);
    ASSERT_TRUE(demo.opened);
    const int n = demo.cell("Main", "TAX");
    ExplainOptions one;
    one.depth = 1;  // as the page holds each figure
    const ExplainTree tree = explain(*demo.s, n, one);
    const std::vector<std::string> from = engine_lines(tree, tree.comes_from);
    const std::vector<std::string> into = engine_lines(tree, tree.goes_into);
    // Guards the comparisons below, since two empty lists would also be equal.
    ASSERT_GT(from.size(), 3u);
    ASSERT_GT(into.size(), 2u);

    const std::string text = explain_text(tree);
    EXPECT_EQ(text_lines(text, "comes from:", "goes into:"), from);
    // With an empty end marker the section runs to the first blank line after its heading.
    EXPECT_EQ(text_lines(text, "goes into:", ""), into);

    const std::string json = explain_json(tree);
    // Lines before this key belong to the first side and lines after it to the second. If the key
    // were missing, the second search would start at npos and find nothing.
    const size_t split = json.find("\"goes_into\"");
    EXPECT_EQ(json_lines(json, 0, split), from);
    EXPECT_EQ(json_lines(json, split, json.size()), into);

    const std::string page = return_page(*demo.s, "return", 2);
    const size_t start = page.find("<section class=\"why\" id=\"w" + std::to_string(n) + "\"");
    ASSERT_NE(start, std::string::npos);
    const std::string section = page.substr(start, page.find("</section>", start) - start);
    std::vector<std::string> shown = html_lines(section);
    // The summary is the cell's own line; then what it comes from, then what it goes into.
    std::vector<std::string> expected = from;
    // Both lists begin with the cell's own line, which the page shows once, so the second joins
    // without its first entry.
    expected.insert(expected.end(), into.begin() + 1, into.end());
    EXPECT_EQ(shown, expected);

    // The window with every node opened, on each side.
    TraceView view = make_trace_view(tree);
    view.opened.assign(view.tree.nodes.size(), true);
    for (bool dependents : {false, true}) {
        view.dependents = dependents;
        // The rows have to be laid out again after the side is switched, before any are read.
        lay_out_rows(view);
        std::vector<std::string> rows;
        for (int r = 1; r <= static_cast<int>(view.rows.size()); ++r) {
            std::string row = trace_row_text(view, r, 400);
            row = row.substr(row.find_first_not_of(' '));
            // With the indentation gone a marker is the first character; it is cut together with
            // the one after it, so "- TAX" compares as "TAX".
            if (row[0] == '+' || row[0] == '-') row = row.substr(2);
            rows.push_back(cp437_text_to_utf8(std::string(trim_right(row))));
        }
        EXPECT_EQ(rows, dependents ? into : from);
    }
}

}  // namespace
}  // namespace orvek
