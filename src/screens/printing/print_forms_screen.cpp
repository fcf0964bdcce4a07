/*
 * Asks what to print and how, then prints the chosen forms as one job. Each question can end the
 * command, and the job begins only after the last one.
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
    // Cancel is reported through special, so it must be tested before yes.
    const bool yes = yes_no_box(ui, 0, text, kExtraCancel, &special);
    if (special == kExtraCancel) return -1;
    return yes ? 1 : 0;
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
            // Only Yes goes on here; No and Cancel both leave. Without a recalculate function calc
            // stays set and this question follows at once.
            if (tf.calc && yes_no_cancel(ui, "Not all cells could be calculated. Print anyway?") != 1) return;
        }
    }
    FormChooserMemory& memory = command.chooser ? *command.chooser : command.own_chooser;
    const FormChoice choice = pick_form(ui, tf, memory, true, "    Print which form(s)?");
    if (choice.cancelled) return;
    const int chosen = choice.position;
    // Position 0 stands for all forms, 1 to form_count; position 3 gives just 3 to 3.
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
    // Leaving the menu keeps the remembered style.
    if (r.entry < kStyleDataOnly || r.entry > kStyleEquations) return;
    command.style = r.entry;

    clear_screen(ui);
    PrintJob& job = *command.job;
    if (!begin_print(job)) {
        // A job that failed to begin is still ended, with false.
        end_print(job, false);
        return;
    }
    bool ok = true;
    // ok is cleared by a failure, which stops the loop and reaches end_print.
    for (int p = first; p <= last && ok; ++p) print_form(job, command.source, p, command.style, ok);
    end_print(job, ok);
}

}  // namespace orvek
