// The form chooser every form command uses to pick a form.
#pragma once


#include <string_view>

#include "forms/tax_file.h"
#include "ui/ui.h"
#include "util/user_io.h"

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
// remembered form. With make_current a chosen form is made current.
FormChoice choose_form(Ui& ui, UserIo& io, TaxFile& tf, FormChooserMemory& memory, bool all_forms_entry, bool make_current,
                       std::string_view prompt);

}  // namespace orvek
