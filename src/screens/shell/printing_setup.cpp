/*
 * Carries the preferences to the parts of the App that follow them and ties printing to the
 * session. start_printing loads and applies them, then fills the print job, the forms command and
 * two menu bodies with pointers and lambdas into the App, which must therefore stay at one
 * address. The preferences screen calls back into apply_program_preferences, so edits take effect
 * the same way as at start-up.
 */
#include "shell/printing_setup.h"

#include "equations/recalc.h"
#include "forms/cell_display.h"
#include "util/file_places.h"
#include "printing/preferences_screen.h"
#include "shell/program.h"
#include "taxfile/tax_file_io.h"
#include "ui/screen.h"

namespace orvek {

void apply_program_preferences(App& app) {
    const Preferences& p = app.printing.prefs;
    // The screen is cleared just when the scheme differs, so applying an unchanged scheme leaves
    // the picture alone.
    if (p.colour_scheme != app.ui.screen.colour_set) {
        apply_colour_set(app.ui, p.colour_scheme);
        clear_screen(app.ui);
    }
    app.state.colour_set = p.colour_scheme;
    // Set before the text below is formatted, because format_date gets these date settings.
    app.session.dates.month_first = p.month_first;
    app.state.today_text = format_date(app.session.dates, static_cast<DayNumber>(app.state.today), 13);
    app.state.exit_confirmation = p.verify_exit;
    app.session.file.preferred_location = normalize_directory(p.tax_location);
}

void start_printing(App& app) {
    PrintingParts& pr = app.printing;
    load_preferences(pr.prefs, app.io);
    apply_program_preferences(app);
    // The register is read once, at start-up; a place changed later counts from the next run.
    app.session.reg.directory = normalize_directory(pr.prefs.register_location);

    pr.job.prefs = &pr.prefs;
    pr.job.io = &app.io;
    pr.job.printer = &pr.printer;
    join_screen_print(app.screen_print, pr.job);

    PrintFormsCommand& forms = pr.forms;
    forms.tax = &app.session.tax;
    forms.job = &pr.job;
    forms.chooser = &app.editor.chooser;
    forms.source.tax = &app.session.tax;
    forms.source.make_current = [&app](int position) { return make_form_current(app.session, position); };
    forms.source.read_line = [&app](int k, FormLine& line) { return read_line(app.session, k, line); };
    forms.source.cell_text = [&app](int cell) {
        return cell_display_text(app.session.tax, cell, app.session.dates, static_cast<DayNumber>(app.state.today));
    };
    forms.recalculate = [&app](Ui&) { recalculate(app.session); };

    CommandBodies& bodies = app.commands.bodies;
    bodies.print_forms = [&app](Ui& ui) {
        if (app.session.file.open) print_forms(ui, app.printing.forms);
    };
    bodies.user_preferences = [&app](Ui& ui) {
        PreferencesScreen screen;
        // The screen works on the App's own preferences, the same object the print job points to.
        screen.prefs = &app.printing.prefs;
        screen.printer_test = [&app](Ui&) { printer_test(app.printing.job); };
        screen.applied = [&app](Ui&, const Preferences&) { apply_program_preferences(app); };
        edit_preferences(ui, screen);
    };
}

}  // namespace orvek
