// A small in-memory tax file for evaluation tests and the equation fuzzer:
// forms, cells and tables put straight into the model, messages collected
// instead of shown, references counted.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "equations/evaluation.h"
#include "forms/tax_file.h"
#include "util/user_io.h"

namespace orvek::testing {

// Every message kept in order; error texts also in `errors`, the texts an
// evaluation reports.
struct ModelIo : RecordingIo {
    std::vector<std::string>* errors = nullptr;
    void error(std::string_view text) override {
        if (errors) errors->emplace_back(text);
        RecordingIo::error(text);
    }
};

struct TaxModel {
    ModelIo io;
    TaxFile tf;
    EvaluationContext ctx;
    std::vector<std::string> messages;
    std::vector<int> cell_refs;   // cells handed to the reference hook
    std::vector<int> table_refs;
    int register_items = 0;

    TaxModel() {
        io.errors = &messages;
        build_cell_store(tf, io);
        ctx.tax = &tf;
        ctx.io = &io;
        ctx.references.cell = [this](EvaluationContext&, int c) { cell_refs.push_back(c); };
        ctx.references.table = [this](EvaluationContext&, int t) { table_refs.push_back(t); };
        ctx.references.register_item = [this](EvaluationContext&) { ++register_items; };
    }
    TaxModel(const TaxModel&) = delete;
    TaxModel& operator=(const TaxModel&) = delete;

    int add_form(std::string name, bool round_off = true) {
        int position = ++tf.file.header.form_count;
        Form& form = tf.forms[position];
        form.name = std::move(name);
        form.form_id = ++tf.file.header.form_id_counter;
        form.round_off = round_off;
        return form.form_id;
    }

    // A live cell with its value already calculated (not pending).
    int add_cell(int form_id, std::string name, CellType type, std::string content = "") {
        int n = tf.file.header.cell_count + 1;
        if (!cell_memory_for(tf, io, n)) return 0;
        tf.file.header.cell_count = static_cast<int16_t>(n);
        Cell& cell = *tf.store.cells[n];
        cell = Cell{};
        cell.rec.name = std::move(name);
        cell.rec.type = static_cast<uint8_t>(type);
        cell.rec.content = std::move(content);
        cell.rec.form_id = static_cast<int16_t>(form_id);
        cell.record = static_cast<int16_t>(kFirstAllocatedRecord + n);
        rehash_cell(tf, n);
        return n;
    }
    Cell& cell(int n) { return *tf.store.cells[n]; }

    // rows are the table's last rows in order; the rows before them are
    // (0, 0), as an edited table sorts its unfilled rows to the front.
    // edited false: a table that was created and never edited (0 rows).
    int add_table(std::string name, std::vector<std::pair<float, float>> rows, bool edited = true) {
        int t = ++tf.file.header.table_count;
        TaxTable& table = tf.tables[t];
        table = TaxTable{};
        table.name = std::move(name);
        if (edited) {
            table.rows = kTableRows;
            size_t first = kTableRows - std::min<size_t>(rows.size(), kTableRows);
            for (size_t i = 0; i + first < static_cast<size_t>(kTableRows) && i < rows.size(); ++i) {
                table.taxable[first + i] = rows[i].first;
                table.taxes[first + i] = rows[i].second;
            }
            table.lowest = *std::min_element(table.taxable.begin(), table.taxable.end());
            table.highest = *std::max_element(table.taxable.begin(), table.taxable.end());
        }
        return t;
    }

    void clear_log() {
        messages.clear();
        io.messages.clear();
        cell_refs.clear();
        table_refs.clear();
        register_items = 0;
    }
};

}  // namespace orvek::testing
