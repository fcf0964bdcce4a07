/*
 * Connects the main menu's register entries to their screens. The stored lambdas hold app by
 * reference and read its session and clock when an entry is chosen, not when it is wired.
 */
#include "shell/register_commands.h"

#include "editing/paste_lists.h"
#include "register/account_editor_screen.h"
#include "register/budget_screen.h"
#include "register/category_editor_screen.h"
#include "register/editor_screens.h"
#include "register/lookups.h"
#include "shell/program.h"

#include <memory>

namespace orvek {

void wire_register_screens(App& app) {
    CommandBodies& b = app.commands.bodies;
    b.income_editor = [&app](Ui& ui) { edit_categories(ui, app.session, kKindIncome, 1, kEditorRows, false); };
    b.expense_editor = [&app](Ui& ui) { edit_categories(ui, app.session, kKindExpense, 1, kEditorRows, false); };
    app.paste_lists.tax = &app.session.tax;
    app.paste_lists.reg = &app.session.reg;
    install_paste_lists(app.ui, app.paste_lists);
    // The shared pointer is copied into the lambda, so the picks outlive this function and carry
    // over from one opening of the budget screen to the next.
    auto memory = std::make_shared<BudgetPickMemory>();
    b.view_edit_budget = [&app, memory](Ui& ui) {
        BudgetEnv env{app.session, app.state.clock, *memory};
        budget_screen(ui, env, false);
    };
    b.account_editor = [&app](Ui& ui) {
        edit_accounts(ui, app.session, app.state.clock, 1, kEditorRows, false);
    };
}

}  // namespace orvek
