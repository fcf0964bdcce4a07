// Writes the whole-process benchmark workloads into a folder, each twice:
// as a tax file (NAME/TELMIR.TAX) and as the same graph for the sc
// spreadsheet calculator (NAME.sc). NAME.check names the cell whose value
// both must agree on: "FORM CELL SC-ADDRESS". The graphs:
//   forward    28,000 cells, each the one stored before it plus 1;
//   forward-N  the same chain of N cells (1 to 28,000): the sizes the
//              whole-process times are fitted over;
//   reverse    28,000 cells, each the one stored after it plus 1;
//   diamond    40 layers of 700, each cell the mean of two cells of the layer before;
//   return     694 cells on 4 forms: amounts, line totals, sub-totals, rates,
//              references between the forms.
// sc recalculates in the order it stores cells and repeats that at most
// ten times, so it stops early on the reverse chain with a wrong value;
// NAME-raised.sc is the same graph with its iteration limit raised far
// enough for the right one (written for the reverse chain only).
// Usage: orvek_make_bench_files FOLDER [NAME...]
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "taxfile/tax_builder.h"
#include "taxfile/tax_file_io.h"

namespace {

using namespace orvek;

constexpr int kChainCells = 28000;
constexpr int kCellsPerForm = 2000;  // 250 lines of 8
constexpr int kPerLine = 8;
constexpr int kLayers = 40;
constexpr int kLayerWidth = 700;

// A graph of numbered cells 1..n: what each reads and how.
struct Graph {
    int cells = 0;
    int per_form = kCellsPerForm;
    // content of cell k, given a function that writes a reference to cell j
    std::function<std::string(int k, const std::function<std::string(int)>& ref)> content;
    int check_cell = 0;
    int sc_passes = 0;  // >0: sc needs this many passes, more than its default ten
};

std::string form_name(int f) { return "F" + std::to_string(f); }
int form_of(const Graph& g, int k) { return (k - 1) / g.per_form + 1; }
std::string cell_name(int k) { return "C" + std::to_string(k); }

// sc addresses: cells in row-major order over `width` columns.
std::string column_name(int c) {
    std::string s;
    if (c >= 26) s.push_back(static_cast<char>('A' + c / 26 - 1));
    s.push_back(static_cast<char>('A' + c % 26));
    return s;
}

TaxFileDescription tax_description(const Graph& g) {
    TaxFileDescription d;
    const int forms = (g.cells + g.per_form - 1) / g.per_form;
    for (int f = 1; f <= forms; ++f) {
        BuiltForm form;
        form.name = form_name(f);
        form.round_off = false;  // sc keeps fractions: so does every form here
        const int first = (f - 1) * g.per_form + 1;
        const int last = std::min(g.cells, f * g.per_form);
        for (int k = first; k <= last; k += kPerLine) {
            BuiltLine line;
            line.text = "Line " + std::to_string((k - first) / kPerLine + 1);
            for (int j = k; j < k + kPerLine && j <= last; ++j) {
                BuiltCell c;
                c.name = cell_name(j);
                c.column = static_cast<uint8_t>(10 + 8 * (j - k));
                c.width = 7;
                c.content = g.content(j, [&](int r) {
                    return form_of(g, r) == f ? cell_name(r) : form_name(form_of(g, r)) + "." + cell_name(r);
                });
                line.cells.push_back(std::move(c));
            }
            form.lines.push_back(std::move(line));
        }
        d.forms.push_back(std::move(form));
    }
    return d;
}

bool write_sc(const std::string& path, const Graph& g, int width, int iterations, std::string& check_address) {
    std::ofstream out(path);
    auto address = [&](int k) { return column_name((k - 1) % width) + std::to_string((k - 1) / width); };
    out << "# ORVEK benchmark graph\n";
    if (iterations > 0) out << "set iterations = " << iterations << "\n";
    for (int k = 1; k <= g.cells; ++k) out << "let " << address(k) << " = " << g.content(k, address) << "\n";
    check_address = address(g.check_cell);
    return static_cast<bool>(out);
}

Graph forward(int cells) {
    Graph g;
    g.cells = cells;
    g.content = [](int k, const std::function<std::string(int)>& ref) {
        return k == 1 ? std::string("1") : ref(k - 1) + "+1";
    };
    g.check_cell = cells;
    return g;
}

Graph reverse() {
    Graph g;
    g.cells = kChainCells;
    g.content = [](int k, const std::function<std::string(int)>& ref) {
        return k == kChainCells ? std::string("1") : ref(k + 1) + "+1";
    };
    g.check_cell = 1;
    // Each pass carries the value one cell further; one more finds nothing changed.
    g.sc_passes = kChainCells + 1;
    return g;
}

Graph diamond() {
    Graph g;
    g.cells = kLayers * kLayerWidth;
    g.content = [](int k, const std::function<std::string(int)>& ref) {
        const int layer = (k - 1) / kLayerWidth, at = (k - 1) % kLayerWidth;
        if (layer == 0) return std::to_string(at % 7 + 1);
        const int a = (layer - 1) * kLayerWidth + at + 1;
        const int b = (layer - 1) * kLayerWidth + (at + 1) % kLayerWidth + 1;
        return "(" + ref(a) + "+" + ref(b) + ")/2";
    };
    g.check_cell = g.cells;
    return g;
}

// Four forms of about 170 cells: on each line four amounts and their total;
// every eight line totals a sub-total; a form total; a rate applied to it;
// each form after the first reads the totals of the one before.
Graph realistic() {
    Graph g;
    g.cells = 694;
    g.per_form = 174;  // the last form has 172
    g.content = [](int k, const std::function<std::string(int)>& ref) {
        const int per_form = 174;
        const int f = (k - 1) / per_form, first = f * per_form + 1, at = k - first;
        const int last = std::min(694, first + per_form - 1), size = last - first + 1;
        const int body = size - 3;  // leaves sub-totals aside: two totals and a rate at the end
        if (at == size - 1) return ref(k - 1) + "*0.15";                 // the rate
        if (at == size - 2) {                                            // the form total
            std::string sum;
            for (int j = first; j < first + body; ++j)
                if ((j - first) % 40 == 39) sum += (sum.empty() ? "" : "+") + ref(j);
            return sum.empty() ? std::string("0") : sum;
        }
        if (at == size - 3) return f == 0 ? std::string("1000") : ref(first - 2) + "+" + ref(first - 1);
        if (at % 40 == 39) {  // a sub-total of the line totals above it
            std::string sum;
            for (int j = k - 39; j < k; ++j)
                if ((j - first) % 5 == 4 && (j - first) % 40 != 39) sum += (sum.empty() ? "" : "+") + ref(j);
            return sum;
        }
        if (at % 5 == 4) return ref(k - 4) + "+" + ref(k - 3) + "+" + ref(k - 2) + "+" + ref(k - 1);
        return std::to_string((k * 37) % 5000) + ".25";
    };
    g.check_cell = 694 - 1;  // the last form's total
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [forward|forward-N|reverse|diamond|return ...]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty()) names = {"forward", "reverse", "diamond", "return"};
    for (const std::string& name : names) {
        Graph g;
        int width = 1;
        if (name == "forward") g = forward(kChainCells);
        else if (name.rfind("forward-", 0) == 0) {
            const int cells = std::atoi(name.c_str() + 8);
            if (cells < 1 || cells > kChainCells || name != "forward-" + std::to_string(cells)) {
                std::fprintf(stderr, "%s: a forward chain has 1 to %d cells\n", name.c_str(), kChainCells);
                return 2;
            }
            g = forward(cells);
        } else if (name == "reverse") g = reverse();
        else if (name == "diamond") g = diamond(), width = kLayerWidth;
        else if (name == "return") g = realistic(), width = 5;
        else {
            std::fprintf(stderr, "unknown workload %s\n", name.c_str());
            return 2;
        }
        std::error_code ec;
        std::filesystem::create_directories(folder + "/" + name, ec);
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        if (!build_tax_file(folder + "/" + name + "/" + kTaxFileName, tax_description(g), error)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string address;
        if (!write_sc(folder + "/" + name + ".sc", g, width, 0, address) ||
            (g.sc_passes > 0 && !write_sc(folder + "/" + name + "-raised.sc", g, width, g.sc_passes, address))) {
            std::fprintf(stderr, "%s: writing the sc file failed\n", name.c_str());
            return 1;
        }
        std::ofstream(folder + "/" + name + ".check")
            << form_name(form_of(g, g.check_cell)) << " " << cell_name(g.check_cell) << " " << address << "\n";
        std::printf("%-13s %6d cells, tax file built in %.2f s\n", name.c_str(), g.cells, seconds);
    }
    return 0;
}
