/*
 * Offers the file's forms as a menu, turns the chosen entry into a form position and remembers it
 * as the next starting point.
 */
#include "editing/form_chooser_screen.h"

#include <algorithm>

#include "ui/field_editor.h"
#include "ui/messages.h"
#include "ui/prompts.h"

namespace orvek {

FormChoice pick_form(Ui& ui, const TaxFile& tf, FormChooserMemory& memory, bool all_forms_entry, std::string_view prompt) {
    FormChoice choice;
    const int forms = std::clamp(form_count(tf), 0, kMaxForms);
    if (forms == 0) {
        error_box(ui, "There are no forms defined.");
        return choice;
    }
    ChoiceMenu menu;
    menu.title = std::string(prompt);
    menu.exits = kExitQuit;
    if (all_forms_entry) menu.entries.push_back("All Forms");
    for (int p = 1; p <= forms; ++p) menu.entries.push_back(tf.forms[p].name);
    const int remembered = std::clamp(memory.remembered, 0, forms);
    // "All Forms" takes entry 1 and shifts the forms by one, so form 3 is entry 4. Without it, a
    // remembered 0 has no entry and the menu starts on 1.
    menu.initial = std::max(1, all_forms_entry ? remembered + 1 : remembered);
    const ChoiceResult r = choice_menu(ui, menu);
    if (r.entry == 0) return choice;
    const int position = all_forms_entry ? r.entry - 1 : r.entry;
    memory.remembered = position;
    choice.cancelled = false;
    choice.position = position;
    return choice;
}

FormChoice choose_form(Ui& ui, Session& s, FormChooserMemory& memory, bool all_forms_entry, std::string_view prompt) {
    FormChoice choice = pick_form(ui, s.tax, memory, all_forms_entry, prompt);
    // Position 0 stands for no single form, so there is nothing to make current.
    if (!choice.cancelled && choice.position != 0 && !make_form_current(s, choice.position)) choice.cancelled = true;
    return choice;
}

}  // namespace orvek
