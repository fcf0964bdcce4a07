// The terminal backend over ncursesw. Only open_device needs to see it.
#pragma once

#include "ui/screens_only.h"

#include <memory>
#include <string>

#include "ui/device/device.h"

namespace orvek {

// The message shown instead of the screen while the terminal is too small.
constexpr const char* kEnlargeMessage = "Please enlarge the terminal to at least 80 x 25.";

// Takes over the terminal on standard input and output. On failure (not a
// terminal, unknown terminal type) returns null and sets error.
std::unique_ptr<Device> open_terminal(std::string& error);

}  // namespace orvek
