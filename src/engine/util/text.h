// Small text helpers shared by every screen. Texts are byte strings in the
// PC character set (code page 437); positions are 1-based, as on screen.
// Every helper is safe for any position or count: out-of-range values are
// clipped, never read or written past the text.
#pragma once

#include <string>
#include <string_view>

namespace orvek {

// Case mapping for code page 437: ASCII letters and the accented letters
// that have a capital form in the set (for example 0x84 'a umlaut' <-> 0x8E).
char upper_char(char c);
char lower_char(char c);
std::string to_upper(std::string_view t);
// Letters (ASCII and the accented letters of the set) and digits.
bool is_word_char(char c);

// n blanks, n limited to 0..132.
std::string blanks(int n);
// Cut to n characters or append blanks up to n.
std::string pad_or_cut(std::string_view t, int n);
// Blanks in front up to n characters; a longer text is left whole.
std::string right_justify(std::string_view t, int n);
// t with its middle overwritten by s (s is cut where t ends).
std::string centre_into(std::string_view t, std::string_view s);
// Overwrites t from position i with s, never past t's end.
void overwrite_at(std::string& t, int i, std::string_view s);
std::string copy_max(std::string_view s, int n);
// Appends so that d holds at most n characters.
void append_max(std::string& d, std::string_view s, int n);
// Inserts before position i; at the end when i is beyond it.
void insert_char(char c, std::string& t, int i);
void insert_text(std::string_view s, std::string& t, int i);
// Deletes n characters from position i (fewer at the end of t).
void delete_chars(std::string& t, int i, int n);
void delete_char(std::string& t, int i);
// n characters from position i, at most 80.
std::string substring(std::string_view t, int i, int n);
// Position of the first c in t, 0 if none.
int position_of(char c, std::string_view t);
// Position of the first occurrence of s in t ignoring case, 0 if none.
int find_text(std::string_view s, std::string_view t);

// Blanks are spaces only.
std::string trim_right(std::string_view t);
std::string trim_left(std::string_view t);
std::string trim(std::string_view t);

// Form, cell and table names: equal ignoring case and trailing blanks.
bool equal_names(std::string_view a, std::string_view b);
// The first min(length a, length b) characters equal ignoring case;
// false if either text is empty. "S" matches "September".
bool prefix_match(std::string_view a, std::string_view b);

// Word starts for the line editor. next_word gives the start of the first
// word after position i, or (when there is none) the position after the
// text's end, at most n. previous_word gives the start of the word before
// position i, or 1.
int next_word(std::string_view t, int i, int n);
int previous_word(std::string_view t, int i);

}  // namespace orvek
