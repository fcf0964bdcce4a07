// Stand-ins for the printer and the screen side of the print engine, and a
// job wired to them.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "printing/print_output.h"
#include "support/printing_rig.h"

namespace orvek::test {

struct FakePrinter : PrinterPort {
    std::string paper;     // every byte taken
    int refuse_next = 0;   // that many sends report not ready
    int refuse_finish = 0;
    int initialised = 0, finished = 0, abandoned = 0;
    bool initialise() override {
        ++initialised;
        return true;
    }
    bool send(uint8_t b) override {
        if (refuse_next > 0) {
            --refuse_next;
            return false;
        }
        paper.push_back(char(b));
        return true;
    }
    bool finish() override {
        if (refuse_finish > 0) {
            --refuse_finish;
            return false;
        }
        ++finished;
        return true;
    }
    void abandon() override { ++abandoned; }
};

// Keeps the busy boxes, and stands in for the screen and the keyboard
// while printing: menu, box and wait answers come from queues.
struct PrintIo : RecordingIo {
    std::vector<std::string> busy;
    int busy_open = 0;
    void busy_begin(std::string_view text) override {
        busy.emplace_back(text);
        ++busy_open;
    }
    void busy_end() override { --busy_open; }

    int keys = 0;                 // keys waiting
    std::deque<int> choices;      // menu answers; empty: cancelled
    std::deque<int> buttons;      // message box answers; empty: the first button
    std::deque<bool> spaces;      // wait_for_space answers; empty: space
    std::vector<std::string> log;  // "menu:<text>", "box:<text>", "wait", "clear"
    std::vector<std::string> rows = std::vector<std::string>(26);  // screen rows as shown

    bool key_waiting() override { return keys > 0; }
    void flush_keys() override { keys = 0; }
    int choose(std::string_view text, const std::vector<std::string>&, std::string_view) override {
        log.push_back("menu:" + std::string(text));
        if (choices.empty()) return 0;
        const int c = choices.front();
        choices.pop_front();
        return c;
    }
    int choose_button(std::string_view text, const std::vector<std::string>&) override {
        log.push_back("box:" + std::string(text));
        if (buttons.empty()) return 0;
        const int b = buttons.front();
        buttons.pop_front();
        return b;
    }
    void scene(Scene scene, std::string_view) override {
        if (scene != Scene::Clear) return;
        log.push_back("clear");
        for (auto& r : rows) r.clear();
    }
    void screen_text(int row, int col, std::string_view text, bool highlight) override {
        if (row < 1 || row > 25) {
            log.push_back("off screen");
            return;
        }
        std::string& r = rows[row];
        if (int(r.size()) < col - 1 + int(text.size())) r.resize(col - 1 + text.size(), ' ');
        r.replace(col - 1, text.size(), text);
        if (highlight) log.push_back("highlight:" + std::string(text));
    }
    bool wait_for_space(std::string_view text) override {
        log.push_back("wait:" + std::string(text));
        if (spaces.empty()) return true;
        const bool s = spaces.front();
        spaces.pop_front();
        return s;
    }
};

struct PrintRig {
    ScratchDir dir;
    Preferences prefs;
    PrintIo io;
    PrintIo& console = io;  // the screen and keyboard side of the same io
    FakePrinter printer;
    PrintJob job;
    PrintRig() {
        job.prefs = &prefs;
        job.io = &io;
        job.printer = &printer;
        job.directory = dir.path;
    }
    // A custom printer with the given settings.
    void custom(int lines_per_page, bool pause = false) {
        prefs.printer_type = kCustomPrinter;
        prefs.lines_per_page = lines_per_page;
        prefs.pause_after_ff = pause;
        apply_printer_defaults(prefs);
    }
    std::string file() const { return dir.read(std::string(kPrintFileName)); }
};

}  // namespace orvek::test
