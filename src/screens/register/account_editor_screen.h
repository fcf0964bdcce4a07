// " Edit Accounts ": one account per row with its number, name, confirmed
// balance and date, cash-flow and auto-confirm flags, last check number and
// current balance. The CASH account, always the last in use, is not changed.
#pragma once

namespace orvek {

struct Clock;
struct Session;
struct Ui;

constexpr int kAccountBoxWidth = 77;
constexpr int kAccountColStarts[8] = {2, 6, 18, 30, 42, 50, 58, 68};
constexpr int kAccountColWidths[8] = {3, 10, 10, 8, 3, 3, 6, 10};

// The edits are the session's (dates read in its date context, "TODAY" the
// clock's); changed accounts and the header are written when it closes.
// Returns the display position of the account whose name was edited last,
// when it is defined afterwards (0 otherwise).
int edit_accounts(Ui& ui, Session& s, const Clock& clock, int top, int rows, bool save_screen);

}  // namespace orvek
