// Opening and loading a tax file at the format's limits: 15 forms of 300
// lines with six cells each (27,000 cells, nearly every one an equation,
// references across forms, a table lookup on every form, each form's
// base cell with 300 dependents),
// through to the end of the recalculation. The file is built once in a
// child process so that the peak memory reported is the load's own (run
// it alone, --benchmark_filter=OpenLoad, for that figure to hold).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "equations/recalc.h"
#include "taxfile/tax_builder.h"
#include "util/user_io.h"
#include "session/session.h"
#include "platform/files.h"

namespace {

using namespace orvek;

constexpr int kForms = 15;
constexpr int kLines = 300;
constexpr int kCellsPerLine = 6;

BuiltCell cell(std::string name, int column, std::string content) {
    BuiltCell c;
    c.name = std::move(name);
    c.column = column;
    c.width = 10;
    c.content = std::move(content);
    return c;
}

TaxFileDescription limits_description() {
    TaxFileDescription d;
    d.tables.push_back({"RATES", {{0, 0}, {10000, 1000}, {50000, 7000}, {1000000, 250000}}});
    for (int f = 1; f <= kForms; ++f) {
        BuiltForm form;
        form.name = "Form" + std::to_string(f);
        for (int l = 1; l <= kLines; ++l) {
            BuiltLine line;
            line.text = "Line " + std::to_string(l) + " of form " + std::to_string(f);
            const std::string p = "L" + std::to_string(l) + "C";
            if (l == 1) {
                line.cells.push_back(cell("BASE", 20, std::to_string(100 * f)));
            } else {
                // The first cell of each line reads the form's base cell and,
                // from the second form on, the same line of the form before.
                std::string first = "BASE+" + std::to_string(l);
                if (f > 1) first += "+Form" + std::to_string(f - 1) + "." + p + "2";
                line.cells.push_back(cell(p + "1", 20, first));
            }
            line.cells.push_back(cell(p + "2", 31, l == 1 ? "BASE*2" : p + "1*2"));
            line.cells.push_back(cell(p + "3", 42, (l == 1 ? std::string("BASE") : p + "1") + "+" + p + "2"));
            // A table records at most 20 dependent cells: one lookup per form.
            line.cells.push_back(cell(p + "4", 53, l == 1 ? "@lookup(RATES, " + p + "3)" : p + "3*0.15"));
            line.cells.push_back(cell(p + "5", 64, "@if(" + p + "4>500, " + p + "4-500, 0)"));
            line.cells.push_back(cell(p + "6", 75, std::to_string(l) + ".25"));
            form.lines.push_back(std::move(line));
        }
        d.forms.push_back(std::move(form));
    }
    return d;
}

// Removes the benchmark's folder when the program ends.
struct BenchFolder {
    std::string path;
    ~BenchFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

const std::string& bench_file() {
    static BenchFolder folder;
    static const std::string path = [] {
        char pattern[] = "/tmp/orvek_load_bench_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made) folder.path = made;
        const std::string file = std::string(made ? made : "/tmp") + "/" + kTaxFileName;
        const pid_t child = fork();
        if (child == 0) {
            std::string error;
            const bool ok = build_tax_file(file, limits_description(), error);
            if (!ok) std::fprintf(stderr, "building the benchmark file failed: %s\n", error.c_str());
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return file;
    }();
    return path;
}

long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Opened for writing (locked, nothing written unless something changes)
// or, with the argument 1, read-only as the batch export opens it; exact
// cents off unless asked for.
void open_load_recalculate(benchmark::State& state, bool read_only, bool exact_cents) {
    const std::string& file = bench_file();
    if (!std::filesystem::exists(file)) {
        state.SkipWithError("no benchmark file");
        return;
    }
    int cells = 0, left = 0;
    for (auto _ : state) {
        RecordingIo io;  // answers a question, none is expected
        auto session = std::make_unique<Session>();
        SessionOptions session_options;
        session_options.exact_cents = exact_cents;
        start_session(*session, io, session_options);
        TaxFile& tf = session->tax;
        TaxFileOptions options;
        options.name = file;
        options.read_only = read_only;
        const OpenOutcome opened = open_tax_file(*session, options);
        if (opened != OpenOutcome::Opened && opened != OpenOutcome::ReadOnly) {
            state.SkipWithError("load failed");
            return;
        }
        cells = cell_count(tf);
        left = 0;
        for (int n = 1; n <= cells; ++n)
            if (const Cell* c = cell_at(tf, n); c != nullptr && c->pending) ++left;
        if (!io.messages.empty()) {
            state.SkipWithError(io.joined().c_str());
            return;
        }
        state.PauseTiming();
        abandon_tax_file(*session);  // leave the file as built
        state.ResumeTiming();
    }
    state.counters["cells"] = cells;
    state.counters["pending_after"] = left;
    state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1024.0;
}

void BM_OpenLoadRecalculate(benchmark::State& state) { open_load_recalculate(state, state.range(0) != 0, false); }
// Read-only, with exact cents off (0) and on (1).
void BM_OpenLoadRecalculateCents(benchmark::State& state) { open_load_recalculate(state, true, state.range(0) != 0); }

BENCHMARK(BM_OpenLoadRecalculate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_OpenLoadRecalculateCents)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
