// Code page 437 and Unicode: the screen holds PC character bytes, terminals
// and dumps speak UTF-8. Both backends share these tables.
#pragma once


#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvek {

// The character a code page 437 byte shows. Byte 0 shows as a blank; bytes
// 1..31 and 127 are the PC's glyphs (smileys, arrows, house), not controls.
char32_t cp437_to_unicode(uint8_t byte);

// The code page 437 byte for a Unicode character, if there is one. A few
// look-alikes map too (Greek beta to sharp s, micro sign, ohm sign).
bool unicode_to_cp437(char32_t ch, uint8_t& byte);

// Appends the UTF-8 form of ch (invalid code points become U+FFFD).
void utf8_append(std::string& out, char32_t ch);

// UTF-8 of a run of code page 437 bytes.
std::string cp437_to_utf8(std::string_view bytes);

// Decodes one UTF-8 sequence at the start of s. Returns the bytes it takes:
// 0 when s holds only the beginning of a valid sequence (more is needed),
// otherwise at least 1, with ok false for an invalid byte or sequence.
size_t utf8_decode(std::string_view s, char32_t& ch, bool& ok);

}  // namespace orvek

namespace orvek {

// A plain ASCII stand-in for terminals that cannot show UTF-8: lines and
// corners as - | +, shades and blocks as #, other non-ASCII as ?.
char cp437_to_ascii(uint8_t byte);

}  // namespace orvek
