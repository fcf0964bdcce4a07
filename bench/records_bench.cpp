// The record codecs on their own: the cell decode that every load runs once
// per cell (take_cell in place, decode_cell into a fresh record), the line
// cells the structure check reads, and the encoders a save runs. The load
// benchmark shows them in context; this one shows a change to them alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "forms/model_io.h"
#include "forms/tax_file.h"
#include "records/records.h"
#include "register/register_file.h"
#include "util/user_io.h"

namespace {

using namespace orvek;

constexpr int kCells = 4096;

// Records of cells as a load meets them: names, contents of every length.
std::vector<RecordBytes> cell_images() {
    std::vector<RecordBytes> images(kCells);
    for (int n = 0; n < kCells; ++n) {
        CellRecord c;
        c.name = "C" + std::to_string(n);
        c.type = static_cast<uint8_t>(1 + n % 5);
        c.column = static_cast<uint8_t>(1 + n % 70);
        c.width = static_cast<uint8_t>(1 + n % 20);
        c.content = std::string(static_cast<size_t>(n % 70), static_cast<char>('A' + n % 26));
        c.form_id = static_cast<int16_t>(1 + n % 15);
        c.dependents_count = static_cast<int16_t>(n % 4);
        c.dependents = {static_cast<int16_t>(n), static_cast<int16_t>(n + 1), kNoRecord};
        images[static_cast<size_t>(n)] = encode_cell(c);
    }
    return images;
}

void BM_TakeCell(benchmark::State& state) {
    const std::vector<RecordBytes> images = cell_images();
    RecordingIo io;
    TaxFile tf;
    tf.file.header.cell_count = kCells;
    if (build_cell_store(tf, io) != StoreBuild::Ok) {
        state.SkipWithError("no cell store");
        return;
    }
    for (auto _ : state) {
        for (int n = 1; n <= kCells; ++n) take_cell(tf, images[static_cast<size_t>(n - 1)].data(), 6 + n, n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
    release_cell_store(tf);
}
BENCHMARK(BM_TakeCell);

void BM_DecodeCell(benchmark::State& state) {
    const std::vector<RecordBytes> images = cell_images();
    for (auto _ : state) {
        for (const RecordBytes& image : images) benchmark::DoNotOptimize(decode_cell(image));
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_DecodeCell);

void BM_EncodeCell(benchmark::State& state) {
    const std::vector<RecordBytes> images = cell_images();
    std::vector<CellRecord> cells;
    for (const RecordBytes& image : images) cells.push_back(decode_cell(image));
    for (auto _ : state) {
        for (const CellRecord& c : cells) benchmark::DoNotOptimize(encode_cell(c));
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_EncodeCell);

void BM_DecodeLineCells(benchmark::State& state) {
    const std::vector<RecordBytes> images = cell_images();  // any bytes do
    for (auto _ : state) {
        for (const RecordBytes& image : images) benchmark::DoNotOptimize(decode_line_cells(image));
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_DecodeLineCells);

void BM_DecodeCategory(benchmark::State& state) {
    std::vector<uint8_t> bytes(static_cast<size_t>(kCategoryRecordSize) * 256);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 7);
    CategoryRecord rec;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) {
            decode_category(bytes.data() + kCategoryRecordSize * i, rec);
            benchmark::DoNotOptimize(rec);
        }
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_DecodeCategory);

}  // namespace
