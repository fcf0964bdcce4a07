// Creates the demo folder that `make run` starts ORVEK in: TELMIR.TAX with
// a fictional return (income summary, deductions, the main form with its
// tax from two tables, schedules B, C and SE, depreciation, credits,
// estimated payments, loans, a state return, dependents, gifts and a summary
// with the documents checklist; a third table for the state), and a
// TELMIR.REG for this year whose categories, accounts and loans the forms
// read. Every figure is made up.
//
// With --texts=FILE it makes instead one small tax file whose form names,
// cell names and texts need the export's quoting and conversion to UTF-8.
// With --us2023=FOLDER it makes the worked 2023 example: the two 2023
// federal rate schedules (single, married filing jointly) as tax tables and
// a small return on them (standard deduction, taxable income, the Tax
// Table rule under 100,000, the schedule above), with ORVEK's own @min,
// @max and @round. Its figures are 2023's, checked against the published
// schedules; the law changes every year.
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

// amount_line puts its cells here, 12 wide, so they fill columns 62 to 73. Schedule B and the
// charity form write the same 62 out in their amount_cell calls, so a change here alone would
// leave their rows out of line with the totals below them.
constexpr int kAmountColumn = 62;

// Text, name and content are three strings in a row, so swapped arguments still compile. The name
// must be unique within its form, because formulas find the cell by it: bare inside the form, as
// FORM.NAME from another one.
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

// TOTAL is what the rest builds on: Deductions takes 7.5% of it, and Main copies it to INCOME,
// where Credits, State and Summary read it. Renaming the form or that cell means changing the
// formulas that spell Income.TOTAL.
BuiltForm income_form() {
    BuiltForm f;
    f.name = "Income";
    // DIVIDEND holds \DIV, the tax code that demo_register gives to both Dividends and Fund Dist,
    // while WAGES and INTEREST name one category each. OTHER starts empty but is already part of
    // the TOTAL sum.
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

// This form and Main read each other: STANDARD needs Main.MARRIED, and Main.DEDUCT needs BEST.
// That is no circle, because MARRIED is a typed answer; a formula there that used Main's
// deductions or tax would close one.
BuiltForm deductions_form() {
    BuiltForm f;
    f.name = "Deductions";
    // MEDOVER counts medical costs above 7.5% of total income and stops at zero: with a total of
    // 40,000 the threshold is 3,000, so costs of 3,600 give 600 and costs of 2,900 give 0. BEST
    // then takes the larger of the itemized sum and the standard amount, which is 7,200 for a
    // joint return and 3,600 otherwise.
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
    // These cells are filled by position: name, type, column, width, content, protect. A new or
    // moved member in BuiltCell would shift the values here and in the other braced cells of these
    // forms.
    BuiltCell name{"TAXPAYER", CellType::Text, 20, 30, "Pat and Lee Sample", false};
    // This one answer switches the whole return: the standard deduction, the exemptions on Main
    // and State, the choice between TAXS and TAXJ, and the income limit in Credits all test it.
    BuiltCell married{"MARRIED", CellType::YesNo, 70, 3, "1", false};
    // The count is typed, not taken from the Dependents form, which compares its own count with
    // it. Exemptions here and on State and the child credit follow this cell.
    BuiltCell kids{"KIDS", CellType::Number, 70, 3, "2", false};
    BuiltCell signed_box{"SIGNED", CellType::CheckMark, 40, 1, "", false};
    // Both tables are looked up whatever the status, and TAX picks one. With MARRIED at 1 and KIDS
    // at 2, EXEMPT is (1+1+2)*2000 = 8,000. TAXABLE stops at zero, so the lookups are not given a
    // negative amount. REFUND and OWED test opposite sides of the same difference, so at most one
    // of them is above zero, and both are zero when tax and withholding are equal.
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

// For lines that hold several cells or need their own column. The defaults match amount_line's
// cell, 12 wide and unprotected; narrower tables such as Deprec pass a width of 9 or 10.
BuiltCell amount_cell(std::string name, int column, std::string content, int width = 12, bool protect = false) {
    return {std::move(name), CellType::DollarAmount, column, width, std::move(content), protect};
}

BuiltCell text_cell(std::string name, int column, int width, std::string content) {
    return {std::move(name), CellType::Text, column, width, std::move(content), false};
}

// Schedule B: payers of interest and dividends, checked against the register.
BuiltForm schedule_b() {
    // The payer rows and the formula that adds them come out of the same loop, so a row cannot be
    // left out of the total. The listed sums are then set beside what the register holds for the
    // year.
    BuiltForm f;
    f.name = "SchedB";
    f.lines = {text_line("SCHEDULE B - INTEREST AND ORDINARY DIVIDENDS", kFormatCentered), text_line(""),
               text_line("Part I  Interest      Payer                                 Amount")};
    // State.FEDOBL subtracts INT3 and INT4 by name, which are the third and fourth payers here.
    // Moving an entry or inserting one before them changes what the state return leaves out of
    // income. The amounts below pair with this list by index.
    const char* banks[] = {"First Sample Bank", "Harbor Credit Union", "Treasury notes", "Savings bonds",
                           "Brokerage sweep", "Certificate of deposit", "Seller-financed note", "Other interest"};
    const char* bank_amounts[] = {"112.40", "38.15", "0", "0", "9.80", "150", "0", "0"};
    std::string sum;
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i + 1);
        f.lines.push_back({"  " + n, kFormatPrinting,
                           {text_cell("IPAYER" + n, 6, 30, banks[i]), amount_cell("INT" + n, 62, bank_amounts[i])}});
        // The first name goes in without a plus, so the content grows as INT1, INT1+INT2 and so on
        // up to INT8.
        sum += (i ? "+INT" : "INT") + n;
    }
    f.lines.push_back(text_line("     -----------------------------------------------------------------------"));
    f.lines.push_back(amount_line(" 2  Total interest ....................................", "INTTOTAL", sum, true));
    f.lines.push_back(amount_line("    Interest in the register for the year .............", "INTREG",
                                  "@income(Interest)", true));
    // Shows a shortfall of the register and nothing else. The sample rows add up to 310.35, so a
    // register figure of 300 leaves 10.35 to enter, and one of 313 or more gives 0.
    f.lines.push_back(amount_line("    Not yet entered in the register ..................", "INTDIFF",
                                  "@if(INTTOTAL>INTREG,INTTOTAL-INTREG,0)", true));
    f.lines.push_back(text_line(""));
    f.lines.push_back(text_line("Part II Dividends     Payer                                 Amount"));
    const char* funds[] = {"Index fund", "Utility shares", "Bond fund", "Money market",
                           "Foreign fund", "Employer shares", "REIT", "Other dividends"};
    const char* fund_amounts[] = {"310.55", "96", "122.10", "18.75", "40", "0", "0", "0"};
    // Part II builds its sum in the same string. Without the clear its first name would be glued
    // to the old formula as INT8DIV1, which no cell is called.
    sum.clear();
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i + 1);
        f.lines.push_back({"  " + n, kFormatPrinting,
                           {text_cell("DPAYER" + n, 6, 30, funds[i]), amount_cell("DIV" + n, 62, fund_amounts[i])}});
        sum += (i ? "+DIV" : "DIV") + n;
    }
    f.lines.push_back(text_line("     -----------------------------------------------------------------------"));
    f.lines.push_back(amount_line(" 6  Total ordinary dividends ..........................", "DIVTOTAL", sum, true));
    // Adds by name the two categories that Income.DIVIDEND reaches through their shared tax code.
    // A third category with the code DIV would have to be added here by hand.
    f.lines.push_back(amount_line("    Dividends and fund distributions in the register ..", "DIVREG",
                                  "@income(Dividends)+@income(Fund Dist)", true));
    f.lines.push_back(text_line("Foreign accounts: none.", kFormatFootnote));
    return f;
}

// Schedule C: a small consulting business, receipts by month and expenses by kind.
BuiltForm schedule_c() {
    // NETPROF at the end is the result that SchedSE reads. One expense comes from another form,
    // Deprec.THISYEAR, and one from the register, Car Fuel at 60%.
    BuiltForm f;
    f.name = "SchedC";
    f.lines = {text_line("SCHEDULE C - PROFIT OR LOSS FROM BUSINESS", kFormatCentered), text_line(""),
               {"Business name:", kFormatPrinting, {text_cell("BIZNAME", 16, 30, "Sample Consulting")}},
               {"Uses accrual method (Yes/No) ........................", kFormatPrinting,
                {{"ACCRUAL", CellType::YesNo, 70, 3, "0", false}}},
               text_line(""), text_line("Gross receipts by month")};
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* receipts[] = {"1800", "950", "2200", "1400", "0", "3100", "1250", "800", "2650", "1900", "700", "2400"};
    std::string sum;
    // Two months share a line, so the step is 2 and the body reads entries i and i+1; the arrays
    // must keep an even number of entries. Cell names are R plus the month, which makes the sum
    // RJan+RFeb+RMar and so on. The sample receipts add up to 19,150.
    for (int i = 0; i < 12; i += 2) {
        const std::string a = months[i], b = months[i + 1];
        f.lines.push_back({"   " + a + "                         " + b, kFormatPrinting,
                           {amount_cell("R" + a, 8, receipts[i]), amount_cell("R" + b, 36, receipts[i + 1])}});
        sum += (i ? "+R" : "R") + a + "+R" + b;
    }
    f.lines.push_back(amount_line(" 1  Gross receipts ....................................", "GROSS", sum, true));
    f.lines.push_back(amount_line(" 2  Returns and allowances ............................", "RETURNS", "120"));
    f.lines.push_back(amount_line(" 3  Net receipts (line 1 less line 2) .................", "NETREC", "GROSS-RETURNS", true));
    f.lines.push_back(text_line(""));
    f.lines.push_back(text_line("Expenses"));
    // Each row is cell name, printed label, content. The loop takes the line number from the
    // position, and the split into two subtotals is by position too, so inserting a row moves
    // both, and the loop limit and the subtotal labels must move with it.
    const char* kinds[][3] = {
        {"ADVERT", "Advertising", "240"},        {"CAR", "Car and truck (business miles)", "@expense(Car Fuel)*0.6"},
        {"COMMISS", "Commissions and fees", "0"}, {"CONTRACT", "Contract labor", "900"},
        {"DEPREC", "Depreciation (Deprec form)", "Deprec.THISYEAR"}, {"INSUR", "Insurance", "380"},
        {"INTMORT", "Interest on business loans", "0"}, {"LEGAL", "Legal and professional services", "450"},
        {"OFFICE", "Office expense", "315.40"},   {"RENT", "Rent of equipment", "0"},
        {"REPAIRS", "Repairs and maintenance", "125"}, {"SUPPLIES", "Supplies", "268.90"},
        {"LICENSES", "Taxes and licenses", "95"}, {"TRAVEL", "Travel", "610"},
        {"MEALS", "Meals (half of 420.00)", "420*0.5"}, {"UTIL", "Utilities", "0"},
        {"PHONE", "Telephone and internet (60%)", "1080*0.6"}, {"OTHEREXP", "Other expenses", "75"},
    };
    // Two subtotals: one sum of all eighteen would not fit in a content.
    std::string first, second;
    for (int i = 0; i < 18; ++i) {
        // Numbers start at 8 for i = 0. The extra blank for the first two rows keeps 8 and 9
        // right-aligned under 10 to 25.
        std::string label = std::string(i < 2 ? "  " : " ") + std::to_string(i + 8) + "  " + kinds[i][1] + " ";
        // Fills the label with dots up to 56 characters, short of the amount column. resize also
        // cuts, so a label longer than that would lose its end.
        label.resize(56, '.');
        // Protection is decided by the first character of the content: @ for a function, D for the
        // reference to Deprec. Typed sums such as 420*0.5 begin with a digit and stay open to
        // editing. A reference to a form whose name starts with another letter would stay open as
        // well unless this test is widened.
        f.lines.push_back(amount_line(label, kinds[i][0], kinds[i][2], kinds[i][2][0] == '@' || kinds[i][2][0] == 'D'));
        // Rows 0 to 8, ADVERT to OFFICE, go into the first sum and rows 9 to 17, RENT to OTHEREXP,
        // into the second. The test for a leading plus looks at the chosen string and not at i,
        // because the second sum starts in the middle of the loop.
        std::string& part = i < 9 ? first : second;
        part += (part.empty() ? "" : "+") + std::string(kinds[i][0]);
        // Has to stay after the name is added above: at i = 8 the string has just received OFFICE,
        // and the subtotal line copies it as it stands.
        if (i == 8)
            f.lines.push_back(amount_line("    Subtotal of lines 8 to 16 .........................", "EXPA", first, true));
    }
    f.lines.push_back(amount_line("    Subtotal of lines 17 to 25 ........................", "EXPB", second, true));
    f.lines.push_back(text_line("     -----------------------------------------------------------------------"));
    f.lines.push_back(amount_line("28  Total expenses ....................................", "EXPENSES", "EXPA+EXPB", true));
    // May go below zero in a year with a loss. SchedSE.BASE cuts a loss to zero for its own
    // purpose; MARGIN below shows it as a negative per cent.
    f.lines.push_back(amount_line("31  Net profit (line 3 less line 28) ..................", "NETPROF",
                                  "NETREC-EXPENSES", true));
    // The test keeps the division away from net receipts of zero, and a negative figure gives 0
    // too.
    f.lines.push_back(amount_line("    Profit as a per cent of net receipts ..............", "MARGIN",
                                  "@if(NETREC>0,NETPROF*100/NETREC,0)", true));
    return f;
}

// Self-employment tax on the net profit of Schedule C.
BuiltForm schedule_se() {
    // A chain of one value: a profit of 10,000 gives a base of 9,235, a tax of 1,412.96 to the
    // cent and half of that in HALF. A loss makes the base 0 and with it all that follows. Summary
    // adds SETAX to the income tax.
    BuiltForm f;
    f.name = "SchedSE";
    f.lines = {
        text_line("SCHEDULE SE - SELF-EMPLOYMENT TAX", kFormatCentered),
        text_line(""),
        amount_line(" 2  Net profit from Schedule C ..........................", "PROFIT", "SchedC.NETPROF", true),
        amount_line(" 4  Line 2 times 92.35% ................................", "BASE",
                    "@if(PROFIT>0,PROFIT*0.9235,0)", true),
        amount_line(" 5  Self-employment tax: line 4 times 15.3% ............", "SETAX", "BASE*0.153", true),
        amount_line(" 6  Deductible half of line 5 ..........................", "HALF", "SETAX*0.5", true),
        {"Owed only when line 4 is 400 or more (Yes/No) .......", kFormatPrinting,
         {{"OWED", CellType::YesNo, 70, 3, "@if(BASE>400,YES,NO)", false}}},
    };
    return f;
}

// Straight-line depreciation of the business's assets.
BuiltForm depreciation() {
    // Each asset row works out this year's share and the amount written down so far, and the two
    // totals are summed from the same names. THISYEAR feeds the depreciation line of Schedule C.
    BuiltForm f;
    f.name = "Deprec";
    f.lines = {text_line("DEPRECIATION WORKSHEET (STRAIGHT LINE)", kFormatCentered), text_line(""),
               text_line("Asset                      Cost  Life Used     This year   Accumulated")};
    // The figures are kept as text because they become cell contents as they are; the arithmetic
    // happens in the tax file, not here.
    struct Asset {
        const char* what;
        const char* cost;
        const char* life;
        const char* used;
    } assets[] = {{"Laptop", "1850", "5", "2"},         {"Desk and chair", "740", "7", "3"},
                  {"Printer", "390", "5", "1"},         {"Camera", "1200", "5", "4"},
                  {"Phone", "820", "5", "6"},           {"Software licence", "600", "3", "1"},
                  {"Monitor", "310", "5", "2"},         {"Filing cabinet", "180", "7", "5"},
                  {"Projector", "950", "5", "3"},       {"Van shelving", "420", "7", "2"}};
    std::string this_year, accumulated;
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string cost = "COST" + n, life = "LIFE" + n, used = "USED" + n;
        // Laptop: life 5, used 2, so 5*(5+1-2) = 20 is above zero and the year's share is 1850/5 =
        // 370, with 1850*2/5 = 740 accumulated. Phone: life 5, used 6, so 5*(5+1-6) = 0 gives no
        // share, and since 6 is not below 5 the full 820 counts as written down. The line's own
        // text is empty because the asset name starts at column 1.
        f.lines.push_back(
            {"", kFormatPrinting,
             {text_cell("ASSET" + n, 1, 20, assets[i].what), amount_cell(cost, 22, assets[i].cost, 9),
              {life, CellType::Number, 33, 2, assets[i].life, false},
              {used, CellType::Number, 38, 2, assets[i].used, false},
              // A row without a life (a blank one, next year's) divides by nothing:
              // a year's share while life * (life + 1 - used) > 0, that is
              // while used <= life and life > 0; written down in full once used
              // reaches the life.
              amount_cell("YEAR" + n, 44, "@if(" + life + "*(" + life + "+1-" + used + ")>0," + cost + "/" + life + ",0)",
                          10, true),
              amount_cell("ACC" + n, 58, "@if(" + used + "<" + life + "," + cost + "*" + used + "/" + life + "," + cost + ")",
                          10, true)}});
        this_year += (i ? "+YEAR" : "YEAR") + n;
        accumulated += (i ? "+ACC" : "ACC") + n;
    }
    f.lines.push_back(text_line("     -----------------------------------------------------------------------"));
    f.lines.push_back({"Totals", kFormatPrinting,
                       {amount_cell("THISYEAR", 44, this_year, 10, true), amount_cell("ALLYEARS", 58, accumulated, 10, true)}});
    return f;
}

// Credits that reduce the tax.
BuiltForm credits() {
    // Works from Main's income and number of dependents, and Summary subtracts TOTAL from the tax.
    // COLLEGE is shown for information and is not part of that total.
    BuiltForm f;
    f.name = "Credits";
    // OVER may be negative, and REDUCE turns that into 0. For a joint income of 120,000, OVER is
    // 10,000 and REDUCE 500, so two dependents leave 1,500 of 2,000. In CARE the 1200 is 20% of
    // the 6,000 limit, so limit, rate and that figure must change together; the sample 2350 gives
    // 470.
    f.lines = {
        text_line("CREDITS", kFormatCentered),
        text_line(""),
        amount_line(" 1  Child credit: 1,000 for each dependent .............", "CHILD", "Main.KIDS*1000", true),
        amount_line(" 2  Income above 110,000 (joint) or 75,000 .............", "OVER",
                    "@if(Main.MARRIED,Main.INCOME-110000,Main.INCOME-75000)", true),
        amount_line(" 3  Reduction: 5% of line 2 when above zero ............", "REDUCE", "@if(OVER>0,OVER*0.05,0)", true),
        amount_line(" 4  Child credit allowed ................................", "CHILDOK",
                    "@if(CHILD>REDUCE,CHILD-REDUCE,0)", true),
        amount_line(" 5  Dependent care expenses paid (at most 6,000) .......", "CAREPAID", "2350"),
        amount_line(" 6  Care credit: 20% of line 5 .........................", "CARE", "@if(CAREPAID>6000,1200,CAREPAID*0.2)",
                    true),
        amount_line(" 7  Tuition paid ........................................", "TUITION", "1800"),
        amount_line(" 8  Education credit: 100% of first 2,000 ..............", "EDUC",
                    "@if(TUITION>2000,2000,TUITION)", true),
        amount_line(" 9  Savings plan balance (college fund) ................", "COLLEGE", "@savings_balance(College)", true),
        text_line("     -----------------------------------------------------------------------"),
        amount_line("10  Total credits ......................................", "TOTAL", "CHILDOK+CARE+EDUC", true),
    };
    return f;
}

// Quarterly estimated payments made and planned.
BuiltForm estimates() {
    // PLAN reads Summary.TOTALTAX while Summary.PAYMENTS reads this form's TOTAL. The two forms
    // depend on each other, yet no cell depends on itself, because TOTALTAX is worked out before
    // payments come in. Letting payments enter TOTALTAX, with a plan amount among them, would make
    // a circle.
    BuiltForm f;
    f.name = "Estimates";
    f.lines = {text_line("ESTIMATED TAX PAYMENTS", kFormatCentered), text_line(""),
               text_line("Quarter  Due              Paid on          Amount paid   Next year")};
    const char* due[] = {"April 15", "June 15", "September 15", "January 15"};
    const char* paid_on[] = {"April 10", "June 14", "September 12", "not yet"};
    const char* amounts[] = {"600", "600", "600", "0"};
    std::string sum;
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        // PAID is typed and differs by quarter, whereas PLAN is the same quarter of the total tax
        // in all four rows. Only the PAID cells go into the sum.
        f.lines.push_back({"   " + n, kFormatPrinting,
                           {text_cell("DUE" + n, 10, 15, due[i]), text_cell("PAIDON" + n, 27, 14, paid_on[i]),
                            amount_cell("PAID" + n, 44, amounts[i], 10), amount_cell("PLAN" + n, 58, "Summary.TOTALTAX*0.25", 10, true)}});
        sum += (i ? "+PAID" : "PAID") + n;
    }
    f.lines.push_back(text_line("     -----------------------------------------------------------------------"));
    f.lines.push_back({"Total paid", kFormatPrinting, {amount_cell("TOTAL", 44, sum, 10, true)}});
    // A text cell with a function as its content: the date comes from the day the builder is
    // given, which main sets from the clock.
    f.lines.push_back({"Prepared on", kFormatPrinting, {text_cell("PREPARED", 13, 20, "@today()")}});
    return f;
}

// Loans and savings from the register: interest paid and balances.
BuiltForm loans_form() {
    // House, Car, College and Checking are spelled as in demo_register, and the match is by name,
    // so a rename has to be made in both places. DIFF compares the register's mortgage interest
    // with the figure typed on Deductions and may come out negative.
    BuiltForm f;
    f.name = "Loans";
    f.lines = {
        text_line("LOANS AND SAVINGS (FROM THE REGISTER)", kFormatCentered),
        text_line(""),
        amount_line(" 1  Mortgage interest for the year .....................", "HOUSEINT", "@loan_interest(House)", true),
        amount_line(" 2  Mortgage balance today .............................", "HOUSEBAL", "@loan_balance(House)", true),
        amount_line(" 3  Car loan interest for the year (not deductible) ....", "CARINT", "@loan_interest(Car)", true),
        amount_line(" 4  Car loan balance today ..............................", "CARBAL", "@loan_balance(Car)", true),
        amount_line(" 5  Interest earned on the college plan ................", "PLANINT", "@savings_interest(College)",
                    true),
        amount_line(" 6  Checking account balance ..........................", "CHECKING", "@balance(Checking)", true),
        amount_line(" 7  Mortgage interest entered on Deductions ............", "ENTERED", "Deductions.MORTGAGE", true),
        amount_line(" 8  Difference (line 1 less line 7) ....................", "DIFF", "HOUSEINT-ENTERED", true),
    };
    return f;
}

// A state return that starts from the federal figures.
BuiltForm state_form() {
    // Takes income, status and dependents from Main but has its own exemption: (1+1+2)*1500 =
    // 6,000 for the sample family. REFUND here is an amount typed in to subtract, while STREFUND
    // is the result that Summary reads, so the two names must not be mixed up.
    BuiltForm f;
    f.name = "State";
    f.lines = {
        text_line("STATE INCOME TAX RETURN (FICTIONAL)", kFormatCentered),
        text_line(""),
        amount_line(" 1  Federal total income ...............................", "FEDINC", "Main.INCOME", true),
        amount_line(" 2  Interest on federal obligations (subtract) .........", "FEDOBL", "SchedB.INT3+SchedB.INT4"),
        amount_line(" 3  State tax refund included in income (subtract) .....", "REFUND", "0"),
        amount_line(" 4  Other additions ....................................", "ADDS", "0"),
        amount_line(" 5  State income (1 - 2 - 3 + 4) .......................", "STINC", "FEDINC-FEDOBL-REFUND+ADDS", true),
        amount_line(" 6  Personal exemptions: 1,500 each .....................", "EXEMPT",
                    "(1+@if(Main.MARRIED,1,0)+Main.KIDS)*1500", true),
        amount_line(" 7  Taxable state income ...............................", "TAXABLE",
                    "@if(STINC-EXEMPT>0,STINC-EXEMPT,0)", true),
        amount_line(" 8  State tax from the state table .....................", "TAX", "@lookup(State,TAXABLE)", true),
        amount_line(" 9  State bracket at line 7, in per cent ...............", "BRACKET", "@%lookup(State,TAXABLE)", true),
        amount_line("10  State tax withheld .................................", "WITHHELD", "1150"),
        amount_line("11  Refund ..............................................", "STREFUND", "@if(WITHHELD>TAX,WITHHELD-TAX,0)",
                    true),
        amount_line("12  Amount owed .........................................", "STOWED", "@if(TAX>WITHHELD,TAX-WITHHELD,0)",
                    true),
        {"Resident for the whole year (Yes/No) ................", kFormatPrinting,
         {{"RESIDENT", CellType::YesNo, 70, 3, "1", false}}},
    };
    return f;
}

// The people claimed, with the tests each must pass.
BuiltForm dependents_form() {
    // There are four rows whether used or not. An empty one has 0 months, which fails the test of
    // more than 6 and answers No. The form changes no tax figure: it counts the rows that qualify
    // and reports whether that equals Main.KIDS, as two and two do in the sample.
    BuiltForm f;
    f.name = "Dependents";
    f.lines = {text_line("DEPENDENTS", kFormatCentered), text_line(""),
               text_line("   Name                 Relationship   Born  Months  Qualifies")};
    const char* names[] = {"Robin Sample", "Casey Sample", "", ""};
    const char* relation[] = {"daughter", "son", "", ""};
    const char* born[] = {"2014", "2018", "0", "0"};
    const char* months[] = {"12", "12", "0", "0"};
    std::string count;
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        f.lines.push_back({" " + n, kFormatPrinting,
                           {text_cell("NAME" + n, 4, 20, names[i]), text_cell("REL" + n, 25, 12, relation[i]),
                            {"BORN" + n, CellType::Number, 40, 4, born[i], false},
                            {"MONTHS" + n, CellType::Number, 48, 2, months[i], false},
                            {"OK" + n, CellType::YesNo, 57, 3, "@if(MONTHS" + n + ">6,YES,NO)", false}}});
        count += (i ? "+OK" : "OK") + n;
    }
    f.lines.push_back({"Dependents who qualify ..............................", kFormatPrinting,
                       {{"COUNT", CellType::Number, 70, 3, count, false}}});
    f.lines.push_back({"Agrees with the main form (Yes/No) ..................", kFormatPrinting,
                       {{"AGREES", CellType::YesNo, 70, 3, "@if(COUNT=Main.KIDS,YES,NO)", false}}});
    return f;
}

// Gifts to charity one by one, against the register's GIFT categories.
BuiltForm charity_form() {
    // Lists gifts one by one and compares their total with Deductions.CHARITY, which reads the tax
    // code GIFT shared by Church and Red Cross. The sample gifts come to 860 and 80, together 940;
    // against 660 in the register MISSING shows 280.
    BuiltForm f;
    f.name = "Charity";
    f.lines = {text_line("GIFTS TO CHARITY", kFormatCentered), text_line(""),
               text_line("   Organisation                                          Amount")};
    const char* who[] = {"Parish church (monthly)", "Red Cross", "Food bank", "Library friends",
                         "School fund", "Animal shelter", "Radio station", "Scouts",
                         "Museum", "Hospice", "Park trust", "Other gifts"};
    const char* amounts[] = {"480", "180", "75", "25", "60", "40", "50", "30", "0", "0", "0", "0"};
    std::string first, second;
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i + 1);
        f.lines.push_back({" " + std::string(i < 9 ? " " : "") + n, kFormatPrinting,
                           {text_cell("ORG" + n, 5, 30, who[i]), amount_cell("GIFT" + n, 62, amounts[i])}});
        // The twelve names are summed in two halves, as in Schedule C. The second string is still
        // empty at i = 6, and testing that instead of i makes it begin with GIFT7 and not with a
        // plus.
        std::string& part = i < 6 ? first : second;
        part += (part.empty() ? "GIFT" : "+GIFT") + n;
    }
    f.lines.push_back(text_line("     -----------------------------------------------------------------------"));
    f.lines.push_back(amount_line("    Gifts 1 to 6 ......................................", "FIRST", first, true));
    f.lines.push_back(amount_line("    Gifts 7 to 12 .....................................", "SECOND", second, true));
    f.lines.push_back(amount_line("    Total of the gifts listed .........................", "LISTED", "FIRST+SECOND", true));
    f.lines.push_back(amount_line("    In the register (Deductions, line 5) ..............", "REGISTER", "Deductions.CHARITY", true));
    f.lines.push_back(amount_line("    Listed but not in the register ....................", "MISSING",
                                  "@if(LISTED>REGISTER,LISTED-REGISTER,0)", true));
    return f;
}

// The documents gathered before filing.
void add_checklist(BuiltForm& f) {
    // Adds to the end of the form it is given, so the caller's own lines must already be in place.
    // It creates cells GOT1 to GOT12 and COPY1 to COPY12, and the form must not use those names
    // for anything else.
    f.lines.push_back(text_line(""));
    f.lines.push_back(text_line("DOCUMENTS CHECKLIST                                 At hand  Copy kept"));
    // The position gives the cell number, and the READY formula of the summary depends on it:
    // GOT1, GOT2 and GOT4 are the wage, interest and mortgage statements. Add new items at the
    // end, or adjust that formula.
    const char* items[] = {"Wage statements", "Interest statements", "Dividend statements", "Mortgage statement",
                           "Property tax bill", "Charity receipts", "Medical bills", "Business receipts",
                           "Mileage log", "Estimated payment records", "Childcare provider details",
                           "Tuition statement"};
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i + 1);
        std::string label = "  " + std::string(items[i]) + " ";
        label.resize(50, '.');
        // The sample marks follow the index: every third item (3, 6, 9, 12) is left without its X,
        // and the even-numbered items have a copy kept. Items 1, 2 and 4 therefore start out
        // marked.
        f.lines.push_back({label, kFormatPrinting,
                           {{"GOT" + n, CellType::CheckMark, 54, 1, i % 3 == 2 ? "" : "X", false},
                            {"COPY" + n, CellType::YesNo, 62, 3, i % 2 ? "1" : "0", false}}});
    }
    f.lines.push_back(text_line("X: at hand.  Yes: copy kept with the return.", kFormatFootnote));
}

// Where everything meets.
BuiltForm summary() {
    // The last form to depend on the others: it joins Main, SchedSE, Credits, Estimates and State,
    // and only Estimates.PLAN reads back from it.
    BuiltForm f;
    f.name = "Summary";
    // Credits can bring the total tax down to zero but not below. DUE and OVERPAID split one
    // difference, so at most one is above zero. STATE is a single signed figure, negative when a
    // refund is expected. EFFRATE returns 0 without income, which avoids dividing by it.
    f.lines = {
        text_line("SUMMARY", kFormatCentered),
        text_line(""),
        amount_line(" 1  Income tax (Main, line 5) ..........................", "INCTAX", "Main.TAX", true),
        amount_line(" 2  Self-employment tax (SchedSE, line 5) ..............", "SETAX", "SchedSE.SETAX", true),
        amount_line(" 3  Credits (Credits, line 10) .........................", "CREDITS", "Credits.TOTAL", true),
        amount_line(" 4  Total tax (1 + 2 - 3, not below zero) ..............", "TOTALTAX",
                    "@if(INCTAX+SETAX>CREDITS,INCTAX+SETAX-CREDITS,0)", true),
        amount_line(" 5  Withheld and paid (Main line 7, Estimates) .........", "PAYMENTS", "Main.WITHHELD+Estimates.TOTAL",
                    true),
        amount_line(" 6  Balance due ........................................", "DUE", "@if(TOTALTAX>PAYMENTS,TOTALTAX-PAYMENTS,0)",
                    true),
        amount_line(" 7  Overpaid ...........................................", "OVERPAID",
                    "@if(PAYMENTS>TOTALTAX,PAYMENTS-TOTALTAX,0)", true),
        amount_line(" 8  State balance (owed less refund) ...................", "STATE", "State.STOWED-State.STREFUND", true),
        amount_line(" 9  Effective federal rate, per cent of income .........", "EFFRATE",
                    "@if(Main.INCOME>0,TOTALTAX*100/Main.INCOME,0)", true),
    };
    // Must come after the assignment to f.lines, which would throw away lines added earlier, and
    // before READY, which is meant to stand below the list.
    add_checklist(f);
    // More than 2 out of three marks means all three must be there; one missing document makes the
    // answer No.
    f.lines.push_back({"Ready to file (Yes/No) ..............................", kFormatPrinting,
                       {{"READY", CellType::YesNo, 70, 3, "@if(GOT1+GOT2+GOT4>2,YES,NO)", false}}});
    return f;
}

// Made-up brackets: 10% to 20,000, 15% to 50,000, 25% to 100,000, 30% above.
BuiltTable schedule(std::string name, float scale) {
    // Builds a table of taxable amount and tax due at that amount. The scale widens the brackets
    // and leaves the rates alone: at 1 the rows are 0/0, 20000/2000, 50000/6500, 100000/19000 and
    // 250000/64000, and at 2 both figures of each row double. The name is what @lookup formulas
    // refer to.
    BuiltTable t;
    t.name = std::move(name);
    const float bounds[] = {0, 20000, 50000, 100000, 250000};
    // One rate fewer than bounds, since a rate belongs to the stretch between two of them. The
    // last bound is there to give the 30% stretch an end.
    const float rates[] = {0.10f, 0.15f, 0.25f, 0.30f};
    float taxes = 0;
    t.rows.push_back({0, 0});
    for (int i = 1; i < 5; ++i) {
        // Adds the tax on the bracket that ends at bound i before the row is stored, so the row
        // holds the full tax up to its own bound: at 50,000 that is 2,000 plus 30,000*0.15 =
        // 6,500.
        taxes += (bounds[i] - bounds[i - 1]) * scale * rates[i - 1];
        t.rows.push_back({bounds[i] * scale, taxes});
    }
    return t;
}

// Turns monthly amounts in dollars into whole cents for months 1 to 12; index 0 is not written. An
// empty code gives a category that no \CODE content can reach, such as Groceries, so formulas must
// use its name.
BuiltCategory category(std::string name, std::string code, double monthly_actual, double monthly_budget) {
    BuiltCategory c;
    c.name = std::move(name);
    c.tax_code = std::move(code);
    for (int m = 1; m <= 12; ++m) {
        // A little month-to-month variation so that actual and budget differ.
        double wobble = 1.0 + 0.02 * ((m * 7) % 5 - 2);
        // The factor runs 1.00, 1.04, 0.98, 1.02, 0.96 and starts again, so interest of 26.00
        // becomes 2704 in February. Over twelve months the factors add up to 12.04, not 12. Adding
        // 0.5 before the cut rounds to the nearest cent for amounts of zero or more; a negative
        // amount would need other handling.
        c.actual[m] = static_cast<int32_t>(monthly_actual * wobble * 100.0 + 0.5);
        c.budget[m] = static_cast<int32_t>(monthly_budget * 100.0 + 0.5);
    }
    return c;
}

// The names here are the other half of the forms' formulas: @income(Salary), @expense(Car Fuel),
// @balance(Savings), @loan_interest(House) and the rest look them up as spelled. Change a name in
// both places or the formula loses its source.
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
    // Start dates are counted back from the register's year, so the loans and the savings plan are
    // equally far along whichever year the demo is made in.
    r.loans[0] = BuiltLoan{"House", to_day_number(year - 6, 4, 1), 360, 18500000, 8.25f, 0, 12};
    r.loans[1] = BuiltLoan{"Car", to_day_number(year - 1, 9, 15), 48, 1400000, 6.9f, 0, 12};
    r.savings[0] = BuiltLoan{"College", to_day_number(year - 3, 1, 1), 120, 500000, 5.0f, 15000, 12};
    return r;
}

// Commas, quotes, a backslash and accented letters (code page 437 bytes, as
// the keyboard enters them) in form names, cell names and texts: what the
// name rules and the editors let them hold; cells wider than their texts
// give displays with blanks at the end. A line end no editor can type: a
// case that wants one puts it into the file's bytes in place of the marker
// "ONE~~TWO".
TaxFileDescription texts_file() {
    // Sets neither tables nor a register nor a date on the description, so the contents in these
    // two forms must do without lookups, register functions and @today.
    BuiltForm receipt;
    // A hex escape in C++ runs on through every hex digit that follows. It ends here because u is
    // not one; the same holds for the letters after the other escapes below. Before a digit or a
    // letter from a to f, the literal would have to be split in two.
    receipt.name = "Re\x87u \"B\"";  // Reçu "B"
    receipt.round_off = false;
    receipt.lines = {
        text_line("RECEIPT", kFormatCentered),
        {"Name:", kFormatPrinting, {text_cell("NOM,PR\x90", 10, 20, "M\x81ller, \"Zo\x89\"")}},  // NOM,PRÉ: Müller, "Zoë"
        {"Amount:", kFormatPrinting, {amount_cell("\"Q\"", 10, "1234.5", 10)}},
    };
    // TWICE refers to a cell whose name has an accented letter, so the formula has to be read in
    // the same byte encoding as the name; its value is 3*2 = 6.
    BuiltForm notes;
    notes.name = "Notes, \x82t\x82";  // Notes, été
    notes.lines = {
        {"", kFormatPrinting, {text_cell("CAF\x90", 1, 24, "na\x8bve caf\x82 \xab")}},  // CAFÉ: naïve café ½
        {"", kFormatPrinting, {text_cell("PATH", 1, 12, "C:\\ORVEK")}},
        {"", kFormatPrinting, {{"N\x9aM", CellType::Number, 1, 3, "3", false}}},  // NÜM
        {"", kFormatPrinting, {amount_cell("TWICE", 1, "N\x9aM*2", 6)}},
        {"", kFormatPrinting, {text_cell("LINES", 1, 10, "ONE~~TWO")}},
    };
    TaxFileDescription d;
    d.forms = {receipt, notes};
    return d;
}

// The 2023 rate schedules: brackets from these taxable amounts at these
// per cent rates; the top bracket runs to the table's last row.
struct Schedule2023 {
    const char* name;
    double edges[7];  // the first is 0
    // Whole per cents: rates[i] applies from edges[i] up to the next edge, and the last one up to
    // kTopOfTables. Both arrays must keep the same length and order.
    int rates[7];
};
constexpr Schedule2023 kSingle2023 = {"Single 2023", {0, 11000, 44725, 95375, 182100, 231250, 578125},
                                      {10, 12, 22, 24, 32, 35, 37}};
constexpr Schedule2023 kJoint2023 = {"Joint 2023", {0, 22000, 89450, 190750, 364200, 462500, 693750},
                                     {10, 12, 22, 24, 32, 35, 37}};
// Far above any income of the example; every figure of the rows, this
// one's tax too, is whole, half or quarter dollars, which single precision
// holds exactly.
constexpr double kTopOfTables = 10000000;

// The schedule as table rows: one at each bracket's start with the tax due
// there, and one at the top.
BuiltTable schedule_2023(const Schedule2023& s) {
    // Gives eight rows from seven brackets. The sum is kept in double and narrowed only as a row
    // is stored, so narrowing does not build up from row to row.
    BuiltTable t;
    t.name = s.name;
    double tax = 0;
    for (int i = 0; i < 7; ++i) {
        // The first row has no bracket below it and keeps a tax of 0. For the single schedule the
        // next ones are 11,000*10/100 = 1,100 and then 1,100 + 33,725*12/100 = 5,147. Multiplying
        // before dividing keeps the product a whole number.
        if (i > 0) tax += (s.edges[i] - s.edges[i - 1]) * s.rates[i - 1] / 100.0;
        t.rows.push_back({static_cast<float>(s.edges[i]), static_cast<float>(tax)});
    }
    // Closes the 37% bracket, which the loop does not reach. For the single schedule that makes
    // 174,238.25 + 9,421,875*0.37 = 3,660,332.
    tax += (kTopOfTables - s.edges[6]) * s.rates[6] / 100.0;
    t.rows.push_back({static_cast<float>(kTopOfTables), static_cast<float>(tax)});
    return t;
}

// The width is fixed at 12, so a cell at column 48 ends at 59 and leaves room for a second one at
// 62, as the two-cell lines of the return need. Cells are left unprotected, formulas included.
BuiltCell return_cell(std::string name, int column, std::string content, CellType type = CellType::DollarAmount) {
    return {std::move(name), type, column, 12, std::move(content), false};
}

BuiltLine return_line(std::string text, std::vector<BuiltCell> cells) {
    return {std::move(text), kFormatPrinting, std::move(cells)};
}

// The return. A schedule's tax to the cent comes from @lookup, which rounds
// to cents; the tax to the dollar is rounded once, from the exact tax: the
// schedule is looked up at the whole dollars of the taxable income and at
// one dollar more (both exact to the cent at the 2023 rates), and the
// cents of the income are taken between them.
BuiltForm return_2023() {
    // The sample shows why the tax is rounded once. Joint income of 721,449.99 leaves 693,749.99
    // taxable. The schedule gives 186,601.15 at 693,749 and 186,601.50 at 693,750, and 0.99 of the
    // way between them is 186,601.4965, which rounds to 186,601. The lookup to the cent says
    // 186,601.50, and rounding that again would give 186,602.
    BuiltForm f;
    f.name = "Return";
    f.round_off = false;  // the schedules' cents show
    // Used for B25 and B50, which the lines after them treat as whole band numbers. A taxable
    // income of 60,020 is in band 1200 of 50, and its middle is 1200*50+25 = 60,025; a fraction
    // left in the band number would move the middle.
    const CellType N = CellType::Number;
    // TIW subtracts 0.5 and rounds to get whole dollars: 100.30 becomes 100. If a whole amount
    // came out one dollar lower, TI-TIW would be 1 and the result would be HIGH, the tax at that
    // same amount, so the answer holds. @max keeps an income of 0 from giving -1. Both methods are
    // always worked out, and TAX chooses the table below 100,000 and the schedule from there on.
    f.lines = {
        text_line("2023 FEDERAL INCOME TAX: STANDARD DEDUCTION, SINGLE OR JOINT", kFormatCentered),
        text_line(""),
        {"Married filing jointly (Yes/No) .....................", kFormatPrinting,
         {{"JOINT", CellType::YesNo, 70, 3, "1", false}}},
        return_line(" 1  Total income ......................................", {return_cell("INCOME", 62, "721449.99")}),
        return_line(" 2  Standard deduction: 13,850 single, 27,700 joint ...",
                    {return_cell("STDDED", 62, "@if(JOINT,27700,13850)")}),
        return_line(" 3  Taxable income: line 1 less line 2, at least 0 ....",
                    {return_cell("TI", 62, "@max(INCOME-STDDED,0)")}),
        text_line(""),
        text_line("Tax Rate Schedules (tables Single 2023 and Joint 2023), to the cent"),
        return_line(" 4a Single schedule on line 3 .........................",
                    {return_cell("SCHEDS", 62, "@lookup(Single 2023,TI)")}),
        return_line(" 4b Joint schedule on line 3 ..........................",
                    {return_cell("SCHEDJ", 62, "@lookup(Joint 2023,TI)")}),
        return_line(" 4  Schedule tax for the filing status ................",
                    {return_cell("SCHED", 62, "@if(JOINT,SCHEDJ,SCHEDS)")}),
        text_line(""),
        text_line("The schedule tax to the dollar, rounded once from the exact tax"),
        return_line(" 5a Whole dollars of line 3 ...........................",
                    {return_cell("TIW", 62, "@max(@round(TI-0.5),0)")}),
        return_line(" 5b Single schedule at 5a, 5a + 1 ..",
                    {return_cell("LOWS", 48, "@lookup(Single 2023,TIW)"),
                     return_cell("HIGHS", 62, "@lookup(Single 2023,TIW+1)")}),
        return_line(" 5c Joint schedule at 5a, 5a + 1 ...",
                    {return_cell("LOWJ", 48, "@lookup(Joint 2023,TIW)"),
                     return_cell("HIGHJ", 62, "@lookup(Joint 2023,TIW+1)")}),
        return_line(" 5d For the filing status ..........",
                    {return_cell("LOW", 48, "@if(JOINT,LOWJ,LOWS)"), return_cell("HIGH", 62, "@if(JOINT,HIGHJ,HIGHS)")}),
        return_line(" 5  Schedule tax, to the dollar .......................",
                    {return_cell("SCHEDD", 62, "@round(LOW+(HIGH-LOW)*(TI-TIW))")}),
        text_line(""),
        text_line("Tax Table (taxable income under 100,000): the tax on the middle of its band"),
        return_line(" 6a Band: of 25 under 3,000, of 50 .",
                    {return_cell("B25", 48, "@min(TI,2999.99)/25", N), return_cell("B50", 62, "@min(TI,99999.99)/50", N)}),
        return_line(" 6b Middles of 0-5, 5-15, 15-25 ....",
                    {return_cell("M515", 48, "@if(TI<15,10,20)"), return_cell("MLOW", 62, "@if(TI<5,2.5,M515)")}),
        return_line(" 6c Middle under 3,000, of line 3 ..",
                    {return_cell("M25", 48, "@if(TI<25,MLOW,B25*25+12.5)"),
                     return_cell("MID", 62, "@if(TI<3000,M25,B50*50+25)")}),
        return_line(" 6d Single, joint schedule at 6c ...",
                    {return_cell("TTS", 48, "@lookup(Single 2023,MID)"), return_cell("TTJ", 62, "@lookup(Joint 2023,MID)")}),
        return_line(" 6  For the status; to the dollar ..",
                    {return_cell("TT", 48, "@if(JOINT,TTJ,TTS)"), return_cell("TABLE", 62, "@round(TT)")}),
        text_line(""),
        return_line(" 7  Tax: line 6 under 100,000, else line 5 ............",
                    {return_cell("TAX", 62, "@if(TI<100000,TABLE,SCHEDD)")}),
        text_line(""),
        text_line("The figures are those of 2023: check the current law before using them.", kFormatFootnote),
        text_line("Amounts to the cent past 131,072 need exact_cents = on (orvek(1)).", kFormatFootnote),
    };
    return f;
}

// The table names in the two schedules, Single 2023 and Joint 2023, must match the @lookup
// formulas of the form. No register or date is handed over, as the form uses neither.
int make_us2023(const std::string& folder) {
    std::error_code ec;
    // Creates missing parent folders as well, and a folder that is already there is not an error.
    // With ec passed in, a failure is reported below instead of being thrown.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    TaxFileDescription d;
    d.tables = {schedule_2023(kSingle2023), schedule_2023(kJoint2023)};
    d.forms = {return_2023()};
    const std::string path = (std::filesystem::path(folder) / kTaxFileName).string();
    std::string error;
    if (!build_tax_file(path, d, error)) {
        std::fprintf(stderr, "cannot build %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

// Takes the path of the file itself, not of a folder, and creates no folder for it, unlike the
// other two modes.
int make_texts_file(const std::string& path) {
    std::string error;
    if (!build_tax_file(path, texts_file(), error)) {
        std::fprintf(stderr, "cannot build %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string texts = "--texts=", us2023 = "--us2023=";
    // Checking argc first keeps argv[1] from being read when it is absent. rfind from position 0
    // is a test for the beginning of the string, and the last condition refuses an option without
    // a value, which then ends at the usage text because it starts with a dash.
    if (argc == 2 && std::string(argv[1]).rfind(texts, 0) == 0 && argv[1][texts.size()] != 0)
        return make_texts_file(argv[1] + texts.size());
    if (argc == 2 && std::string(argv[1]).rfind(us2023, 0) == 0 && argv[1][us2023.size()] != 0)
        return make_us2023(argv[1] + us2023.size());
    // A leading dash is treated as a mistyped option, so no folder is created under that name. To
    // use such a folder, write it as ./-name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s FOLDER\n       %s --texts=FILE\n       %s --us2023=FOLDER\n", argv[0],
                     argv[0], argv[0]);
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
    // Must come before the clock is asked for the year here and for the day further down.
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
    RecordingIo reg_io;
    // reg holds the address of reg_io, so the recorder has to stay alive as long as the register
    // is in use. Its collected messages are printed if the load fails.
    reg.io = &reg_io;
    reg.ask_to_go_on = false;
    reg.directory = std::filesystem::path(argv[1]).string() + "/";
    reg.today = today(clock);
    load_register_data(reg);
    // The load reports its result through this flag. The two calculations below work on what it
    // put into reg, so they belong after the check.
    if (!reg.register_loaded) {
        std::fprintf(stderr, "cannot read back %s: %s\n", reg_path.c_str(), reg_io.joined().c_str());
        return 1;
    }
    compute_tax_year_amounts(reg);
    load_loans_savings(reg);

    TaxFileDescription d;
    BuiltTable state_table = schedule("State", 1.0f);
    // The reference in the loop header changes the rows in place; without it only copies would
    // change. Only the tax is scaled, not the bounds: 20,000 goes from 2,000 to 600 and 50,000
    // from 6,500 to 1,950. It has to happen before the table is copied into d.tables.
    for (auto& [taxable, taxes] : state_table.rows) taxes *= 0.3f;  // a third of the federal rates
    d.tables = {schedule("Single", 1.0f), schedule("Joint", 2.0f), state_table};
    // Forms refer to others that come later in this list, such as Deductions to Main and SchedC to
    // Deprec, so the description is completed before anything is built. Leaving one out would
    // break the formulas that name it.
    d.forms = {income_form(), deductions_form(), main_form(), schedule_b(), schedule_c(), schedule_se(),
               depreciation(), credits(),     estimates(), loans_form(), state_form(),  dependents_form(),
               charity_form(), summary()};
    // Passes a pointer, not a copy, so reg has to stay loaded and open until build_tax_file has
    // returned.
    d.reg = &reg;
    d.today = reg.today;
    const std::string path = (std::filesystem::path(argv[1]) / kTaxFileName).string();
    std::string error;
    bool built = build_tax_file(path, d, error);
    // The result is kept and the register closed before it is tested, so the file is closed on
    // failure as well as on success.
    close_register_file(reg);
    if (!built) {
        std::fprintf(stderr, "cannot build %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
