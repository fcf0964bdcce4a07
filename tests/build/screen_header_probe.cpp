// Compiled with the engine's include path: a screen header must not be
// found, so engine code that reaches for one does not build.
#include "ui/screen.h"

int orvek_screen_header_probe() { return 0; }
