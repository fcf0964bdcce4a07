// Equation fuzzer: the first byte picks the cell type and the evaluation
// mode, the rest (at most 69 bytes) is the content of a cell in a small
// fixed model of two forms, a handful of cells and one tax table. Messages
// are collected, never shown, so nothing waits for a key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../tests/support/tax_model.h"

namespace {

struct Model {
    orvek::testing::TaxModel m;
    int subject = 0;
    Model() {
        using orvek::CellType;
        int form = m.add_form("F1040");
        int other = m.add_form("NR", false);
        m.cell(m.add_cell(form, "a", CellType::DollarAmount)).value.amount = 5;
        m.cell(m.add_cell(form, "b", CellType::Number)).value.whole = 3;
        m.cell(m.add_cell(form, "p", CellType::DollarAmount)).pending = true;
        m.add_cell(form, "t", CellType::Text, "hello");
        m.add_cell(form, "tn", CellType::Text, "T");
        m.cell(m.add_cell(form, "yn", CellType::YesNo)).value.whole = 1;
        m.add_cell(form, "cm", CellType::CheckMark, "x");
        m.add_cell(other, "a", CellType::DollarAmount);
        subject = m.add_cell(form, "X", CellType::DollarAmount);
        m.add_table("T", {{0, 0}, {10000, 1500}, {20000, 4000}});
        m.add_table("New", {}, false);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Model model;
    if (size == 0) return 0;
    static const orvek::EvaluationMode modes[] = {orvek::EvaluationMode::Plain, orvek::EvaluationMode::Register,
                                                  orvek::EvaluationMode::Unregister, orvek::EvaluationMode::Check};
    uint8_t control = data[0];
    std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    if (content.size() > static_cast<size_t>(orvek::kContentMax)) content.resize(orvek::kContentMax);
    orvek::Cell& cell = model.m.cell(model.subject);
    cell.rec.content = content;
    cell.rec.type = static_cast<uint8_t>(control % 7);
    cell.pending = false;
    model.m.clear_log();
    orvek::evaluate_cell(model.m.ctx, model.subject, (control & 0x80) != 0, modes[(control >> 3) % 4]);
    for (const std::string& message : model.m.messages)
        if (message.size() > 160) __builtin_trap();
    return 0;
}
