// The choice of months with actual amounts: the prompt and the ACTUAL /
// BUDGET confirmation table.
#pragma once

#include "register/months.h"
#include "session/session.h"
#include "ui/ui.h"

namespace orvek {

// Asks for the months, confirms them on the ACTUAL / BUDGET table, and
// keeps the choice in the session; false when the user escaped.
bool choose_actual_months(Session& s, Ui& ui);
// The confirmation table on the cleared screen (rows 1 to 15).
void draw_month_confirmation(Ui& ui, const bool (&actual)[13]);

}  // namespace orvek
