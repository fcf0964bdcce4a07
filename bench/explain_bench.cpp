// Explaining figures at the scale of the format's limits: the last cell of
// a 28,000-cell chain at full depth (every cell of the chain in one tree),
// and the browser page of a 28,000-cell file, every figure with its
// sources. Both should grow with the cells, not faster: compare the
// nodes-per-second counters across the two sizes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "batch/html_export.h"
#include "forms/names.h"
#include "session/session.h"

namespace orvek {
namespace {

// Times two operations on one generated tax file: explain on the cell named in forward.check, and
// return_page on the whole file. The file is made once per process, by a generator run into a
// temporary folder that is deleted at exit. Each benchmark first checks that the generator
// succeeded, then opens the file read-only in a session of its own and skips with an error if
// either step failed. Opening and closing stay outside the timed loop, so the figures cover only
// the operation itself.
struct Workloads {
    std::string folder;
    bool made = false;
    Workloads() {
        char pattern[] = "/tmp/orvek_explain_bench_XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (dir == nullptr) return;
        folder = dir;
        // Taken from the running executable's own folder, so the benchmark can be started from any
        // working directory.
        const std::string tool = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orvek_make_bench_files";
        made = std::system((tool + " " + folder + " forward >/dev/null").c_str()) == 0;
    }
    ~Workloads() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

const Workloads& workloads() {
    // Built on the first call and shared by both benchmarks; its destructor removes the folder at
    // normal exit.
    static Workloads w;
    return w;
}

struct Opened {
    // Declared before the session, so it is destroyed after it: the session holds on to no dead
    // io.
    RecordingIo io;
    std::unique_ptr<Session> s = std::make_unique<Session>();
    bool ok = false;
    explicit Opened(const std::string& file) {
        start_session(*s, io, SessionOptions{});
        TaxFileOptions options;
        options.name = file;
        options.read_only = true;
        ok = usable(open_tax_file(*s, options));
    }
    ~Opened() {
        if (ok) close_tax_file(*s);
    }
};

// The cell forward.check names: "FORM CELL SC-ADDRESS".
int checked_cell(const Session& s, const std::string& check_file) {
    std::ifstream in(check_file);
    std::string form, cell;
    in >> form >> cell;
    // Position 0 means no such form. Cells are looked up by the form's id, not by its position.
    const int position = form_by_name(s.tax, form);
    return position == 0 ? 0 : cell_by_name(s.tax, cell, s.tax.forms[position].form_id);
}

void BM_ExplainChainEnd(benchmark::State& state) {
    const Workloads& w = workloads();
    if (!w.made) {
        state.SkipWithError("no benchmark file");
        return;
    }
    Opened opened(w.folder + "/forward/TELMIR.TAX");
    // Stays 0 when the open failed, so one test below covers both failures.
    const int n = opened.ok ? checked_cell(*opened.s, w.folder + "/forward.check") : 0;
    if (n == 0) {
        state.SkipWithError("cannot open the chain");
        return;
    }
    ExplainOptions sources;
    sources.dependents = false;
    size_t nodes = 0;
    for (auto _ : state) {
        const ExplainTree tree = explain(*opened.s, n, sources);
        nodes = tree.nodes.size();
        benchmark::DoNotOptimize(tree.nodes.data());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    // The library multiplies by the iterations and divides by the elapsed time: 28,000 nodes over
    // 10 iterations in 0.5 s show as 560,000 per second.
    state.counters["nodes_per_s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ExportHtml(benchmark::State& state) {
    const Workloads& w = workloads();
    if (!w.made) {
        state.SkipWithError("no benchmark file");
        return;
    }
    Opened opened(w.folder + "/forward/TELMIR.TAX");
    if (!opened.ok) {
        state.SkipWithError("cannot open the file");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string page = return_page(*opened.s, "bench", 2);
        bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["cells"] = cell_count(opened.s->tax);
    state.counters["page_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["cells_per_s"] =
        benchmark::Counter(static_cast<double>(cell_count(opened.s->tax)), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ExplainChainEnd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace orvek
