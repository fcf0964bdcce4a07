/*
 * Maps a code page 437 byte to one ASCII character by ranges.
 */
#include "ui/device/cp437.h"

namespace orvek {

char cp437_to_ascii(uint8_t byte) {
    if (byte >= 32 && byte < 127) return char(byte);
    if (byte == 0 || byte == 255) return ' ';
    // Tested before the corner range below, which also contains 0xBA, 0xC4 and 0xCD.
    if (byte == 0xB3 || byte == 0xBA) return '|';
    if (byte == 0xC4 || byte == 0xCD) return '-';
    if (byte >= 0xB4 && byte <= 0xDA) return '+';
    if ((byte >= 0xB0 && byte <= 0xB2) || (byte >= 0xDB && byte <= 0xDF)) return '#';
    return '?';
}

}  // namespace orvek
