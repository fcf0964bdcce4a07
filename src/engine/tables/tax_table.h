// Tax tables: finding a table by name and looking up taxes and per cent
// brackets. The table images are read and written with the rest of the
// model (forms/model_io.h); each table's dependents list is kept by the
// dependents bookkeeping (equations/dependents.h).
#pragma once

#include <string>
#include <string_view>

#include "forms/tax_file.h"
#include "util/user_io.h"

namespace orvek {

// Table number 1..count whose name equals (case and trailing blanks ignored), or 0.
int find_tax_table(const TaxFile& tf, std::string_view name);

// "Tax table: " + name, padded or cut to 31 characters, + text.
std::string table_message_text(const TaxFile& tf, int t, std::string_view text);

// The rows (1-based) a look-up at x interpolates between: the last at or
// below x and the first at or above it, the same row when x is on one.
// below < 1: no row is at or below x.
struct TableRows {
    int below = 0;
    int above = 0;
};
TableRows bracket_rows(const TaxTable& table, double x);

// Taxes due at x, interpolated between the bracketing rows. Out of range or
// below every row: the table message goes to show, error is set, result 0.
// exact (exact cents): each figure of the table is taken as the cents it
// stands for and x as its decimal, and the interpolation is made in whole
// millionths, rounded once; otherwise in double precision from the
// single-precision figures.
double table_lookup(const TaxFile& tf, int t, double x, bool& error, const MessageSink& show, bool exact = false);
// table_lookup rounded to cents, halves away from zero: the value of @lookup.
double lookup_taxes(const TaxFile& tf, int t, double x, bool& error, const MessageSink& show, bool exact = false);
// The tax on the last dollar at x, in per cent: the value of @%lookup.
double lookup_bracket(const TaxFile& tf, int t, double x, bool& error, const MessageSink& show, bool exact = false);

// table_message_text shown in an error box (table messages are shown
// whatever an evaluation's report setting).
void table_message(UserIo& io, const TaxFile& tf, int t, std::string_view text);

}  // namespace orvek
