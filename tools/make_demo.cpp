// Creates the demo folder that `make run` starts ORVEK in: TELMIR.TAX with
// an income summary, a deductions schedule and a main return form that
// totals them and looks its tax up in two tables, and a TELMIR.REG for this
// year whose categories, accounts and loans the forms read. Every figure is
// made up.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/clock.h"
#include "register/loans.h"
#include "register/months.h"
#include "register/register_builder.h"
#include "register/register_file.h"
#include "taxfile/tax_builder.h"
#include "taxfile/tax_file_io.h"
#include "util/dates.h"

namespace {

using namespace orvek;

constexpr int kAmountColumn = 62;

BuiltLine amount_line(std::string text, std::string name, std::string content, bool protect = false) {
    BuiltCell cell;
    cell.name = std::move(name);
    cell.type = CellType::DollarAmount;
    cell.column = kAmountColumn;
    cell.width = 12;
    cell.content = std::move(content);
    cell.protect = protect;
    return {std::move(text), kFormatPrinting, {cell}};
}

BuiltLine text_line(std::string text, uint8_t format = kFormatPrinting) { return {std::move(text), format, {}}; }

BuiltForm income_form() {
    BuiltForm f;
    f.name = "Income";
    f.lines = {
        text_line("INCOME SUMMARY", kFormatCentered),
        text_line(""),
        amount_line(" 1  Wages, salaries, tips ............................", "WAGES", "@income(Salary)"),
        amount_line(" 2  Taxable interest ...................................", "INTEREST", "@income(Interest)"),
        amount_line(" 3  Dividends ..........................................", "DIVIDEND", "\\DIV"),
        amount_line(" 4  Business income (net) ..............................", "BUSINESS", "2400"),
        amount_line(" 5  Other income .......................................", "OTHER", ""),
        text_line("     -----------------------------------------------------------------------"),
        amount_line(" 6  Total income (add lines 1 through 5) ...............", "TOTAL",
                    "WAGES+INTEREST+DIVIDEND+BUSINESS+OTHER", true),
        text_line("Figures are fictional sample data.", kFormatFootnote),
    };
    return f;
}

BuiltForm deductions_form() {
    BuiltForm f;
    f.name = "Deductions";
    f.lines = {
        text_line("SCHEDULE OF DEDUCTIONS", kFormatCentered),
        text_line(""),
        amount_line(" 1  Medical and dental expenses ........................", "MEDICAL", "@expense(Medical)"),
        amount_line(" 2  Part of line 1 above 7.5% of total income ..........", "MEDOVER",
                    "@if(MEDICAL>Income.TOTAL*0.075,MEDICAL-Income.TOTAL*0.075,0)", true),
        amount_line(" 3  State and local taxes ..............................", "STATETAX", "@category(Actual, January:December, PropTax)"),
        amount_line(" 4  Mortgage interest ..................................", "MORTGAGE", "6840"),
        amount_line(" 5  Gifts to charity ...................................", "CHARITY", "\\GIFT"),
        text_line("     -----------------------------------------------------------------------"),
        amount_line(" 6  Itemized deductions (lines 2 through 5) ............", "ITEMIZED",
                    "MEDOVER+STATETAX+MORTGAGE+CHARITY", true),
        amount_line(" 7  Standard deduction for the filing status ...........", "STANDARD",
                    "@if(Main.MARRIED,7200,3600)", true),
        amount_line(" 8  Larger of line 6 and line 7 ........................", "BEST",
                    "@if(ITEMIZED>STANDARD,ITEMIZED,STANDARD)", true),
    };
    return f;
}

BuiltForm main_form() {
    BuiltForm f;
    f.name = "Main";
    BuiltCell name{"TAXPAYER", CellType::Text, 20, 30, "Pat and Lee Sample", false};
    BuiltCell married{"MARRIED", CellType::YesNo, 70, 3, "1", false};
    BuiltCell kids{"KIDS", CellType::Number, 70, 3, "2", false};
    BuiltCell signed_box{"SIGNED", CellType::CheckMark, 40, 1, "", false};
    f.lines = {
        text_line("INDIVIDUAL RETURN (FICTIONAL)", kFormatCentered),
        text_line(""),
        {"Name(s):", kFormatPrinting, {name}},
        {"Married, filing jointly (Yes/No) ....................", kFormatPrinting, {married}},
        {"Number of dependents ................................", kFormatPrinting, {kids}},
        text_line(""),
        amount_line(" 1  Total income (Income form, line 6) .................", "INCOME", "Income.TOTAL", true),
        amount_line(" 2  Deductions (Deductions form, line 8) ...............", "DEDUCT", "Deductions.BEST", true),
        amount_line(" 3  Exemptions: 2,000 for you, spouse and dependents ...", "EXEMPT",
                    "(1+@if(MARRIED,1,0)+KIDS)*2000", true),
        amount_line(" 4  Taxable income (line 1 less lines 2 and 3) .........", "TAXABLE",
                    "@if(INCOME-DEDUCT-EXEMPT>0,INCOME-DEDUCT-EXEMPT,0)", true),
        amount_line(" 5a Tax from the table for single filers ...............", "TAXS",
                    "@lookup(Single,TAXABLE)", true),
        amount_line(" 5b Tax from the table for joint filers ................", "TAXJ",
                    "@lookup(Joint,TAXABLE)", true),
        amount_line(" 5  Tax for the filing status (5a or 5b) ...............", "TAX", "@if(MARRIED,TAXJ,TAXS)",
                    true),
        amount_line(" 6  Marginal rate of the joint table, in per cent .......", "RATE",
                    "@%lookup(Joint,TAXABLE)", true),
        amount_line(" 7  Tax withheld ........................................", "WITHHELD", "4100"),
        amount_line("    Savings account balance today (for reference) .....", "SAVED", "@balance(Savings)", true),
        text_line("     -----------------------------------------------------------------------"),
        amount_line(" 8  Refund (line 7 less line 5, if more) ................", "REFUND",
                    "@if(WITHHELD>TAX,WITHHELD-TAX,0)", true),
        amount_line(" 9  Amount owed (line 5 less line 7, if more) ...........", "OWED",
                    "@if(TAX>WITHHELD,TAX-WITHHELD,0)", true),
        text_line(""),
        {"Signed", kFormatPrinting, {signed_box}},
        text_line("                                                        - page 2 -", kFormatNewpage),
    };
    return f;
}

// Made-up brackets: 10% to 20,000, 15% to 50,000, 25% to 100,000, 30% above.
BuiltTable schedule(std::string name, float scale) {
    BuiltTable t;
    t.name = std::move(name);
    const float bounds[] = {0, 20000, 50000, 100000, 250000};
    const float rates[] = {0.10f, 0.15f, 0.25f, 0.30f};
    float taxes = 0;
    t.rows.push_back({0, 0});
    for (int i = 1; i < 5; ++i) {
        taxes += (bounds[i] - bounds[i - 1]) * scale * rates[i - 1];
        t.rows.push_back({bounds[i] * scale, taxes});
    }
    return t;
}

BuiltCategory category(std::string name, std::string code, double monthly_actual, double monthly_budget) {
    BuiltCategory c;
    c.name = std::move(name);
    c.tax_code = std::move(code);
    for (int m = 1; m <= 12; ++m) {
        // A little month-to-month variation so that actual and budget differ.
        double wobble = 1.0 + 0.02 * ((m * 7) % 5 - 2);
        c.actual[m] = static_cast<int32_t>(monthly_actual * wobble * 100.0 + 0.5);
        c.budget[m] = static_cast<int32_t>(monthly_budget * 100.0 + 0.5);
    }
    return c;
}

RegisterDescription demo_register(int year) {
    RegisterDescription r;
    r.year = year;
    r.incomes = {category("Salary", "W2", 3437.50, 3400), category("Interest", "INT", 26.00, 25),
                 category("Dividends", "DIV", 52.00, 50), category("Fund Dist", "DIV", 21.00, 20)};
    r.expenses = {category("Groceries", "", 610, 600),      category("Medical", "MED", 340, 300),
                  category("PropTax", "TAX", 187.50, 187.50), category("Church", "GIFT", 40, 40),
                  category("Red Cross", "GIFT", 15, 15),     category("Car Fuel", "", 120, 110)};
    BuiltAccount checking{"Checking", 215000, 0, 0, 0, {}, {}, true, 0};
    BuiltAccount savings{"Savings", 1240000, 35000, 0, 0, {}, {}, true, 0};
    BuiltAccount cash{"CASH", 8000, 0, 0, 0, {}, {}, true, 0};
    r.accounts = {checking, savings, cash};
    r.loans[0] = BuiltLoan{"House", to_day_number(year - 6, 4, 1), 360, 18500000, 8.25f, 0, 12};
    r.loans[1] = BuiltLoan{"Car", to_day_number(year - 1, 9, 15), 48, 1400000, 6.9f, 0, 12};
    r.savings[0] = BuiltLoan{"College", to_day_number(year - 3, 1, 1), 120, 500000, 5.0f, 15000, 12};
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    // The register is for this year (ORVEK_TODAY moves it), so the start-up
    // date check passes and the months prompt has something to offer.
    Clock clock;
    clock_init(clock);
    int year = clock_today(clock).year;
    if (year > 2028) year = 2028;  // day numbers end with 2028
    const std::string reg_path = (std::filesystem::path(argv[1]) / "TELMIR.REG").string();
    if (!write_bytes_file(reg_path, build_register(demo_register(year)))) {
        std::fprintf(stderr, "cannot write %s\n", reg_path.c_str());
        return 1;
    }
    // The tax file's values are calculated against it, with budget amounts
    // for every month until the user chooses the months with actual amounts.
    RegisterData reg;
    std::string reg_message;
    reg.hooks.message = [&reg_message](RegisterMessage, std::string_view text) { reg_message = text; };
    reg.hooks.ask = [](std::string_view) { return -1; };
    reg.hooks.exit_program = [] {};
    reg.directory = std::filesystem::path(argv[1]).string() + "/";
    reg.today = today(clock);
    load_register_data(reg);
    if (!reg.register_loaded) {
        std::fprintf(stderr, "cannot read back %s: %s\n", reg_path.c_str(), reg_message.c_str());
        return 1;
    }
    compute_tax_year_amounts(reg);
    load_loans_savings(reg);

    TaxFileDescription d;
    d.tables = {schedule("Single", 1.0f), schedule("Joint", 2.0f)};
    d.forms = {income_form(), deductions_form(), main_form()};
    d.reg = &reg;
    d.today = reg.today;
    const std::string path = (std::filesystem::path(argv[1]) / kTaxFileName).string();
    std::string error;
    bool built = build_tax_file(path, d, error);
    close_register_file(reg);
    if (!built) {
        std::fprintf(stderr, "cannot build %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
