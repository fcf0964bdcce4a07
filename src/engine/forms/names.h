// Text helpers for names and contents: ASCII-only case folding (bytes above
// 127 are left alone), blanks are spaces.
#pragma once

#include <string>
#include <string_view>

namespace orvek {

inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view trim_right(std::string_view text);
std::string_view trim_left(std::string_view text);
std::string_view trim_blanks(std::string_view text);
std::string upper_ascii(std::string_view text);

// Names compare ignoring case of ASCII letters and trailing blanks.
bool same_name(std::string_view a, std::string_view b);

// Agreement over the length of the shorter text, case ignored ("y" and
// "yessir" both agree with "YES"; an empty text agrees with anything).
bool agrees_over_shorter(std::string_view a, std::string_view b);

// Only the characters "-$.1234567890", at least one of them.
bool is_number_text(std::string_view text);

}  // namespace orvek
