/*
 * Trims, folds and compares names. The trims narrow the caller's view without copying, so their
 * results last only as long as the text behind them; upper_ascii returns a string of its own.
 */
#include "forms/names.h"

namespace orvek {

std::string_view trim_right(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string_view trim_left(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

std::string_view trim_blanks(std::string_view text) { return trim_right(trim_left(text)); }

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

bool same_name(std::string_view a, std::string_view b) {
    // Leading blanks still count: "w2 " equals "W2", but " W2" does not.
    a = trim_right(a);
    b = trim_right(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

bool agrees_over_shorter(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

// Tests characters and does not parse: "$" and "1-2" pass, while a blank anywhere fails, so
// name_problem trims first.
bool is_number_text(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (std::string_view("-$.1234567890").find(c) == std::string_view::npos) return false;
    return true;
}

}  // namespace orvek
