/*
 * Builds character/scan pairs from two tables: rows of characters whose position gives the scan
 * code, and four scan codes for each extended key. The character, Ctrl+letter and Alt+letter
 * builders take their scan code from a search of the rows, while ext_key indexes the second table
 * directly, so that table must stay in ExtKey order. Nothing here keeps state.
 */
#include "ui/device/pc_keys.h"

#include <cstring>

namespace orvek {
namespace {

struct ScanRow {
    const char* chars;  // characters on the keys, in scan code order
    uint8_t first;      // scan code of the first key
};

// Unshifted and shifted rows of the US layout.
constexpr ScanRow kRows[] = {
    {"1234567890-=", 2},  {"!@#$%^&*()_+", 2},
    {"qwertyuiop[]", 16}, {"QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", 30}, {"ASDFGHJKL:\"~", 30},
    {"zxcvbnm,./", 44},   {"ZXCVBNM<>?", 44},
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct ExtScans {
    uint8_t plain, shift, ctrl, alt;
};

constexpr ExtScans kExt[] = {
    {72, 72, 141, 152},  // Up
    {80, 80, 145, 160},  // Down
    {75, 75, 115, 155},  // Left
    {77, 77, 116, 157},  // Right
    {71, 71, 119, 151},  // Home
    {79, 79, 117, 159},  // End
    {73, 73, 132, 153},  // PgUp
    {81, 81, 118, 161},  // PgDn
    {82, 82, 146, 162},  // Ins
    {83, 83, 147, 163},  // Del
    {59, 84, 94, 104},   {60, 85, 95, 105},  {61, 86, 96, 106}, {62, 87, 97, 107},
    {63, 88, 98, 108},   {64, 89, 99, 109},  {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112},  {68, 93, 103, 113},  // F1..F10
    {133, 135, 137, 139}, {134, 136, 138, 140},  // F11, F12
};

}  // namespace

uint8_t ascii_scan(char c) {
    if (c == ' ') return 57;
    if (c == '\\' || c == '|') return 43;
    for (const ScanRow& row : kRows) {
        const char* p = std::strchr(row.chars, c);
        // 'e' sits at offset 2 in the row starting at 16, so it gives 18. strchr also finds the
        // terminating zero, which is why character 0 is ruled out.
        if (c != 0 && p) return uint8_t(row.first + (p - row.chars));
    }
    return 0;
}

RawKey char_key(char c) { return RawKey{uint8_t(c), ascii_scan(c)}; }

RawKey ctrl_letter_key(char letter) {
    if (!is_letter(letter)) return {};
    // Setting bit 0x20 folds upper case to lower: 'A' (0x41) becomes 'a' (0x61).
    char lower = char(letter | 0x20);
    if (lower == 'c') return kBreakKey;
    return RawKey{uint8_t(lower - 'a' + 1), ascii_scan(lower)};
}

RawKey alt_letter_key(char letter) {
    if (!is_letter(letter)) return {};
    return RawKey{0, ascii_scan(char(letter | 0x20))};
}

RawKey ext_key(ExtKey key, int mods) {
    const ExtScans& s = kExt[int(key)];
    // F1 with Ctrl and Shift (mods 5) takes the ctrl column and gives 94.
    uint8_t scan = (mods & kModCtrl) ? s.ctrl : (mods & kModAlt) ? s.alt : (mods & kModShift) ? s.shift : s.plain;
    return RawKey{0, scan};
}

}  // namespace orvek
