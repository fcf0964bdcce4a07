/*
 * Character and string helpers for text in code page 437, with one byte to a character. Positions
 * are 1-based ints, and 0 from a search means not found. Out-of-range positions are either clipped
 * to the nearest end or make the call do nothing, depending on the function. Comparisons that
 * ignore case go through upper_char, so accented letters match as well.
 */
#include "util/text.h"

#include <algorithm>

namespace orvek {

namespace {

// Lower/upper pairs of code page 437 beyond ASCII.
constexpr unsigned char kCasePairs[][2] = {
    {0x81, 0x9A},  // u umlaut
    {0x82, 0x90},  // e acute
    {0x84, 0x8E},  // a umlaut
    {0x86, 0x8F},  // a ring
    {0x87, 0x80},  // c cedilla
    {0x91, 0x92},  // ae
    {0x94, 0x99},  // o umlaut
    {0xA4, 0xA5},  // n tilde
};

// A 1-based position turned into a 0-based index clipped to 0..size.
size_t clip_index(int i, size_t size) {
    // With size 5, position 3 gives index 2 and position 9 gives 5, the end.
    if (i < 1) return 0;
    return std::min(static_cast<size_t>(i - 1), size);
}

}  // namespace

char upper_char(char c) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and match
    // no pair.
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 'a' + 'A');
    for (const auto& pair : kCasePairs)
        if (u == pair[0]) return static_cast<char>(pair[1]);
    return c;
}

char lower_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return static_cast<char>(u - 'A' + 'a');
    for (const auto& pair : kCasePairs)
        if (u == pair[1]) return static_cast<char>(pair[0]);
    return c;
}

std::string to_upper(std::string_view t) {
    std::string out(t);
    for (char& c : out) c = upper_char(c);
    return out;
}

bool is_word_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
    // Accented letters of the set: 0x80..0x9A and 0xA0..0xA5.
    return (u >= 0x80 && u <= 0x9A) || (u >= 0xA0 && u <= 0xA5);
}

// The count is held to 0..132; a larger request gives 132 blanks.
std::string blanks(int n) { return std::string(static_cast<size_t>(std::clamp(n, 0, 132)), ' '); }

std::string pad_or_cut(std::string_view t, int n) {
    size_t width = static_cast<size_t>(std::max(n, 0));
    std::string out(t.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// Text wider than n comes back whole, unlike pad_or_cut, which cuts it.
std::string right_justify(std::string_view t, int n) {
    size_t width = static_cast<size_t>(std::max(n, 0));
    if (t.size() >= width) return std::string(t);
    return std::string(width - t.size(), ' ') + std::string(t);
}

std::string centre_into(std::string_view t, std::string_view s) {
    std::string out(t);
    // An odd blank goes to the right: 3 characters in 10 start at index 3, leaving 4 after them.
    // Text longer than t starts at 0 and is cut by overwrite_at.
    size_t start = s.size() < t.size() ? (t.size() - s.size()) / 2 : 0;
    overwrite_at(out, static_cast<int>(start) + 1, s);
    return out;
}

// The length of t never changes: "xyz" at position 4 of "ABCDE" gives "ABCxy".
void overwrite_at(std::string& t, int i, std::string_view s) {
    if (i < 1) return;
    size_t at = static_cast<size_t>(i - 1);
    if (at >= t.size()) return;
    size_t n = std::min(s.size(), t.size() - at);
    t.replace(at, n, s.substr(0, n));
}

std::string copy_max(std::string_view s, int n) {
    return std::string(s.substr(0, static_cast<size_t>(std::max(n, 0))));
}

void append_max(std::string& d, std::string_view s, int n) {
    size_t limit = static_cast<size_t>(std::max(n, 0));
    // d itself is cut when it already exceeds the limit, so the result never passes n characters.
    if (d.size() >= limit) {
        d.resize(limit);
        return;
    }
    d.append(s.substr(0, limit - d.size()));
}

// A position below 1 inserts at the front, one past the end appends.
void insert_char(char c, std::string& t, int i) { t.insert(clip_index(i, t.size()), 1, c); }

void insert_text(std::string_view s, std::string& t, int i) {
    t.insert(clip_index(i, t.size()), s);
}

void delete_chars(std::string& t, int i, int n) {
    if (i < 1 || n < 1) return;
    size_t at = static_cast<size_t>(i - 1);
    if (at >= t.size()) return;
    // erase stops at the end of the string, so n may exceed what is left.
    t.erase(at, static_cast<size_t>(n));
}

void delete_char(std::string& t, int i) { delete_chars(t, i, 1); }

std::string substring(std::string_view t, int i, int n) {
    if (i < 1 || n < 1) return {};
    size_t at = static_cast<size_t>(i - 1);
    if (at >= t.size()) return {};
    // Yields at most 80 characters, whatever n asks for.
    return std::string(t.substr(at, static_cast<size_t>(std::min(n, 80))));
}

int position_of(char c, std::string_view t) {
    size_t at = t.find(c);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

int find_text(std::string_view s, std::string_view t) {
    if (s.empty() || s.size() > t.size()) return 0;
    // The bound keeps t[at + k] inside t for every k below s.size().
    for (size_t at = 0; at + s.size() <= t.size(); ++at) {
        size_t k = 0;
        while (k < s.size() && upper_char(t[at + k]) == upper_char(s[k])) ++k;
        if (k == s.size()) return static_cast<int>(at) + 1;
    }
    return 0;
}

// Strips spaces only; tabs and line ends stay.
std::string trim_right(std::string_view t) {
    size_t end = t.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(t.substr(0, end + 1));
}

std::string trim_left(std::string_view t) {
    size_t start = t.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string() : std::string(t.substr(start));
}

std::string trim(std::string_view t) { return trim_left(trim_right(t)); }

// Trailing blanks and case are ignored but leading blanks count: "Ab " equals "AB", " AB" does
// not.
bool equal_names(std::string_view a, std::string_view b) {
    auto significant = [](std::string_view t) {
        size_t end = t.find_last_not_of(' ');
        return end == std::string_view::npos ? std::string_view() : t.substr(0, end + 1);
    };
    a = significant(a);
    b = significant(b);
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (upper_char(a[k]) != upper_char(b[k])) return false;
    return true;
}

// Works both ways: it holds when either text begins with the other, and an empty text matches
// nothing.
bool prefix_match(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return false;
    size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; ++k)
        if (upper_char(a[k]) != upper_char(b[k])) return false;
    return true;
}

int next_word(std::string_view t, int i, int n) {
    size_t at = clip_index(i, t.size());
    while (at < t.size() && is_word_char(t[at])) ++at;   // rest of the current word
    while (at < t.size() && !is_word_char(t[at])) ++at;  // gap before the next
    int pos = static_cast<int>(at) + 1;
    // In "ab, cd" from position 1 the scan passes "ab" and the gap and gives 5, or 4 when n is 4.
    // The outer max keeps the result at 1 or more even if n is 0.
    return std::max(1, std::min(pos, n));
}

// From inside a word this gives the start of that word; from its first letter, the start of the
// word before. In "ab, cd" position 6 gives 5, and 5 gives 1.
int previous_word(std::string_view t, int i) {
    size_t at = clip_index(i, t.size());  // index of position i; we look left of it
    while (at > 0 && !is_word_char(t[at - 1])) --at;
    while (at > 0 && is_word_char(t[at - 1])) --at;
    return static_cast<int>(at) + 1;
}

}  // namespace orvek
