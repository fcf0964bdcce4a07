/*
 * Runs the questions that come before printing forms, then prints. print_forms settles stale
 * values first, then which forms, then the style, and touches the print job only after the last
 * answer, so a cancel at any question leaves the job alone. The chosen form and style are kept in
 * the command and preset the menus next time.
 */
#include "printing/print_forms_screen.h"

#include <string>
#include <vector>

#include "ui/field_editor.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orvek {

namespace {

// Yes, No or Cancel: 1, 0, -1.
int yes_no_cancel(Ui& ui, std::string_view text) {
    int special = 0;
    const bool yes = yes_no_box(ui, 0, text, kExtraCancel, &special);
    if (special == kExtraCancel) return -1;
    return yes ? 1 : 0;
}

// The form chooser with its "All Forms" entry: 0 for all, a form's
// position, or -1 when cancelled. Starts on the remembered form.
int choose_forms(Ui& ui, const TaxFile& tf, int& remembered) {
    if (form_count(tf) < 1) {
        error_box(ui, "There are no forms defined.");
        return -1;
    }
    ChoiceMenu menu;
    menu.title = "    Print which form(s)?";
    menu.entries.push_back("All Forms");
    for (int p = 1; p <= form_count(tf); ++p) menu.entries.push_back(tf.forms[p].name);
    menu.exits = kExitQuit;  // Esc cancels
    // Menu entries count from 1 and "All Forms" is the first, so position 3 opens on entry 4. A
    // remembered position past the last form falls back to "All Forms".
    menu.initial = remembered >= 0 && remembered <= form_count(tf) ? remembered + 1 : 1;
    const ChoiceResult r = choice_menu(ui, menu);
    if (r.entry < 1) return -1;
    remembered = r.entry - 1;
    return remembered;
}

}  // namespace

void print_forms(Ui& ui, PrintFormsCommand& command) {
    if (!command.tax || !command.job) return;
    TaxFile& tf = *command.tax;
    if (tf.calc) {
        const int answer = yes_no_cancel(ui, "Not all cells have current values. Re-calculate before printing?");
        if (answer < 0) return;
        if (answer == 1) {
            if (command.recalculate) command.recalculate(ui);
            // calc is read again because recalculating may leave it set. Here No stops as Cancel
            // does, while No to the first question prints the old values.
            if (tf.calc && yes_no_cancel(ui, "Not all cells could be calculated. Print anyway?") != 1) return;
        }
    }
    const int chosen = choose_forms(ui, tf, command.remembered_form);
    if (chosen < 0) return;
    const int first = chosen == 0 ? 1 : chosen;
    const int last = chosen == 0 ? form_count(tf) : chosen;

    clear_screen(ui);
    ChoiceMenu styles;
    styles.title = "     Choose a printing style.";
    styles.entries = {"Data cells only", "Form text & data cells", "Above & footnotes & hidden lines",
                      "Above & show Equations"};
    styles.initial = command.style;
    styles.exits = kExitQuit;
    const ChoiceResult r = choice_menu(ui, styles);
    // Leaving before the assignment below keeps the remembered style when the menu is cancelled.
    if (r.entry < kStyleDataOnly || r.entry > kStyleEquations) return;
    command.style = r.entry;

    clear_screen(ui);
    PrintJob& job = *command.job;
    if (!begin_print(job)) {
        end_print(job, false);
        return;
    }
    bool ok = true;
    // The loop stops at the first form after which ok is false, and end_print is told the outcome.
    for (int p = first; p <= last && ok; ++p) print_form(job, command.source, p, command.style, ok);
    end_print(job, ok);
}

}  // namespace orvek
