// The form chooser every form command uses to pick a form.
#pragma once


#include <string_view>

#include "forms/tax_file.h"
#include "session/session.h"
#include "ui/ui.h"

namespace orvek {

// The form last chosen (0 for "All Forms"), shared by every use of the chooser.
struct FormChooserMemory {
    int remembered = 0;
};

struct FormChoice {
    bool cancelled = true;
    int position = 0;  // 0: "All Forms"
};

// The lettered menu of form names under the prompt, starting on the
// remembered form; nothing is made current.
FormChoice pick_form(Ui& ui, const TaxFile& tf, FormChooserMemory& memory, bool all_forms_entry, std::string_view prompt);

// pick_form, then the chosen form is made current (a form that cannot be
// read counts as cancelled).
FormChoice choose_form(Ui& ui, Session& s, FormChooserMemory& memory, bool all_forms_entry, std::string_view prompt);

}  // namespace orvek
