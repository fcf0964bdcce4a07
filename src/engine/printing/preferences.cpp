/*
 * Turns the preferences into lines of "label=value" text and back, and loads and saves them as the
 * configuration file. One table, indexed by field number, gives the labels and length limits to
 * both directions. Loading sets fallback values, parses each line it recognises, then derives the
 * printer's control bytes and the plotting symbol from their texts. The printer type governs
 * several other fields: after a change to it or to a field that depends on it, the defaults for
 * the type are applied again and can overrule what was just parsed.
 */
#include "printing/preferences.h"

#include <algorithm>
#include <cctype>

#include "util/file_places.h"
#include "platform/files.h"
#include "util/text.h"

namespace orvek {

namespace {

struct FieldInfo {
    const char* label;
    int max_length;
};

// Indexed by the kPref numbers, so the order here must follow theirs. It is also the order of the
// lines in the saved file, where the printer type has to come before the fields that its defaults
// would overwrite.
constexpr FieldInfo kFields[kPreferenceCount] = {
    {"Color Choice", 15},
    {"Force unique category", 3},
    {"Date Format", 11},
    {"Automatic Occasions", 3},
    {"Plotting symbol", 5},
    {"Verify exit-to-system", 3},
    {"Register file location", 39},
    {"Tax file location", 39},
    {"List files location", 39},
    {"Printout destination", 15},
    {"Printer type", 12},
    {"Reset String", 50},
    {"Indent Columns", 2},
    {"Pause after <FF>", 3},
    {"Lines per page", 3},
    {"CR / LF combination", 11},
    {"132-col Mode", 3},
    {"132-col on string", 50},
    {"132-col off string", 50},
};

// The longest line the table allows fits: "132-col off string" is 18 characters, with "=" and a
// value of 50 that makes 69.
constexpr int kConfigLineLimit = 79;

// "No " is padded to the width of "Yes"; parsing trims it and looks at the first letter alone.
const char* yes_no_text(bool yes) { return yes ? "Yes" : "No "; }

char first_upper(std::string_view t) { return t.empty() ? '\0' : upper_char(t.front()); }

// Yes when the text begins with Y or T, No for anything else.
bool parse_yes_no(std::string_view t) {
    const char c = first_upper(t);
    return c == 'Y' || c == 'T';
}

// A whole number of at most max_digits digits, no sign.
bool parse_count(std::string_view t, int max_digits, int& value) {
    // The length is checked before any arithmetic, so v cannot overflow: three digits give 999 at
    // most. On failure value keeps what it had.
    if (t.empty() || int(t.size()) > max_digits) return false;
    int v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
    return find_text(part, text) > 0;
}

// Null for a field that is not a location; parse_preference dereferences the result only under the
// three location cases.
std::string* location_of(Preferences& p, int field) {
    switch (field) {
    case kPrefRegisterLocation: return &p.register_location;
    case kPrefTaxLocation: return &p.tax_location;
    case kPrefListLocation: return &p.list_location;
    default: return nullptr;
    }
}

std::string* printer_string_of(Preferences& p, int field) {
    switch (field) {
    case kPrefResetString: return &p.reset_text;
    case kPref132On: return &p.on_132_text;
    case kPref132Off: return &p.off_132_text;
    default: return nullptr;
    }
}

// The field whose label the line begins with, over the shorter of the two,
// trying the field after the last one matched first.
int field_for_line(std::string_view key, int last) {
    // An empty key would fit every label, since the comparison runs over the shorter text.
    if (key.empty()) return -1;
    for (int k = 1; k <= kPreferenceCount; ++k) {
        // With last at -1 the search starts at field 0; the field matched last is tried after all
        // the others. This settles shortened labels: a bare "132-col" after the "132-col Mode"
        // line finds "132-col on string" rather than the mode again.
        const int f = (last + k) % kPreferenceCount;
        if (prefix_match(key, kFields[f].label)) return f;
    }
    return -1;
}

}  // namespace

const char* preference_label(int field) {
    return field >= 0 && field < kPreferenceCount ? kFields[field].label : "";
}

int preference_max_length(int field) {
    return field >= 0 && field < kPreferenceCount ? kFields[field].max_length : 0;
}

// The fields shown are always a leading run of the table. Those after the printer type count only
// for a custom printer, and the last two only when its 132-column mode is on. config_text saves
// the same run, so hidden fields never reach the file.
int shown_field_count(const Preferences& p) {
    if (p.printer_type != kCustomPrinter) return kPrefPrinterType + 1;
    return p.mode_132 ? kPreferenceCount : kPref132Mode + 1;
}

std::string plot_symbol_text_for(uint8_t symbol) {
    // The space and the codes above 125 are written as numbers: 32 gives "<32>" and 126 gives
    // "<126>", while 42 gives "*". translate_printer_string turns either form back into the byte.
    if (symbol <= 32 || symbol > 125) return "<" + std::to_string(symbol) + ">";
    return std::string(1, char(symbol));
}

// The saved file holds these texts, so a reworded choice must still begin the way parse_preference
// expects: the colour with its digit, the destination with P, F or S.
std::string preference_text(const Preferences& p, int field) {
    switch (field) {
    case kPrefColour: {
        static const char* const names[] = {"0 - Monochrome", "1 - Color Set 1", "2 - Color Set 2",
                                            "3 - Color Set 3"};
        return names[std::clamp(p.colour_scheme, 0, 3)];
    }
    case kPrefUniqueCategory: return yes_no_text(p.unique_category);
    case kPrefDateFormat: return p.month_first ? "Month first" : "Day first";
    case kPrefOccasions: return yes_no_text(p.occasions);
    case kPrefPlotSymbol: return p.plot_symbol_text;
    case kPrefVerifyExit: return yes_no_text(p.verify_exit);
    case kPrefRegisterLocation: return p.register_location;
    case kPrefTaxLocation: return p.tax_location;
    case kPrefListLocation: return p.list_location;
    case kPrefDestination: {
        static const char* const names[] = {"Query each time", "Printer", "File", "Screen"};
        return names[std::clamp(p.destination, 0, 3)];
    }
    case kPrefPrinterType: {
        static const char* const names[] = {"Daisy Wheel", "Dot Matrix", "Custom", "Unknown"};
        // Printer types are numbered from 1, hence the step down after the clamp.
        return names[std::clamp(p.printer_type, 1, 4) - 1];
    }
    case kPrefResetString: return p.reset_text;
    case kPrefIndent: return std::to_string(p.indent);
    case kPrefPauseAfterFF: return yes_no_text(p.pause_after_ff);
    case kPrefLinesPerPage: return std::to_string(p.lines_per_page);
    case kPrefCrLf: {
        std::string t;
        if (p.send_cr) t += "<CR>";
        if (p.send_cr && p.send_lf) t += " & ";
        if (p.send_lf) t += "<LF>";
        return t;
    }
    case kPref132Mode: return yes_no_text(p.mode_132);
    case kPref132On: return p.on_132_text;
    case kPref132Off: return p.off_132_text;
    default: return {};
    }
}

// An empty location is allowed. Any other is looked up on the disk, so the answer can change
// between two runs.
bool location_acceptable(std::string_view text) {
    const std::string t = trim(text);
    return t.empty() || directory_exists(t);
}

// False means the text was refused and the field keeps its old value. The yes/no and choice fields
// refuse nothing; odd text falls to a default there.
bool parse_preference(Preferences& p, int field, std::string_view raw, UserIo& io) {
    const std::string t = trim(raw);
    switch (field) {
    // The choices map every other text to their first value: the file may
    // come from another of the package's programs.
    case kPrefColour: {
        const char c = t.empty() ? '\0' : t.front();
        // "2 - Color Set 2" gives 2 by its first character; "7" or an empty text gives 0.
        p.colour_scheme = c >= '1' && c <= '3' ? c - '0' : 0;
        return true;
    }
    case kPrefUniqueCategory: p.unique_category = parse_yes_no(t); return true;
    case kPrefOccasions: p.occasions = parse_yes_no(t); return true;
    case kPrefVerifyExit: p.verify_exit = parse_yes_no(t); return true;
    case kPrefPauseAfterFF: p.pause_after_ff = parse_yes_no(t); return true;
    case kPref132Mode:
        p.mode_132 = parse_yes_no(t);
        // Only a custom printer keeps the answer just parsed; for the other types this call sets
        // the mode back to the type's own.
        apply_printer_defaults(p);
        return true;
    case kPrefDateFormat:
        p.month_first = first_upper(t) != 'D';
        return true;
    case kPrefPlotSymbol:
        if (int(t.size()) > kFields[field].max_length) return false;
        // Only a warning: "ab" is still stored, and apply_preferences then takes its first
        // character, "a".
        if (t.size() >= 2 && t.front() != '<')
            io.warning("Plotting symbol should be either a single character or a number surrounded by <>.");
        p.plot_symbol_text = t;
        return true;
    case kPrefRegisterLocation:
    case kPrefTaxLocation:
    case kPrefListLocation: {
        std::string& place = *location_of(p, field);
        // An unchanged location passes without a look at the disk, even if its folder has gone
        // since.
        if (t == place) return true;
        if (int(t.size()) > kFields[field].max_length || !location_acceptable(t)) return false;
        place = t;
        return true;
    }
    case kPrefDestination: {
        int d;
        switch (first_upper(t)) {
        case 'P': d = kDestPrinter; break;
        case 'F': d = kDestFile; break;
        case 'S': d = kDestScreen; break;
        default: d = kDestQuery; break;
        }
        p.destination = d;
        apply_printer_defaults(p);
        return true;
    }
    case kPrefPrinterType:
        // "D" alone fits both Dot Matrix and Daisy Wheel, so the order of these tests decides for
        // Dot Matrix.
        if (prefix_match(t, "Dot Matrix"))
            p.printer_type = kDotMatrix;
        else if (prefix_match(t, "Daisy Wheel"))
            p.printer_type = kDaisyWheel;
        else if (prefix_match(t, "Custom"))
            p.printer_type = kCustomPrinter;
        else
            p.printer_type = kUnknownPrinter;
        // An unknown type does not last: the defaults turn it into a daisy wheel.
        apply_printer_defaults(p);
        return true;
    case kPrefResetString:
    case kPref132On:
    case kPref132Off:
        if (int(t.size()) > kFields[field].max_length) return false;
        *printer_string_of(p, field) = t;
        // Remakes the bytes from the new text. For a dot matrix printer the fixed strings first
        // replace what was stored above.
        apply_printer_defaults(p);
        return true;
    case kPrefIndent: return parse_count(t, kFields[field].max_length, p.indent);
    case kPrefLinesPerPage: return parse_count(t, kFields[field].max_length, p.lines_per_page);
    case kPrefCrLf:
        p.send_lf = contains_ignoring_case(t, "LF");
        p.send_cr = contains_ignoring_case(t, "CR");
        // With neither mark found both are switched on, so a line end is never empty.
        if (!p.send_lf && !p.send_cr) {
            io.warning("Printer new-line must be marked by at least a <CR> or <LF>.");
            p.send_lf = p.send_cr = true;
        }
        return true;
    default: return false;
    }
}

// Makes the bytes to send from their typed form: "<27>E" becomes byte 27 followed by "E". Anything
// up to the first "=" is left out, and brackets that do not hold a byte value are copied as they
// stand.
std::string translate_printer_string(std::string_view text) {
    const size_t eq = text.find('=');
    const std::string t = trim(eq == std::string_view::npos ? text : text.substr(eq + 1));
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '<') {
            const size_t close = t.find('>', i + 1);
            // Lets through one to three characters between the brackets, which also keeps v at 999
            // or less. "<>" and "<0027>" fail here, "<300>" at the test against 255.
            if (close != std::string::npos && close - i <= 4 && close > i + 1) {
                int v = 0;
                bool digits = true;
                for (size_t k = i + 1; k < close; ++k) {
                    if (t[k] < '0' || t[k] > '9') digits = false;
                    else v = v * 10 + (t[k] - '0');
                }
                if (digits && v <= 255) {
                    out.push_back(char(uint8_t(v)));
                    // The loop's own increment then steps past the ">".
                    i = close;
                    continue;
                }
            }
        }
        out.push_back(t[i]);
    }
    return out;
}

// Can be called any number of times with the same result. A custom printer keeps its settings, and
// a daisy wheel keeps its strings but loses 132-column mode.
void apply_printer_defaults(Preferences& p) {
    switch (p.printer_type) {
    case kDotMatrix:
        p.pause_after_ff = false;
        p.lines_per_page = 60;
        p.mode_132 = true;
        p.on_132_text = "<15>";
        p.off_132_text = "<18>";
        p.reset_text.clear();
        break;
    case kCustomPrinter:
        break;
    default:
        p.printer_type = kDaisyWheel;
        p.pause_after_ff = true;
        p.lines_per_page = 60;
        p.mode_132 = false;
        break;
    }
    // Needed for every type: the byte strings are derived from the texts and would go stale
    // without this.
    p.reset_bytes = translate_printer_string(p.reset_text);
    p.on_132_bytes = translate_printer_string(p.on_132_text);
    p.off_132_bytes = translate_printer_string(p.off_132_text);
}

void apply_preferences(Preferences& p) {
    apply_printer_defaults(p);
    const std::string symbol = translate_printer_string(p.plot_symbol_text);
    // An empty text leaves the symbol as it was.
    if (!symbol.empty()) p.plot_symbol = uint8_t(symbol.front());
    p.register_location = trim(p.register_location);
    p.tax_location = trim(p.tax_location);
    p.list_location = trim(p.list_location);
}

// Sets what holds when the file is missing or lacks a line. Fields not named here, such as the
// colour scheme, the printer type and the CR and LF flags, keep the caller's values.
void reset_for_load(Preferences& p) {
    p.occasions = false;
    p.indent = 0;
    p.lines_per_page = 60;
    p.destination = kDestPrinter;
    // Built from the current symbol, so that without a line in the file apply_preferences arrives
    // at the same symbol again.
    p.plot_symbol_text = plot_symbol_text_for(p.plot_symbol);
    p.reset_text.clear();
    p.register_location.clear();
    p.tax_location.clear();
    p.list_location.clear();
}

void read_config_text(Preferences& p, std::string_view bytes, UserIo& io) {
    int last = -1;
    size_t at = 0;
    while (at < bytes.size()) {
        // Lines end in CR; LF characters are left out wherever they stand.
        size_t end = bytes.find('\r', at);
        // A last line without a CR still counts; at then passes the end and stops the loop.
        if (end == std::string_view::npos) end = bytes.size();
        std::string line;
        for (char c : bytes.substr(at, end - at))
            if (c != '\n') line.push_back(c);
        at = end + 1;
        if (int(line.size()) > kConfigLineLimit) line.resize(kConfigLineLimit);
        if (trim(line).empty()) continue;
        const size_t eq = line.find('=');
        const int field = field_for_line(trim(line.substr(0, eq)), last);
        if (field < 0) continue;
        // A line with a known label but no "=" changes no value, yet it still moves the starting
        // point for the next search.
        last = field;
        // The result is dropped on purpose of loading on: a refused value, such as a folder that
        // no longer exists, leaves the field as it stood.
        if (eq != std::string::npos) parse_preference(p, field, line.substr(eq + 1), io);
    }
}

std::string config_text(const Preferences& p) {
    std::string out;
    const int shown = shown_field_count(p);
    for (int f = 0; f < shown; ++f) {
        out += kFields[f].label;
        out += '=';
        out += preference_text(p, f);
        out += "\r\n";
    }
    return out;
}

void load_preferences(Preferences& p, UserIo& io, std::string directory) {
    reset_for_load(p);
    FileRequest request;
    request.name = std::string(kConfigFileName);
    request.directory = std::move(directory);
    request.accept_read_only = true;
    FileOutcome found = io.locate_file(request);
    if (found.not_regular) io.error(not_regular_file_text(kConfigFileName));
    if (found.outcome == kFileOpened && found.handle.is_open()) {
        std::string bytes;
        char buffer[4096];
        // A preferences file is a few hundred bytes; anything past this is not one.
        constexpr size_t kReadLimit = 64 * 1024;
        for (;;) {
            const int64_t n = file_read(found.handle, buffer, sizeof buffer);
            // A read error ends the loop just as the end of the file does, and what came before it
            // is still parsed.
            if (n <= 0) break;
            bytes.append(buffer, size_t(n));
            if (bytes.size() > kReadLimit) break;
        }
        file_close(found.handle);
        read_config_text(p, bytes, io);
    }
    // Runs even when no file was found, since the printer bytes must be derived in that case too.
    apply_preferences(p);
}

bool save_preferences(const Preferences& p, UserIo& io, std::string directory) {
    FileRequest request;
    request.name = std::string(kConfigFileName);
    request.directory = std::move(directory);
    request.replace = true;
    request.append = true;  // with replace: a missing file is created, not asked about
    FileOutcome out = io.locate_file(request);
    if (out.outcome != kFileOpened || !out.handle.is_open() || !out.writable) {
        // The file may have been opened without being writable; the handle is still this
        // function's to close.
        if (out.handle.is_open()) file_close(out.handle);
        io.error("Unable to open TELMIR.CFG file for updating.");
        return false;
    }
    const std::string text = config_text(p);
    const bool written = file_write(out.handle, text.data(), int64_t(text.size())) == int64_t(text.size());
    // Closed before either result is tested, so a short write does not leave the file open.
    const bool closed = file_close(out.handle);
    if (!written || !closed) {
        io.error("Unable to open TELMIR.CFG file for updating.");
        return false;
    }
    return true;
}

}  // namespace orvek
