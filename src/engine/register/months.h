// The months whose ACTUAL category amounts count for the tax year (every
// other month counts with its BUDGET amount): the month tables, the month
// list parser and the tax-year amounts computed from the choice.
#pragma once

#include <string>
#include <string_view>

namespace orvek {

struct RegisterData;

struct MonthChoice {
    bool actual[13] = {};            // [1..12]; set = ACTUAL amounts of that month
    std::string months_with_actual;  // last text entered or accepted, at most 50
};

// Parses a list such as "Jan:Mar,Jun" or "1+2+3" into the twelve flags.
// Returns the error flag: on an error the flags are left as they were and,
// with report set, "Can't interpret month: " and the token is reported.
// The parsed flags go to flags[1..12].
bool parse_month_list(std::string_view text, bool (&flags)[13], std::string* bad_token = nullptr);
bool parse_month_list(RegisterData& reg, std::string_view text, bool report);

// Tax-year amount of each income and expense category in use: the actual
// amount of an actual month, else the budget amount, in dollars.
void compute_tax_year_amounts(RegisterData& reg);

// The default months with actual amounts: the months of the register year
// that are complete by today, in fiscal order, as month-name ranges.
std::string default_months_with_actual(int register_year, int fiscal_offset, int year, int month);

}  // namespace orvek
