// The screen: every cell goes through the shadow buffers first and then to
// the device, so that saves, restores and read-back never ask the display.
#include "ui/screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/keyboard.h"
#include "ui/messages.h"

namespace orvek {

namespace {

// Counted in bytes at two per cell, one character and one attribute, so the largest single save
// holds 2000 cells.
constexpr int kMaxSaveBytes = 4000;
// Applies only when no save_memory hook is set; the count compared with it leaves out one save for
// each failure warning in progress.
constexpr int kMaxScreenSaves = 16;  // deeper saves fail like an allocation would

// Attributes of the 20 colour roles in each of the four colour sets.
constexpr uint8_t kColourSets[4][20] = {
    {0x0F, 0x0F, 0x70, 0x07, 0x07, 0x0F, 0x7F, 0x07, 0x70, 0x70,
     0x00, 0x07, 0x0F, 0x0F, 0x07, 0x07, 0x70, 0x0F, 0x07, 0x0F},
    {0x0E, 0x04, 0x13, 0x0F, 0x01, 0x0F, 0x1F, 0x0B, 0x1F, 0x1C,
     0x10, 0x17, 0x1F, 0x0B, 0x07, 0x1B, 0x1E, 0x0C, 0x1B, 0x1E},
    {0x6E, 0x6E, 0x17, 0x6F, 0x61, 0x6F, 0x1F, 0x6F, 0x1B, 0x1C,
     0x10, 0x6F, 0x61, 0x6B, 0x67, 0x6F, 0x1E, 0x6E, 0x1F, 0x1E},
    {0x5E, 0x5E, 0x1D, 0x50, 0x5F, 0x5F, 0x1F, 0x5F, 0x1F, 0x10,
     0x10, 0x5F, 0x5F, 0x51, 0x5F, 0x5F, 0x1E, 0x5E, 0x1F, 0x1E},
};

// Box characters, code page 437.
constexpr char kFrameTL = char(213), kFrameH = char(205), kFrameTR = char(184), kFrameV = char(179),
               kFrameBL = char(212), kFrameBR = char(190);

// The order matters because the style table fills these by position: four corners first, then the
// vertical line before the horizontal.
struct BoxChars {
    char tl, tr, bl, br, v, h;
};
// Indexed by box style: 0 draws blanks, 1 single lines, 2 double lines.
constexpr BoxChars kBoxStyles[3] = {
    {' ', ' ', ' ', ' ', ' ', ' '},
    {char(218), char(191), char(192), char(217), char(179), char(196)},
    {char(201), char(187), char(200), char(188), char(186), char(205)},
};

// Rows and columns count from 1, so row 0 and column 0 are off the screen although the shadow
// buffers have cells for them.
bool on_screen(int row, int col) {
    return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

// Stores cells in the shadow buffers and sends them to the device. The
// caller has already kept the run inside one screen row.
void write_cells_raw(Ui& ui, int row, int col, const uint8_t* chars, const uint8_t* attrs, int count) {
    // An empty run must leave early, so the device is never handed a count of zero or less.
    if (count <= 0) return;
    Screen& s = ui.screen;
    for (int i = 0; i < count; ++i) {
        s.chars[row][col + i] = chars[i];
        s.attrs[row][col + i] = attrs[i];
    }
    // The device is given pointers into the shadow buffers, so the cells must be stored before
    // this call.
    if (ui.device) ui.device->write_cells(row, col, &s.chars[row][col], &s.attrs[row][col], count);
}

// Like write_cells_raw but with one attribute for the whole run. It checks no bounds itself:
// put_str and repaint clip the position and length before they call it.
void write_run(Ui& ui, int row, int col, uint8_t attr, std::string_view text) {
    int n = static_cast<int>(text.size());
    if (n <= 0) return;
    Screen& s = ui.screen;
    for (int i = 0; i < n; ++i) {
        s.chars[row][col + i] = static_cast<uint8_t>(text[i]);
        s.attrs[row][col + i] = attr;
    }
    if (ui.device) ui.device->write_cells(row, col, &s.chars[row][col], &s.attrs[row][col], n);
}

// The frame rectangle of a window: one cell around the inside, kept on screen.
struct Rect {
    // All four edges are inclusive, hence the + 1 wherever a height or width is taken from them.
    int top, bottom, left, right;
};
// A window stores its inside, so top 5 with height 3 covers rows 5 to 7 and gives frame rows 4 to
// 8. At the screen edge the frame is pulled in and falls on the window's own edge cells.
Rect frame_rect(const Window& w) {
    return {std::max(1, w.top - 1), std::min(kScreenRows, w.top + w.height), std::max(1, w.left - 1),
            std::min(kScreenCols, w.left + w.width)};
}

// Used with fill when a window opens, and without it after a restore, when only the border is to
// be repaired and the contents must survive.
void draw_window_frame(Ui& ui, const Window& w, bool fill) {
    Rect r = frame_rect(w);
    int height = r.bottom - r.top + 1, width = r.right - r.left + 1;
    uint8_t frame = role_attr(ui, kRoleFrame), inside = role_attr(ui, kRoleInterior);
    if (w.style == 1 || w.style == 2) {
        draw_box(ui, r.top, height, r.left, width, w.style, frame);
        // draw_box leaves the inside alone, so it is filled separately, one cell in from each
        // edge.
        if (fill) fill_rect(ui, r.top + 1, height - 2, r.left + 1, width - 2, inside);
    } else {
        draw_frame(ui, r.top, height, r.left, width, frame, fill, inside);
    }
    // The border has just overwritten any text on the frame rows, so the kept texts have to go on
    // last.
    for (const Window::FrameText& t : w.frame_texts) put_str(ui, t.row, t.col, t.attr, t.text);
}

}  // namespace

// An unknown role gets the background colour instead of reading past the table of 20.
uint8_t role_attr(const Ui& ui, int role) {
    if (role < 0 || role >= 20) return ui.screen.roles[kRoleBackground];
    return ui.screen.roles[role];
}

// Swaps foreground and background: 0x1E becomes 0x61. Masking with 7 drops the bright bit of the
// old foreground, which would otherwise land in bit 7 and make the result blink.
uint8_t inverse_attr(uint8_t a) { return static_cast<uint8_t>((a >> 4) + 16 * (a & 7)); }

uint8_t blink_attr(uint8_t a) { return static_cast<uint8_t>(a | 0x80); }

// The checked way to the screen: a bad position is reported and clamped, then the text is still
// written. Text never wraps to the next row; what passes the right edge is cut.
void put_str(Ui& ui, int row, int col, uint8_t attr, std::string_view text) {
    // Texts are zero-terminated: a fixed buffer passed whole ends at its first NUL.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    if (row < 1 || row > kScreenRows) {
        internal_error(ui, "put_str() row out of range.");
        row = std::clamp(row, 1, kScreenRows);
    }
    if (col < 1 || col > kScreenCols) {
        internal_error(ui, "put_str() column out of range.");
        col = std::clamp(col, 1, kScreenCols);
    }
    // The room includes the starting column: with 80 columns, text at column 78 has 81 - 78 = 3
    // cells. This runs after the column is clamped, so the room is at least one cell.
    if (static_cast<int>(text.size()) > kScreenCols + 1 - col) {
        internal_error(ui, "put_str() output too long.");
        text = text.substr(0, kScreenCols + 1 - col);
    }
    write_run(ui, row, col, attr, text);
}

// On screen this writes the byte as it is, even 0, which put_str would take for the end of the
// text.
void put_char(Ui& ui, int row, int col, uint8_t attr, uint8_t ch) {
    if (!on_screen(row, col)) {
        // Let put_str report and correct the position.
        char c = static_cast<char>(ch);
        // A zero character is passed as empty text, so put_str still reports the position but
        // draws nothing.
        put_str(ui, row, col, attr, std::string_view(&c, ch ? 1 : 0));
        return;
    }
    write_cells_raw(ui, row, col, &ch, &attr, 1);
}

void clear_screen(Ui& ui) {
    Screen& s = ui.screen;
    uint8_t bg = role_attr(ui, kRoleBackground);
    // Starts at 0 so that the unused edge row and column hold blanks as well; only rows and
    // columns from 1 are sent to the device.
    for (int r = 0; r <= kScreenRows; ++r)
        for (int c = 0; c <= kScreenCols; ++c) {
            s.chars[r][c] = ' ';
            s.attrs[r][c] = bg;
        }
    refresh_device(ui);
    set_cursor(ui, 1, 1);
}

void refresh_device(Ui& ui) {
    if (!ui.device) return;
    for (int r = 1; r <= kScreenRows; ++r)
        ui.device->write_cells(r, 1, &ui.screen.chars[r][1], &ui.screen.attrs[r][1], kScreenCols);
}

uint8_t read_char(const Ui& ui, int row, int col) {
    return on_screen(row, col) ? ui.screen.chars[row][col] : ' ';
}

uint8_t read_attr(const Ui& ui, int row, int col) {
    return on_screen(row, col) ? ui.screen.attrs[row][col] : role_attr(ui, kRoleBackground);
}

// The result can be shorter than length: reading stops at the right edge, and a bad row or a
// column below 1 gives an empty string.
std::string read_text(const Ui& ui, int row, int col, int length) {
    std::string out;
    if (row < 1 || row > kScreenRows || col < 1) return out;
    for (int c = col; c < col + length && c <= kScreenCols; ++c) {
        uint8_t ch = ui.screen.chars[row][c];
        out.push_back(ch == ui.screen.shading ? ' ' : static_cast<char>(ch));
    }
    return out;
}

// Clips exactly as read_text does, so for the same arguments the two strings have equal length and
// match cell by cell.
std::string read_attrs(const Ui& ui, int row, int col, int length) {
    std::string out;
    if (row < 1 || row > kScreenRows || col < 1) return out;
    for (int c = col; c < col + length && c <= kScreenCols; ++c) out.push_back(static_cast<char>(ui.screen.attrs[row][c]));
    return out;
}

void write_row(Ui& ui, int row, std::string_view chars, std::string_view attrs) {
    if (row < 1 || row > kScreenRows) {
        internal_error(ui, "put_str() row out of range.");
        return;
    }
    // The cut to the screen width also keeps the two local arrays from overflowing. A shorter row
    // leaves the cells to its right unchanged.
    int n = std::min<int>(static_cast<int>(chars.size()), kScreenCols);
    uint8_t c[kScreenCols], a[kScreenCols];
    uint8_t fallback = role_attr(ui, kRoleBackground);
    for (int i = 0; i < n; ++i) {
        c[i] = static_cast<uint8_t>(chars[i]);
        // Attributes may run out before the characters do; the rest of the row then takes the
        // background colour.
        a[i] = i < static_cast<int>(attrs.size()) ? static_cast<uint8_t>(attrs[i]) : fallback;
    }
    // Goes round put_str so that zero bytes in a stored row are written and do not end it.
    write_cells_raw(ui, row, 1, c, a, n);
}

// Changes only the attributes: the characters are read from the shadow buffer and written back in
// the new colour. The rectangle is clipped without a report.
void repaint(Ui& ui, int row_from, int row_to, int col_from, int col_to, uint8_t attr) {
    row_from = std::max(row_from, 1);
    row_to = std::min(row_to, kScreenRows);
    col_from = std::max(col_from, 1);
    col_to = std::min(col_to, kScreenCols);
    // Without this test the string length below would be negative for an empty column range. An
    // empty row range needs no test, as the loop does not run.
    if (col_to < col_from) return;
    for (int r = row_from; r <= row_to; ++r) {
        std::string text(reinterpret_cast<const char*>(&ui.screen.chars[r][col_from]), col_to - col_from + 1);
        write_run(ui, r, col_from, attr, text);
    }
}

bool no_color_requested(const char* value) { return value != nullptr && value[0] != 0; }

// Only the role table and the values derived from it change. Cells already drawn keep their old
// attributes until they are drawn again.
void apply_colour_set(Ui& ui, int set) {
    Screen& s = ui.screen;
    if (set < 0 || set > 3 || s.monochrome_only) set = 0;
    s.colour_set = set;
    std::copy(std::begin(kColourSets[set]), std::end(kColourSets[set]), s.roles);
    uint8_t bg = (s.roles[kRoleBackground] >> 4) & 7;
    // Foreground and background are the same, so any character shows as a solid cell: in set 2 the
    // background role 0x6F gives 0x66.
    s.solid_attr = static_cast<uint8_t>(bg | (bg << 4));
    // Background from the inverted normal colour, foreground from the highlight colour. In set 1,
    // normal 0x1B inverts to 0x31, and with highlight 0x1E the result is 0x3E.
    s.thumb_attr = static_cast<uint8_t>((inverse_attr(s.roles[kRoleNormal]) & 0x70) | (s.roles[kRoleHighlight] & 0x0F));
}

void draw_frame(Ui& ui, int top, int height, int left, int width, uint8_t attr, bool fill, uint8_t fill_attr) {
    // Two opposite edges need two rows and two columns; anything smaller draws nothing.
    if (height < 2 || width < 2) return;
    std::string line(width, kFrameH);
    line.front() = kFrameTL;
    line.back() = kFrameTR;
    put_str(ui, top, left, attr, line);
    std::string side(width, ' ');
    side.front() = kFrameV;
    side.back() = kFrameV;
    std::string blanks(width - 2, ' ');
    const char v = kFrameV;
    for (int r = top + 1; r < top + height - 1; ++r) {
        // When border and inside share a colour, a whole row goes out in one write; otherwise the
        // sides and the blanks are written separately.
        if (fill && fill_attr == attr) {
            put_str(ui, r, left, attr, side);
        } else {
            put_str(ui, r, left, attr, std::string_view(&v, 1));
            put_str(ui, r, left + width - 1, attr, std::string_view(&v, 1));
            if (fill) put_str(ui, r, left + 1, fill_attr, blanks);
        }
    }
    line.front() = kFrameBL;
    line.back() = kFrameBR;
    put_str(ui, top + height - 1, left, attr, line);
}

// Draws the border only and leaves the inside cells as they are. A style outside 0 to 2 is clamped
// to the nearest one.
void draw_box(Ui& ui, int top, int height, int left, int width, int style, uint8_t attr) {
    if (height < 2 || width < 2) return;
    const BoxChars& b = kBoxStyles[std::clamp(style, 0, 2)];
    std::string line(width, b.h);
    line.front() = b.tl;
    line.back() = b.tr;
    put_str(ui, top, left, attr, line);
    for (int r = top + 1; r < top + height - 1; ++r) {
        put_str(ui, r, left, attr, std::string_view(&b.v, 1));
        put_str(ui, r, left + width - 1, attr, std::string_view(&b.v, 1));
    }
    line.front() = b.bl;
    line.back() = b.br;
    put_str(ui, top + height - 1, left, attr, line);
}

void fill_rect(Ui& ui, int top, int height, int left, int width, uint8_t attr) {
    if (height <= 0 || width <= 0) return;
    std::string blanks(width, ' ');
    for (int r = top; r < top + height; ++r) put_str(ui, r, left, attr, blanks);
}

int open_window(Ui& ui, int top, int height, int left, int width, int style) {
    // Centres the inside, not the frame: with 80 columns a width of 35 gives (80 - 35) / 2 + 1 =
    // column 23.
    if (top == -1) top = (kScreenRows - height) / 2 + 1;
    if (left == -1) left = (kScreenCols - width) / 2 + 1;
    Window w;
    w.top = top;
    w.height = height;
    w.left = left;
    w.width = width;
    w.style = style;
    Rect r = frame_rect(w);
    // The save must come before any drawing and must cover the frame too, since closing the window
    // puts back exactly this rectangle.
    w.save = scr_save(ui, r.top, r.bottom - r.top + 1, r.left, r.right - r.left + 1);
    // A failed save leaves the window stack untouched and the window undrawn, so a caller that
    // gets 0 has nothing to close.
    if (w.save == 0) return 0;
    ui.screen.windows.push_back(w);
    draw_window_frame(ui, w, true);
    return static_cast<int>(ui.screen.windows.size());
}

void close_window(Ui& ui, int n, bool redraw) {
    auto& ws = ui.screen.windows;
    if (n < 1 || n > static_cast<int>(ws.size()) || !ws[n - 1].open) {
        internal_error(ui, "Trying to close illegal window: " + std::to_string(n));
        return;
    }
    // Copied out first, because the window's entry may be popped before the save is restored.
    int save = ws[n - 1].save;
    // A window number is its place in the stack, so a closed window below an open one stays as a
    // marked slot. Close 2 of 3 and number 3 remains valid; closing 3 then pops both.
    ws[n - 1].open = false;
    while (!ws.empty() && !ws.back().open) ws.pop_back();
    if (ui.screen.busy_window == n) ui.screen.busy_window = 0;
    // Comes after the window is marked closed, or the frame redraw inside scr_restore would draw
    // this window's border again.
    scr_restore(ui, save, redraw);
}

void window_write(Ui& ui, int n, int row, int col, uint8_t attr, std::string_view text) {
    auto& ws = ui.screen.windows;
    if (n < 1 || n > static_cast<int>(ws.size()) || !ws[n - 1].open || row < 0 || col < 0) return;
    const Window& w = ws[n - 1];
    // Column 1 of a window 35 wide has room for 35 cells; column 0, on the left frame line, has
    // 36.
    int room = w.width - col + 1;  // up to the window's right edge
    if (room <= 0) return;
    if (static_cast<int>(text.size()) > room) text = text.substr(0, room);
    // Rows 0 and height + 1 are the frame lines. Text there is recorded as well as drawn, because
    // every frame redraw wipes it.
    if (row == 0 || row == w.height + 1)
        write_on_frame(ui, n, w.top + row - 1, w.left + col - 1, attr, text);
    else
        put_str(ui, w.top + row - 1, w.left + col - 1, attr, text);
}

void write_on_frame(Ui& ui, int n, int row, int col, uint8_t attr, std::string_view text) {
    auto& ws = ui.screen.windows;
    if (n < 1 || n > static_cast<int>(ws.size()) || !ws[n - 1].open) return;
    auto& texts = ws[n - 1].frame_texts;
    // Matched by row alone, whatever the column, so each frame row keeps one text.
    auto same_row = [row](const Window::FrameText& t) { return t.row == row; };
    texts.erase(std::remove_if(texts.begin(), texts.end(), same_row), texts.end());
    texts.push_back({row, col, attr, std::string(text)});
    put_str(ui, row, col, attr, text);
}

void window_write_centred(Ui& ui, int n, int row, uint8_t attr, std::string_view text) {
    auto& ws = ui.screen.windows;
    if (n < 1 || n > static_cast<int>(ws.size())) return;
    int width = ws[n - 1].width;
    // In a window 35 wide, a text of 15 characters starts at (35 - 15) / 2 + 1 = 11. A text wider
    // than the window starts at column 1 and window_write cuts its end.
    int col = std::max(0, (width - static_cast<int>(text.size())) / 2) + 1;
    window_write(ui, n, row, col, attr, text);
}

// Returns the 1-based number of the save, to be passed to scr_restore, or 0 when no save was made.
// Numbers are stack positions, so saves are meant to be restored newest first.
int scr_save(Ui& ui, int top, int rows, int left, int cols) {
    int size = rows * cols * 2;
    if (size < 0 || size > kMaxSaveBytes) {
        internal_error(ui, "Out of range memory allocation in scr_save");
        size = std::clamp(size, 0, kMaxSaveBytes);
    }
    // Keep the rectangle on the screen and inside the size allowed.
    top = std::clamp(top, 1, kScreenRows);
    left = std::clamp(left, 1, kScreenCols);
    rows = std::clamp(rows, 0, kScreenRows - top + 1);
    cols = std::clamp(cols, 0, kScreenCols - left + 1);
    // Whole rows are dropped from the bottom to fit: with size held to 4000 and 80 columns, 4000 /
    // 160 leaves 25 rows.
    if (rows * cols * 2 > size) rows = cols > 0 ? size / (2 * cols) : 0;
    // Each warning about a failed save needs a save of its own: it is given
    // one more than the saves before it, or it would fail the same way and
    // never end.
    const int held = static_cast<int>(ui.screen.saves.size()) - ui.screen.save_failures_told;
    // A save_memory hook replaces the fixed limit altogether and is given the adjusted count. With
    // 16 saves held the limit refuses; during the warning the count is 16 - 1 = 15, so the
    // warning's own save passes.
    const bool room = ui.hooks.save_memory ? ui.hooks.save_memory(held) : held < kMaxScreenSaves;
    if (!room) {
        // Raised only while the warning is up; the matching decrement has to follow it, or later
        // saves would be allowed beyond the limit.
        ++ui.screen.save_failures_told;
        warning_box(ui, "Could not allocate memory for windowing: bytes=" + std::to_string(size));
        --ui.screen.save_failures_told;
        return 0;
    }
    ScreenSave s;
    s.top = top;
    s.rows = rows;
    s.left = left;
    s.cols = cols;
    s.chars.resize(static_cast<size_t>(rows) * cols);
    s.attrs.resize(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            s.chars[r * cols + c] = ui.screen.chars[top + r][left + c];
            s.attrs[r * cols + c] = ui.screen.attrs[top + r][left + c];
        }
    ui.screen.saves.push_back(std::move(s));
    return static_cast<int>(ui.screen.saves.size());
}

void scr_restore(Ui& ui, int k, bool redraw) {
    auto& saves = ui.screen.saves;
    int top = static_cast<int>(saves.size());
    // Restoring out of order is reported but still carried out if the save exists and is unused so
    // far; only an illegal number stops it.
    if (k != top) {
        internal_error(ui, "Restoring buffer #" + std::to_string(k));
        internal_error(ui, "Top buffer=" + std::to_string(top));
    }
    if (k < 1 || k > top || !saves[k - 1].used) {
        internal_error(ui, "Trying to restore screen with illegal buffer.");
        return;
    }
    ScreenSave& s = saves[k - 1];
    for (int r = 0; r < s.rows; ++r) {
        const uint8_t* chars = &s.chars[r * s.cols];
        const uint8_t* attrs = &s.attrs[r * s.cols];
        // Without redraw only the shadow buffers are put back. The display keeps the old picture
        // until those cells are written again or refresh_device is called.
        if (!redraw) {
            std::copy(chars, chars + s.cols, &ui.screen.chars[s.top + r][s.left]);
            std::copy(attrs, attrs + s.cols, &ui.screen.attrs[s.top + r][s.left]);
            continue;
        }
        // Each stretch of equal attributes goes out as one write, since put_str takes a single
        // attribute per call.
        for (int c = 0; c < s.cols;) {
            int e = c;
            while (e < s.cols && attrs[e] == attrs[c]) ++e;
            put_str(ui, s.top + r, s.left + c, attrs[c],
                    std::string_view(reinterpret_cast<const char*>(chars + c), e - c));
            c = e;
        }
    }
    // Works like the window stack: a used-up save below a live one keeps its slot, so the numbers
    // of the saves above it do not shift.
    s.used = false;
    s.chars.clear();
    s.attrs.clear();
    while (!saves.empty() && !saves.back().used) saves.pop_back();
    if (redraw) {
        // The hook runs before the frames, so that the borders of the open windows end up on top
        // of whatever it paints.
        if (ui.hooks.redraw_after_restore) ui.hooks.redraw_after_restore(ui);
        for (const Window& w : ui.screen.windows)
            if (w.open) draw_window_frame(ui, w, false);
    }
}

void scroll_region(Ui& ui, int top, int rows, int left, int cols, int dy) {
    // The bottom is worked out from the unclipped top, so a region that starts above the screen
    // loses its upper rows and does not slide down.
    int bottom = std::min(top + rows - 1, kScreenRows);
    top = std::max(top, 1);
    int right = std::min(left + cols - 1, kScreenCols);
    left = std::max(left, 1);
    if (dy == 0 || bottom < top || right < left) return;
    int n = right - left + 1;
    uint8_t c[kScreenCols], a[kScreenCols];
    // The row is copied to local arrays first, then stored and sent like any other output.
    auto copy_row = [&](int from, int to) {
        std::copy(&ui.screen.chars[from][left], &ui.screen.chars[from][left] + n, c);
        std::copy(&ui.screen.attrs[from][left], &ui.screen.attrs[from][left] + n, a);
        write_cells_raw(ui, to, left, c, a, n);
    };
    if (dy < 0) {
        // The order of rows keeps a source from being overwritten before it is read. For rows 5 to
        // 8 and dy -1, 6 goes to 5, 7 to 6, 8 to 7, and row 8 stays as it was. Moving by the full
        // height or more copies nothing.
        for (int r = top; r - dy <= bottom; ++r) copy_row(r - dy, r);
    } else {
        // Moving down works from the bottom for the same reason: for rows 5 to 8 and dy 1, 7 goes
        // to 8, 6 to 7, 5 to 6.
        for (int r = bottom; r - dy >= top; --r) copy_row(r - dy, r);
    }
}

void status_message(Ui& ui, std::string_view text) {
    // Clearing first keeps the tail of a longer earlier message from showing behind the new one.
    clear_status(ui, kStatusRow);
    std::string s = std::string(text) + " . . .";
    // The text starts in column 2, so 78 characters end in column 79 and leave column 80 for the
    // blinking marker.
    if (s.size() > 78) s.resize(78);
    put_str(ui, kStatusRow, 2, role_attr(ui, kRoleStatus), s);
    put_char(ui, kStatusRow, 2 + static_cast<int>(s.size()), blink_attr(role_attr(ui, kRoleStatus)), ui.screen.shading);
}

void pause_message(Ui& ui, std::string_view text) {
    clear_status(ui, kPauseRow);
    std::string s = std::string(text.empty() ? "Strike SPACE BAR to continue" : text) + " . . .";
    if (s.size() > 79) s.resize(79);  // room for the marker in column 80
    put_str(ui, kPauseRow, 1, role_attr(ui, kRoleStatus), s);
    put_char(ui, kPauseRow, 1 + static_cast<int>(s.size()), blink_attr(role_attr(ui, kRoleStatus)), ui.screen.shading);
}

void clear_status(Ui& ui, int row) { put_str(ui, row, 1, role_attr(ui, kRoleBackground), ui.screen.blank_line); }

void busy_open(Ui& ui, std::string_view text) {
    // At most one busy box exists: an earlier one is closed, and the screen under it restored,
    // before the new one saves its area.
    if (ui.screen.busy_window) {
        close_window(ui, ui.screen.busy_window, true);
        ui.screen.busy_window = 0;
    }
    std::vector<WrappedLine> lines = text.empty() ? std::vector<WrappedLine>{} : wrap(text, 33);
    // Wrapping at 33 leaves two cells spare in the width of 35, and the extra row holds the fixed
    // heading, so line i goes on row i + 2.
    int n = open_window(ui, -1, static_cast<int>(lines.size()) + 1, -1, 35, 0);
    if (n == 0) return;
    ui.screen.busy_window = n;
    window_write_centred(ui, n, 1, role_attr(ui, kRoleHighlight), "Please wait ...");
    for (size_t i = 0; i < lines.size(); ++i) {
        // Start and length are held within the text, because substr throws when the start lies
        // past the end.
        int start = std::clamp(lines[i].start, 0, static_cast<int>(text.size()));
        int len = std::clamp(lines[i].length, 0, static_cast<int>(text.size()) - start);
        window_write_centred(ui, n, static_cast<int>(i) + 2, role_attr(ui, kRoleNormal), text.substr(start, len));
    }
    // Pushes the box out to the display now, as the caller may not write or wait again for some
    // time.
    if (ui.device) ui.device->flush();
}

void busy_close(Ui& ui) {
    if (!ui.screen.busy_window) return;
    // Holds the box a moment longer before it goes; without a device this returns at once.
    delay(ui, 3);
    int n = ui.screen.busy_window;
    ui.screen.busy_window = 0;
    close_window(ui, n, true);
}

void beep(Ui& ui, int pitch, int tenths) {
    // Counted even when there is no device to sound it.
    ++ui.beeps;
    if (ui.device) ui.device->beep(pitch, tenths);
}

void delay(Ui& ui, int tenths) {
    if (tenths <= 0 || !ui.device) return;
    // Rounds to whole ticks of 18.2 per second: 3 tenths give 5.96, cut to 5 ticks, which is 275
    // ms.
    int ticks = static_cast<int>(tenths * 1.82 + 0.5);
    // Output still waiting must be shown before the pause, not after it.
    ui.device->flush();
    ui.device->sleep_ms(static_cast<int>(std::lround(ticks * 1000.0 / 18.2)));
}

void set_cursor(Ui& ui, int row, int col) {
    // Out-of-range positions are clamped without a report, and the position is remembered even
    // with no device.
    ui.screen.cursor_row = std::clamp(row, 1, kScreenRows);
    ui.screen.cursor_col = std::clamp(col, 1, kScreenCols);
    if (ui.device) ui.device->set_cursor(ui.screen.cursor_row, ui.screen.cursor_col);
}

void set_cursor_shape(Ui& ui, int start_line, int end_line) {
    if (ui.device) ui.device->set_cursor_shape(start_line, end_line);
}

// Hiding is just another shape, with the start line past the end line, so a later set_cursor_shape
// call replaces it.
void hide_cursor(Ui& ui) { set_cursor_shape(ui, 32, 0); }

int get_video_mode(const Ui& ui) { return ui.screen.video_mode; }

// Only records the mode and what follows from it; nothing is sent to the device here.
void set_video_mode(Ui& ui, int mode) {
    ui.screen.video_mode = mode;
    ui.screen.graphics_mode = mode == 16;
    ui.screen.cell_height = ui.screen.graphics_mode ? 14 : 8;
}

bool screen_setup(Ui& ui, bool graphics_asked) {
    Screen& s = ui.screen;
    // Must be taken before set_video_mode changes the mode, or the starting value would be lost.
    s.start_video_mode = s.video_mode;
    bool refused = false;
    if (graphics_asked) {
        if (ui.device && ui.device->graphics_available()) {
            set_video_mode(ui, 16);  // 640 x 350, 16 colours
        } else {
            set_video_mode(ui, 3);
            refused = true;
        }
    }
    detect_mouse(ui);
    s.shading = 177;
    apply_colour_set(ui, 0);
    // A break handler installed before set-up is kept.
    if (!ui.hooks.on_break) ui.hooks.on_break = handle_break;
    // The warning waits until the shading and colour roles are set, since the box is drawn with
    // them.
    if (refused)
        warning_box(ui, "Graphics mode requires a color (256K) EGA or VGA card. (" +
                            std::to_string(kGraphicsRefusedCode) + ")");
    return s.graphics_mode;
}

void handle_break(Ui& ui) {
    beep(ui);
    // Sent straight from the shadow buffer, which the echo never touched, so nothing needs to be
    // stored again.
    if (ui.device) ui.device->write_cells(1, 1, &ui.screen.chars[1][1], &ui.screen.attrs[1][1], 2);
    set_cursor(ui, 1, 1);
    if (ui.device) ui.device->flush();
}

}  // namespace orvek
