// Creates the demo folder that `make run` starts ORVEK in: TELMIR.TAX with
// an income summary, a deductions schedule and a main return form that
// totals them and looks its tax up in two tables. Every figure is made up.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "taxfile/tax_builder.h"
#include "taxfile/tax_file_io.h"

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
        amount_line(" 1  Wages, salaries, tips ............................", "WAGES", "41250"),
        amount_line(" 2  Taxable interest ...................................", "INTEREST", "312.40"),
        amount_line(" 3  Dividends ..........................................", "DIVIDEND", "875"),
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
        amount_line(" 1  Medical and dental expenses ........................", "MEDICAL", "4100"),
        amount_line(" 2  Part of line 1 above 7.5% of total income ..........", "MEDOVER",
                    "@if(MEDICAL>Income.TOTAL*0.075,MEDICAL-Income.TOTAL*0.075,0)", true),
        amount_line(" 3  State and local taxes ..............................", "STATETAX", "2250"),
        amount_line(" 4  Mortgage interest ..................................", "MORTGAGE", "6840"),
        amount_line(" 5  Gifts to charity ...................................", "CHARITY", "650"),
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
    TaxFileDescription d;
    d.tables = {schedule("Single", 1.0f), schedule("Joint", 2.0f)};
    d.forms = {income_form(), deductions_form(), main_form()};
    const std::string path = (std::filesystem::path(argv[1]) / kTaxFileName).string();
    std::string error;
    if (!build_tax_file(path, d, error)) {
        std::fprintf(stderr, "cannot build %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
