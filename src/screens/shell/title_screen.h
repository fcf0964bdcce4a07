// The title screen shown while the register file is read: three nested
// frames, the package name sliding together from both sides, the version,
// and (once the file is open) the data year on row 16.
#pragma once

#include <string>
#include <string_view>

#include "session/session.h"
#include "ui/ui.h"

namespace orvek {

// "  T   E   L   M   I   R  ": 25 characters.
std::string spaced_package_name();

// Draws the whole screen; animate slides the name in (start-up).
void draw_title_screen(Ui& ui, int version, bool animate);

// Opens the register file (its questions on the screen as they come),
// then shows the title screen while its data are read.
RegisterOutcome read_register_under_title(Session& s, Ui& ui, const RegisterOptions& options, int version);

// Leaves the title on the screen for a moment, or until a key is waiting
// (the key stays for whoever reads next).
void hold_title_screen(Ui& ui, int milliseconds);

}  // namespace orvek
