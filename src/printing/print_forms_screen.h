// Tax Forms / Print Form(s): the questions in front of printing forms.
#pragma once

#include <functional>

#include "printing/print_forms.h"
#include "ui/ui.h"

namespace orvek {

struct PrintFormsCommand {
    TaxFile* tax = nullptr;
    PrintJob* job = nullptr;
    FormSource source;
    std::function<void(Ui&)> recalculate;  // recalculate_all on the program's context
    int style = kStyleFormText;            // remembered for the next print
    // The form chooser's remembered form (0: "All Forms"). The chooser here
    // stands in for the shared one of the form commands until that lands.
    int remembered_form = 0;
};

void print_forms(Ui& ui, PrintFormsCommand& command);

}  // namespace orvek
