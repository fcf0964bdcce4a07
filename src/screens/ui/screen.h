// Screen output through put_str with its shadow buffers, colour sets, frames
// and boxes, the window and save stacks, status rows, the busy box, beeps.
#pragma once


#include <string>
#include <string_view>

#include "ui/ui.h"

namespace orvek {

// Colour roles used by name across the program.
enum ColourRole {
    kRoleStatus = 0,
    kRoleTitleInner = 3,
    kRoleTitleOuter = 4,
    kRoleBackground = 7,
    kRoleFrame = 8,
    kRoleInterior = 10,
    kRoleTitleText = 11,
    kRoleTitleFill = 12,
    kRoleTitleMiddle = 13,
    kRoleTitleText2 = 15,
    kRoleGadget = 17,
    kRoleNormal = 18,
    kRoleHighlight = 19,
};

constexpr int kStatusRow = 23;
constexpr int kPauseRow = 24;

uint8_t role_attr(const Ui& ui, int role);
uint8_t inverse_attr(uint8_t a);
uint8_t blink_attr(uint8_t a);

void put_str(Ui& ui, int row, int col, uint8_t attr, std::string_view text);
void put_char(Ui& ui, int row, int col, uint8_t attr, uint8_t ch);
void clear_screen(Ui& ui);
uint8_t read_char(const Ui& ui, int row, int col);
// read_text turns the shading character back into a blank; read_char and
// read_attrs give the cells as they are. Out-of-screen cells read as blanks.
uint8_t read_attr(const Ui& ui, int row, int col);
std::string read_text(const Ui& ui, int row, int col, int length);
std::string read_attrs(const Ui& ui, int row, int col, int length);
void write_row(Ui& ui, int row, std::string_view chars, std::string_view attrs);
void repaint(Ui& ui, int row_from, int row_to, int col_from, int col_to, uint8_t attr);

// With ui.screen.monochrome_only every set asked for is set 0, the
// monochrome one.
void apply_colour_set(Ui& ui, int set);
// The NO_COLOR convention: a variable that is present and not empty.
bool no_color_requested(const char* value);

void draw_frame(Ui& ui, int top, int height, int left, int width, uint8_t attr, bool fill, uint8_t fill_attr);
void draw_box(Ui& ui, int top, int height, int left, int width, int style, uint8_t attr);
void fill_rect(Ui& ui, int top, int height, int left, int width, uint8_t attr);

// top/left are the inside origin (the frame lies one cell outside); -1 centres.
// style 1 or 2 draws a single or double line box instead of the usual frame.
// Returns the window number (1, 2, ...) or 0 when the screen could not be saved.
int open_window(Ui& ui, int top, int height, int left, int width, int style);
void close_window(Ui& ui, int n, bool redraw);
// Row and column 1 are the first inside cell; row 0 is the top frame line.
void window_write(Ui& ui, int n, int row, int col, uint8_t attr, std::string_view text);
// Writes text on a row of window n's frame (screen row and column) and keeps
// it, in place of the text that row had, for every later frame redraw.
void write_on_frame(Ui& ui, int n, int row, int col, uint8_t attr, std::string_view text);
void window_write_centred(Ui& ui, int n, int row, uint8_t attr, std::string_view text);

int scr_save(Ui& ui, int top, int rows, int left, int cols);
void scr_restore(Ui& ui, int k, bool redraw);

// Moves the cells of a rectangle up (dy < 0) or down (dy > 0) by |dy| rows
// on screen; the rows uncovered keep their old contents for the caller to draw.
void scroll_region(Ui& ui, int top, int rows, int left, int cols, int dy);

void status_message(Ui& ui, std::string_view text);
void pause_message(Ui& ui, std::string_view text);
void clear_status(Ui& ui, int row);

void busy_open(Ui& ui, std::string_view text);
void busy_close(Ui& ui);

void beep(Ui& ui, int pitch = 400, int tenths = 1);
void delay(Ui& ui, int tenths);

void set_cursor(Ui& ui, int row, int col);
void set_cursor_shape(Ui& ui, int start_line, int end_line);
void hide_cursor(Ui& ui);

// Screen set-up: graphics mode if asked and available (else the warning),
// mouse detection, shading, colour set 0. Returns whether graphics mode stayed on.
bool screen_setup(Ui& ui, bool graphics_asked);
// Number shown in the graphics-mode warning: the text mode kept instead.
constexpr int kGraphicsRefusedCode = 3;

int get_video_mode(const Ui& ui);
void set_video_mode(Ui& ui, int mode);

// Ctrl-C / Ctrl-Break: beep and repair the cells the terminal may have
// echoed over (row 1, columns 1-2) from the shadow buffer; cursor to 1,1.
void handle_break(Ui& ui);

// Sends every cell of the shadow buffers to the device again.
void refresh_device(Ui& ui);

}  // namespace orvek
