// The program's preferences and printing: TELMIR.CFG read at start-up and
// applied, the print job over the screen and the system's printer, and the
// menu commands that print or edit the preferences.
#pragma once

#include "platform/printer.h"
#include "printing/preferences.h"
#include "printing/print_forms_screen.h"
#include "printing/print_output_screen.h"

namespace orvek {

struct App;

struct PrintingParts {
    Preferences prefs;
    SystemPrinter printer;
    PrintJob job;  // one for the run: the printer's reset goes before its first printer job only
    PrintFormsCommand forms;
};

// Reads TELMIR.CFG and applies it, joins the screen print to the print job
// and fills the menu's print and preferences commands. Before the register
// is read, which looks where the preferences say.
void start_printing(App& app);

// What the preferences decide elsewhere: colours, date order, the exit
// question and the tax file's place.
void apply_program_preferences(App& app);

}  // namespace orvek
