/*
 * Turns raw terminal bytes into key and mouse events. Fed bytes join a pending buffer, which is
 * decoded one item at a time from the front; finished events queue up until they are taken, and an
 * unfinished sequence stays in the buffer for later bytes. The first byte of an item selects the
 * escape, printable, control or UTF-8 branch, and complete escape sequences go on to the CSI or
 * SS3 interpreter. Expiring sets the final flag, which settles whatever is waiting, so the buffer
 * is empty afterwards.
 */
#include "ui/device/term_input.h"

#include <vector>

#include "ui/device/cp437.h"
#include "ui/device/pc_keys.h"

namespace orvek {
namespace {

// Longest escape sequence kept while waiting for its end; longer ones are junk.
constexpr size_t kMaxSequence = 64;

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

TermEvent key_event(RawKey key) {
    TermEvent ev;
    ev.kind = TermEvent::kKey;
    ev.key = key;
    return ev;
}

// Alt+digit, Alt+- and Alt+= as a PC reports them; {0, 0} for other characters.
RawKey alt_digit_key(int c) {
    // '1' gives scan code 120 and '9' gives 128; '0' comes after '9', as on the keyboard.
    if (c >= '1' && c <= '9') return RawKey{0, uint8_t(120 + c - '1')};
    if (c == '0') return RawKey{0, 129};
    if (c == '-') return RawKey{0, 130};
    if (c == '=') return RawKey{0, 131};
    return {};
}

// Ctrl with a punctuation key that has a control character of its own.
constexpr struct {
    char c;
    RawKey key;
} kCtrlPunctKeys[] = {
    {'[', {27, 26}}, {'{', {27, 26}}, {'\\', {28, 43}}, {'|', {28, 43}}, {']', {29, 27}}, {'}', {29, 27}},
    {'6', {30, 7}},  {'^', {30, 7}},  {'-', {31, 12}},  {'_', {31, 12}}, {'2', {0, 3}},   {'@', {0, 3}},
};

RawKey ctrl_punct_key(int c) {
    // Both characters of a key are listed, so it matches with or without Shift.
    for (const auto& row : kCtrlPunctKeys)
        if (row.c == c) return row.key;
    return {};
}

// A character code with modifiers (from modifyOtherKeys or CSI u).
bool modified_key(long code, int mods, TermEvent& ev) {
    bool ctrl = mods & kModCtrl, alt = mods & kModAlt, shift = mods & kModShift;
    RawKey key{};
    if (code == 13) {
        key = ctrl ? RawKey{10, 28} : alt ? RawKey{0, 28} : kEnterKey;
    } else if (code == 9) {
        // Shift is tested first, so Ctrl+Shift+Tab is reported as Shift+Tab.
        key = shift ? kShiftTabKey : ctrl ? RawKey{0, 148} : kTabKey;
    } else if (code == 27) {
        key = kEscKey;
    } else if (code == 127 || code == 8) {
        key = ctrl ? kCtrlBackspaceKey : alt ? RawKey{0, 14} : kBackspaceKey;
    } else if (code < 128 && is_letter(int(code))) {
        char c = char(code);
        // Ctrl wins over Alt here too. Code 109 with Ctrl gives {13, 50}, which its scan code
        // tells apart from Enter's {13, 28}; code 97 with Shift alone becomes 'A'.
        if (ctrl) key = ctrl_letter_key(c);
        else if (alt) key = alt_letter_key(c);
        else key = char_key(shift && c >= 'a' ? char(c - 32) : c);
    } else if (code >= 32 && code < 127) {
        if (ctrl) key = ctrl_punct_key(int(code));
        else if (alt) key = alt_digit_key(int(code));
        else key = char_key(char(code));
        // The Ctrl and Alt lookups return {0, 0} when there is no such key. Ctrl+2 is {0, 3} and
        // passes, because its scan code is set.
        if (key.ch == 0 && key.scan == 0) return false;
    } else if (code >= 128 && code <= 0x10FFFF && !ctrl && !alt) {
        uint8_t byte;
        // A result below 128 is refused, so it cannot pass for an ASCII or control character.
        if (!unicode_to_cp437(char32_t(code), byte) || byte < 128) return false;
        key = RawKey{byte, 0};
    } else {
        return false;
    }
    ev = key_event(key);
    return true;
}

// Parameters of a CSI sequence: numbers split by ';' (of ':' groups only the
// first number counts); -1 where a number is left out.
std::vector<long> parse_params(std::string_view p) {
    // "27;5;109" gives {27, 5, 109}, "1:3;;5" gives {1, -1, 5}, and empty text gives {-1}, so the
    // result has at least one element.
    std::vector<long> out;
    long value = -1;
    bool skipping = false;
    for (char c : p) {
        if (c == ';') {
            out.push_back(value);
            value = -1;
            skipping = false;
        } else if (c == ':') {
            skipping = true;
        } else if (c >= '0' && c <= '9' && !skipping) {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            // The cap keeps the next step in range even for a 32-bit long: 134217727 * 10 + 9 is
            // still below 2^31.
            if (value > 0x7FFFFFF) value = 0x7FFFFFF;
        }
    }
    out.push_back(value);
    return out;
}

// The default covers both a list that is too short and a number left out.
long param(const std::vector<long>& p, size_t i, long dflt) {
    return i < p.size() && p[i] >= 0 ? p[i] : dflt;
}

int mods_of(const std::vector<long>& p, size_t i) {
    long m = param(p, i, 1);
    // The parameter is one more than the modifier bits: 5 means 4 (Ctrl), 6 means 5 (Ctrl and
    // Shift). Values outside 1..256 count as no modifiers.
    return m >= 1 && m <= 256 ? int(m - 1) : 0;
}

// Final bytes shared by CSI and SS3: cursor keys, Home/End, F1..F4.
bool cursor_final(char final, ExtKey& key) {
    switch (final) {
        case 'A': key = ExtKey::kUp; return true;
        case 'B': key = ExtKey::kDown; return true;
        case 'C': key = ExtKey::kRight; return true;
        case 'D': key = ExtKey::kLeft; return true;
        case 'H': key = ExtKey::kHome; return true;
        case 'F': key = ExtKey::kEnd; return true;
        case 'P': key = ExtKey::kF1; return true;
        case 'Q': key = ExtKey::kF2; return true;
        case 'R': key = ExtKey::kF3; return true;
        case 'S': key = ExtKey::kF4; return true;
        default: return false;
    }
}

bool tilde_key(long n, ExtKey& key) {
    switch (n) {
        case 1: case 7: key = ExtKey::kHome; return true;
        case 2: key = ExtKey::kIns; return true;
        case 3: key = ExtKey::kDel; return true;
        case 4: case 8: key = ExtKey::kEnd; return true;
        case 5: key = ExtKey::kPgUp; return true;
        case 6: key = ExtKey::kPgDn; return true;
        // The numbers have gaps at 16 and 22, hence separate runs: 13 is F1 + 2 = F3, and 18 is F6
        // + 1 = F7.
        case 11: case 12: case 13: case 14: case 15: key = ExtKey(int(ExtKey::kF1) + n - 11); return true;
        case 17: case 18: case 19: case 20: case 21: key = ExtKey(int(ExtKey::kF6) + n - 17); return true;
        case 23: key = ExtKey::kF11; return true;
        case 24: key = ExtKey::kF12; return true;
        default: return false;
    }
}

TermEvent mouse_event(int b, int x, int y, bool press) {
    TermEvent ev;
    ev.kind = TermEvent::kMouse;
    // The low two bits are the button, 32 marks motion and 64 the wheel: 65 is button 1 with wheel
    // set, a step down.
    ev.button = b & 3;
    ev.motion = (b & 32) != 0;
    ev.wheel = (b & 64) != 0;
    // A wheel step has no release, so it counts as a press whatever the final byte was.
    ev.press = press || ev.wheel;
    ev.col = x;
    ev.row = y;
    return ev;
}

// A complete CSI sequence: ESC [ params final.
bool csi_event(std::string_view params, char final, TermEvent& ev) {
    char prefix = 0;
    if (!params.empty() && (params[0] == '<' || params[0] == '=' || params[0] == '>' || params[0] == '?')) {
        prefix = params[0];
        params.remove_prefix(1);
    }
    std::vector<long> p = parse_params(params);
    if (prefix == '<') {
        if (final != 'M' && final != 'm') return false;
        // "<0;10;5" with final M is a left press at column 10, row 5. A coordinate left out counts
        // as 1.
        long b = param(p, 0, 0), x = param(p, 1, 1), y = param(p, 2, 1);
        // The limits also make the casts to int below lossless.
        if (b > 255 || x > 10000 || y > 10000) return false;
        ev = mouse_event(int(b), int(x), int(y), final == 'M');
        return true;
    }
    if (prefix) return false;  // replies to queries, not keys
    ExtKey key;
    if (cursor_final(final, key)) {
        // Modifiers come second: "1;5" with final C is Ctrl+Right, scan code 116. A bare CSI C has
        // no second parameter and gives the plain 77.
        ev = key_event(ext_key(key, mods_of(p, 1)));
        return true;
    }
    switch (final) {
        case 'Z':
            ev = key_event(kShiftTabKey);
            return true;
        case '~': {
            long n = param(p, 0, 0);
            // In this form the character code is third, after 27 and the modifiers; in the 'u'
            // form it is first. A missing code becomes -1, which modified_key must not take for a
            // character.
            if (n == 27) return modified_key(param(p, 2, -1), mods_of(p, 1), ev);
            if (!tilde_key(n, key)) return false;
            ev = key_event(ext_key(key, mods_of(p, 1)));
            return true;
        }
        case 'u':
            return modified_key(param(p, 0, -1), mods_of(p, 1), ev);
        default:
            return false;
    }
}

// A complete SS3 sequence: ESC O [params] final.
bool ss3_event(std::string_view params, char final, TermEvent& ev) {
    int mods = 0;
    if (!params.empty()) {
        std::vector<long> p = parse_params(params);
        // The modifiers are taken from the last parameter, so both "5" and "1;5" before P mean
        // Ctrl+F1.
        mods = mods_of(p, p.size() - 1);
    }
    ExtKey key;
    if (cursor_final(final, key)) {
        ev = key_event(ext_key(key, mods));
        return true;
    }
    // Keypad in application mode.
    static constexpr char kKeypad[] = "pqrstuvwxyjklmno";
    // Paired with kKeypad by position: 'p' is '0', 'y' is '9', 'j' is '*'. Both strings must keep
    // the same length and order.
    static constexpr char kKeypadChars[] = "0123456789*+,-./";
    if (final == 'M') {
        ev = key_event(kEnterKey);
        return true;
    }
    for (int i = 0; kKeypad[i]; ++i) {
        if (final == kKeypad[i]) {
            ev = key_event(char_key(kKeypadChars[i]));
            return true;
        }
    }
    return false;
}

RawKey control_key(uint8_t b, bool bs_ctrl_h) {
    switch (b) {
        case 0x03: return kBreakKey;
        case 0x08: return bs_ctrl_h ? kBackspaceKey : kCtrlBackspaceKey;
        case 0x09: return kTabKey;
        case 0x0A: case 0x0D: return kEnterKey;
        case 0x1C: return RawKey{28, 43};
        case 0x1D: return RawKey{29, 27};
        case 0x1E: return RawKey{30, 7};
        case 0x1F: return RawKey{31, 12};
        case 0x7F: return bs_ctrl_h ? kCtrlBackspaceKey : kBackspaceKey;
        default:
            if (b >= 1 && b <= 26) return ctrl_letter_key(char('a' + b - 1));
            return {};  // NUL (Ctrl+Space)
    }
}

// Decodes the first event of s. Returns the bytes used (has tells whether
// they made an event), or 0 when s is the start of a longer sequence and
// more bytes may come. With final, never 0.
size_t decode_one(std::string_view s, bool final, bool bs_ctrl_h, TermEvent& ev, bool& has) {
    has = false;
    uint8_t b = uint8_t(s[0]);
    if (b == 0x1B) {
        if (s.size() == 1) {
            // A lone ESC may be the start of a sequence still on its way; only when the caller has
            // given up waiting is it the Esc key.
            if (!final) return 0;
            ev = key_event(kEscKey);
            has = true;
            return 1;
        }
        uint8_t c = uint8_t(s[1]);
        if (c == '[' || c == 'O') {
            bool csi = c == '[';
            if (s.size() == 2) {
                if (!final) return 0;
                if (!csi) {  // ESC O and nothing more: Alt+O
                    ev = key_event(alt_letter_key('o'));
                    has = true;
                }
                return 2;
            }
            if (csi && s[2] == '[') {  // Linux console F1..F5
                if (s.size() < 4) return final ? s.size() : 0;
                char f = s[3];
                if (f >= 'A' && f <= 'E') {
                    // 'C' is F1 + 2, which is F3.
                    ev = key_event(ext_key(ExtKey(int(ExtKey::kF1) + f - 'A'), 0));
                    has = true;
                }
                return 4;
            }
            // This must come before the general scan, which would end the sequence at 'M' and
            // leave the three data bytes to be read as typed keys.
            if (csi && s[2] == 'M') {  // older mouse report: three bytes follow
                if (s.size() < 6) return final ? s.size() : 0;
                // Each value is sent with 32 added: bytes 32, 42, 37 mean button 0, column 10, row
                // 5.
                int cb = uint8_t(s[3]) - 32, x = uint8_t(s[4]) - 32, y = uint8_t(s[5]) - 32;
                // A release in this form does not say which button: the low bits are 3, without
                // the wheel or motion bit.
                bool release = (cb & 3) == 3 && !(cb & 64) && !(cb & 32);
                ev = mouse_event(cb, x, y, !release);
                has = cb >= 0 && x >= 1 && y >= 1;
                return 6;
            }
            size_t i = 2;
            // CSI accepts the whole range 0x20..0x3F before its final byte, SS3 only digits and
            // semicolons.
            while (i < s.size() && uint8_t(s[i]) >= 0x20 && uint8_t(s[i]) <= 0x3F) {
                if (!csi && !((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) break;
                ++i;
            }
            if (i == s.size()) {
                // At the length limit everything waiting is dropped, so a sequence that never ends
                // cannot hold back later input.
                if (final || i >= kMaxSequence) return s.size();
                return 0;
            }
            uint8_t f = uint8_t(s[i]);
            // For ESC [ 1 ESC this returns 3, and the second ESC begins a new item.
            if (f < 0x40 || f > 0x7E) return i;  // broken off: drop it, the byte starts afresh
            std::string_view params = s.substr(2, i - 2);
            has = csi ? csi_event(params, char(f), ev) : ss3_event(params, char(f), ev);
            return i + 1;
        }
        // Only the ESC is used up, so ESC ESC [ A comes out as Esc followed by Up.
        if (c == 0x1B || (c < 0x20 && c != 0x08 && c != 0x0D)) {
            ev = key_event(kEscKey);  // the next byte is a key of its own
            has = true;
            return 1;
        }
        RawKey key{};
        // After ESC, both DEL and BS are Alt+Backspace, whichever of them the backspace key sends.
        if (is_letter(c)) key = alt_letter_key(char(c));
        else if (c == 0x7F || c == 0x08) key = RawKey{0, 14};
        else if (c == 0x0D) key = RawKey{0, 28};
        else if (c < 0x7F) key = alt_digit_key(c);
        else {
            ev = key_event(kEscKey);
            has = true;
            return 1;
        }
        // ESC followed by a character without an Alt key, such as '!', is used up without an
        // event.
        if (key.scan) {
            ev = key_event(key);
            has = true;
        }
        return 2;
    }
    if (b >= 0x20 && b < 0x7F) {
        ev = key_event(char_key(char(b)));
        has = true;
        return 1;
    }
    if (b < 0x20 || b == 0x7F) {
        RawKey key = control_key(b, bs_ctrl_h);
        if (key.ch || key.scan) {
            ev = key_event(key);
            has = true;
        }
        return 1;
    }
    char32_t ch;
    bool ok;
    size_t n = utf8_decode(s, ch, ok);
    // A length of 0 is taken as a character cut short: wait for its other bytes, or drop it when
    // final.
    if (n == 0) return final ? s.size() : 0;
    uint8_t byte;
    if (ok && unicode_to_cp437(ch, byte) && byte >= 128) {
        ev = key_event(RawKey{byte, 0});
        has = true;
    }
    return n;
}

}  // namespace

void TermDecoder::feed(std::string_view bytes) {
    pending_.append(bytes);
    decode(false);
}

void TermDecoder::expire() { decode(true); }

bool TermDecoder::next(TermEvent& event) {
    if (out_.empty()) return false;
    event = out_.front();
    out_.pop_front();
    return true;
}

void TermDecoder::decode(bool final) {
    // s is a view into pending_, so pending_ must not change until the loop is done; the used
    // bytes are erased in one go at the end.
    std::string_view s = pending_;
    size_t pos = 0;
    while (pos < s.size()) {
        TermEvent ev;
        bool has = false;
        size_t n = decode_one(s.substr(pos), final, backspace_sends_ctrl_h, ev, has);
        // The rest is an unfinished sequence and stays for the next call.
        if (n == 0) break;
        if (has) out_.push_back(ev);
        pos += n;
    }
    pending_.erase(0, pos);
}

}  // namespace orvek
