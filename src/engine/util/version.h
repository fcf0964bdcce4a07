// The program's version, for the sign-off line and --version.
#pragma once

#include <string>

namespace orvek {

constexpr int kVersion = 401;  // shown as 4.01

inline std::string version_text() {
    return std::to_string(kVersion / 100) + "." + std::to_string(kVersion / 10 % 10) + std::to_string(kVersion % 10);
}

}  // namespace orvek
