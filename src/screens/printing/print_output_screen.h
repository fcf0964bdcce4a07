// The print engine as the screen print (Ctrl+M) uses it.
#pragma once

#include "printing/print_output.h"
#include "ui/print_screen.h"
#include "ui/ui.h"

namespace orvek {

// Fills the screen print's output with quiet jobs of this print job; the
// job must outlive the screen print's use of it.
void join_screen_print(ScreenPrint& state, PrintJob& job);

}  // namespace orvek
