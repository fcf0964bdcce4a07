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

std::string trim_spaces(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

void apply_month_choice(App& app) {
    app.state.months_with_actual = app.reg.months.months_with_actual;
    compute_tax_year_amounts(app.reg);
}

void read_register(App& app) {
    RegisterData& reg = app.reg;
    reg.io = &app.io;
    reg.today = app.state.today;
    reg.hooks.exit_program = [&app] { exit_program(app); };
    use_register_locate_dialog(reg, app.io);
    TitleScreenIo title(app.io, app.ui, kVersion);
    reg.io = &title;
    load_register_data(reg);
    reg.io = &app.io;
    hold_title_screen(app.ui, kTitleHoldMs);
    app.state.register_loaded = reg.register_loaded;
    if (!reg.register_loaded) return;
    app.state.register_year = reg.header.register_year;
    app.dates.register_year = reg.header.register_year;
    app.dates.fiscal_offset = reg.header.fiscal_last_month;
}

// Asks for the months until the user accepts them; false when the user
// chose to leave instead.
bool ask_months(App& app) {
    CalendarDate now = from_day_number(static_cast<DayNumber>(app.state.today));
    app.state.months_with_actual = default_months_with_actual(app.state.register_year, app.dates.fiscal_offset,
                                                              now.year, now.month);
    app.reg.months.months_with_actual = app.state.months_with_actual;
    for (;;) {
        if (choose_actual_months(app.reg, app.ui)) {
            apply_month_choice(app);
            return true;
        }
        if (exit_question(app)) return false;
    }
}

void wire_commands(App& app) {
    CommandEnv& env = app.commands;
    env.register_loaded = [&app] { return app.state.register_loaded; };
    env.register_write_protected = [&app] { return app.reg.register_read_only; };
    env.tax_file_writes_disabled = [&app] { return app.session.open && app.tax.file.writes_disabled; };
    env.bodies.save_tax_file = [&app](Ui&) { intermediate_save(app.session); };
    env.bodies.validate_tax_file = [&app](Ui&) {
        if (app.session.open) validate_tax_file(app.eval, true);
    };
    env.bodies.change_tax_file = [&app](Ui&) {
        app.eval.today = app.state.today;
        if (message_box(app.ui, 0, "", "Close current tax file and open a different one?", {"%DYes", "No"}) != 0)
            return;
        change_tax_file(app.session);
    };
    bind_new_system_date(env.bodies, app.state.clock, app.dates, app.state.today, app.state.today_text);
    // A new date is today for the calculations and the register too.
    env.bodies.new_system_date = [&app, set_date = env.bodies.new_system_date](Ui& ui) {
        set_date(ui);
        app.eval.today = app.state.today;
        app.reg.today = app.state.today;
    };
    env.bodies.style_parameters = [&app](Ui& ui) {
        if (app.session.open) style_parameters(ui, app.eval);
    };
    env.bodies.available_memory = [&app](Ui& ui) {
        if (app.session.open) count_available_cells(app.tax, app.io);
    };
    auto editor_env = [&app] {
        return FormEditorEnv{&app.tax, &app.eval, &app.dates, app.state.today, app.session.read_only,
                             &app.session.editor_positions, &app.editor};
    };
    bind_view_edit_form(env.bodies, editor_env);
    env.bodies.create_new_form = [&app, editor_env](Ui& ui) {
        FormEditorEnv e = editor_env();
        if (app.session.open) create_form_command(ui, e);
    };
    env.bodies.delete_form = [&app, editor_env](Ui& ui) {
        FormEditorEnv e = editor_env();
        if (app.session.open) delete_form_command(ui, e);
    };
    env.bodies.clone_form = [&app, editor_env](Ui& ui) {
        FormEditorEnv e = editor_env();
        if (app.session.open) clone_form_command(ui, e);
    };
    env.mark_register_linked_pending = [&app](Ui& ui) {
        if (app.session.open) register_data_changed(app.reg, app.eval, app.io);
    };
    env.bodies.view_edit_table = [&app](Ui& ui) {
        if (app.session.open && edit_tax_tables(ui, app.tax)) recalculate_all(app.eval);
    };
    wire_register_screens(app);
    env.bodies.ask_months_with_actual = [&app](Ui& ui) { return choose_actual_months(app.reg, ui); };
    env.bodies.apply_month_choice = [&app](Ui&) { apply_month_choice(app); };
    env.bodies.save_and_reload_register = [&app](Ui&) { intermediate_save(app.reg, true); };
    env.bodies.loan_analysis = [&app](Ui& ui) {
        loan_analysis(ui, app.reg, AnalysisEnv{app.dates, app.state.clock, app.state.today});
    };
    env.bodies.savings_analysis = [&app](Ui& ui) {
        savings_analysis(ui, app.reg, AnalysisEnv{app.dates, app.state.clock, app.state.today});
    };
    app.dispatch = build_dispatch_table(env);
}

// The context every calculation of the run starts from: today, the
// register data when they were read, and the dependents bookkeeping.
void prepare_evaluation(App& app) {
    EvaluationContext& ctx = app.eval;
    ctx.tax = &app.tax;
    ctx.io = &app.io;
    ctx.today = app.state.today;
    ctx.reg = app.state.register_loaded ? &app.reg : nullptr;
    ctx.dates = &app.dates;
    ctx.references = dependents_hooks();
}

void prepare_session(App& app) {
    TaxFileSession& s = app.session;
    s.tax = &app.tax;
    s.io = &app.io;
    s.eval = &app.eval;
    s.fatal_exit = [&app] { exit_program(app); };
    s.preferred_location = normalize_directory(app.printing.prefs.tax_location);
    s.validate = [&app] { validate_tax_file(app.eval, false); };
}

void close_tax(App& app) {
    if (app.session.open) close_tax_file(app.session);
    release_cell_store(app.tax);
}

// Returns when the user leaves.
void working_cycle(App& app) {
    clear_screen(app.ui);
    if (app.state.register_loaded && !ask_months(app)) exit_program(app);
    prepare_evaluation(app);
    prepare_session(app);
    for (;;) {
        if (!open_and_load(app.session, app.state.tax_file_argument)) {
            if (exit_question(app)) return;
            continue;
        }
        if (app.state.register_loaded) compute_period_totals_all(app.reg);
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
    app.state.today = today(app.state.clock);
    app.state.today_text = format_date(app.dates, static_cast<DayNumber>(app.state.today), 13);
}

bool exit_question(App& app) {
    if (!app.state.exit_confirmation) return true;
    clear_screen(app.ui);
    return message_box(app.ui, 0, "", "Do you want to exit to the system?", {"%DYes", "No"}) == 0;
}

void system_date_check(App& app) {
    Ui& ui = app.ui;
    std::string typed;
    for (;;) {
        CalendarDate now = from_day_number(static_cast<DayNumber>(app.state.today));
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
            if (!ask_string(ui, ask, field)) break;
            typed = field;
            bool error = false;
            DayNumber n = parse_date(app.io, app.dates, app.state.clock, field, error);
            if (error || n <= 0) continue;
            set_system_date(app.state.clock, app.dates, n, app.state.today, app.state.today_text);
            break;
        }
    }
}

void exit_program(App& app) {
    Ui& ui = app.ui;
    if (app.reg.register_open && !close_register_file(app.reg)) warning_box(ui, "Failure closing register file.");
    release_register_tables(app.reg);
    end_print(app.printing.job, false);
    if (app.state.graphics_mode) {
        app.state.graphics_mode = false;
        ui.screen.graphics_mode = false;
    }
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
    std::exit(0);
}

void run_program(App& app) {
    Ui& ui = app.ui;
    app.state.colour_set = 0;
    apply_colour_set(ui, 0);
    app.state.blank_line = std::string(80, ' ');
    app.state.graphics_mode = screen_setup(ui, app.state.graphics_mode);
    install_print_screen(ui, app.screen_print);
    install_calculator(ui, app.calculator);
    clock_init(app.state.clock);
    refresh_today(app);
    // Without a register file two-digit years take today's century.
    app.dates.register_year = from_day_number(static_cast<DayNumber>(app.state.today)).year;
    clear_screen(ui);
    start_printing(app);
    wire_commands(app);
    read_register(app);
    if (app.state.register_loaded) {
        load_loans_savings(app.reg);
        system_date_check(app);
        app.reg.today = app.state.today;
    }
    note_dates_past_storage(app);
    working_cycle(app);
    release_cell_store(app.tax);
}

}  // namespace orvek
