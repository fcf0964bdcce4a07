#include "ui/messages.h"

#include <algorithm>
#include <cctype>

#include "ui/gadgets.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace orvek {

namespace {

constexpr int kCalculatorRow = 25;
constexpr int kWidestText = 78;
constexpr int kNarrowestBox = 35;

struct BoxButton {
    std::string label;
    bool enter = false, esc = false, tab = false;
    int width = 0;
    int gadget = 0;
};

std::vector<BoxButton> parse_buttons(const std::vector<std::string>& labels) {
    std::vector<BoxButton> out;
    for (const std::string& raw : labels) {
        if (raw.empty()) break;  // the list ends with an empty label
        BoxButton b;
        std::string_view l = raw;
        if (l.size() >= 2 && l[0] == '%' && (l[1] == 'D' || l[1] == 'E' || l[1] == 'B')) {
            b.enter = l[1] == 'D';
            b.esc = l[1] == 'E';
            b.tab = l[1] == 'B';
            l.remove_prefix(2);
        }
        b.label = std::string(l);
        b.width = int(b.label.size()) + 4;
        out.push_back(std::move(b));
    }
    return out;
}

int longest_line(const std::vector<WrappedLine>& lines) {
    int longest = 0;
    for (const auto& l : lines) longest = std::max(longest, l.length);
    return longest;
}

// What an unopened box answers: the safe button (Esc, else Enter, else the first).
int fallback_choice(const std::vector<BoxButton>& buttons) {
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].esc) return int(i);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].enter) return int(i);
    return 0;
}

}  // namespace

std::vector<WrappedLine> wrap(std::string_view text, int width) {
    std::vector<WrappedLine> lines;
    width = std::max(width, 5);
    const int n = int(text.size());
    int start = 0;
    bool first = true;
    while (start < n) {
        if (!first && text[start] == '\n') {
            ++start;
            if (start >= n) break;
        }
        first = false;
        int span_end = std::min(n, start + width);  // exclusive
        int len = -1;
        for (int i = start; i < span_end; ++i)
            if (text[i] == '\n') {
                len = i - start;
                break;
            }
        if (len < 0) {
            if (n - start <= width) {
                len = n - start;
            } else {
                int last_blank = -1;
                for (int i = span_end - 1; i >= start; --i)
                    if (text[i] == ' ') {
                        last_blank = i;
                        break;
                    }
                // The line ends at the blank (keeping it), so the next starts with a word.
                if (last_blank >= start + width - width / 2)
                    len = last_blank - start + 1;
                else
                    len = width;
            }
        }
        lines.push_back({start, len});
        start += len;
    }
    return lines;
}

int message_box(Ui& ui, int flags, std::string_view title, std::string_view text,
                const std::vector<std::string>& labels) {
    const int list = save_gadget_list(ui);
    std::vector<BoxButton> buttons = parse_buttons(labels);
    const int n = int(buttons.size());
    int total = 0;
    for (const auto& b : buttons) total += b.width;

    int width = 0;
    std::vector<WrappedLine> lines;
    if (flags & kBoxWide) {
        lines = wrap(text, kWidestText);
        int longest = longest_line(lines);
        width = longest <= kWidestText - 2 ? longest + 2 : longest;
        // The buttons must still fit side by side.
        width = std::max(width, std::min(kWidestText, 2 * n + total));
    } else {
        width = std::min(kWidestText, std::max(2 * n + total, kNarrowestBox));
        lines = wrap(text, width - 2);
    }
    const bool has_title = !title.empty();
    const int max_lines = kScreenRows - 2 - (has_title ? 2 : 1) - (n > 0 ? 3 : 0);
    if (int(lines.size()) > max_lines) lines.resize(std::max(0, max_lines));
    const int L = int(lines.size());
    const int height = L + (has_title ? 2 : 1) + (n > 0 ? 3 : 0);

    int top = -1;
    if (flags & kBoxTop)
        top = 2;
    else if (flags & kBoxBottom)
        top = kScreenRows - 1 - height;
    const int win = open_window(ui, top, height, -1, width, 0);
    if (win == 0) {
        if (list) reactivate_gadget_list(ui, list);
        return fallback_choice(buttons);
    }
    const Window w = ui.screen.windows[win - 1];
    const int prev_pointer = pointer_state(ui, 4 | 8);

    if (has_title) {
        std::string t(title.substr(0, width));
        put_str(ui, w.top, w.left + (width - int(t.size())) / 2, role_attr(ui, kRoleHighlight), t);
    }
    const int text_row = w.top + (has_title ? 1 : 0);
    for (int i = 0; i < L; ++i) {
        std::string_view line = text.substr(lines[i].start, lines[i].length);
        if (int(line.size()) > width - 1) line = line.substr(0, width - 1);
        put_str(ui, text_row + i, w.left + 1, role_attr(ui, kRoleNormal), line);
    }

    int chosen = -1;
    if (n > 0) {
        const int button_row = L == 0 ? w.top + 1 : text_row + L + 1;
        const int spacing = std::max(0, (width - total) / n);
        int col = w.left + std::max(0, (width - (n - 1) * spacing - total) / 2);
        for (int i = 0; i < n; ++i) {
            BoxButton& b = buttons[i];
            b.gadget = create_button(ui, button_row, col, b.enter ? kGadgetDefault : 0, b.label, b.width,
                                     [&chosen, i](Ui&, int, int, int, int, int, int) { chosen = i; });
            col += b.width + spacing;
        }
    }
    auto choose_flag = [&](bool BoxButton::*flag) {
        for (int i = 0; i < n; ++i)
            if (buttons[i].*flag) return i;
        return -1;
    };

    while (chosen < 0) {
        if (!ui.device && ui.keys.queue.empty()) {
            // Nobody can answer (a tool or benchmark without a screen): take
            // the escape button, else the default, else the first.
            chosen = choose_flag(&BoxButton::esc);
            if (chosen < 0) chosen = choose_flag(&BoxButton::enter);
            if (chosen < 0) chosen = 0;
            break;
        }
        Key k = get_key(ui, true);
        if (chosen >= 0) break;  // a button acted inside get_key
        bool handled = false;
        switch (k.code) {
        case kKeyChar:
            if (k.ch == ' ' && n == 1) {
                chosen = 0;
            } else if (k.ch != ' ') {
                int letter = std::toupper(k.ch & 0xFF);
                for (int i = 0; i < n && chosen < 0; ++i)
                    if (const Gadget* g = find_gadget(ui, buttons[i].gadget); g && g->hot_letter == letter)
                        chosen = i;
            }
            break;
        case kKeyTab:
            chosen = choose_flag(&BoxButton::tab);
            break;
        case kKeyEsc:
            chosen = choose_flag(&BoxButton::esc);
            break;
        case kKeyEnter:
            // Enter taken from the key queue has not been offered to the buttons yet.
            press_default_button(ui);
            break;
        case kKeyAlt:
            if (k.ch != 0) press_hotkey(ui, k.ch);
            else handled = true;  // a gadget already acted on it
            break;
        case kKeyF2:
            if (ui.hooks.calculator) {
                ui.hooks.calculator(ui);
                clear_status(ui, kCalculatorRow);
                handled = true;
            }
            break;
        default:
            break;
        }
        if (chosen < 0 && !handled) beep(ui);
    }

    for (const auto& b : buttons)
        if (b.gadget) free_gadget(ui, b.gadget, false);
    pointer_state(ui, prev_pointer);
    close_window(ui, win, !(flags & kBoxNoRepaint));
    if (list) reactivate_gadget_list(ui, list);
    return chosen;
}

void error_box(Ui& ui, std::string_view text) {
    beep(ui);
    message_box(ui, 0, " Error ", text, {"%D Ok "});
}

void warning_box(Ui& ui, std::string_view text) {
    beep(ui);
    message_box(ui, 0, " Warning ", text, {"%D Ok "});
}

void note_box(Ui& ui, std::string_view text) { message_box(ui, 0, "", text, {"%D Ok "}); }

void note_box_at(Ui& ui, int flags, std::string_view text) { message_box(ui, flags, "", text, {"%D Ok "}); }

void internal_error(Ui& ui, std::string_view text) {
    beep(ui);
    flush_keys(ui);
    std::string full(text);
    full += " Please report this to ORVEK support.";
    message_box(ui, kBoxTop, " Internal Error ", full, {"%D Ok "});
}

bool caution_box(Ui& ui, std::string_view text) {
    beep(ui);
    flush_keys(ui);
    return message_box(ui, 0, " CAUTION ", text, {"%DProceed", "%ECancel Request"}) != 1;
}

bool yes_no_box(Ui& ui, int flags, std::string_view text, int extras, int* special) {
    std::vector<std::string> labels;
    labels.push_back((flags & kYesDefault) ? "%DYes" : "Yes");
    labels.push_back((flags & kYesDefault) ? "No" : "%DNo");
    std::vector<int> specials = {0, 0};
    if (extras & kExtraBackup) {
        labels.push_back("%BBackup");
        specials.push_back(kExtraBackup);
    }
    if (extras & kExtraCancel) {
        labels.push_back("%ECancel");
        specials.push_back(kExtraCancel);
    }
    int chosen = message_box(ui, flags & ~kYesDefault, "", text, labels);
    if (chosen < 0 || chosen >= int(specials.size())) chosen = 1;
    if (special) *special = specials[chosen];
    return chosen == 0;
}

void ok_box(Ui& ui, int window, int row, int col) {
    constexpr int kOkWidth = 6;  // "Ok" + 4
    const int list = save_gadget_list(ui);
    int top = row, left = col;
    if (window > 0 && window <= int(ui.screen.windows.size())) {
        const Window& w = ui.screen.windows[window - 1];
        top = row < 0 ? w.top + (w.height - 3) / 2 : w.top + row - 1;
        left = col < 0 ? w.left + (w.width - kOkWidth) / 2 : w.left + col - 1;
    } else {
        if (top < 0) top = (kScreenRows - 3) / 2 + 1;
        if (left < 0) left = (kScreenCols - kOkWidth) / 2 + 1;
    }
    bool done = false;
    const int prev_pointer = pointer_state(ui, 4 | 8);
    int g = create_button(ui, top, left, kGadgetDefault, "Ok", kOkWidth,
                          [&done](Ui&, int, int, int, int, int, int) { done = true; });
    while (!done) {
        Key k = get_key(ui, true);
        if (done) break;
        if (k.code == kKeyChar && (k.ch == ' ' || std::toupper(k.ch & 0xFF) == 'O'))
            done = true;
        else if (k.code == kKeyEnter)
            done = press_default_button(ui) || g == 0;
        else if (k.code == kKeyAlt && k.ch != 0)
            press_hotkey(ui, k.ch);
        if (!done && !(k.code == kKeyAlt && k.ch == 0)) beep(ui);
    }
    if (g) free_gadget(ui, g, true);
    pointer_state(ui, prev_pointer);
    if (list) reactivate_gadget_list(ui, list);
}

}  // namespace orvek
