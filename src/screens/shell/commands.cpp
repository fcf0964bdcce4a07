/*
 * Turns main menu entries into callable commands and puts the checks each needs in front of it.
 * build_dispatch_table wraps the slots of CommandBodies by reference, and dispatch_command picks
 * one by its id. Register commands pass register_guard first and end in register_data_changed,
 * which counts the change and marks the linked cells for recalculation. The environment must stay
 * in place as long as the table is used.
 */
#include "shell/commands.h"

#include "ui/screen_io.h"

#include <utility>

#include "editing/form_editor.h"
#include "ui/messages.h"
#include "util/system_date_command.h"

namespace orvek {

namespace {

// An empty query counts as false, so without a register_loaded query the guard refuses every
// register command.
bool ask(const std::function<bool()>& query) { return query && query(); }

using Body = std::function<void(Ui&)>;

// A command with nothing in front of it and nothing after it.
MenuCommand plain(const Body& body) {
    // body is captured by reference to the slot itself. A copy would freeze the slot as it was
    // when the table was built and miss a command bound later.
    return [&body](Ui& ui) {
        if (!body) return command_not_available(ui);
        body(ui);
        return CommandOutcome::kBackToMenu;
    };
}

// A tax file command that has no point while writes are disabled.
MenuCommand needs_tax_file_writes(CommandEnv& env, std::string_view refusal, const Body& body) {
    return [&env, refusal, &body](Ui& ui) {
        // Tested before the slot, so a protected file gives the refusal even where the command is
        // not bound. refusal is a view, so its text must outlive the table; the constants of the
        // header do.
        if (ask(env.tax_file_writes_disabled)) {
            error_box(ui, refusal);
            return CommandOutcome::kBackToMenu;
        }
        if (!body) return command_not_available(ui);
        body(ui);
        return CommandOutcome::kBackToMenu;
    };
}

// Register guard, the command, what has to follow it (when built), and the
// recalculation of register-linked cells.
MenuCommand register_command(CommandEnv& env, bool needs_write, const Body& body, const Body& after) {
    // The follow-up runs before the recalculation is requested, so that the linked cells are
    // marked after the register has been saved and reloaded. The body reports nothing back, so a
    // change is counted even if the user altered nothing.
    return [&env, needs_write, &body, &after](Ui& ui) {
        if (!register_guard(ui, env, needs_write)) return CommandOutcome::kBackToMenu;
        if (!body) return command_not_available(ui);
        body(ui);
        if (after) after(ui);
        register_data_changed(ui, env);
        return CommandOutcome::kBackToMenu;
    };
}

// register_command keeps a reference to its follow-up, so the empty one needs an object that lives
// as long as the program; a temporary would be gone by the time the command runs.
const Body kNothing;

}  // namespace

CommandOutcome command_not_available(Ui& ui) {
    note_box(ui, kNotAvailableYet);
    return CommandOutcome::kBackToMenu;
}

CommandOutcome dispatch_command(Ui& ui, const DispatchTable& table, CommandId id) {
    // kCommandCount is the size of the array and not an entry, so it is refused along with
    // everything above it.
    if (id < 0 || id >= kCommandCount) {
        internal_error(ui, "Unknown main menu command.");
        return CommandOutcome::kBackToMenu;
    }
    const MenuCommand& command = table.commands[id];
    if (!command) return command_not_available(ui);
    return command(ui);
}

bool register_guard(Ui& ui, bool register_loaded, bool register_write_protected, bool needs_write) {
    // A missing register is reported first; write protection matters only once there is data and
    // the command writes.
    if (!register_loaded) {
        error_box(ui, kRegisterNotRead);
        return false;
    }
    if (needs_write && register_write_protected) {
        warning_box(ui, kRegisterWriteProtected);
        return false;
    }
    return true;
}

bool register_guard(Ui& ui, const CommandEnv& env, bool needs_write) {
    return register_guard(ui, ask(env.register_loaded), ask(env.register_write_protected), needs_write);
}

void register_data_changed(Ui& ui, CommandEnv& env) {
    ++env.register_changes;
    if (env.mark_register_linked_pending) env.mark_register_linked_pending(ui);
}

DispatchTable build_dispatch_table(CommandEnv& env) {
    CommandBodies& b = env.bodies;
    DispatchTable t;
    auto& c = t.commands;

    c[kCmdNewSystemDate] = plain(b.new_system_date);
    c[kCmdSaveTaxFile] = needs_tax_file_writes(env, kSaveNotNecessary, b.save_tax_file);
    c[kCmdChangeTaxFile] = plain(b.change_tax_file);
    c[kCmdValidateTaxFile] = needs_tax_file_writes(env, kValidateNeedsWrite, b.validate_tax_file);
    c[kCmdAvailableMemory] = plain(b.available_memory);
    // Nothing is closed or saved here; the outcome alone tells the menu loop that the user wants
    // to leave.
    c[kCmdQuit] = [](Ui&) { return CommandOutcome::kLeave; };

    c[kCmdViewEditForm] = plain(b.view_edit_form);
    c[kCmdPrintForms] = plain(b.print_forms);
    c[kCmdStyleParameters] = plain(b.style_parameters);
    c[kCmdCreateNewForm] = plain(b.create_new_form);
    c[kCmdDeleteForm] = plain(b.delete_form);
    c[kCmdCloneForm] = plain(b.clone_form);

    c[kCmdViewEditTable] = plain(b.view_edit_table);

    c[kCmdViewEditBudget] = register_command(env, true, b.view_edit_budget, b.apply_month_choice);
    // The month choice is applied only when accepted, but the register-linked
    // cells recalculate either way.
    c[kCmdChangeMonths] = [&env](Ui& ui) {
        const CommandBodies& bodies = env.bodies;
        if (!register_guard(ui, env, false)) return CommandOutcome::kBackToMenu;
        if (!bodies.ask_months_with_actual) return command_not_available(ui);
        if (bodies.ask_months_with_actual(ui) && bodies.apply_month_choice) bodies.apply_month_choice(ui);
        register_data_changed(ui, env);
        return CommandOutcome::kBackToMenu;
    };

    c[kCmdUserPreferences] = plain(b.user_preferences);
    c[kCmdAccounts] = register_command(env, true, b.account_editor, b.save_and_reload_register);
    c[kCmdExpenses] = register_command(env, true, b.expense_editor, b.save_and_reload_register);
    c[kCmdIncomes] = register_command(env, true, b.income_editor, b.save_and_reload_register);
    // These two pass the guard without write access, so the analyses can be opened on a protected
    // register.
    c[kCmdLoans] = register_command(env, false, b.loan_analysis, kNothing);
    c[kCmdSavings] = register_command(env, false, b.savings_analysis, kNothing);
    return t;
}

void bind_view_edit_form(CommandBodies& bodies, std::function<FormEditorEnv()> editor_env) {
    // The environment is built anew for each run and lives until the editor returns. The factory
    // is moved into the slot, so whatever it refers to must outlive the bodies.
    bodies.view_edit_form = [editor_env = std::move(editor_env)](Ui& ui) {
        FormEditorEnv env = editor_env();
        view_edit_form(ui, env);
    };
}

void bind_new_system_date(CommandBodies& bodies, Clock& clock, DateContext& dates, int& today_day,
                          std::string& today_text) {
    bodies.new_system_date = [&clock, &dates, &today_day, &today_text](Ui& ui) {
        ScreenIo io(ui);
        new_system_date_command(io, clock, dates, today_day, today_text);
    };
}

}  // namespace orvek
