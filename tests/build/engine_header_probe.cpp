// Compiled with the engine's include path: an engine header is found.
#include "forms/tax_file.h"

int orvek_engine_header_probe() { return orvek::kMaxForms; }
