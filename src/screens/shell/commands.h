// The main menu's dispatch table: one command per menu entry, the guards in
// front of the register-data commands and what follows a change of register
// data.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "ui/messages.h"
#include "ui/ui.h"
#include "util/dates.h"

namespace orvek {

// One per main-menu entry, in menu order (File, Tax Forms, Tax Tables, Budget, Setup).
enum CommandId {
    kCmdNewSystemDate,
    kCmdSaveTaxFile,
    kCmdChangeTaxFile,
    kCmdValidateTaxFile,
    kCmdAvailableMemory,
    kCmdQuit,
    kCmdViewEditForm,
    kCmdPrintForms,
    kCmdStyleParameters,
    kCmdCreateNewForm,
    kCmdDeleteForm,
    kCmdCloneForm,
    kCmdViewEditTable,
    kCmdViewEditBudget,
    kCmdChangeMonths,
    kCmdUserPreferences,
    kCmdAccounts,
    kCmdExpenses,
    kCmdIncomes,
    kCmdLoans,
    kCmdSavings,
    kCommandCount
};

// What a command tells the menu loop when it is done.
enum class CommandOutcome {
    kBackToMenu,
    kLeave,  // the user asked to leave; the caller asks the exit question
};

using MenuCommand = std::function<CommandOutcome(Ui&)>;

struct DispatchTable {
    std::array<MenuCommand, kCommandCount> commands;
};

inline constexpr std::string_view kRegisterNotRead =
    "This function not available until TELMIR register file has been read.";
inline constexpr std::string_view kRegisterWriteProtected = "Register file must be write-enabled for this function.";
inline constexpr std::string_view kSaveNotNecessary = "No 'save' necessary since file is protected from writing.";
inline constexpr std::string_view kValidateNeedsWrite = "Validating tax file requires that it be opened for writing.";

// The note shown by a command that is not built yet; back to the menu.
CommandOutcome command_not_available(Ui& ui);

// Runs the command of the entry; an empty slot behaves as not available.
CommandOutcome dispatch_command(Ui& ui, const DispatchTable& table, CommandId id);

// Refuses with the not-read error when no register data are loaded, and with
// the write-enabled warning when the command writes and the file is
// write-protected. Returns whether the command may go on.
bool register_guard(Ui& ui, bool register_loaded, bool register_write_protected, bool needs_write);

// The work of other subsystems that the entries run. An empty slot is a
// command that is not built yet: its entry shows kNotAvailableYet (after the
// register guard, for the register commands) and changes nothing. Fill the
// slots as the commands land.
struct CommandBodies {
    std::function<void(Ui&)> new_system_date;
    std::function<void(Ui&)> save_tax_file;  // the intermediate save of the tax file
    std::function<void(Ui&)> change_tax_file;
    std::function<void(Ui&)> validate_tax_file;  // validation with the backup question
    std::function<void(Ui&)> available_memory;
    std::function<void(Ui&)> view_edit_form;  // form chooser, then the form editor
    std::function<void(Ui&)> print_forms;
    std::function<void(Ui&)> style_parameters;
    std::function<void(Ui&)> create_new_form;
    std::function<void(Ui&)> delete_form;  // form chooser, then delete
    std::function<void(Ui&)> clone_form;
    std::function<void(Ui&)> view_edit_table;
    std::function<void(Ui&)> view_edit_budget;
    std::function<bool(Ui&)> ask_months_with_actual;  // true when the user accepted
    std::function<void(Ui&)> apply_month_choice;
    std::function<void(Ui&)> user_preferences;
    std::function<void(Ui&)> account_editor;
    std::function<void(Ui&)> expense_editor;
    std::function<void(Ui&)> income_editor;
    // Writes the register's changed records and re-opens the file, showing
    // the busy box "Register File Intermediate Save In Progress".
    std::function<void(Ui&)> save_and_reload_register;
    std::function<void(Ui&)> loan_analysis;
    std::function<void(Ui&)> savings_analysis;
};

// What the dispatch table reads of the program's state. Empty queries count as false.
struct CommandEnv {
    std::function<bool()> register_loaded;
    std::function<bool()> register_write_protected;
    std::function<bool()> tax_file_writes_disabled;
    // Makes every live register-linked cell pending and queues it for recalculation.
    std::function<void(Ui&)> mark_register_linked_pending;
    int register_changes = 0;  // how many times register data changed this run
    CommandBodies bodies;
};

bool register_guard(Ui& ui, const CommandEnv& env, bool needs_write);

// Register data changed: count it and let the register-linked cells recalculate.
void register_data_changed(Ui& ui, CommandEnv& env);

// The program's table over env; env must outlive the table. Slots are read
// when an entry is chosen, so they may be filled after the table is built.
DispatchTable build_dispatch_table(CommandEnv& env);

struct FormEditorEnv;

// Tax Forms / View/Edit Form: the chooser, then the form editor, over the
// editor's surroundings as they are when the entry is chosen.
void bind_view_edit_form(CommandBodies& bodies, std::function<FormEditorEnv()> editor_env);

// File / change system Date over the program's clock and today; the
// references must outlive the bodies.
void bind_new_system_date(CommandBodies& bodies, Clock& clock, DateContext& dates, int& today_day,
                          std::string& today_text);

}  // namespace orvek
