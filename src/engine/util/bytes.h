// Little-endian integers in file images.
#pragma once

#include <cstdint>

namespace orvek {

// Reads and writes 16- and 32-bit integers byte by byte, lowest byte first, so the result does not
// depend on the machine's own byte order.
inline int16_t get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

inline int32_t get32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

inline void put16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void put32(uint8_t* p, int64_t v) {
    // The unsigned cast keeps the low 32 bits; -1 writes four 0xFF bytes.
    uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(u >> (8 * k));
}

}  // namespace orvek
