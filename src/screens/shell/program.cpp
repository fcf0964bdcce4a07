/*
 * Starts the screen program, takes it through one working cycle and ends it. run_program prepares
 * screen, clock and session, then the preferences, the menu commands and the register, and
 * working_cycle opens a tax file and hands control to the menu. The functions share one App, which
 * the command bodies capture by reference. exit_program ends the process from wherever it is
 * called, and code after such a call relies on it not returning.
 */
#include "shell/program.h"

#include <cctype>
#include <cstdlib>

#include "equations/dependents.h"
#include "equations/recalc.h"
#include "editing/form_commands_screen.h"
#include "editing/style_parameters_screen.h"
#include "register/loan_screens.h"
#include "register/loans.h"
#include "register/months_screen.h"
#include "changes/register_changes.h"
#include "shell/register_commands.h"
#include "shell/title_screen.h"
#include "editing/table_editor_screen.h"
#include "taxfile/validate.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orvek {

namespace {

constexpr int kTitleHoldMs = 1000;  // long enough to be seen; a key cuts it short

// Takes off blanks but not tabs; a text of nothing but blanks gives an empty string.
std::string trim_spaces(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

void apply_month_choice(App& app) {
    // The state takes the register's number first, so that the state and the session work with the
    // same one.
    app.state.months_with_actual = app.session.reg.months.months_with_actual;
    use_actual_months(app.session, app.state.months_with_actual);
}

void read_register(App& app) {
    RegisterOptions options;
    options.directory = app.session.reg.directory;
    if (read_register_under_title(app.session, app.ui, options, kVersion) == RegisterOutcome::Ended)
        exit_program(app);
    hold_title_screen(app.ui, kTitleHoldMs);
    app.state.register_loaded = register_loaded(app.session);
    // Without a register the year stays unset, so callers test register_loaded before they use it.
    if (!app.state.register_loaded) return;
    app.state.register_year = app.session.reg.header.register_year;
}

// Asks for the months until the user accepts them; false when the user
// chose to leave instead.
bool ask_months(App& app) {
    CalendarDate now = from_day_number(static_cast<DayNumber>(app.state.today));
    // The proposal comes from the register's year and today's date, and is offered to the session
    // before the first question.
    app.state.months_with_actual = default_months_with_actual(app.state.register_year, app.session.dates.fiscal_offset,
                                                              now.year, now.month);
    offer_months_text(app.session, app.state.months_with_actual);
    for (;;) {
        if (choose_actual_months(app.session, app.ui)) {
            apply_month_choice(app);
            return true;
        }
        // Cancelling the choice does not accept the proposal: it leads to the exit question, and a
        // No there asks for the months again. With the exit question switched off, cancelling
        // leaves at once.
        if (exit_question(app)) return false;
    }
}

// A tax file the program cannot go on with ends it; the user was told why.
void go_on_or_end(App& app, OpenOutcome outcome) {
    if (usable(outcome)) return;
    exit_program(app);
}

// Fills the menu's command bodies and the tests that go with them. start_printing has already put
// its own bodies in the same env, so the table is built last, when both sets are in place.
void wire_commands(App& app) {
    CommandEnv& env = app.commands;
    env.register_loaded = [&app] { return app.state.register_loaded; };
    env.register_write_protected = [&app] { return app.session.reg.register_read_only; };
    env.tax_file_writes_disabled = [&app] { return writes_disabled(app.session); };
    env.bodies.save_tax_file = [&app](Ui&) {
        // A failed reopen ends the program; other outcomes go back to the menu.
        if (save_tax_file(app.session) == SaveOutcome::ReopenFailed) exit_program(app);
    };
    env.bodies.validate_tax_file = [&app](Ui&) {
        if (tax_file_open(app.session)) validate(app.session, true);
    };
    env.bodies.change_tax_file = [&app](Ui&) {
        set_today(app.session, app.state.today);
        // message_box gives 0 for the first answer, Yes; with any other result the current file
        // stays open.
        if (message_box(app.ui, 0, "", "Close current tax file and open a different one?", {"%DYes", "No"}) != 0)
            return;
        go_on_or_end(app, change_tax_file(app.session));
    };
    bind_new_system_date(env.bodies, app.state.clock, app.session.dates, app.state.today, app.state.today_text);
    // A new date is today for the calculations and the register too.
    env.bodies.new_system_date = [&app, set_date = env.bodies.new_system_date](Ui& ui) {
        // set_date is a copy of the body bound just above, captured before this lambda takes its
        // place; a reference would make the lambda call itself. It runs first because set_today
        // passes on the date it may have changed.
        set_date(ui);
        set_today(app.session, app.state.today);
    };
    env.bodies.style_parameters = [&app](Ui& ui) {
        if (app.session.file.open) style_parameters(ui, app.session);
    };
    env.bodies.available_memory = [&app](Ui& ui) {
        if (app.session.file.open) count_available_cells(app.session.tax, app.io);
    };
    // The bodies below keep their own copy of this small lambda, since the local one is gone when
    // wire_commands returns. It holds nothing but the reference to app.
    auto editor_env = [&app] { return FormEditorEnv{&app.session, &app.editor}; };
    bind_view_edit_form(env.bodies, editor_env);
    env.bodies.create_new_form = [&app, editor_env](Ui& ui) {
        FormEditorEnv e = editor_env();
        if (app.session.file.open) create_form_command(ui, e);
    };
    env.bodies.delete_form = [&app, editor_env](Ui& ui) {
        FormEditorEnv e = editor_env();
        if (app.session.file.open) delete_form_command(ui, e);
    };
    env.bodies.clone_form = [&app, editor_env](Ui& ui) {
        FormEditorEnv e = editor_env();
        if (app.session.file.open) clone_form_command(ui, e);
    };
    env.mark_register_linked_pending = [&app](Ui& ui) {
        if (tax_file_open(app.session)) register_changed(app.session);
    };
    env.bodies.view_edit_table = [&app](Ui& ui) {
        // The cells that use a changed table are pending: "CALC" until Recalc.
        if (tax_file_open(app.session)) edit_tax_tables(ui, app.session);
    };
    wire_register_screens(app);
    env.bodies.ask_months_with_actual = [&app](Ui& ui) { return choose_actual_months(app.session, ui); };
    env.bodies.apply_month_choice = [&app](Ui&) { apply_month_choice(app); };
    env.bodies.save_and_reload_register = [&app](Ui&) {
        if (save_register(app.session) == RegisterOutcome::Ended) exit_program(app);
    };
    env.bodies.loan_analysis = [&app](Ui& ui) {
        loan_analysis(ui, app.session, AnalysisEnv{app.state.clock, app.state.today});
    };
    env.bodies.savings_analysis = [&app](Ui& ui) {
        savings_analysis(ui, app.session, AnalysisEnv{app.state.clock, app.state.today});
    };
    app.dispatch = build_dispatch_table(env);
}

void close_tax(App& app) {
    if (tax_file_open(app.session))
        close_tax_file(app.session);
    else
        release_cell_store(app.session.tax);
}

// Returns when the user leaves.
void working_cycle(App& app) {
    clear_screen(app.ui);
    // Answering that the user wants to leave ends the program here, before a tax file is opened.
    if (app.state.register_loaded && !ask_months(app)) exit_program(app);
    TaxFileOptions options;
    options.name = app.state.tax_file_argument;
    options.preferred_location = normalize_directory(app.printing.prefs.tax_location);
    options.interactive = true;
    for (;;) {
        const OpenOutcome opened = open_tax_file(app.session, options);
        // Missing is the one outcome that loops: a No to the exit question tries again with the
        // same options, a Yes returns to run_program. Other unusable outcomes end the program in
        // go_on_or_end.
        if (opened == OpenOutcome::Missing) {
            if (exit_question(app)) return;
            continue;
        }
        go_on_or_end(app, opened);
        if (app.state.register_loaded) compute_period_totals_all(app.session.reg);
        main_menu_loop(app.ui, app.menu, app.dispatch, [&app](Ui&) { return exit_question(app); });
        close_tax(app);
        return;
    }
}

}  // namespace


void parse_command_line(const std::vector<std::string>& args, ProgramState& state) {
    state.tax_file_argument.clear();
    for (const std::string& raw : args) {
        std::string arg = trim_spaces(raw);
        // Length decides what an argument is: three or more characters name the tax file, and the
        // last such argument wins; shorter ones are searched for a G in either case. So "g one.tax
        // two.tax" turns graphics mode on and takes two.tax.
        if (arg.size() >= 3) {
            state.tax_file_argument = arg;
            continue;
        }
        for (char c : arg) {
            if (std::toupper(static_cast<unsigned char>(c)) == 'G') state.graphics_mode = true;
        }
    }
}

std::string sign_off_line() {
    return "ORVEK tax forms calculator, v" + version_text();
}

std::string dates_past_storage_note() {
    return "Today is after " + std::to_string(kLastStoredYear) + ": dates after December " +
           std::to_string(kLastStoredYear) + " cannot be stored in the register or tax files.";
}

void note_dates_past_storage(App& app) {
    if (from_day_number(app.state.today).year > kLastStoredYear) app.io.note(dates_past_storage_note());
}

void refresh_today(App& app) {
    // Day number and text are set together so that they name the same day. At start-up this runs
    // before the preferences are read, and apply_program_preferences then formats the text again
    // in the preferred order.
    app.state.today = today(app.state.clock);
    app.state.today_text = format_date(app.session.dates, static_cast<DayNumber>(app.state.today), 13);
}

bool exit_question(App& app) {
    // With the question switched off the answer counts as yes, so callers leave without asking.
    if (!app.state.exit_confirmation) return true;
    clear_screen(app.ui);
    return message_box(app.ui, 0, "", "Do you want to exit to the system?", {"%DYes", "No"}) == 0;
}

void system_date_check(App& app) {
    Ui& ui = app.ui;
    // Kept outside the loop, so a text typed earlier is offered again if the year still does not
    // fit.
    std::string typed;
    for (;;) {
        CalendarDate now = from_day_number(static_cast<DayNumber>(app.state.today));
        // A date up to one year before the register's is accepted, and so is a later one. For a
        // register of 1995, a day in 1994 passes and one in 1993 brings up the question.
        if (now.year >= app.state.register_year - 1) return;
        clear_screen(ui);
        beep(ui, 400, 1);
        std::string text = "System date: " + app.state.today_text +
                           " does not match (TELMIR.REG) data-file year: " +
                           std::to_string(app.state.register_year);
        bool cancelled = false;
        int chosen = choice_menu(ui, -1, -1, "", text, {"Continue as is", "Modify system date"}, &cancelled);
        if (cancelled) exit_program(app);
        if (chosen == 1) return;
        if (chosen != 2) continue;
        // Ask until a text parses or the user cancels; then test the year again.
        std::string field = typed.empty() ? app.state.today_text : typed;
        for (;;) {
            AskString ask;
            ask.row = 15;
            ask.col = 10;
            ask.prompt = "Input new date: ";
            ask.max_length = 12;
            ask.help = "Date in the format Sep 24 1986 or 9/24/86.";
            // Cancelling the input leaves the date as it was, so the outer loop comes back to the
            // two choices.
            if (!ask_string(ui, ask, field)) break;
            typed = field;
            bool error = false;
            DayNumber n = parse_date(app.io, app.session.dates, app.state.clock, field, error);
            // A text that does not parse, or gives no positive day number, is asked for again with
            // the typed text still in the field.
            if (error || n <= 0) continue;
            // Updates today and its text in the state, which the outer loop then tests and shows.
            set_system_date(app.state.clock, app.session.dates, n, app.state.today, app.state.today_text);
            break;
        }
    }
}

void exit_program(App& app) {
    Ui& ui = app.ui;
    // The register is closed first, while the screen is still up and can show the warning.
    if (!close_register(app.session)) warning_box(ui, "Failure closing register file.");
    end_print(app.printing.job, false);
    if (app.state.graphics_mode) {
        app.state.graphics_mode = false;
        ui.screen.graphics_mode = false;
    }
    // Windows and saves are dropped without being closed one by one, since the whole screen is
    // cleared next.
    ui.screen.windows.clear();
    ui.screen.saves.clear();
    ui.screen.roles[kRoleBackground] = 0x07;
    clear_screen(ui);
    put_str(ui, 1, 1, 0x07, sign_off_line());
    set_cursor(ui, 3, 1);
    set_cursor_shape(ui, 6, 7);
    if (ui.device) {
        ui.device->flush();
        ui.device->shutdown();
    }
    // std::exit does not destroy main's local objects, so the device is flushed and shut down by
    // hand above. The status is 0 for failures that end here too.
    std::exit(0);
}

void run_program(App& app) {
    Ui& ui = app.ui;
    app.state.colour_set = 0;
    apply_colour_set(ui, 0);
    app.state.blank_line = std::string(80, ' ');
    // The mode asked for on the command line goes in, and what screen_setup returns replaces it,
    // so exit_program later sees the result and not the request.
    app.state.graphics_mode = screen_setup(ui, app.state.graphics_mode);
    install_print_screen(ui, app.screen_print);
    install_calculator(ui, app.calculator);
    clock_init(app.state.clock);
    refresh_today(app);
    SessionOptions options;
    options.today = app.state.today;
    options.exact_cents = app.state.settings.exact_cents;
    start_session(app.session, app.io, options);
    clear_screen(ui);
    // These three depend on their order: start_printing sets the register's directory, which
    // read_register uses, and adds command bodies, which wire_commands needs before it builds the
    // table.
    start_printing(app);
    wire_commands(app);
    read_register(app);
    if (app.state.register_loaded) {
        system_date_check(app);
        // The session was started with the date from before the check, so it is told again in case
        // the user changed it.
        set_today(app.session, app.state.today);
    }
    note_dates_past_storage(app);
    working_cycle(app);
    // Also covers leaving while no tax file was found, where working_cycle returns without calling
    // close_tax.
    release_cell_store(app.session.tax);
}

}  // namespace orvek
