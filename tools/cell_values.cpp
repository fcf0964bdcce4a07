// Loads FOLDER/TELMIR.TAX as the program does (with FOLDER/TELMIR.REG when
// it is there, budget amounts for every month) and prints what end-to-end
// runs check: every tax table with its rows, then every live cell as
//   cell FORM.NAME <tab> value <tab> content
// and a table as
//   table NAME <tab> taxable:taxes ... (the rows in use)
#include <cstdio>
#include <filesystem>
#include <string>

#include "equations/dependents.h"
#include "equations/evaluation.h"
#include "platform/clock.h"
#include "register/loans.h"
#include "register/months.h"
#include "register/register_file.h"
#include "taxfile/tax_builder.h"
#include "taxfile/tax_file_io.h"
#include "util/dates.h"

namespace {

using namespace orvek;

std::string value_text(const Cell& c) {
    char buf[64];
    switch (cell_type(c)) {
        case CellType::DollarAmount: std::snprintf(buf, sizeof buf, "%.2f", double(c.value.amount)); return buf;
        case CellType::Text: return c.rec.content;
        default: return std::to_string(c.value.whole);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    Clock clock;
    clock_init(clock);
    RegisterData reg;
    reg.hooks.message = [](RegisterMessage, std::string_view) {};
    reg.hooks.ask = [](std::string_view) { return -1; };
    reg.hooks.exit_program = [] {};
    reg.directory = dir.string() + "/";
    reg.today = today(clock);
    if (std::filesystem::exists(dir / "TELMIR.REG")) {
        load_register_data(reg);
        if (reg.register_loaded) {
            compute_tax_year_amounts(reg);
            load_loans_savings(reg);
        }
    }

    UnattendedUi screen;
    TaxFile tf;
    EvaluationContext ctx;
    ctx.today = reg.today;
    ctx.reg = reg.register_loaded ? &reg : nullptr;
    ctx.references = dependents_hooks();
    ctx.show_message = [](std::string_view text) { std::fprintf(stderr, "message: %.*s\n", int(text.size()), text.data()); };
    TaxFileSession s;
    s.tax = &tf;
    s.ui = &screen.ui;
    s.eval = &ctx;
    s.fatal_exit = [] { std::exit(1); };
    const std::string path = (dir / kTaxFileName).string();
    if (!find_and_open(s, false, false, path) || !read_header_and_directories(s) || !load_cells(s)) {
        std::fprintf(stderr, "cannot load %s\n", path.c_str());
        return 1;
    }
    for (int t = 1; t <= table_count(tf) && t <= kMaxTables; ++t) {
        const TaxTable& table = tf.tables[t];
        std::printf("table %s\t", table.name.c_str());
        for (int k = 0; k < kTableRows; ++k)
            if (table.taxable[k] != 0.0f || table.taxes[k] != 0.0f)
                std::printf(" %.2f:%.2f", double(table.taxable[k]), double(table.taxes[k]));
        std::printf("\n");
    }
    for (int n = 1; n <= cell_count(tf); ++n) {
        const Cell* c = cell_at(tf, n);
        if (c == nullptr || !is_live(*c)) continue;
        std::printf("cell %s.%s\t%s\t%s\n", form_name_of(tf, c->rec.form_id).c_str(), c->rec.name.c_str(),
                    c->pending ? "pending" : value_text(*c).c_str(), c->rec.content.c_str());
    }
    s.read_only = true;
    tf.file.writes_disabled = true;  // a look only: nothing is written back
    close_tax_file(s);
    if (reg.register_open) close_register_file(reg);
    return 0;
}
