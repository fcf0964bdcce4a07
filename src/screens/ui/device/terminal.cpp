// Output goes through ncursesw (one window, the device's own 80 x 25 grid at
// the top left); input is read as raw bytes from standard input and decoded
// by TermDecoder, which handles SGR mouse reports and modified keys more
// reliably than curses' own key table. Mouse reporting (1000, 1002, 1006)
// and xterm's modifyOtherKeys level 2 are switched on at start and off at
// every way out. Ctrl-Z (the key, or SIGTSTP from elsewhere) gives the
// terminal back and stops the program; on SIGCONT it takes the terminal
// again and redraws from its own grid, so nothing the program holds is lost.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "ui/device/cp437.h"
#include "ui/device/pc_keys.h"
#include "ui/device/term_input.h"
#include "ui/device/term_style.h"
#include "ui/device/terminal.h"

namespace orvek {
namespace {

// The pair the decoder makes from byte 26; take_events compares against it to catch the suspend
// key before it is queued.
const RawKey kCtrlZKey = ctrl_letter_key('z');

// How long a lone ESC waits for the rest of a sequence before it is Esc.
constexpr int kEscDelayMs = 25;

constexpr const char* kInputModesOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[>4;2m";
constexpr const char* kInputModesOff = "\x1b[>4m\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// What the signal handlers need. A handler can reach nothing but statics,
// so this is the one place the terminal's state is global; only one
// terminal device is live at a time.
struct SignalState {
    // -1 while there is no pipe; the handler then writes nothing.
    int wake_fd = -1;  // write end of the self-pipe
    // Set only while saved and restore hold valid data and the terminal is ours. It is read and
    // written both in handlers and in normal code, hence the volatile sig_atomic_t.
    volatile sig_atomic_t active = 0;
    termios saved{};
    // Put together in open, because looking up terminal capabilities is not something a signal
    // handler may do.
    char restore[512] = {};  // bytes that put the terminal back
    size_t restore_len = 0;
};
SignalState g_signals;

// These signals only leave a letter in the self-pipe; the work is done later in handle_wake,
// outside the handler.
constexpr int kWakeSignals[] = {SIGWINCH, SIGINT, SIGCONT, SIGTSTP};
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Async-signal-safe: restores the terminal modes and screen from the bytes
// prepared at start.
void restore_from_signal() {
    if (!g_signals.active) return;
    // Cleared before the writing starts, so a second signal arriving meanwhile does not restore
    // again.
    g_signals.active = 0;
    size_t done = 0;
    while (done < g_signals.restore_len) {
        ssize_t n = ::write(STDOUT_FILENO, g_signals.restore + done, g_signals.restore_len - done);
        // Short writes are continued; an error ends the loop, and the terminal modes are still put
        // back after it.
        if (n <= 0) break;
        done += size_t(n);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.saved);
}

void on_wake_signal(int sig) {
    // The interrupted code may be about to look at errno, which write can change.
    int saved_errno = errno;
    char c = sig == SIGWINCH ? 'W' : sig == SIGINT ? 'I' : sig == SIGTSTP ? 'Z' : 'C';
    if (g_signals.wake_fd >= 0) {
        // The pipe is non-blocking, so a full one cannot hang the handler.
        ssize_t ignored = ::write(g_signals.wake_fd, &c, 1);
        (void)ignored;
    }
    errno = saved_errno;
}

// Ending and crash signals: put the terminal back, then let the signal do
// what it would have done.
void on_fatal_signal(int sig) {
    // The terminal comes first, because raising the signal with its default action normally ends
    // the process.
    restore_from_signal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

class TerminalDevice;
// Set by open and cleared by shutdown; it also lets open refuse a second device.
TerminalDevice* g_live = nullptr;  // for the atexit restore

void restore_at_exit();

class TerminalDevice : public Device {
public:
    // Harmless after an explicit shutdown, which returns at once when the device is no longer
    // active.
    ~TerminalDevice() override { shutdown(); }

    bool open(std::string& error);

    void write_cells(int row, int col, const uint8_t* chars, const uint8_t* attrs, int count) override;
    // Only remembers the position; the screen cursor moves at the next flush.
    void set_cursor(int row, int col) override {
        cursor_row_ = row;
        cursor_col_ = col;
    }
    void set_cursor_shape(int start_line, int end_line) override {
        cursor_start_ = start_line;
        cursor_end_ = end_line;
    }
    void flush() override;
    bool graphics_available() override { return false; }

    bool key_ready() override;
    bool read_key(RawKey& key) override;
    bool wait_input(int timeout_ms) override;
    bool caps_lock() override { return false; }

    bool mouse_present() override { return mouse_enabled_; }
    MouseReading read_mouse(int cell_height) override;
    void show_pointer(bool) override {}  // the terminal draws its own pointer

    void beep(int, int) override {
        // Curses has no screen to work with before open or after shutdown.
        if (active_) ::beep();
    }
    void sleep_ms(int ms) override;
    void shutdown() override;

private:
    using Clock = std::chrono::steady_clock;

    // Every call that asks for input goes through here; it moves signals and bytes into the key
    // queue and the mouse state.
    void pump();
    void suspend();
    bool read_bytes();
    void handle_wake();
    void take_events();
    void on_resize();
    void draw_cell(int r, int c);
    short pair_for(int fg, int bg);
    void set_input_modes(bool on);

    bool active_ = false;
    SCREEN* screen_ = nullptr;
    bool utf8_ = true;
    int colours_ = 0;
    // Curses pair numbers by foreground and background. 0 means none allotted yet, which works
    // because pair 0 is curses' own default pair and allotting starts at 1.
    short pairs_[16][8] = {};
    short next_pair_ = 1;
    int wake_read_fd_ = -1;
    // Indexed by signal number: the actions found by open, which shutdown puts back.
    struct sigaction old_actions_[NSIG] = {};

    uint8_t chars_[kScreenRows][kScreenCols];
    uint8_t attrs_[kScreenRows][kScreenCols];
    // Cells that differ from what was last handed to curses; any_dirty_ spares flush the scan when
    // there are none.
    bool dirty_[kScreenRows][kScreenCols];
    bool any_dirty_ = true;
    bool too_small_ = false;
    bool small_shown_ = false;
    int cursor_row_ = 1, cursor_col_ = 1;
    int cursor_start_ = 6, cursor_end_ = 7;
    // The last value given to curs_set; -1 makes the next flush set it again.
    int shown_cursor_mode_ = -1;

    TermDecoder decoder_;
    // When the latest bytes arrived, from which the ESC delay is measured.
    Clock::time_point last_byte_{};
    std::deque<RawKey> keys_;
    bool mouse_enabled_ = false;
    int mouse_down_ = 0, mouse_latched_ = 0;  // latched: pressed since the last reading
    int mouse_row_ = 1, mouse_col_ = 1;
    int press_row_ = 1, press_col_ = 1;       // where the latest latched press was
    int wheel_ = 0;                           // wheel steps since the last reading
    // Stays set until read_mouse and makes wait_input return.
    bool mouse_changed_ = false;
};

void append_restore(const char* s) {
    // tigetstr returns null or (char*)-1 when the terminal lacks a capability; such entries are
    // skipped.
    if (!s || s == reinterpret_cast<const char*>(-1)) return;
    size_t n = std::strlen(s);
    // A string that does not fit is left out whole, so half an escape sequence is never sent.
    if (g_signals.restore_len + n >= sizeof g_signals.restore) return;
    std::memcpy(g_signals.restore + g_signals.restore_len, s, n);
    g_signals.restore_len += n;
}

bool TerminalDevice::open(std::string& error) {
    if (g_live) {
        error = "The terminal is already in use.";
        return false;
    }
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        error = "Standard input and output must be a terminal (set ORVEK_KEYS to run from a key script).";
        return false;
    }
    std::setlocale(LC_ALL, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // A locale with another character set is swapped for C.UTF-8 where the system has it;
    // otherwise draw_cell falls back to ASCII look-alikes.
    if (!utf8_ && std::setlocale(LC_CTYPE, "C.UTF-8")) utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // Must come before newterm, which changes the settings. This copy is what shutdown, suspend
    // and the fatal handler put back.
    if (::tcgetattr(STDIN_FILENO, &g_signals.saved) != 0) {
        error = "Cannot read the terminal settings.";
        return false;
    }
    const char* term = std::getenv("TERM");
    // Unlike initscr, newterm returns null on failure instead of ending the program, so the error
    // can be reported.
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) {
        error = std::string("Cannot use the terminal type \"") + (term ? term : "") + "\".";
        return false;
    }
    set_term(screen_);
    const char* cup = tigetstr(const_cast<char*>("cup"));
    // Without cursor addressing the grid cannot be drawn. active_ is not set yet, so shutdown
    // would do nothing and the cleanup is done here by hand.
    if (!cup || cup == reinterpret_cast<const char*>(-1)) {
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.saved);
        error = std::string("The terminal type \"") + (term ? term : "") + "\" cannot place the cursor.";
        return false;
    }
    active_ = true;
    g_live = this;
    // In raw mode Ctrl-C and Ctrl-Z arrive as bytes for the decoder instead of raising signals.
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Curses must not interpret function keys, because the bytes are read directly and decoded
    // here.
    keypad(stdscr, FALSE);
    meta(stdscr, TRUE);
    // Records the modes set above for reset_prog_mode after a stop, so it has to follow them.
    def_prog_mode();
    // Which byte the backspace key sends, as the terminal set it up.
    decoder_.backspace_sends_ctrl_h = g_signals.saved.c_cc[VERASE] == 0x08;
    // NO_COLOR: bold and reverse video only, as on a terminal without colour.
    const char* no_color = std::getenv("NO_COLOR");
    const bool colour_wanted = !(no_color && no_color[0]);
    // Reduced to 16, 8 or 0, the three cases term_style tells apart.
    if (colour_wanted && has_colors() && start_color() == OK) colours_ = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;

    // Starts as blanks in attribute 7 with every cell dirty, so the first draw covers the whole
    // grid.
    std::memset(chars_, ' ', sizeof chars_);
    std::memset(attrs_, 7, sizeof attrs_);
    std::memset(dirty_, 1, sizeof dirty_);

    bool linux_console = term && std::strncmp(term, "linux", 5) == 0;
    mouse_enabled_ = !linux_console;
    // The order is the order of sending: input modes off, attributes reset, cursor visible, and
    // last the return to the normal screen.
    g_signals.restore_len = 0;
    if (mouse_enabled_) append_restore(kInputModesOff);
    append_restore(tigetstr(const_cast<char*>("sgr0")));
    append_restore(tigetstr(const_cast<char*>("cnorm")));
    append_restore(tigetstr(const_cast<char*>("rmcup")));

    int fds[2];
    // If there is no pipe, both descriptors stay -1 and wait_input polls standard input alone.
    if (::pipe(fds) == 0) {
        // Non-blocking reads let handle_wake drain the pipe until it is empty; close-on-exec keeps
        // the pipe out of programs started from here.
        for (int fd : fds) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        wake_read_fd_ = fds[0];
        g_signals.wake_fd = fds[1];
    }
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_wake_signal;
    sa.sa_flags = SA_RESTART;
    for (int sig : kWakeSignals) ::sigaction(sig, &sa, &old_actions_[sig]);
    sa.sa_handler = on_fatal_signal;
    // SA_NODEFER lets the signal raised inside the handler take effect at once instead of staying
    // blocked until the handler returns.
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : kEndSignals) ::sigaction(sig, &sa, &old_actions_[sig]);
    for (int sig : kCrashSignals) ::sigaction(sig, &sa, &old_actions_[sig]);
    // Only now are the saved settings and restore bytes complete, so a fatal signal may use them.
    g_signals.active = 1;
    // Registered once per process, however often a terminal is opened; the function looks up the
    // live device itself.
    static bool atexit_done = false;
    if (!atexit_done) {
        std::atexit(restore_at_exit);
        atexit_done = true;
    }

    erase();
    refresh();
    set_input_modes(true);
    // Takes the real window size, decides whether it is large enough and draws for the first time.
    on_resize();
    return true;
}

void TerminalDevice::set_input_modes(bool on) {
    if (!mouse_enabled_) return;
    std::fputs(on ? kInputModesOn : kInputModesOff, stdout);
    std::fflush(stdout);
}

void TerminalDevice::write_cells(int row, int col, const uint8_t* chars, const uint8_t* attrs, int count) {
    // Rows and columns are 1-based; a start outside the grid is ignored and a run past the right
    // edge is cut. With 80 columns, 10 cells from column 78 become 80 - 78 + 1 = 3.
    if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols || count <= 0) return;
    if (count > kScreenCols - col + 1) count = kScreenCols - col + 1;
    for (int i = 0; i < count; ++i) {
        int c = col - 1 + i;
        // Null chars keeps the characters on screen and changes only attributes; null attrs does
        // the reverse.
        uint8_t ch = chars ? chars[i] : chars_[row - 1][c];
        uint8_t at = attrs ? attrs[i] : attrs_[row - 1][c];
        // Rewriting a cell with what it already holds costs no redraw.
        if (ch != chars_[row - 1][c] || at != attrs_[row - 1][c]) {
            chars_[row - 1][c] = ch;
            attrs_[row - 1][c] = at;
            dirty_[row - 1][c] = true;
            any_dirty_ = true;
        }
    }
}

short TerminalDevice::pair_for(int fg, int bg) {
    if (colours_ == 0 || fg < 0 || bg < 0) return 0;
    short& slot = pairs_[fg & 15][bg & 7];
    if (slot) return slot;
    // When the pairs run out or curses refuses, the cell uses pair 0. The slot stays 0, so a later
    // call tries again.
    if (next_pair_ >= COLOR_PAIRS || init_pair(next_pair_, short(fg), short(bg)) != OK) return 0;
    slot = next_pair_++;
    return slot;
}

void TerminalDevice::draw_cell(int r, int c) {
    TermStyle style = term_style(attrs_[r][c], colours_);
    attr_t a = A_NORMAL;
    if (style.bold) a |= A_BOLD;
    if (style.reverse) a |= A_REVERSE;
    if (style.blink) a |= A_BLINK;
    // setcchar expects a wide string, so the second element is the terminating zero.
    wchar_t text[2] = {0, 0};
    uint8_t ch = chars_[r][c];
    text[0] = utf8_ ? wchar_t(cp437_to_unicode(ch)) : wchar_t(cp437_to_ascii(ch));
    cchar_t cell;
    setcchar(&cell, text, a, pair_for(style.fg, style.bg), nullptr);
    mvwadd_wch(stdscr, r, c, &cell);
}

void TerminalDevice::flush() {
    if (!active_) return;
    if (too_small_) {
        // The notice is drawn once for each window size; on_resize clears small_shown_.
        // write_cells keeps updating the grid meanwhile, so the current contents appear once the
        // window is large enough.
        if (!small_shown_) {
            erase();
            curs_set(0);
            shown_cursor_mode_ = 0;
            // In full, over as many rows as it takes.
            std::vector<std::string> lines = wrap_words(enlarge_message(COLS, LINES), COLS);
            for (int r = 0; r < LINES && r < int(lines.size()); ++r) mvaddnstr(r, 0, lines[r].c_str(), COLS);
            refresh();
            small_shown_ = true;
        }
        return;
    }
    if (any_dirty_) {
        for (int r = 0; r < kScreenRows; ++r) {
            for (int c = 0; c < kScreenCols; ++c) {
                if (dirty_[r][c]) {
                    draw_cell(r, c);
                    dirty_[r][c] = false;
                }
            }
        }
        any_dirty_ = false;
    }
    bool on_screen = cursor_row_ >= 1 && cursor_row_ <= kScreenRows && cursor_col_ >= 1 && cursor_col_ <= kScreenCols;
    int mode = (!on_screen || cursor_start_ > cursor_end_) ? 0 : (cursor_end_ - cursor_start_ >= 3 ? 2 : 1);
    if (mode != shown_cursor_mode_) {
        curs_set(mode);
        shown_cursor_mode_ = mode;
    }
    // Must follow the drawing, because each cell written moves the curses cursor.
    if (on_screen) wmove(stdscr, cursor_row_ - 1, cursor_col_ - 1);
    wrefresh(stdscr);
}

void TerminalDevice::on_resize() {
    struct winsize ws {};
    // The size is asked of the kernel, because SIGWINCH goes to the handler here and not to
    // curses. If the call fails, curses keeps its size.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
    too_small_ = LINES < kScreenRows || COLS < kScreenCols;
    small_shown_ = false;
    shown_cursor_mode_ = -1;
    erase();
    // Forces a full repaint: after a resize or a stop, the terminal may no longer show what curses
    // believes it does.
    clearok(stdscr, TRUE);
    std::memset(dirty_, 1, sizeof dirty_);
    any_dirty_ = true;
    flush();
}

bool TerminalDevice::read_bytes() {
    bool got = false;
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // With a zero timeout, poll only asks whether bytes are there, so the read below does not
        // wait for input.
        int r = ::poll(&p, 1, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        // A hangup counts only once there is nothing left to read, so bytes sent before it are
        // still taken.
        if (!(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            on_fatal_signal(SIGHUP);  // the terminal is gone
            return got;
        }
        char buf[4096];
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // End of file after poll announced input means the terminal has gone as well.
        if (n <= 0) {
            on_fatal_signal(SIGHUP);
            return got;
        }
        decoder_.feed(std::string_view(buf, size_t(n)));
        last_byte_ = Clock::now();
        got = true;
    }
    return got;
}

void TerminalDevice::handle_wake() {
    if (wake_read_fd_ < 0) return;
    char buf[64];
    ssize_t n;
    bool resized = false;
    // Emptying the pipe first turns a burst of resize signals into a single redraw after the loop.
    while ((n = ::read(wake_read_fd_, buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == 'W') resized = true;
            // An interrupt from outside becomes the same break key as a typed Ctrl-C.
            if (buf[i] == 'I') keys_.push_back(kBreakKey);
            // The program stops inside this call; the remaining letters are handled once it
            // continues.
            if (buf[i] == 'Z') suspend();
            if (buf[i] == 'C') {  // back from a stop: modes and screen may be lost
                reset_prog_mode();
                set_input_modes(true);
                resized = true;
            }
        }
    }
    if (resized) on_resize();
}

void TerminalDevice::take_events() {
    // Expiry is judged after read_bytes has run, so a continuation that has already arrived is
    // joined to the ESC first.
    if (decoder_.incomplete() &&
        Clock::now() - last_byte_ >= std::chrono::milliseconds(kEscDelayMs))
        decoder_.expire();
    TermEvent ev;
    while (decoder_.next(ev)) {
        // In raw mode the terminal sends Ctrl-Z as a byte, not as SIGTSTP.
        if (ev.kind == TermEvent::kKey && ev.key == kCtrlZKey) {
            suspend();
            continue;
        }
        // Events are still taken from the decoder, so input typed at the size notice is discarded
        // and does not turn up later.
        if (too_small_) continue;  // nothing the user could see was meant
        if (ev.kind == TermEvent::kKey) {
            keys_.push_back(ev.key);
            continue;
        }
        bool inside = ev.row >= 1 && ev.row <= kScreenRows && ev.col >= 1 && ev.col <= kScreenCols;
        if (ev.wheel) {
            // Buttons 4 and 5 turn the wheel up and down; 6 and 7 (sideways) mean nothing here.
            if (!inside || ev.button > 1) continue;
            // Steps add up until read: three up and one down give -2.
            wheel_ += ev.button == 0 ? -1 : 1;
            mouse_row_ = ev.row;
            mouse_col_ = ev.col;
            mouse_changed_ = true;
            continue;
        }
        // The left button is bit 1 and the right is bit 2; the middle one gives 0 and never counts
        // as pressed.
        int bit = ev.button == 0 ? 1 : ev.button == 2 ? 2 : 0;
        if (ev.press && !ev.motion && bit) {
            if (!inside) continue;
            mouse_down_ |= bit;
            // Kept apart from mouse_down_, so a click whose release arrives before the next
            // reading is not lost.
            mouse_latched_ |= bit;
            press_row_ = ev.row;
            press_col_ = ev.col;
        } else if (!ev.press) {
            // Button 3 is the older report's release, which names no button, so all are let go.
            // Otherwise only the named one: with both down (3), a left release leaves 2.
            mouse_down_ &= ev.button == 3 ? 0 : ~bit;
        }
        // A drag or release outside the grid keeps the last cell inside it.
        if (inside) {
            mouse_row_ = ev.row;
            mouse_col_ = ev.col;
        }
        mouse_changed_ = true;
    }
}

void TerminalDevice::suspend() {
    if (!active_) return;
    // The terminal as the shell had it: modes, normal screen, cursor.
    set_input_modes(false);
    curs_set(1);
    endwin();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.saved);
    g_signals.active = 0;  // a signal while stopped finds nothing to restore
    // With the handler from open in place, SIGTSTP would only write a letter to the pipe, so the
    // default action is needed for the stop.
    struct sigaction dfl {}, ours {};
    sigemptyset(&dfl.sa_mask);
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGTSTP, &dfl, &ours);
    // A blocked SIGTSTP would stay pending and not stop the program; the previous mask is put back
    // afterwards.
    sigset_t tstp, before;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, &before);
    ::kill(0, SIGTSTP);  // the whole job, as a shell's Ctrl-Z would; stops here until fg
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
    // Back: the program's modes, then the whole screen again.
    g_signals.active = 1;
    reset_prog_mode();
    set_input_modes(true);
    // Also picks up a window size changed during the stop.
    on_resize();
}

void TerminalDevice::pump() {
    if (!active_) return;
    // Signals come first, so that a resize has updated too_small_ before take_events decides
    // whether to keep input.
    handle_wake();
    read_bytes();
    take_events();
}

bool TerminalDevice::key_ready() {
    pump();
    return !keys_.empty();
}

bool TerminalDevice::read_key(RawKey& key) {
    pump();
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    return true;
}

bool TerminalDevice::wait_input(int timeout_ms) {
    if (!active_) return false;
    flush();
    // A negative timeout means no limit; the deadline is then not used.
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        pump();
        // mouse_changed_ is cleared only by read_mouse, so a caller that ignores the mouse would
        // have its next wait return at once.
        if (!keys_.empty() || mouse_changed_) return true;
        if (!active_) return false;
        int wait = -1;
        if (timeout_ms >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Checked after the pump, so a timeout of 0 still looks for input once.
            if (left <= 0) return false;
            wait = int(left);
        }
        // Wakes in time for take_events to turn a lone ESC into Esc, even when no limit was given.
        if (decoder_.incomplete() && (wait < 0 || wait > kEscDelayMs)) wait = kEscDelayMs;
        pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_read_fd_, POLLIN, 0}};
        ::poll(p, wake_read_fd_ >= 0 ? 2 : 1, wait);
        if (too_small_) flush();
    }
}

MouseReading TerminalDevice::read_mouse(int cell_height) {
    pump();
    if (cell_height <= 0) cell_height = 8;
    // A press and its release read together count as the press, where it was.
    const bool pressed = mouse_latched_ != 0;
    const int row = pressed ? press_row_ : mouse_row_, col = pressed ? press_col_ : mouse_col_;
    // Cells become pixel positions, 8 to a column: column 10 gives 72, and row 5 with cell height
    // 8 gives 32.
    MouseReading m{mouse_down_ | mouse_latched_, (col - 1) * 8, (row - 1) * cell_height, mouse_latched_, wheel_};
    // A button still held stays in mouse_down_ and is reported again; a finished click is reported
    // once.
    mouse_latched_ = 0;
    wheel_ = 0;
    mouse_changed_ = false;
    return m;
}

void TerminalDevice::sleep_ms(int ms) {
    // Shows pending drawing before the pause. Input is not read while sleeping.
    flush();
    if (ms <= 0) return;
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // A signal can end poll early, so the time left is worked out afresh on each round.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return;
        ::poll(nullptr, 0, int(left));
    }
}

void TerminalDevice::shutdown() {
    if (!active_) return;
    // Cleared first, so later calls from the destructor or the atexit function return at once.
    active_ = false;
    g_signals.active = 0;
    // The handlers are taken off before the pipe is closed, so none can write to a descriptor that
    // has been closed or reused.
    for (int sig : kWakeSignals) ::sigaction(sig, &old_actions_[sig], nullptr);
    for (int sig : kEndSignals) ::sigaction(sig, &old_actions_[sig], nullptr);
    for (int sig : kCrashSignals) ::sigaction(sig, &old_actions_[sig], nullptr);
    set_input_modes(false);
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.saved);
    if (wake_read_fd_ >= 0) ::close(wake_read_fd_);
    if (g_signals.wake_fd >= 0) ::close(g_signals.wake_fd);
    wake_read_fd_ = g_signals.wake_fd = -1;
    // Allows another terminal to be opened later.
    g_live = nullptr;
    // The last screen's first row (the sign-off) stays on the normal screen.
    std::string_view row(reinterpret_cast<const char*>(chars_[0]), kScreenCols);
    while (!row.empty() && (row.back() == ' ' || row.back() == 0)) row.remove_suffix(1);
    // Written after endwin, so it lands on the normal screen and not on the one curses has just
    // left.
    std::string text;
    for (char c : row) {
        if (utf8_) utf8_append(text, cp437_to_unicode(uint8_t(c)));
        else text += cp437_to_ascii(uint8_t(c));
    }
    if (!text.empty()) {
        text += '\n';
        std::fputs(text.c_str(), stdout);
    }
    std::fflush(stdout);
}

void restore_at_exit() {
    // exit does not destroy objects on the stack, so their destructors cannot be relied on here.
    // After a normal shutdown g_live is null and nothing happens.
    if (g_live) g_live->shutdown();
}

}  // namespace

std::string enlarge_message(int cols, int rows) {
    return "Please enlarge the terminal to at least " + std::to_string(kScreenCols) + " x " +
           std::to_string(kScreenRows) + " (it is " + std::to_string(cols) + " x " + std::to_string(rows) + ").";
}

std::vector<std::string> wrap_words(std::string_view text, int width) {
    std::vector<std::string> lines;
    // A width below 1 would keep the splitting loop below from ever shortening a word.
    if (width < 1) return lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(i, end - i);
        i = end;
        // The 1 is the blank between the words. "aa bbb c" at width 5 gives "aa" and "bbb c",
        // since 2 + 1 + 3 is too long but 3 + 1 + 1 fits.
        if (!line.empty() && line.size() + 1 + word.size() <= size_t(width)) {
            line += ' ';
            line += word;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // A word wider than the line is cut: "abcdefgh" at width 3 gives "abc" and "def", and "gh"
        // starts the next line.
        while (word.size() > size_t(width)) {
            lines.emplace_back(word.substr(0, size_t(width)));
            word.remove_prefix(size_t(width));
        }
        line = word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::unique_ptr<Device> open_terminal(std::string& error) {
    auto device = std::make_unique<TerminalDevice>();
    // error has been filled by open, and the device destroyed here never became active, so its
    // shutdown does nothing.
    if (!device->open(error)) return nullptr;
    return device;
}

}  // namespace orvek
