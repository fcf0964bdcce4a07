// Code page 437 and Unicode: texts in the files and on the screen are PC
// character bytes; terminals, dumps and the batch export speak UTF-8.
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

// UTF-8 of a run of code page 437 bytes as the screen shows them.
std::string cp437_to_utf8(std::string_view bytes);

// UTF-8 of a text held in code page 437, for other programs: bytes below
// 128 are ASCII, control characters too (a line end stays a line end, as
// the code page itself has it; the glyphs are the screen's), the rest as
// cp437_to_utf8 gives them.
std::string cp437_text_to_utf8(std::string_view bytes);

// Back from UTF-8 (a name given on the command line): false, bytes left
// unspecified, when text is not valid UTF-8 or holds a character above
// ASCII that has no byte of its own from 128 up.
bool utf8_to_cp437_text(std::string_view text, std::string& bytes);

// Decodes one UTF-8 sequence at the start of s. Returns the bytes it takes:
// 0 when s holds only the beginning of a valid sequence (more is needed),
// otherwise at least 1, with ok false for an invalid byte or sequence.
size_t utf8_decode(std::string_view s, char32_t& ch, bool& ok);

}  // namespace orvek
