// Budget / View/Edit Budget: the pick window and the budget screen of one
// item with the overall summary, monthly amounts edited over ranges of
// months, previous and next item, and Restore.
#pragma once

#include "register/budget.h"

namespace orvek {

struct Clock;
struct Session;
struct Ui;

// What the pick window keeps between openings, per kind (categories, accounts).
struct BudgetPickMemory {
    int item[2] = {0, 0};
    int first_row[2] = {1, 1};
};

// The budget changes through the session's operations; the clock is what
// "TODAY" means in the editors the pick window opens.
struct BudgetEnv {
    Session& session;
    const Clock& clock;
    BudgetPickMemory& memory;
};

// accounts: start with the accounts, else the categories. With no item the
// pick window opens first. Changed categories are written when it ends.
void budget_screen(Ui& ui, BudgetEnv& env, bool accounts, BudgetItem item = {});

// The pick window; record 0 when the user quit.
BudgetItem pick_budget_item(Ui& ui, BudgetEnv& env, bool& accounts);

}  // namespace orvek
