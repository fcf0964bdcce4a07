// Amounts and number formatting: money as a signed 32-bit count of cents,
// pictures such as "$######.##" with their overflow rules, and the plain
// number conversions.
//
// A picture is prefix + body + suffix. The prefix and suffix are pairs
// "_" + character, each contributing that character literally. The body is
// what lies between them; its length is the field width. "#" is a digit
// position, a leading "$" floats to just before the first digit ("$$" means
// "$#"), and a "." asks for two decimals, or, as the body's last character,
// for whole units followed by a point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvek {

struct UserIo;

struct Picture {
    std::string prefix, body, suffix;
};
Picture split_picture(std::string_view picture);

// Empty picture: the plain decimal value. Otherwise prefix + the value
// right-aligned in the body's width + suffix; a value too wide for the body
// fills it with "*".
std::string format_int(int16_t value, std::string_view picture);
std::string format_long(int32_t value, std::string_view picture);

// Empty picture: the cents with a point before the last two digits (5 gives
// ".05"). Otherwise the amount in the body, dropping first the floating "$"
// and then the decimals when it does not fit, and as many "*" as the
// picture has characters when nothing helps.
std::string format_cents(int32_t cents, std::string_view picture);

// (cents + 50) / 100, or (cents - 50) / 100 below zero, cutting towards zero.
int32_t round_cents_to_units(int32_t cents);

// Fixed notation with `precision` decimals as printf's "%<width>.<precision>f"
// writes it in the "C" locale, blanks on the left up to width (0: none),
// without printf's slow multi-precision conversion. false, text untouched,
// for a value it does not write (not finite).
bool fixed_point_text(double value, int width, int precision, std::string& text);

// printf-style: one floating conversion such as "%10.2f"; an empty or
// unusable format means "%9.2f" with leading blanks removed. A text longer
// than the format's width becomes that many "*". At most 20 characters.
std::string format_double(double value, std::string_view prefix, std::string_view format,
                          std::string_view suffix);

inline constexpr int32_t kCentsLimit = 2000000000;  // 20,000,000.00
inline constexpr std::string_view kCentsLimitMessage = "Amount must be less than 20,000,000.00";

// Decimal text to cents: blanks trimmed, "$" ignored, at most two decimals
// (a third is dropped, not rounded), the digits stop at the first other
// character ("$1,250" is 1 cent). An amount of 20,000,000.00 or more either
// way gives 0 and sets over_limit.
int32_t parse_cents(std::string_view text, bool* over_limit = nullptr);
// The same, showing the limit warning to the user.
int32_t parse_cents(UserIo& io, std::string_view text);

// Trimmed, "$" removed, then sign, digits, point and optional exponent;
// conversion stops at the first character that does not fit ("1.2.3" is 1.2).
double parse_double(std::string_view text);
// Trimmed, then an optional sign and digits; values beyond the type saturate.
int32_t parse_long(std::string_view text);
int16_t parse_int(std::string_view text);

// Trimmed text not empty and made only of "-$.1234567890".
bool is_numeric_text(std::string_view text);

// "Yes" or "No " (three characters either way).
std::string_view yes_no_text(bool flag);

}  // namespace orvek
