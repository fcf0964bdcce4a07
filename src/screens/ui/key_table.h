// A screen's key table: a constant array of {key code, handler} rows walked
// by one lookup, in place of a switch over the key codes. Each screen
// chooses its handler type; a code the table does not hold gets the
// screen's fallback.
#pragma once

#include <cstddef>

namespace orvek {

template <class Handler>
struct KeyBinding {
    int code;
    Handler handler;
};

// The handler bound to code, or fallback when no row holds it.
template <class Handler, std::size_t N>
constexpr Handler key_handler(const KeyBinding<Handler> (&table)[N], int code, Handler fallback = nullptr) {
    for (const KeyBinding<Handler>& row : table)
        if (row.code == code) return row.handler;
    return fallback;
}

}  // namespace orvek
