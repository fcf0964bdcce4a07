// The terminal backend over ncursesw. Only open_device needs to see it.
#pragma once


#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/device/device.h"

namespace orvek {

// The message shown instead of the screen while the terminal is too small:
// the size needed and the size it has, in columns x rows.
std::string enlarge_message(int cols, int rows);
// A text in lines of at most width columns, broken at blanks (a word longer
// than a line is cut into pieces).
std::vector<std::string> wrap_words(std::string_view text, int width);

// Takes over the terminal on standard input and output. On failure (not a
// terminal, unknown terminal type) returns null and sets error.
std::unique_ptr<Device> open_terminal(std::string& error);

}  // namespace orvek
