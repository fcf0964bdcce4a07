// get_key: the key queue first, then the mouse, then the keyboard, with the
// raw PC keys translated to the program's key codes.
#include "ui/keyboard.h"

#include <string>

#include "ui/screen.h"

namespace orvek {

namespace {

constexpr int kIndicatorRow = 25;
constexpr int kIndicatorCol = 75;
constexpr int kWaitMs = 200;  // how often the indicator is refreshed while waiting

constexpr uint8_t kScanL = 38;
constexpr uint8_t kScanM = 50;
constexpr uint8_t kScanShiftTab = 15;
constexpr int kCodeF1 = 59;
constexpr int kCodeF10 = 68;

// Letters of the QWERTY rows by scan code, 16..50; 0 where the key is no letter.
constexpr char kScanLetters[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";

char scan_letter(uint8_t scan) {
    if (scan < 16 || scan > 50) return 0;
    return kScanLetters[scan - 16];
}

bool offer_hot_key(Ui& ui, int letter) { return ui.hooks.gadget_hot_key && ui.hooks.gadget_hot_key(ui, letter); }

void run_break(Ui& ui) {
    if (ui.hooks.on_break)
        ui.hooks.on_break(ui);
    else
        handle_break(ui);
}

std::string indicator_text(Ui& ui) {
    bool caps = ui.device && ui.device->caps_lock();
    return std::string(caps ? "UC " : "lc ") + (ui.keys.num_lock ? "123" : "<->");
}

void update_indicator(Ui& ui) {
    std::string text = indicator_text(ui);
    // Compared with the screen as well: a restored screen may have lost it.
    if (text == ui.keys.indicator && read_text(ui, kIndicatorRow, kIndicatorCol, 6) == text) return;
    put_str(ui, kIndicatorRow, kIndicatorCol, role_attr(ui, kRoleBackground), text);
    ui.keys.indicator = text;
}

void wait_release(Ui& ui) {
    if (!ui.device) return;
    while (ui.device->read_mouse(ui.screen.cell_height).buttons != 0) {
        if (ui.device->wait_input(50)) ui.device->sleep_ms(10);
    }
}

// Turns mouse presses into queued keys or clicks. Returns whether a key is
// ready. Only a press acts: a button still held when the next screen polls
// (its press already acted on the screen before) does nothing there. The
// wheel is offered only to the screen that waits for a key, not to a check
// for waiting keys in the middle of some work.
bool poll_mouse(Ui& ui, bool waiting_for_key) {
    if (ui.keys.mouse_present && ui.device) {
        MouseReading m = ui.device->read_mouse(ui.screen.cell_height);
        if (m.wheel != 0 && waiting_for_key && ui.hooks.wheel) {
            int row = 0, col = 0;
            pixel_to_cell(ui, m.x, m.y, row, col);
            ui.hooks.wheel(ui, row, col, m.wheel);  // where no box takes it, nothing happens
        }
        if (m.pressed & 2) {
            push_key_front(ui, kCodeF1, 0);
            wait_release(ui);
        } else if (m.pressed & 1) {
            if (ui.keys.click_mode) {
                int row = 0, col = 0;
                pixel_to_cell(ui, m.x, m.y, row, col);
                bool taken = ui.hooks.click && ui.hooks.click(ui, row, col);
                if (!taken)
                    wait_release(ui);
                else if (ui.keys.queue.empty())
                    push_key_front(ui, kKeyAlt, 0);
            } else {
                push_key_front(ui, kKeyEnter, 0);
                wait_release(ui);
            }
        }
    }
    return !ui.keys.queue.empty() || (ui.device && ui.device->key_ready());
}

// A raw key as the program sees it; false when the key is ignored.
bool translate(Ui& ui, RawKey raw, Key& key) {
    key = Key{};
    if (raw.ch != 0) {
        switch (raw.ch) {
        case 12:
            if (raw.scan != kScanL) return false;
            key.code = kKeyCtrlL;
            return true;
        case 8: case 9: case 27: case 127: case 165:
            key.code = raw.ch;
            return true;
        case 13:
            if (raw.scan == kScanM) {
                if (ui.hooks.print_screen) ui.hooks.print_screen(ui);
                return false;
            }
            if (ui.hooks.gadget_default_button && ui.hooks.gadget_default_button(ui)) {
                key.code = kKeyAlt;
                return true;
            }
            key.code = kKeyEnter;
            return true;
        default:
            if (raw.ch < 32) {
                beep(ui);
                return false;
            }
            key.code = kKeyChar;
            key.ch = raw.ch;
            return true;
        }
    }
    uint8_t s = raw.scan;
    if (s == kBreakScan) {
        run_break(ui);
        return false;
    }
    if (char letter = scan_letter(s)) {
        key.code = kKeyAlt;
        key.ch = offer_hot_key(ui, letter) ? 0 : letter;
        return true;
    }
    if (s == kScanShiftTab) {
        key.code = kKeyShiftTab;
        return true;
    }
    if (s >= 59 && s <= 116) {
        key.code = s;
        return true;
    }
    // Ctrl+Home (scan 119) and everything without a code.
    beep(ui);
    return false;
}

Key finish(Key k) {
    if (k.code == kCodeF1) k.code = kKeyF1;
    if (k.code == kCodeF10) k.code = kKeyEsc;
    return k;
}

}  // namespace

Key get_key(Ui& ui, bool show_indicator) {
    struct Wait {
        int& depth;
        explicit Wait(int& d) : depth(d) { ++depth; }
        ~Wait() { --depth; }
    } wait(ui.keys.waits);
    if (show_indicator) {
        put_str(ui, kIndicatorRow, kIndicatorCol, role_attr(ui, kRoleBackground), "      ");
        ui.keys.indicator = "      ";
    }
    for (;;) {
        if (!ui.keys.queue.empty()) {
            Key k = ui.keys.queue.front();
            ui.keys.queue.pop_front();
            if (k.code == kKeyAlt && k.ch != 0 && offer_hot_key(ui, k.ch)) k.ch = 0;
            return finish(k);
        }
        if (!ui.device) return Key{kKeyEsc, 0};  // nothing to read from: as if the user left
        ui.device->flush();
        if (!poll_mouse(ui, true)) {
            if (show_indicator) update_indicator(ui);
            ui.device->wait_input(kWaitMs);
            continue;
        }
        if (!ui.keys.queue.empty()) continue;
        RawKey raw;
        if (!ui.device->read_key(raw)) continue;
        Key k;
        if (translate(ui, raw, k)) return finish(k);
    }
}

void push_key_back(Ui& ui, int code, int ch) {
    auto& q = ui.keys.queue;
    if (static_cast<int>(q.size()) >= kKeyQueueSize) {
        beep(ui);
        q.pop_front();
    }
    q.push_back(Key{code, ch});
}

void push_key_front(Ui& ui, int code, int ch) {
    auto& q = ui.keys.queue;
    if (static_cast<int>(q.size()) >= kKeyQueueSize) {
        beep(ui);
        return;
    }
    q.push_front(Key{code, ch});
}

void flush_keys(Ui& ui) {
    ui.keys.queue.clear();
    if (!ui.device) return;
    RawKey raw;
    while (ui.device->key_ready() && ui.device->read_key(raw))
        if (raw.ch == 0 && raw.scan == kBreakScan) run_break(ui);
}

bool key_waiting(Ui& ui) { return poll_mouse(ui, false); }

bool has_pointer(const Ui& ui) { return ui.keys.mouse_present; }

void show_pointer(Ui& ui) {
    if (!ui.keys.mouse_present) return;
    ui.keys.pointer_shown = true;
    if (ui.device) ui.device->show_pointer(true);
}

void hide_pointer(Ui& ui) {
    if (!ui.keys.mouse_present) return;
    ui.keys.pointer_shown = false;
    if (ui.device) ui.device->show_pointer(false);
}

int pointer_state(Ui& ui, int flags) {
    int previous = (ui.keys.pointer_shown ? 4 : 0) | (ui.keys.click_mode ? 8 : 0);
    if (flags & 4)
        show_pointer(ui);
    else
        hide_pointer(ui);
    ui.keys.click_mode = (flags & 8) != 0;
    return previous;
}

void set_click_mode(Ui& ui, bool on) { ui.keys.click_mode = on; }

void pixel_to_cell(const Ui& ui, int x, int y, int& row, int& col) {
    int h = ui.screen.cell_height > 0 ? ui.screen.cell_height : 8;
    col = (x + 8) / 8;
    row = (y + h) / h;
}

void set_num_lock(Ui& ui, bool on) { ui.keys.num_lock = on; }

void detect_mouse(Ui& ui) {
    ui.keys.mouse_present = ui.device && ui.device->mouse_present();
    ui.keys.pointer_shown = false;
}

}  // namespace orvek
