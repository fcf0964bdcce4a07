// The terminals' side of code page 437: the tables and UTF-8 are the
// engine's (util/cp437.h); a terminal without UTF-8 gets ASCII stand-ins.
#pragma once


#include <cstdint>

#include "util/cp437.h"

namespace orvek {

// A plain ASCII stand-in for terminals that cannot show UTF-8: lines and
// corners as - | +, shades and blocks as #, other non-ASCII as ?.
char cp437_to_ascii(uint8_t byte);

}  // namespace orvek
