// The form editor on a form at the format's limits: 300 lines with eight
// cells each. Page keys redraw every shown row (values formatted from the
// cell store, lines read from the file); cursor keys move between cells,
// scrolling a line at the window's edge. Each key should take well under
// a millisecond.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "editing/form_editor.h"
#include "taxfile/tax_builder.h"
#include "taxfile/tax_file_io.h"
#include "ui/device/headless.h"
#include "ui/screen.h"
#include "ui/screen_io.h"

namespace {

using namespace orvek;

constexpr int kLines = 300;

TaxFileDescription full_form() {
    TaxFileDescription d;
    BuiltForm form;
    form.name = "Full";
    for (int l = 1; l <= kLines; ++l) {
        BuiltLine line;
        line.text = "Line " + std::to_string(l) + " ........................................................";
        for (int c = 1; c <= kCellsPerLine; ++c) {
            BuiltCell cell;
            cell.name = "L" + std::to_string(l) + "C" + std::to_string(c);
            cell.column = 1 + (c - 1) * 9;
            cell.width = 8;
            cell.content = c == 1 ? std::to_string(l) : "L" + std::to_string(l) + "C" + std::to_string(c - 1) + "*2";
            line.cells.push_back(cell);
        }
        form.lines.push_back(std::move(line));
    }
    d.forms.push_back(std::move(form));
    return d;
}

// One loaded tax file for every benchmark of the run.
struct EditorBench {
    std::string folder;
    std::unique_ptr<HeadlessDevice> device;
    Ui ui;
    ScreenIo io{ui};
    orvek::Session session;
    TaxFileSession& s = session.file;
    EditorMemory memory;
    FormEditorEnv env;
    bool ok = false;

    EditorBench() {
        char pattern[] = "/tmp/orvek_editor_bench_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) return;
        folder = made;
        const std::string file = folder + "/" + kTaxFileName;
        std::string error;
        if (!build_tax_file(file, full_form(), error)) {
            std::fprintf(stderr, "building the benchmark file failed: %s\n", error.c_str());
            return;
        }
        device = make_headless("", &error);
        if (!device) return;
        ui.device = device.get();
        apply_colour_set(ui, 0);
        start_session(session, io, SessionOptions{});
        if (!find_and_open(s, false, false, file) || read_header_and_directories(s) != TaxFileOutcome::Opened ||
            load_cells(s) != TaxFileOutcome::Opened)
            return;
        if (!make_form_current(session, 1)) return;
        env = FormEditorEnv{&session, &memory};
        ok = true;
    }
    ~EditorBench() {
        if (s.open) close_tax_file(s);
        release_cell_store(session.tax);
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

EditorBench& bench() {
    static EditorBench b;
    return b;
}

// Runs the editor over `keys` (then Esc) per iteration; the keys count as items.
void run_keys(benchmark::State& state, const std::string& keys, int count) {
    EditorBench& s = bench();
    if (!s.ok) {
        state.SkipWithError("no benchmark file");
        return;
    }
    for (auto _ : state) {
        s.s.editor_positions[1] = EditorPosition{};
        std::string error;
        if (!s.device->add_script(keys + "<Esc>", error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        open_form_editor(s.ui, s.env, EditMode::Browse);
    }
    state.SetItemsProcessed(state.iterations() * (count + 1));
}

std::string repeat(const std::string& key, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += key;
    return out;
}

// Down and back up through the whole form: a scroll of one line per key.
void BM_CursorDownUp(benchmark::State& state) {
    run_keys(state, repeat("<Down>", kLines) + repeat("<Up>", kLines), 2 * kLines);
}
BENCHMARK(BM_CursorDownUp)->Unit(benchmark::kMillisecond);

// Along the cells of the first screen and back.
void BM_CursorRightLeft(benchmark::State& state) {
    run_keys(state, repeat("<Right>", 100) + repeat("<Left>", 100), 200);
}
BENCHMARK(BM_CursorRightLeft)->Unit(benchmark::kMillisecond);

// A full redraw per key: page down to the end and back.
void BM_PageRedraw(benchmark::State& state) {
    const int pages = kLines / 16 + 1;
    run_keys(state, repeat("<PgDn>", pages) + repeat("<PgUp>", pages), 2 * pages);
}
BENCHMARK(BM_PageRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
