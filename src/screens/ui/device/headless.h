// The headless device: an in-memory 80 x 25 screen and a key script instead
// of a terminal. Scripted runs pick it through ORVEK_KEYS (open_device);
// tests make one straight from script text and look at the screen.
//
// Timing of the script: keys are handed out in order by read_key; a click
// is taken by the next read_mouse (button down at the cell; the read after
// it reports the button up); a press is taken by the next read_mouse too
// and the button stays down until its release, which is taken when the
// program next waits for input or pauses, as a hand lets go while the
// program idles (every reading between the two sees the button held); a
// wheel step is taken by the next read_mouse, with the pointer at its cell;
// <snap> is taken when the program next waits for input (wait_input) with
// everything before it read. A program that
// waits with nothing left in the script ends there: dump, exit code 3 (in
// scripted runs), or whatever the test asked for.
#pragma once


#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/device/device.h"
#include "ui/device/key_script.h"

namespace orvek {

class HeadlessDevice;

struct HeadlessOptions {
    // File the dumps are appended to; empty: none is written.
    std::string dump_path;
    // Whether dumps are kept in memory (dumps()). A scripted run, where
    // nothing reads them, leaves them out: each is a rendering of the whole
    // screen.
    bool keep_dumps = true;
    // Scripted runs: an exhausted script writes the final dump and ends the
    // program with exit code 3.
    bool exit_when_exhausted = false;
    // Called each time the program waits on an exhausted script (unless the
    // above ends the program). It may add keys with add_script; when it adds
    // none, wait_input returns false.
    std::function<void(HeadlessDevice&)> on_exhausted;
};

class HeadlessDevice : public Device {
public:
    explicit HeadlessDevice(std::vector<ScriptItem> script, HeadlessOptions options = {});
    ~HeadlessDevice() override;

    void write_cells(int row, int col, const uint8_t* chars, const uint8_t* attrs, int count) override;
    void set_cursor(int row, int col) override;
    void set_cursor_shape(int start_line, int end_line) override;
    void flush() override {}
    bool graphics_available() override { return false; }

    bool key_ready() override;
    bool read_key(RawKey& key) override;
    bool wait_input(int timeout_ms) override;
    bool caps_lock() override { return false; }

    bool mouse_present() override { return true; }
    MouseReading read_mouse(int cell_height) override;
    void show_pointer(bool shown) override { pointer_shown_ = shown; }

    void beep(int pitch, int tenths) override { ++beeps_; }
    // Time passing: a release next in the script is taken.
    void sleep_ms(int ms) override { take_release(); }

    void shutdown() override;

    // Test access. Rows and columns are 1-based; out of range gives blanks.
    std::string row_text(int row) const;  // 80 characters, UTF-8
    uint8_t char_at(int row, int col) const;
    uint8_t attr_at(int row, int col) const;
    int cursor_row() const { return cursor_row_; }
    int cursor_col() const { return cursor_col_; }
    int cursor_start() const { return cursor_start_; }
    int cursor_end() const { return cursor_end_; }
    bool cursor_visible() const { return cursor_start_ <= cursor_end_; }
    bool pointer_shown() const { return pointer_shown_; }
    int beep_count() const { return beeps_; }
    // Script items not yet taken (keys, clicks, snaps).
    size_t remaining() const { return script_.size() - next_; }
    const ScriptItem* next_item() const { return next_ < script_.size() ? &script_[next_] : nullptr; }
    // Times the program waited on an exhausted script.
    int exhausted_waits() const { return exhausted_waits_; }
    // Every dump so far (snaps and the final one), in order.
    const std::vector<std::string>& dumps() const { return dumps_; }
    // The screen as a dump shows it: 25 rows of 80 characters, each ending
    // in a line break, then "-- beeps: N".
    std::string dump_text() const;
    // Appends more script; false (and error) when it does not parse.
    bool add_script(std::string_view text, std::string& error);

private:
    void take_snaps();
    void move_pointer(const ScriptItem& item);
    bool take_release();
    void write_dump();

    std::vector<ScriptItem> script_;
    size_t next_ = 0;
    HeadlessOptions options_;
    uint8_t chars_[kScreenRows][kScreenCols];
    uint8_t attrs_[kScreenRows][kScreenCols];
    int cursor_row_ = 1, cursor_col_ = 1;
    int cursor_start_ = 6, cursor_end_ = 7;
    bool pointer_shown_ = false;
    int beeps_ = 0;
    // Mouse: pointer cell, buttons down, and a release still to report.
    int mouse_row_ = 1, mouse_col_ = 1;
    int mouse_buttons_ = 0;
    bool release_pending_ = false;
    int exhausted_waits_ = 0;
    int idle_exhausted_waits_ = 0;
    std::vector<std::string> dumps_;
    bool shut_down_ = false;
};

// A headless device from script text, for tests: no dump file, and an
// exhausted script makes wait_input return false. Null (and error, when
// given) for a script that does not parse.
std::unique_ptr<HeadlessDevice> make_headless(std::string_view script, std::string* error = nullptr,
                                              HeadlessOptions options = {});

// The headless device of a scripted run: the script read from path, errors
// naming the file and the position.
std::unique_ptr<HeadlessDevice> open_headless(const std::string& path, HeadlessOptions options, std::string& error);

}  // namespace orvek
