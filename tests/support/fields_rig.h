// A Ui on the headless device for dialog and field tests. Keys come from a
// list of steps: each time the program waits with the script used up, the
// next step's check runs on the screen as it is and its keys are typed.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/headless_ui.h"

namespace orvek::test {

struct FieldsRig : HeadlessUi {
    struct Step {
        std::function<void()> check;
        std::string keys;
    };
    std::vector<Step> steps;
    size_t next_step = 0;
    // Typed when the steps are used up; a test that waits more than
    // `spare_waits` times after that has hung and is stopped.
    std::string spare_keys = "<Esc>";
    int spare_waits = 20;

    explicit FieldsRig(std::string_view script = "")
        : HeadlessUi(script, {.clear = true, .options = when_waiting([this](HeadlessDevice& d) { waiting(d); })}) {}

    void waiting(HeadlessDevice& d) {
        std::string keys;
        if (next_step < steps.size()) {
            Step& s = steps[next_step++];
            if (s.check) s.check();
            keys = s.keys;
        } else {
            if (--spare_waits < 0) throw std::runtime_error("the program kept waiting for keys");
            keys = spare_keys;
        }
        std::string error;
        if (!keys.empty() && !d.add_script(keys, error)) throw std::runtime_error(error);
    }

    void then(std::string keys, std::function<void()> check = nullptr) {
        steps.push_back({std::move(check), std::move(keys)});
    }
    bool steps_done() const { return next_step == steps.size(); }

    // Screen row r from the shadow buffer.
    std::string row(int r) const {
        return std::string(reinterpret_cast<const char*>(&ui.screen.chars[r][1]), kScreenCols);
    }
    uint8_t attr(int r, int c) const { return ui.screen.attrs[r][c]; }
    // Row and column (1-based) where text first appears on the screen, or {0, 0}.
    std::pair<int, int> find(std::string_view text) const {
        for (int r = 1; r <= kScreenRows; ++r) {
            size_t at = row(r).find(text);
            if (at != std::string::npos) return {r, int(at) + 1};
        }
        return {0, 0};
    }
    bool on_screen(std::string_view text) const { return find(text).first != 0; }
    // Whether the top window shows the text, maybe wrapped over several lines.
    bool in_box(std::string_view text) const {
        if (ui.screen.windows.empty()) return false;
        const Window& w = ui.screen.windows.back();
        auto squeeze = [](std::string_view s) {
            std::string out;
            for (char c : s)
                if (c != ' ') out += c;
            return out;
        };
        std::string inside;
        for (int r = w.top; r < w.top + w.height; ++r) inside += row(r).substr(w.left - 1, w.width);
        return squeeze(inside).find(squeeze(text)) != std::string::npos;
    }
    int beeps() const { return dev->beep_count(); }
};

}  // namespace orvek::test
