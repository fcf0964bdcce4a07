// The " User Preferences " input form.
#pragma once

#include <functional>
#include <string>

#include "printing/preferences.h"
#include "ui/ui.h"

namespace orvek {

struct PreferencesScreen {
    Preferences* prefs = nullptr;
    std::string directory;  // where TELMIR.CFG is read and written; empty: the current folder
    // The "Printer Test" button; empty: the button only beeps.
    std::function<void(Ui&)> printer_test;
    // The program takes over what the preferences change elsewhere (date
    // order, exit question, locations): after the form and after a Restore.
    std::function<void(Ui&, const Preferences&)> applied;
};

// Runs the form until Save, Use or Quit; the values in effect afterwards
// are applied (printer defaults, plotting symbol, locations, colours).
void edit_preferences(Ui& ui, PreferencesScreen& screen);

}  // namespace orvek
