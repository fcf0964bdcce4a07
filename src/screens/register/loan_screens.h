// The " Loan Analysis " and " Savings Analysis " screens: the eight loans or
// savings plans, four side by side, with their terms (editable)
// and their computed state at a date. Changed entries are written back to
// TELMIR.REG when the screen is left.
#pragma once

#include "platform/clock.h"
#include "register/loans.h"
#include "util/dates.h"

namespace orvek {

struct Ui;
struct Session;

// Screen layout, fixed: rows of the scroll box per group of four entries
// (the terms heading, seven input rows, the results heading, six
// result rows); the second group shows entries 5..8.
constexpr int kAnalysisRowsPerGroup = 15;
constexpr int kAnalysisFirstInputRow = 2;  // within a group
constexpr int kAnalysisLastInputRow = 8;
constexpr int kAnalysisCellWidth = 12;
// Interior column of each entry column (1-based) and of the labels.
constexpr int kAnalysisLabelColumn = 2;
constexpr int kAnalysisEntryColumns[4] = {23, 36, 49, 62};
constexpr int kAnalysisWidth = 74;

// What the screens need besides the session (whose date context orders and
// remembers typed dates): the clock that "TODAY" means, and today.
struct AnalysisEnv {
    const Clock& clock;
    int today = 0;  // day number
};

// Run the screen until Escape, then write the changed entries back; the
// terms change through the session's set_loan_field. True when some entry
// was edited (its changed flag was set), so the register-linked cells have
// to be recalculated.
bool loan_analysis(Ui& ui, Session& s, const AnalysisEnv& env);
bool savings_analysis(Ui& ui, Session& s, const AnalysisEnv& env);

}  // namespace orvek
