// Changes to the tax tables as the table editor makes them: creating,
// renaming (with the references in the dependent cells' equations),
// deleting, typing a row's amounts, sorting and testing a table on leaving
// it, and marking the cells that use a changed table pending. Each change
// is written to the tax file as it is made; messages and questions go
// through io.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "forms/tax_file.h"
#include "util/user_io.h"

namespace orvek {

inline constexpr std::string_view kTablesReadOnly = "Tax file was openned for read only. Edits are not allowed.";
inline constexpr std::string_view kTablesWriteProtected = "Changes not allowed on write-protected file.";
inline constexpr std::string_view kTableNameTaken =
    "New table name must not be identical to or contained within another table name.";
inline constexpr std::string_view kRenameTooLong =
    "Substituting new table name for old table name would make equation too long. Not changed.";

// The per cent bracket of row k (1..20): 100 x the rise of the taxes over
// the rise of the taxable amount to row k + 1; 0 for row 20, for equal
// taxable amounts and for taxes that fall.
double table_bracket(const TaxTable& table, int k);
// The three cells of row k as the grid shows them ("%8.0f", "%8.0f",
// "%5.1f" or "  -  "), asterisks when too wide.
std::string table_cell_text(const TaxTable& table, int k, int column);

// False, after the read-only message, when writes are disabled.
bool table_edits_allowed(const TaxFile& tf, UserIo& io);
// Stores typed text (without "$" and ",") as the taxable amount (column 1)
// or taxes due (column 2) of row k and flags the table changed.
void store_table_entry(TaxFile& tf, int t, int k, int column, std::string_view text);
// An edit that began from the entry's shown text (Enter in the grid). That
// text has whole dollars only, so when it comes back unchanged (blanks
// aside) the stored figure stays exactly as it was and the table is not
// flagged; any other text is stored as store_table_entry stores it. True
// when something was stored.
bool store_edited_table_entry(TaxFile& tf, int t, int k, int column, std::string_view started_from,
                              std::string_view text);

// Sorts the rows by taxable amount and tests them: false, after its
// message, when the taxes then fall somewhere or two non-zero taxable
// amounts are equal (the rows stay sorted). On success lowest, highest and
// rows are set. The table is flagged changed when anything moved.
bool finish_table(TaxFile& tf, UserIo& io, int t);

// Asks for a name until it is usable and new; creates the table, takes its
// five records and writes it with the directory and the header. The new
// table's number, or 0 (already told, or the user gave up).
int create_table(TaxFile& tf, UserIo& io);

// Asks for the new name (after the caution when cells use the table),
// stores it and rewrites the references in the equations of every cell.
// Refused as a whole when a rewritten equation would pass 69 characters.
bool rename_table(TaxFile& tf, UserIo& io, int t);
// The rename itself, without the questions.
bool rename_table_to(TaxFile& tf, UserIo& io, int t, std::string_view new_name);
// content with every @lookup / @%lookup whose table argument names old
// rewritten to name the new one; false when nothing was rewritten.
bool rewrite_table_references(std::string& content, std::string_view old_name, std::string_view new_name);

// After the caution, marks the users pending, frees the table's records
// and closes the gap in the directory.
bool delete_table(TaxFile& tf, UserIo& io, int t);

// Every cell that uses table t (as table_user_names finds them), and all
// that depend on those, become pending; the CALC flag is set when there was any. True when there was.
bool mark_table_users_pending(TaxFile& tf, UserIo& io, int t);
// Leaving the editor: the users of every changed table are marked pending
// (marked says whether there were any) and the changed tables written.
bool finish_table_changes(TaxFile& tf, UserIo& io, bool* marked = nullptr);

// "Form.CELL" for each cell that uses table t: the table's list first,
// then any other cell whose equation names it.
std::vector<std::string> table_user_names(const TaxFile& tf, int t);

}  // namespace orvek
