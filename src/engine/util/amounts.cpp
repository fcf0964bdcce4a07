/*
 * Converts cents, integers and doubles to display text and parses text back into them. Integer and
 * money formatting split a picture into prefix, body and suffix and fit the value to the body's
 * length. Doubles take a printf-style format, which is checked first, then written by
 * std::to_chars when it is plain fixed notation and by snprintf otherwise. The cents and integer
 * parsers share one digit reader that saturates in 64 bits, so range checks come after the
 * reading. Nothing is kept between calls; the locale's decimal point is the one outside setting
 * consulted.
 */
#include "util/amounts.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "util/text.h"

namespace orvek {

namespace {

// Optional sign then digits, accumulated with saturation far beyond 32 bits.
int64_t leading_integer(std::string_view t) {
    // Text without leading digits gives 0, and reading stops quietly at the first other character,
    // so "12abc" is 12.
    size_t at = 0;
    bool negative = false;
    if (at < t.size() && (t[at] == '-' || t[at] == '+')) negative = t[at++] == '-';
    int64_t value = 0;
    // Past 2^40 further digits are still consumed but no longer added. The value therefore cannot
    // overflow 64 bits, yet stays far above the 32-bit and cents limits the callers test against.
    constexpr int64_t kCap = int64_t{1} << 40;
    for (; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at)
        if (value < kCap) value = value * 10 + (t[at] - '0');
    return negative ? -value : value;
}

// Removing "$" wherever it stands lets "-$5" and "$-5" both reach the number readers as "-5".
std::string without_dollars(std::string_view t) {
    std::string out;
    for (char c : t)
        if (c != '$') out += c;
    return out;
}

std::string stars(size_t n) { return std::string(n, '*'); }

std::string format_integer(int64_t value, std::string_view picture) {
    std::string digits = std::to_string(value);
    if (picture.empty()) return digits;
    // The minus sign counts towards the width: -123 fills "####" exactly and turns "###" into
    // "***". The prefix and suffix are added outside the field and stay even when it is starred.
    Picture p = split_picture(picture);
    std::string field = digits.size() > p.body.size() ? stars(p.body.size())
                                                      : right_justify(digits, static_cast<int>(p.body.size()));
    return p.prefix + field + p.suffix;
}

// Halves round away from zero, since the division truncates: 150 gives 2, 149 gives 1 and -150
// gives -2.
int64_t round_units(int64_t cents) { return cents >= 0 ? (cents + 50) / 100 : (cents - 50) / 100; }

// Expects a value of zero or more; callers negate first. Zero counts as one digit.
int digit_count(int64_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// Cents as text with a point before the last two digits; "pad" is the
// least number of digits a value is widened to with zeros.
std::string cents_text(int64_t cents, size_t positive_pad, size_t negative_pad) {
    bool negative = cents < 0;
    std::string digits = std::to_string(negative ? -cents : cents);
    size_t pad = negative ? negative_pad : positive_pad;
    // Both pads must be at least 2, or the insertion below would start before the text. With pad
    // 2, 5 cents become "05" and then ".05"; with pad 3, "005" and then "0.05".
    if (digits.size() < pad) digits.insert(0, pad - digits.size(), '0');
    digits.insert(digits.size() - 2, 1, '.');
    return negative ? "-" + digits : digits;
}

// A single floating conversion (flags, width, precision, f/e/g) and no
// other conversions: anything else would make the printf call undefined.
bool usable_double_format(std::string_view f, int& width) {
    width = -1;
    int conversions = 0;
    for (size_t k = 0; k < f.size(); ++k) {
        if (f[k] != '%') continue;
        // "%%" prints a percent sign and takes no argument, so it does not count as a conversion.
        if (k + 1 < f.size() && f[k + 1] == '%') {
            ++k;
            continue;
        }
        ++k;
        while (k < f.size() && (f[k] == '-' || f[k] == '+' || f[k] == ' ' || f[k] == '#' || f[k] == '0')) ++k;
        int w = 0;
        bool has_width = false;
        while (k < f.size() && f[k] >= '0' && f[k] <= '9') {
            // The width saturates at 200 instead of overflowing on a long run of digits.
            w = std::min(w * 10 + (f[k] - '0'), 200);
            has_width = true;
            ++k;
        }
        if (k < f.size() && f[k] == '.') {
            ++k;
            int precision = 0;
            while (k < f.size() && f[k] >= '0' && f[k] <= '9') {
                precision = precision * 10 + (f[k] - '0');
                if (precision > 100) return false;
                ++k;
            }
        }
        if (k >= f.size()) return false;
        char conv = f[k];
        // This also turns away "*" and length modifiers such as "L", which would make printf
        // expect arguments that are not passed.
        if (conv != 'f' && conv != 'e' && conv != 'E' && conv != 'g' && conv != 'G') return false;
        if (has_width) width = w;
        ++conversions;
    }
    // Exactly one, because a single double is passed: none would leave the value unprinted, and
    // two would read a missing argument.
    return conversions == 1;
}

}  // namespace

bool fixed_point_text(double value, int width, int precision, std::string& text) {
    if (!std::isfinite(value) || precision < 0 || precision > 100) return false;
    // The longest result fits: a sign, 309 digits for the largest double, the point and 100
    // decimals make 411 characters.
    char buf[512];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    if (ec != std::errc()) return false;
    const size_t n = static_cast<size_t>(end - buf);
    text.assign(width > 0 && n < static_cast<size_t>(width) ? static_cast<size_t>(width) - n : 0, ' ');
    text.append(buf, n);
    return true;
}

namespace {

// "%W.Pf" and "%.Pf" (width W, precision P) written straight from the
// shortest exact digits instead of through printf, whose multi-precision
// conversion took most of a batch export's time. The same text: fixed
// notation with a precision is specified to give what printf gives in the
// C locale, blanks pad on the left to the width, and a non-finite value
// goes to printf. false for any other format.
bool fixed_format_text(double value, std::string_view f, std::string& text) {
    if (f.size() < 4 || f[0] != '%' || f.back() != 'f' || !std::isfinite(value)) return false;
    size_t k = 1;
    int width = 0, precision = 0;
    for (; k < f.size() && f[k] >= '0' && f[k] <= '9'; ++k) {
        if (k == 1 && f[k] == '0') return false;  // the 0 flag pads with zeros
        width = width * 10 + (f[k] - '0');
        if (width > 200) return false;
    }
    // A format without a point, such as "%9f", is left to printf, which supplies its own default
    // precision.
    if (k >= f.size() || f[k] != '.') return false;
    const size_t digits = ++k;
    for (; k < f.size() && f[k] >= '0' && f[k] <= '9'; ++k) {
        precision = precision * 10 + (f[k] - '0');
        if (precision > 100) return false;
    }
    // At least one precision digit is required and the "f" must follow directly, so literal text
    // around the conversion also goes to printf.
    if (k == digits || k + 1 != f.size()) return false;
    return fixed_point_text(value, width, precision, text);
}

// printf follows LC_NUMERIC, which a terminal set-up may have changed.
void use_decimal_point(std::string& text) {
    const char* point = std::localeconv()->decimal_point;
    if (!point || !point[0] || (point[0] == '.' && !point[1])) return;
    std::string_view p(point);
    for (size_t at = text.find(p); at != std::string::npos; at = text.find(p, at + 1))
        text.replace(at, p.size(), ".");
}

}  // namespace

// For example, "_(###_)" splits into prefix "(", body "###" and suffix ")". A picture without "_"
// is all body.
Picture split_picture(std::string_view picture) {
    Picture p;
    size_t at = 0;
    while (at + 1 < picture.size() && picture[at] == '_') {
        p.prefix += picture[at + 1];
        at += 2;
    }
    if (at < picture.size() && picture[at] == '_') return p;  // a lone "_" ends it
    size_t end = picture.find('_', at);
    if (end == std::string_view::npos) end = picture.size();
    p.body = std::string(picture.substr(at, end - at));
    // Reading stops at the first character that is not part of a "_" pair; anything after that is
    // ignored.
    for (at = end; at + 1 < picture.size() && picture[at] == '_'; at += 2) p.suffix += picture[at + 1];
    return p;
}

std::string format_int(int16_t value, std::string_view picture) { return format_integer(value, picture); }

std::string format_long(int32_t value, std::string_view picture) { return format_integer(value, picture); }

// Widening to 64 bits happens in the call, so adding 50 cannot overflow near the 32-bit limits,
// and the quotient always fits back.
int32_t round_cents_to_units(int32_t cents) { return static_cast<int32_t>(round_units(cents)); }

std::string format_cents(int32_t cents_in, std::string_view picture) {
    const int64_t cents = cents_in;
    if (picture.empty()) return cents_text(cents, 2, 2);

    Picture p = split_picture(picture);
    std::string& body = p.body;
    if (body.size() >= 2 && body[0] == '$' && body[1] == '$') body[1] = '#';

    const size_t width = body.size();
    const size_t point = body.find('.');
    const bool point_last = point != std::string::npos && point + 1 == width;
    bool decimals = point != std::string::npos && !point_last;
    bool dollar = !body.empty() && body[0] == '$';
    const int64_t units = round_units(cents);

    // Places needed: the floating "$", the minus, the point with its decimals, and the digits of
    // the rounded units. For "$###.##" (width 7) and 123456 cents that is 1 + 0 + 3 + 4 = 8, one
    // too many, so the "$" goes and "1234.56" fits.
    size_t needed = (dollar ? 1 : 0) + (cents < 0 ? 1 : 0) + (point_last ? 1 : decimals ? 3 : 0) +
                    static_cast<size_t>(digit_count(units < 0 ? -units : units));
    // Drops the floating sign when exactly one place short.
    auto fits_dropping_sign = [&]() {
        if (needed <= width) return true;
        if (needed == width + 1 && dollar) {
            dollar = false;
            --needed;
            return true;
        }
        return false;
    };
    bool fits = fits_dropping_sign();
    // A failed first try leaves the "$" in place, so it gets a second chance here. In "$###.##",
    // 1234567 cents need 9 places; without decimals they need 6, and the result is " $12346",
    // rounded to whole units.
    if (!fits && decimals) {
        decimals = false;  // the point becomes a digit position
        needed -= 3;
        fits = fits_dropping_sign();
    }
    if (!fits) return stars(picture.size());

    std::string text;
    if (point_last)
        text = std::to_string(units) + ".";
    else if (decimals)
        text = cents_text(cents, 3, 2);
    else
        text = std::to_string(units);
    if (dollar) {
        // The sign belongs before the dollar: "$-5.00" becomes "-$5.00".
        text.insert(0, 1, '$');
        if (text.size() > 1 && text[1] == '-') std::swap(text[0], text[1]);
    }
    return right_justify(p.prefix + text + p.suffix, static_cast<int>(width));
}

std::string format_double(double value, std::string_view prefix, std::string_view format,
                          std::string_view suffix) {
    int width = -1;
    std::string text;
    if (format.empty() || !usable_double_format(format, width)) {
        if (!fixed_format_text(value, "%9.2f", text)) {
            char buf[512];
            std::snprintf(buf, sizeof buf, "%9.2f", value);
            text = buf;
        }
        text = trim_left(text);
        width = -1;
    } else if (fixed_format_text(value, format, text)) {
        if (width >= 0 && text.size() > static_cast<size_t>(width)) text = stars(static_cast<size_t>(width));
    } else {
        // The view need not end in a zero byte, which snprintf requires, hence the copy. The first
        // call only measures; its count leaves out the terminator, so the buffer is one larger.
        std::string f(format);
        int n = std::snprintf(nullptr, 0, f.c_str(), value);
        if (n < 0) return {};
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::snprintf(buf.data(), buf.size(), f.c_str(), value);
        text.assign(buf.data(), static_cast<size_t>(n));
        if (width >= 0 && text.size() > static_cast<size_t>(width)) text = stars(static_cast<size_t>(width));
    }
    // Must come after both printf paths; text from std::to_chars already has a ".".
    use_decimal_point(text);
    // The limit of 20 covers prefix, number and suffix together, so a long prefix costs room for
    // what follows.
    std::string out = copy_max(prefix, 20);
    append_max(out, text, 20);
    append_max(out, suffix, 20);
    return out;
}

int32_t parse_cents(std::string_view text, bool* over_limit) {
    // The added zeros guarantee two characters after any point: "12" becomes "1200", "12.5"
    // becomes "12.500" and then "1250", and "12.345" ends as "1234".
    std::string t = without_dollars(trim(text)) + "00";
    size_t point = t.find('.');
    if (point != std::string::npos) {
        // The two characters after the point move left over it; the text ends there.
        t = t.substr(0, point) + t.substr(point + 1, 2);
    }
    int64_t value = leading_integer(t);
    bool over = value >= kCentsLimit || value <= -kCentsLimit;
    // Written on success too, so the caller need not preset it. It is what tells a refused amount
    // from a real 0.
    if (over_limit) *over_limit = over;
    return over ? 0 : static_cast<int32_t>(value);
}

double parse_double(std::string_view text) {
    std::string t = without_dollars(trim(text));
    size_t at = 0;
    // The number is rebuilt in a form std::from_chars accepts, as that function takes no leading
    // "+": "+.5" becomes "0.5" and "3." becomes "3.0". Unlike strtod, it also ignores the locale.
    std::string normal;
    if (at < t.size() && (t[at] == '-' || t[at] == '+')) {
        if (t[at] == '-') normal += '-';
        ++at;
    }
    auto digits = [&]() {
        std::string d;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') d += t[at++];
        return d;
    };
    std::string whole = digits();
    std::string fraction;
    if (at < t.size() && t[at] == '.') {
        ++at;
        fraction = digits();
    }
    if (whole.empty() && fraction.empty()) return 0.0;
    normal += (whole.empty() ? "0" : whole) + "." + (fraction.empty() ? "0" : fraction);
    if (at < t.size() && (t[at] == 'e' || t[at] == 'E')) {
        size_t mark = at++;
        std::string sign;
        if (at < t.size() && (t[at] == '-' || t[at] == '+')) sign = t[at++] == '-' ? "-" : "";
        std::string exponent = digits();
        if (exponent.empty())
            at = mark;  // "1e" is just 1
        else
            normal += "e" + sign + exponent;
    }
    double value = 0.0;
    auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow keeps its sign at the largest magnitude; underflow is 0.
        bool huge = normal.find("e-") == std::string::npos;
        if (!huge) return 0.0;
        value = std::numeric_limits<double>::max();
        return normal[0] == '-' ? -value : value;
    }
    return value;
}

int32_t parse_long(std::string_view text) {
    int64_t v = leading_integer(trim(text));
    // Clamping before the cast makes values too large for the type stop at its limit.
    v = std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(v);
}

int16_t parse_int(std::string_view text) {
    int64_t v = leading_integer(trim(text));
    // For example, "99999" gives 32767 and "-40000" gives -32768.
    v = std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
    return static_cast<int16_t>(v);
}

bool is_numeric_text(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    const size_t last = text.find_last_not_of(' ');
    // Only the characters are checked, not their arrangement, so "-" and "1.2.3" pass while
    // "1,250" and "1 2" do not. Only blanks are trimmed, so a tab also fails.
    return text.substr(first, last - first + 1).find_first_not_of("-$.1234567890") == std::string_view::npos;
}

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view yes_no_text(bool flag) { return flag ? "Yes" : "No "; }

}  // namespace orvek
