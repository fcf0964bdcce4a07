// The user preferences shared with the package's other programs, their text
// forms, and TELMIR.CFG: label "=" value lines, one per shown field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/user_io.h"

namespace orvek {

inline constexpr std::string_view kConfigFileName = "TELMIR.CFG";

// Field numbers, in form and file order.
enum PreferenceField {
    kPrefColour,
    kPrefUniqueCategory,
    kPrefDateFormat,
    kPrefOccasions,
    kPrefPlotSymbol,
    kPrefVerifyExit,
    kPrefRegisterLocation,
    kPrefTaxLocation,
    kPrefListLocation,
    kPrefDestination,
    kPrefPrinterType,
    kPrefResetString,
    kPrefIndent,
    kPrefPauseAfterFF,
    kPrefLinesPerPage,
    kPrefCrLf,
    kPref132Mode,
    kPref132On,
    kPref132Off,
    kPreferenceCount
};

enum PrintDestinationPref { kDestQuery = 0, kDestPrinter = 1, kDestFile = 2, kDestScreen = 3 };
enum PrinterType { kDaisyWheel = 1, kDotMatrix = 2, kCustomPrinter = 3, kUnknownPrinter = 4 };

struct Preferences {
    int colour_scheme = 0;
    bool unique_category = true;
    bool month_first = true;
    bool occasions = false;
    std::string plot_symbol_text = "<178>";
    uint8_t plot_symbol = 178;
    bool verify_exit = false;
    std::string register_location, tax_location, list_location;
    int destination = kDestPrinter;
    int printer_type = kDaisyWheel;
    std::string reset_text;  // as the user typed it, "<nnn>" and all
    int indent = 0;
    bool pause_after_ff = true;
    int lines_per_page = 60;
    bool send_cr = true, send_lf = true;
    bool mode_132 = false;
    std::string on_132_text, off_132_text;
    // The three printer strings as bytes to send (see translate_printer_string).
    std::string reset_bytes, on_132_bytes, off_132_bytes;
};

const char* preference_label(int field);
int preference_max_length(int field);

// 11 fields, or 17 / 19 with a custom printer (19 when 132-col mode is on).
int shown_field_count(const Preferences& prefs);

// The text shown in the field and written to TELMIR.CFG.
std::string preference_text(const Preferences& prefs, int field);

// Stores a field's value from its text form; warnings of the parse itself go
// to io. A choice field takes any text (one that names no choice gives its
// default); false when a location, a number or a text of more than the
// field's length is refused (the value stays).
bool parse_preference(Preferences& prefs, int field, std::string_view text, UserIo& io);

// Everything up to the first "=" goes, then "<nnn>" (0..255) becomes byte nnn.
std::string translate_printer_string(std::string_view text);

// The printer type's fixed settings, then the byte strings translated.
void apply_printer_defaults(Preferences& prefs);

// The plotting symbol's text for a symbol character.
std::string plot_symbol_text_for(uint8_t symbol);

// After loading and after the form: printer defaults, the plotting symbol
// character, trimmed locations.
void apply_preferences(Preferences& prefs);

// The values reset before every load; the others keep what they hold.
void reset_for_load(Preferences& prefs);

// Reads TELMIR.CFG's bytes into prefs (after reset_for_load, before apply).
// Lines are cut after 79 characters; empty lines, lines that match no label
// and values a field does not take are passed over without a word, as the
// package's other programs write and read the same file.
void read_config_text(Preferences& prefs, std::string_view bytes, UserIo& io);
// The file's bytes for the shown fields, CR LF line ends.
std::string config_text(const Preferences& prefs);

// Resets, reads directory + TELMIR.CFG when it is there, applies.
void load_preferences(Preferences& prefs, UserIo& io, std::string directory = {});
// false after "Unable to open TELMIR.CFG file for updating." or a failed write.
bool save_preferences(const Preferences& prefs, UserIo& io, std::string directory = {});

// The three file-location fields' check: empty, or an existing folder.
bool location_acceptable(std::string_view text);

}  // namespace orvek
