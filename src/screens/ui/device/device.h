// The display, keyboard, mouse and speaker as the rest of the program sees
// them: an 80 x 25 grid of code page 437 characters with attribute bytes, and
// keys reported the way a PC keyboard service reports them (character and
// scan code). Backends: the terminal (ncursesw) and a headless one driven by a
// key script.
#pragma once


#include <cstdint>
#include <memory>
#include <string>

namespace orvek {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// A key as a PC keyboard delivers it: character (0 for extended keys) and scan code.
struct RawKey {
    uint8_t ch = 0;
    uint8_t scan = 0;
    bool operator==(const RawKey&) const = default;
};

// Scan code the backends use for Ctrl-C / Ctrl-Break: never a real key, it
// asks the keyboard layer to run the break handler.
constexpr uint8_t kBreakScan = 0xFE;

// Mouse as a PC mouse driver reports it: bit 0 left button, bit 1 right
// button; position in pixels of the 640-wide screen (8 pixels a column,
// cell_height pixels a row). buttons is what is down now (or was pressed
// since the last reading); pressed holds the buttons pressed since the last
// reading, each press reported once, and then the position is the press's.
// A button held across readings is not pressed again, so a press acts on
// the screen it happened on and its release on none. wheel counts the
// wheel's steps since the last reading, up negative and down positive; with
// no press the position is the last step's.
struct MouseReading {
    int buttons = 0;
    int x = 0;
    int y = 0;
    int pressed = 0;
    int wheel = 0;
};

class Device {
public:
    virtual ~Device() = default;

    // Display. Rows and columns are 1-based; count cells from (row, col) on one row.
    virtual void write_cells(int row, int col, const uint8_t* chars, const uint8_t* attrs, int count) = 0;
    virtual void set_cursor(int row, int col) = 0;
    // Cursor scan lines; start > end (for example 32, 0) hides the cursor.
    virtual void set_cursor_shape(int start_line, int end_line) = 0;
    virtual void flush() = 0;
    virtual bool graphics_available() = 0;

    // Keyboard. read_key never blocks; wait_input blocks up to timeout_ms for
    // a key or a mouse change and tells whether one is there. wait_input is
    // the program waiting on the user: a headless script that has run out
    // ends the program there.
    virtual bool key_ready() = 0;
    virtual bool read_key(RawKey& key) = 0;
    virtual bool wait_input(int timeout_ms) = 0;
    // Caps Lock as far as the device can tell; false when it cannot.
    virtual bool caps_lock() = 0;

    // Mouse. read_mouse never blocks: it takes any pending input and returns
    // the current buttons and position.
    virtual bool mouse_present() = 0;
    virtual MouseReading read_mouse(int cell_height) = 0;
    virtual void show_pointer(bool shown) = 0;

    // Speaker and time.
    virtual void beep(int pitch, int tenths) = 0;
    virtual void sleep_ms(int ms) = 0;

    // End of the program: restore the terminal (terminal backend, which then
    // leaves the last screen's first row on the normal screen) or write the
    // final dump (headless). Safe to call more than once.
    virtual void shutdown() = 0;
};

// Picks the backend from the environment: ORVEK_KEYS names a key script for
// the headless backend (screen dumps go to the file ORVEK_SCREEN names, and a
// script that runs out ends the program with exit code 3), otherwise the
// terminal. On failure returns null and
// sets error (the caller prints it and ends with exit code 2).
std::unique_ptr<Device> open_device(std::string& error);

}  // namespace orvek
