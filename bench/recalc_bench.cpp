// recalculate_all over generated models held in memory (the recalculation
// reads only cells and their inline dependent slots, never the file).
// Shapes: a forward chain, a reverse chain (each cell reads the next higher
// number), a diamond lattice of 40 layers, and a mix of forms with totals,
// table lookups and references across forms in both directions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "equations/recalc.h"
#include "util/user_io.h"
#include "forms/tax_file.h"

namespace orvek {
namespace {

struct Model {
    struct CountingIo : SilentIo {
        long* count = nullptr;
        void error(std::string_view) override { ++*count; }
    } io;
    TaxFile tf;
    EvaluationContext ctx;
    std::vector<std::vector<int>> reads;  // per cell: the cells its content names
    long messages = 0;

    explicit Model(int cells) {
        tf.file.header.cell_count = static_cast<int16_t>(cells);
        build_cell_store(tf, io);
        reads.assign(cells + 1, {});
        ctx.tax = &tf;
        io.count = &messages;
        ctx.io = &io;
    }
    int add_form(const std::string& name) {
        int position = ++tf.file.header.form_count;
        tf.forms[position].name = name;
        tf.forms[position].form_id = ++tf.file.header.form_id_counter;
        return tf.forms[position].form_id;
    }
    void set_cell(int n, int form_id, const std::string& name, const std::string& content, std::vector<int> refs) {
        Cell& c = *tf.store.cells[n];
        c = Cell{};
        c.rec.name = name;
        c.rec.content = content;
        c.rec.form_id = static_cast<int16_t>(form_id);
        c.record = static_cast<int16_t>(kFirstAllocatedRecord + n);
        c.pending = true;
        rehash_cell(tf, n);
        reads[n] = std::move(refs);
    }
    // The lists registering every content would leave: the first three
    // dependents inline, a longer list counted (its records are not read).
    void link() {
        std::vector<std::vector<int>> deps(reads.size());
        for (size_t n = 1; n < reads.size(); ++n)
            for (int r : reads[n])
                if (std::find(deps[r].begin(), deps[r].end(), static_cast<int>(n)) == deps[r].end())
                    deps[r].push_back(static_cast<int>(n));
        for (size_t n = 1; n < reads.size(); ++n) {
            CellRecord& rec = tf.store.cells[n]->rec;
            rec.dependents_count = static_cast<int16_t>(deps[n].size());
            for (size_t k = 0; k < 3 && k < deps[n].size(); ++k) rec.dependents[k] = static_cast<int16_t>(deps[n][k]);
        }
    }
    void all_pending() {
        for (int n = 1; n <= cell_count(tf); ++n) tf.store.cells[n]->pending = true;
    }
};

std::string cell_name(int n) { return "C" + std::to_string(n); }

std::unique_ptr<Model> forward_chain(int n) {
    auto m = std::make_unique<Model>(n);
    int f = m->add_form("F");
    m->set_cell(1, f, cell_name(1), "1", {});
    for (int i = 2; i <= n; ++i) m->set_cell(i, f, cell_name(i), cell_name(i - 1) + "+1", {i - 1});
    m->link();
    return m;
}

std::unique_ptr<Model> reverse_chain(int n) {
    auto m = std::make_unique<Model>(n);
    int f = m->add_form("F");
    for (int i = 1; i < n; ++i) m->set_cell(i, f, cell_name(i), cell_name(i + 1) + "+1", {i + 1});
    m->set_cell(n, f, cell_name(n), "1", {});
    m->link();
    return m;
}

std::unique_ptr<Model> diamond(int n) {
    const int layers = 40, width = std::max(1, n / layers);
    auto m = std::make_unique<Model>(layers * width);
    int f = m->add_form("F");
    for (int l = 0; l < layers; ++l)
        for (int k = 0; k < width; ++k) {
            int c = l * width + k + 1;
            if (l == 0) {
                m->set_cell(c, f, cell_name(c), std::to_string(k % 7 + 1), {});
                continue;
            }
            int a = (l - 1) * width + k + 1, b = (l - 1) * width + (k + 1) % width + 1;
            m->set_cell(c, f, cell_name(c), cell_name(a) + "+" + cell_name(b) + "/2", {a, b});
        }
    m->link();
    return m;
}

// Up to 15 forms of 300 lines; on each line a few amounts and their line
// total; every form ends in a grand total of its line totals (through
// sub-totals of eight), a tax lookup on it, and the first line of each
// form reads the previous form's tax, the last line the next form's.
std::unique_ptr<Model> mix(int n) {
    auto m = std::make_unique<Model>(n);
    m->tf.file.header.table_count = 1;
    TaxTable& table = m->tf.tables[1];
    table.name = "TAX";
    table.rows = kTableRows;
    for (int r = 0; r < kTableRows; ++r) {
        table.taxable[r] = static_cast<float>(r * 1000000);
        table.taxes[r] = static_cast<float>(r * 150000 + (r * r) * 1000);
    }
    table.lowest = 0;
    table.highest = table.taxable[kTableRows - 1];
    const int forms = std::clamp(n / 2000, 1, kMaxForms);
    const int per_form = n / forms;
    int next = 1;
    std::vector<int> tax_cell(forms + 1, 0), first_line(forms + 1, 0), form_ids(forms + 1, 0);
    for (int fi = 1; fi <= forms; ++fi) form_ids[fi] = m->add_form("FORM" + std::to_string(fi));
    for (int fi = 1; fi <= forms; ++fi) {
        const int f = form_ids[fi];
        const int end = fi == forms ? n : next + per_form - 1;
        auto name = [&](int c) { return "X" + std::to_string(c - next + 1); };
        std::vector<int> line_totals;
        int start = next;
        first_line[fi] = start;
        int c = start;
        // Leave 2 cells for the grand total and the lookup, plus sub-totals.
        const int body_end = end - 2 - (end - start) / 40;
        while (c <= body_end) {
            int amounts = std::min(4, body_end - c);
            if (amounts < 1) break;
            std::vector<int> refs;
            std::string sum;
            for (int k = 0; k < amounts; ++k, ++c) {
                m->set_cell(c, f, name(c), std::to_string((c * 37) % 5000), {});
                refs.push_back(c);
                sum += (k ? "+" : "") + name(c);
            }
            m->set_cell(c, f, name(c), sum, refs);
            line_totals.push_back(c++);
        }
        std::vector<int> subs;
        for (size_t i = 0; i < line_totals.size() && c < end - 1; i += 8) {
            std::vector<int> refs;
            std::string sum;
            for (size_t k = i; k < line_totals.size() && k < i + 8; ++k) {
                refs.push_back(line_totals[k]);
                sum += (k > i ? "+" : "") + name(line_totals[k]);
            }
            m->set_cell(c, f, name(c), sum, refs);
            subs.push_back(c++);
        }
        // Remaining sub-totals are summed in a balanced tree down to one.
        while (subs.size() > 1 && c < end - 1) {
            std::vector<int> level;
            for (size_t i = 0; i < subs.size() && c < end - 1; i += 8) {
                std::vector<int> refs;
                std::string sum;
                for (size_t k = i; k < subs.size() && k < i + 8; ++k) {
                    refs.push_back(subs[k]);
                    sum += (k > i ? "+" : "") + name(subs[k]);
                }
                m->set_cell(c, f, name(c), sum, refs);
                level.push_back(c++);
            }
            subs = level;
        }
        while (c < end - 1) m->set_cell(c, f, name(c), "0", {}), ++c;
        int grand = c++;
        m->set_cell(grand, f, name(grand), subs.empty() ? "0" : name(subs[0]), subs.empty() ? std::vector<int>{} : std::vector<int>{subs[0]});
        tax_cell[fi] = c;
        m->set_cell(c, f, name(c), "@lookup(TAX," + name(grand) + ")", {grand});
        next = end + 1;
    }
    // Cross-form references on the first amount of each form.
    for (int fi = 1; fi <= forms; ++fi) {
        int target = first_line[fi];
        Cell& cell = *m->tf.store.cells[target];
        std::string content;
        std::vector<int> refs;
        if (fi > 1) {
            content = "FORM" + std::to_string(fi - 1) + "." + m->tf.store.cells[tax_cell[fi - 1]]->rec.name;
            refs.push_back(tax_cell[fi - 1]);
        }
        if (fi < forms && fi % 3 == 0) {  // against the numbering: read a later form
            content += (content.empty() ? "" : "+") + ("FORM" + std::to_string(fi + 1) + ".X2");
            refs.push_back(first_line[fi + 1] + 1);
        }
        if (content.empty()) continue;
        cell.rec.content = content;
        m->reads[target] = refs;
    }
    m->link();
    return m;
}

void run(benchmark::State& state, std::unique_ptr<Model> (*make)(int), bool exact_cents = false) {
    auto m = make(static_cast<int>(state.range(0)));
    m->ctx.exact_cents = exact_cents;
    RecalcOptions options;
    RecalcResult r;
    std::chrono::nanoseconds total{0};
    long runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m->all_pending();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        r = recalculate_all(m->ctx, options);
        total += std::chrono::steady_clock::now() - start;
        ++runs;
        benchmark::DoNotOptimize(r);
    }
    state.counters["cells"] = cell_count(m->tf);
    state.counters["passes"] = r.passes;
    state.counters["evals"] = static_cast<double>(r.evaluations);
    // The goal's figures: time per cell and per evaluation (at most 100 ns
    // each on the 30,000-cell graphs).
    const double ns = static_cast<double>(total.count()) / static_cast<double>(std::max<long>(runs, 1));
    state.counters["ns_per_cell"] = ns / std::max(cell_count(m->tf), 1);
    state.counters["ns_per_eval"] = ns / static_cast<double>(std::max<long>(r.evaluations, 1));
    state.counters["left"] = r.left;
    state.counters["fell_back"] = r.fell_back;
}

void BM_ForwardChain(benchmark::State& s) { run(s, forward_chain); }
void BM_ReverseChain(benchmark::State& s) { run(s, reverse_chain); }
void BM_Diamond(benchmark::State& s) { run(s, diamond); }
void BM_Mix(benchmark::State& s) { run(s, mix); }
// The 28,000-cell graphs with exact cents off (second argument 0) and on
// (1): the option is to cost at most 5% of a recalculation.
void BM_CentsForwardChain(benchmark::State& s) { run(s, forward_chain, s.range(1) != 0); }
void BM_CentsReverseChain(benchmark::State& s) { run(s, reverse_chain, s.range(1) != 0); }
void BM_CentsDiamond(benchmark::State& s) { run(s, diamond, s.range(1) != 0); }
void BM_CentsMix(benchmark::State& s) { run(s, mix, s.range(1) != 0); }

BENCHMARK(BM_ForwardChain)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReverseChain)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diamond)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentsForwardChain)->Args({28000, 0})->Args({28000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentsReverseChain)->Args({28000, 0})->Args({28000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentsDiamond)->Args({28000, 0})->Args({28000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentsMix)->Args({28000, 0})->Args({28000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvek

