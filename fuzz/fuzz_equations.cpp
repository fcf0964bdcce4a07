// Equation fuzzer: the first byte picks the cell type and the evaluation
// mode, the rest (at most 69 bytes) is the content of a cell in a small
// fixed model of two forms, a handful of cells and one tax table. Bit 0x40
// of the first byte adds register data (categories, accounts, loans) put
// straight into memory. Messages are collected, never shown, so nothing
// waits for a key.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

#include "../tests/support/tax_model.h"
#include "register/register_file.h"
#include "util/dates.h"

namespace {

// Built once and kept for the whole run: the fuzzed content goes into one cell, the subject, and
// the other cells, the table and the register give its names something to resolve to.
struct Model {
    orvek::testing::TaxModel m;
    int subject = 0;
    Model() {
        using orvek::CellType;
        int form = m.add_form("F1040");
        int other = m.add_form("NR", false);
        m.cell(m.add_cell(form, "a", CellType::DollarAmount)).value.amount = 5;
        m.cell(m.add_cell(form, "b", CellType::Number)).value.whole = 3;
        // Marked pending, so a formula can also read a cell that is still waiting for its value.
        m.cell(m.add_cell(form, "p", CellType::DollarAmount)).pending = true;
        m.add_cell(form, "t", CellType::Text, "hello");
        m.add_cell(form, "tn", CellType::Text, "T");
        m.cell(m.add_cell(form, "yn", CellType::YesNo)).value.whole = 1;
        m.add_cell(form, "cm", CellType::CheckMark, "x");
        // Shares its name with a cell on the first form, so the form decides which one is meant.
        m.add_cell(other, "a", CellType::DollarAmount);
        // The subject has a name too, so its content can refer to itself.
        subject = m.add_cell(form, "X", CellType::DollarAmount);
        m.add_table("T", {{0, 0}, {10000, 1500}, {20000, 4000}});
        m.add_table("New", {}, false);
        // The register member is declared further down but already constructed, since members are
        // initialised before the constructor body runs.
        fill_register();
    }

    orvek::RegisterData reg;

    void category(orvek::RecordTable<orvek::CategoryRecord>& table, int r, const char* name, const char* code) {
        orvek::CategoryRecord& c = table[r];
        c.defined = 1;
        c.display_order = static_cast<int16_t>(r);
        orvek::set_record_name(c.name, name);
        // The code field is five characters padded with blanks and has no terminator: "W2" is
        // stored with three blanks after it, and a longer code is cut.
        std::memset(c.tax_code, ' ', 5);
        std::memcpy(c.tax_code, code, std::min<size_t>(std::strlen(code), 5));
        for (int mo = 1; mo <= 12; ++mo) {
            // Every row and month gets its own amount: row 2 in March holds 2003.
            c.actual[mo] = 1000 * r + mo;
            c.budget[mo] = 2000 * r;
        }
    }
    void fill_register() {
        orvek::RegisterHeader& h = reg.header;
        h.register_year = 1990;
        h.income_limit = h.incomes_used = 2;
        h.expense_limit = h.expenses_used = 3;
        h.account_limit = h.accounts_used = 2;
        if (!orvek::allocate_register_tables(reg)) return;
        category(reg.incomes, 1, "Salary", "W2");
        category(reg.incomes, 2, "Food", "/E1");  // also an expense: ambiguous
        category(reg.expenses, 1, "Food", "");
        category(reg.expenses, 2, "Rent", "E1");
        // Differs from the code of Rent only in case.
        category(reg.expenses, 3, "Misc", "e1");
        // Rows count from 1, so the empty first name keeps the array in step with them.
        const char* accounts[] = {"", "Checking", "CASH"};
        for (int r = 1; r <= 2; ++r) {
            reg.accounts[r].defined = 1;
            reg.accounts[r].display_order = static_cast<int16_t>(r);
            reg.accounts[r].confirmed_balance = 12345 * r;
            orvek::set_record_name(reg.accounts[r].name, accounts[r]);
        }
        reg.months.actual[1] = reg.months.actual[2] = true;
        // Runs after the categories and the month flags are filled in.
        orvek::compute_tax_year_amounts(reg);
        orvek::LoanEntry& car = reg.loans.entries[1];
        car.name = "Car";
        car.original_date = orvek::to_day_number(1989, 10, 1);
        car.term = 36;
        // Amounts are in cents: 10,000.00 at 12 percent over 36 monthly payments gives the 332.14
        // below.
        car.principal = 1000000;
        car.rate = 12.0;
        car.payment = 33214;
        car.payments_per_year = 12;
        orvek::LoanEntry& plan = reg.loans.entries[9];
        plan.name = "College";
        plan.savings = true;
        plan.principal = 100000;
        plan.rate = 6.0;
        plan.payment = 10000;
        plan.payments_per_year = 12;
        reg.today = orvek::to_day_number(1990, 7, 15);
        reg.register_loaded = true;
        m.ctx.today = reg.today;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Model model;
    if (size == 0) return 0;
    static const orvek::EvaluationMode modes[] = {orvek::EvaluationMode::Plain, orvek::EvaluationMode::Register,
                                                  orvek::EvaluationMode::Unregister, orvek::EvaluationMode::Check};
    // The low three bits run through eight successive values, so every remainder of 7, and with it
    // every type, can occur with any setting of the upper bits. For example 0x4A is 74: type 4,
    // mode 1 (Register), register data attached, flag off.
    uint8_t control = data[0];
    // An input of one byte gives an empty content.
    std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    if (content.size() > static_cast<size_t>(orvek::kContentMax)) content.resize(orvek::kContentMax);
    orvek::Cell& cell = model.m.cell(model.subject);
    cell.rec.content = content;
    cell.rec.type = static_cast<uint8_t>(control % 7);
    cell.pending = false;
    // The model outlives the call, so messages of the previous input must go before the length
    // check below.
    model.m.clear_log();
    // Set on every call, so register data from an earlier input does not stay attached.
    model.m.ctx.reg = (control & 0x40) != 0 ? &model.reg : nullptr;
    orvek::evaluate_cell(model.m.ctx, model.subject, (control & 0x80) != 0, modes[(control >> 3) % 4]);
    // A message of 160 characters passes; a longer one traps, which the fuzzer reports as a crash.
    for (const std::string& message : model.m.messages)
        if (message.size() > 160) __builtin_trap();
    return 0;
}
