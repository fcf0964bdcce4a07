// Validating a file at the format's limits: 28,000 cells on 15 forms of 300
// lines (six or seven cells a line, nearly every one an equation reading
// cells of its own line and the form's base cell), clean and with damage of
// every kind validation repairs. The file is held in memory so that the
// figure is validation's own; it must stay linear in the file's size.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "equations/dependents.h"
#include "taxfile/tax_builder.h"
#include "session/session.h"
#include "taxfile/validate.h"
#include "util/user_io.h"

namespace {

using namespace orvek;

constexpr int kForms = 15;

BuiltCell cell(std::string name, int column, std::string content) {
    BuiltCell c;
    c.name = std::move(name);
    c.column = column;
    c.width = 8;
    c.content = std::move(content);
    return c;
}

// 28,000 cells, eight a line: 234 lines on the first five forms, 233 on the
// others. With the line, form, index and dependents records this is close
// to the 32,767 records a file can number.
TaxFileDescription limits_description(int forms) {
    TaxFileDescription d;
    for (int f = 1; f <= forms; ++f) {
        BuiltForm form;
        form.name = "Form" + std::to_string(f);
        const int lines = f <= 5 ? 234 : 233;
        for (int l = 1; l <= lines; ++l) {
            BuiltLine line;
            line.text = "Line " + std::to_string(l);
            const std::string p = "L" + std::to_string(l) + "C";
            const std::string first = l == 1 ? "BASE" : p + "1";
            line.cells.push_back(cell(first, 2, l == 1 ? std::to_string(f) : "BASE+1"));
            line.cells.push_back(cell(p + "2", 11, first + "*2"));
            line.cells.push_back(cell(p + "3", 20, first + "+" + p + "2"));
            line.cells.push_back(cell(p + "4", 29, p + "3*0.15"));
            line.cells.push_back(cell(p + "5", 38, "@if(" + p + "4>5, " + p + "4-5, 0)"));
            line.cells.push_back(cell(p + "6", 47, std::to_string(l) + ".25"));
            line.cells.push_back(cell(p + "7", 56, p + "6+" + p + "2"));
            line.cells.push_back(cell(p + "8", 65, p + "7-" + first));
            form.lines.push_back(std::move(line));
        }
        d.forms.push_back(std::move(form));
    }
    return d;
}

std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The built file's bytes; built in a child so the benchmark's own memory
// figures are not the builder's.
std::vector<uint8_t> built_file(int forms) {
    return [forms] {
        char pattern[] = "/tmp/orvek_validate_bench_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) return std::vector<uint8_t>{};
        const std::string file = std::string(made) + "/" + kTaxFileName;
        const pid_t child = fork();
        if (child == 0) {
            std::string error;
            const bool ok = build_tax_file(file, limits_description(forms), error);
            if (!ok) std::fprintf(stderr, "building the benchmark file failed: %s\n", error.c_str());
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        std::vector<uint8_t> b = read_all(file);
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
        return b;
    }();
}

// The format-limit file, and one of half its size to show that the time
// grows with the file.
const std::vector<uint8_t>& clean_file(bool half = false) {
    static const std::vector<uint8_t> full = built_file(kForms);
    static const std::vector<uint8_t> small = built_file(kForms / 2);
    return half ? small : full;
}

// One open file in memory, the program's way.
struct Opened {
    MemoryFile memory;
    SilentIo io;
    Session session;
    TaxFile& tf = session.tax;
    EvaluationContext& ctx = session.eval;

    explicit Opened(const std::vector<uint8_t>& bytes) {
        memory.bytes = bytes;
        start_session(session, io, SessionOptions{});
        open_tax_file(session, memory_handle(memory), true, kTaxFileName);
    }
    ~Opened() { close_tax_file(session); }
};

void put_word(std::vector<uint8_t>& b, int record, int offset, int value) {
    const size_t at = static_cast<size_t>(record) * kRecordSize + static_cast<size_t>(offset);
    if (at + 1 >= b.size()) return;
    b[at] = static_cast<uint8_t>(value & 0xFF);
    b[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Every kind of damage, spread over the file: shared line records, cells
// sharing a record, dependents counts too low and too high, a bad type and
// column, a cell on two lines, a line naming no cell, a cell in the wrong
// form, an orphan, an unplaced cell, and a free list that names a cell.
const std::vector<uint8_t>& damaged_file() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b = clean_file();
        Opened o(b);
        TaxFile& tf = o.tf;
        for (int f = 1; f <= kForms; ++f) {
            if (!make_form_current(tf, o.io, f) || tf.current.line_count < 10) continue;
            const int index = tf.current.line_index_record;
            const int line2 = tf.current.line_records[1];
            const int line3 = tf.current.line_records[2];
            const int line4 = tf.current.line_records[3];
            put_word(b, index, 2 * 9, line2);  // line 10 shares line 2's record
            put_word(b, line3, 84 + 14, 32000);  // line 3 names no cell
            FormLine l4;
            // Line 4 shows its first cell a second time, in place of its last.
            if (read_form_line(tf, o.io, 4, l4)) put_word(b, line4, 84 + 14, l4.cells[0]);
        }
        for (int n = 1; n + 40 <= cell_count(tf); n += 997) {
            const Cell* c = cell_at(tf, n);
            const Cell* d = cell_at(tf, n + 1);
            if (!c || !d || !is_live(*c) || !is_live(*d)) continue;
            switch ((n / 997) % 6) {
                case 0: put_word(b, c->record, 90, c->rec.dependents_count > 0 ? 0 : 2); break;
                case 1: put_word(b, c->record, 90, c->rec.dependents_count + 1); break;
                case 2: b[static_cast<size_t>(c->record) * kRecordSize + 12] = 9; break;
                case 3: b[static_cast<size_t>(c->record) * kRecordSize + 13] = 0; break;
                case 4: put_word(b, c->record, 88, tf.forms[1].form_id); break;
                case 5: put_word(b, c->record, 88, 999); break;
            }
        }
        // Cell 3's index entry now names cell 2's record (a cross link).
        const Cell* two = cell_at(tf, 2);
        if (two) put_word(b, 3, 4, two->record);
        // The free list's head names a live cell.
        put_word(b, 0, 20, cell_at(tf, 100)->record);
        return b;
    }();
    return bytes;
}

void BM_Validate(benchmark::State& state) {
    const bool damaged = state.range(0) == 1;
    const std::vector<uint8_t>& bytes = damaged ? damaged_file() : clean_file(state.range(0) == 2);
    if (bytes.empty()) {
        state.SkipWithError("no benchmark file");
        return;
    }
    int cells = 0, messages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto opened = std::make_unique<Opened>(bytes);
        state.ResumeTiming();
        const ValidationOutcome out = validate_tax_file(opened->ctx, false);
        state.PauseTiming();
        cells = cell_count(opened->tf);
        messages = out.messages;
        opened.reset();
        state.ResumeTiming();
    }
    state.counters["cells"] = cells;
    state.counters["messages"] = messages;
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// 0: clean, 1: damaged, 2: clean at half the size.
BENCHMARK(BM_Validate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
