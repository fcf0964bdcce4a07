// A Ui over a fresh headless device, for tests that drive the screen with a
// key script. Rigs with more state build on it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ui/device/headless.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/screen_io.h"
#include "ui/ui.h"

namespace orvek::test {

struct HeadlessSetup {
    int colour_set = 0;
    bool mouse = false;  // let the Ui know the device has a mouse
    bool clear = false;  // start from a cleared screen in the set's background
    HeadlessOptions options;
};

struct HeadlessUi {
    std::unique_ptr<HeadlessDevice> dev;
    Ui ui;
    ScreenIo io{ui};  // the engine's questions, answered on this screen

    explicit HeadlessUi(std::string_view script = "", HeadlessSetup setup = {}) {
        std::string error;
        dev = make_headless(script, &error, std::move(setup.options));
        EXPECT_TRUE(dev) << error;
        ui.device = dev.get();
        apply_colour_set(ui, setup.colour_set);
        if (setup.mouse) detect_mouse(ui);
        if (setup.clear) clear_screen(ui);
    }

    // The first and the last snapped screen; empty when none was taken.
    std::string first_dump() const { return dev->dumps().empty() ? std::string() : dev->dumps().front(); }
    std::string last_dump() const { return dev->dumps().empty() ? std::string() : dev->dumps().back(); }

    // Whether a dump showed the text; blanks, line breaks and frame characters
    // are left out of both, since a box wraps long messages.
    bool dumps_show(std::string_view text) const {
        auto squeeze = [](std::string_view s) {
            std::string out;
            for (char c : s)
                if (c > ' ' && c < 127) out.push_back(c);
            return out;
        };
        std::string want = squeeze(text);
        for (const auto& d : dev->dumps())
            if (squeeze(d).find(want) != std::string::npos) return true;
        return false;
    }
};

// Options that call `waiting` each time the program waits on a used-up script.
inline HeadlessOptions when_waiting(std::function<void(HeadlessDevice&)> waiting) {
    HeadlessOptions o;
    o.on_exhausted = std::move(waiting);
    return o;
}

// Each time the program waits on a used-up script the screen is snapped and
// Enter typed, so message boxes land in the dumps and then close.
inline HeadlessOptions snap_and_enter_when_waiting() {
    return when_waiting([](HeadlessDevice& d) {
        std::string e;
        d.add_script("<snap><Enter>", e);
    });
}

}  // namespace orvek::test
