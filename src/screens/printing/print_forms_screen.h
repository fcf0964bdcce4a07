// Tax Forms / Print Form(s): the questions in front of printing forms.
#pragma once

#include <functional>

#include "editing/form_chooser_screen.h"
#include "printing/print_forms.h"
#include "ui/ui.h"

namespace orvek {

struct PrintFormsCommand {
    TaxFile* tax = nullptr;
    PrintJob* job = nullptr;
    FormSource source;
    std::function<void(Ui&)> recalculate;  // the session's recalculation
    int style = kStyleFormText;            // remembered for the next print
    // The chooser's remembered form, shared with the other form commands;
    // null: a memory of this command's own.
    FormChooserMemory* chooser = nullptr;
    FormChooserMemory own_chooser;
};

void print_forms(Ui& ui, PrintFormsCommand& command);

}  // namespace orvek
