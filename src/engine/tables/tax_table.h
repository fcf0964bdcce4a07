// Tax tables: finding a table by name, looking up taxes and per cent
// brackets, each table's list of dependent cells, and the table images'
// loading and saving through the record layer.
#pragma once

#include <string>
#include <string_view>

#include "equations/evaluation.h"
#include "forms/tax_file.h"

namespace orvek {

// Table number 1..count whose name equals (case and trailing blanks ignored), or 0.
int find_tax_table(const TaxFile& tf, std::string_view name);

// "Tax table: " + name, padded or cut to 31 characters, + text.
std::string table_message_text(const TaxFile& tf, int t, std::string_view text);

// Taxes due at x, interpolated between the bracketing rows. Out of range or
// below every row: the table message goes to show, error is set, result 0.
double table_lookup(const TaxFile& tf, int t, double x, bool& error, const MessageSink& show);
// table_lookup rounded to cents, halves away from zero: the value of @lookup.
double lookup_taxes(const TaxFile& tf, int t, double x, bool& error, const MessageSink& show);
// The tax on the last dollar at x, in per cent: the value of @%lookup.
double lookup_bracket(const TaxFile& tf, int t, double x, bool& error, const MessageSink& show);

// table_message_text shown in an error box (table messages are shown
// whatever an evaluation's report setting).
void table_message(UserIo& io, const TaxFile& tf, int t, std::string_view text);

// Register mode adds cell c to table t's dependents (at most 20: the 21st
// gets the "Only twenty" message through show and is not recorded),
// unregister mode removes it; other modes do nothing. A changed list is
// saved at once. False only when that save failed.
bool table_dependent(TaxFile& tf, UserIo& io, int t, int c, EvaluationMode mode, const MessageSink& show);

// Reads the 242-byte image of tables 1..count from each table's first
// record and clears the changed flags. False when the table count or a
// record number is impossible or a read failed (that table is left empty).
bool load_tables(TaxFile& tf, UserIo& io);
// Writes every changed table's image and clears its flag, stopping at the
// first failed write. With writes disabled nothing is written: success.
bool save_changed_tables(TaxFile& tf, UserIo& io);

}  // namespace orvek
