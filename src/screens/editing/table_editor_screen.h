// The tax table editor: the table chooser, the 20-row grid of taxable
// amounts and taxes due with the computed per cent bracket, its buttons
// and command menu, and the window listing the cells that use a table.
#pragma once

#include <string_view>

#include "forms/tax_file.h"
#include "session/session.h"
#include "ui/ui.h"

namespace orvek {

// The main-menu command; the tables change through the session's
// operations. True when cells were marked pending because a table they use
// changed or went away.
bool edit_tax_tables(Ui& ui, Session& s);

// A table number, table count + 1 for "Create New table", or 0 when
// cancelled (or there are no tables and none may be made).
int choose_table(Ui& ui, const TaxFile& tf, bool allow_create, std::string_view title, int current);

// The window of cells that use table t, or the note that there are none.
void show_table_references(Ui& ui, const TaxFile& tf, int t);

}  // namespace orvek
