/*
 * Turns script text into the list of items that the headless device plays. parse_key_script walks
 * the text once: a name in angle brackets goes to named_item, while any other character becomes a
 * key of its own. Mouse reports written as sgr: pass through the terminal's decoder, so scripts
 * and real terminals share one reading of them. The first error stops the parse with its line and
 * column.
 */
#include "ui/device/key_script.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "ui/device/cp437.h"
#include "ui/device/pc_keys.h"
#include "ui/device/term_input.h"

namespace orvek {
namespace {

struct NamedKey {
    const char* name;  // lower case
    RawKey key;
};

// Compared as whole names before modifiers are split off, so "s-tab" and "c-bs" need their own
// entries; "tab" is not among the names that take a prefix.
constexpr NamedKey kNames[] = {
    {"enter", kEnterKey},
    {"esc", kEscKey},
    {"tab", kTabKey},
    {"s-tab", kShiftTabKey},
    {"bs", kBackspaceKey},
    {"c-bs", kCtrlBackspaceKey},
    {"c-prtsc", RawKey{0, 114}},
    {"c-break", kBreakKey},
    {"lt", RawKey{'<', 51}},
    {"space", RawKey{' ', 57}},
};

struct NamedExt {
    const char* name;
    ExtKey key;
};

// These names also accept one of the prefixes s-, c- and a-.
constexpr NamedExt kExtNames[] = {
    {"up", ExtKey::kUp},     {"down", ExtKey::kDown}, {"left", ExtKey::kLeft}, {"right", ExtKey::kRight},
    {"home", ExtKey::kHome}, {"end", ExtKey::kEnd},   {"pgup", ExtKey::kPgUp}, {"pgdn", ExtKey::kPgDn},
    {"ins", ExtKey::kIns},   {"del", ExtKey::kDel},
};

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower on a negative char is undefined.
    for (char& c : out) c = char(std::tolower(uint8_t(c)));
    return out;
}

// "f1".."f12" -> the ExtKey.
bool function_key(std::string_view name, ExtKey& key) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'f') return false;
    int n = 0;
    for (char c : name.substr(1)) {
        if (!std::isdigit(uint8_t(c))) return false;
        n = n * 10 + (c - '0');
    }
    // A leading zero is refused, so "f01" is unknown although its number would fit.
    if (name[1] == '0' || n < 1 || n > 12) return false;
    // Relies on ExtKey numbering F1 to F12 consecutively: "f12" is kF1 + 11.
    key = ExtKey(int(ExtKey::kF1) + n - 1);
    return true;
}

bool parse_int(std::string_view s, int& value) {
    // Four digits at most keep the value within 9999, so the sum below cannot overflow.
    if (s.empty() || s.size() > 4) return false;
    value = 0;
    for (char c : s) {
        if (!std::isdigit(uint8_t(c))) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// "ROW,COL" of a click, on the screen.
bool parse_cell(std::string_view s, int& row, int& col) {
    size_t comma = s.find(',');
    if (comma == std::string_view::npos) return false;
    auto trim = [](std::string_view t) {
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        return t;
    };
    // Blanks around either number are allowed: "5, 12" gives row 5, column 12. row and col may
    // already be changed when this returns false.
    return parse_int(trim(s.substr(0, comma)), row) && parse_int(trim(s.substr(comma + 1)), col) && row >= 1 &&
           row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

// "B;X;YM" or "B;X;Ym": the body of an SGR mouse report, read by the
// terminal's own decoder. A press or release of the left or right button,
// or a step of the wheel up or down, inside the screen; motion, the middle
// button and the sideways wheel are refused.
bool sgr_item(std::string_view body, ScriptItem& item) {
    TermDecoder decoder;
    // The prefix completes the escape sequence: "0;10;5M" is a left press at column 10, row 5, and
    // the same with m is its release.
    decoder.feed("\x1b[<" + std::string(body));
    TermEvent ev;
    // The body must make exactly one event; a second event or an unfinished sequence after it
    // refuses the item.
    if (!decoder.next(ev) || decoder.next(ev) || decoder.incomplete()) return false;
    if (ev.kind != TermEvent::kMouse || ev.motion) return false;
    if (ev.row < 1 || ev.row > kScreenRows || ev.col < 1 || ev.col > kScreenCols) return false;
    if (ev.wheel) {
        if (ev.button > 1) return false;
        item.kind = ScriptItem::kWheel;
        item.wheel = ev.button == 0 ? -1 : 1;
        item.row = ev.row;
        item.col = ev.col;
        return true;
    }
    if (ev.button != 0 && ev.button != 2) return false;
    item.kind = ev.press ? ScriptItem::kPress : ScriptItem::kRelease;
    // The report's button numbers 0 and 2 become the mouse bits 1 (left) and 2 (right).
    item.buttons = ev.button == 0 ? 1 : 2;
    item.row = ev.row;
    item.col = ev.col;
    return true;
}

// Fills item from the name between the brackets (as written); false if unknown.
bool named_item(std::string_view written, ScriptItem& item) {
    std::string name = lower(written);
    // A key is assumed until a later branch sets another kind. On a false return the item may be
    // partly filled and must be dropped, as parse_key_script does.
    item.kind = ScriptItem::kKey;
    for (const NamedKey& k : kNames) {
        if (name == k.name) {
            item.key = k.key;
            return true;
        }
    }
    if (name == "snap") {
        item.kind = ScriptItem::kSnap;
        return true;
    }
    if (name.rfind("sgr:", 0) == 0) return sgr_item(written.substr(4), item);  // M and m differ
    if (name.rfind("click:", 0) == 0) {
        item.kind = ScriptItem::kClick;
        item.buttons = 1;
        return parse_cell(std::string_view(name).substr(6), item.row, item.col);
    }
    for (auto [prefix, step] : {std::pair{"wheel-up:", -1}, std::pair{"wheel-down:", 1}}) {
        std::string_view p(prefix);
        if (name.rfind(p, 0) == 0) {
            item.kind = ScriptItem::kWheel;
            item.wheel = step;
            return parse_cell(std::string_view(name).substr(p.size()), item.row, item.col);
        }
    }
    for (auto [prefix, kind] : {std::pair{"press:", ScriptItem::kPress}, std::pair{"release:", ScriptItem::kRelease}}) {
        std::string_view p(prefix);
        if (name.rfind(p, 0) == 0) {
            item.kind = kind;
            item.buttons = 1;
            return parse_cell(std::string_view(name).substr(p.size()), item.row, item.col);
        }
    }
    if (name == "rclick" || name.rfind("rclick:", 0) == 0) {
        item.kind = ScriptItem::kClick;
        item.buttons = 2;
        // A bare <rclick> needs no cell, and row and col are left as they were.
        return name == "rclick" || parse_cell(std::string_view(name).substr(7), item.row, item.col);
    }
    int mods = 0;
    std::string_view rest = name;
    // One modifier at most: "c-f5" leaves "f5" with Ctrl, while "s-c-up" leaves "c-up", which
    // matches nothing below.
    if (rest.size() > 2 && rest[1] == '-') {
        if (rest[0] == 's') mods = kModShift;
        else if (rest[0] == 'c') mods = kModCtrl;
        else if (rest[0] == 'a') mods = kModAlt;
        else return false;
        rest.remove_prefix(2);
    }
    ExtKey ext;
    if (function_key(rest, ext)) {
        item.key = ext_key(ext, mods);
        return true;
    }
    for (const NamedExt& e : kExtNames) {
        if (rest == e.name) {
            item.key = ext_key(e.key, mods);
            return true;
        }
    }
    // A single letter needs c- or a-. Plain letters are written without brackets, and since names
    // are lowered first, <C-A> equals <c-a>.
    if (rest.size() == 1 && std::isalpha(uint8_t(rest[0]))) {
        if (mods == kModCtrl) item.key = ctrl_letter_key(rest[0]);
        else if (mods == kModAlt) item.key = alt_letter_key(rest[0]);
        else return false;
        return true;
    }
    return false;
}

std::string where(int line, int column) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

}  // namespace

// Items are appended as they are read, so after a failure the vector still holds those before the
// error; callers pass a local one and discard it.
bool parse_key_script(std::string_view text, std::vector<ScriptItem>& items, std::string& error) {
    int line = 1, column = 1;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // Line breaks only lay out the script; the key itself is written <Enter>.
        if (c == '\n') {
            ++line;
            column = 1;
            ++i;
            continue;
        }
        // Skipped without counting a column, so both styles of line ending give the same items and
        // positions.
        if (c == '\r') {
            ++i;
            continue;
        }
        ScriptItem item;
        item.line = line;
        item.column = column;
        if (c == '<') {
            size_t close = text.find('>', i + 1);
            size_t eol = text.find('\n', i + 1);
            // The closing bracket must stand on the same line; otherwise a forgotten one would
            // swallow text up to a later name.
            if (close == std::string_view::npos || (eol != std::string_view::npos && eol < close)) {
                error = where(line, column) + "\"<\" without a closing \">\" (write <lt> for a literal \"<\")";
                return false;
            }
            std::string_view name = text.substr(i + 1, close - i - 1);
            if (!named_item(name, item)) {
                error = where(line, column) + "unknown key name <" + std::string(name) + ">";
                return false;
            }
            items.push_back(item);
            // Columns count characters; names are ASCII in any valid script.
            column += int(close - i + 1);
            // For <up> at offset 0, close is 3, so both the offset and the column move on by 4.
            i = close + 1;
            continue;
        }
        char32_t ch;
        bool ok;
        size_t len = utf8_decode(text.substr(i), ch, ok);
        if (!ok) {
            error = where(line, column) + "not valid UTF-8";
            return false;
        }
        // Tabs are refused here too, not taken as blanks.
        if (ch < 32 || ch == 127) {
            error = where(line, column) + "control character " + std::to_string(unsigned(ch)) +
                    " (use a key name such as <Tab>)";
            return false;
        }
        if (ch < 128) {
            item.key = char_key(char(ch));
        } else {
            uint8_t byte;
            // Results below 128 are refused, so a non-ASCII character cannot turn into an ASCII or
            // control byte.
            if (!unicode_to_cp437(ch, byte) || byte < 128) {
                std::string shown;
                utf8_append(shown, ch);
                error = where(line, column) + "character " + shown + " is not in code page 437";
                return false;
            }
            // The key carries its character alone, with scan code 0.
            item.key = RawKey{byte, 0};
        }
        items.push_back(item);
        // One column per character, however many bytes it took: a two-byte letter moves i by 2 and
        // column by 1.
        ++column;
        i += len;
    }
    return true;
}

}  // namespace orvek
