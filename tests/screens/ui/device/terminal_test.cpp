// The terminal backend on a real pseudo-terminal: a child process opens the
// device on the pty's slave side, the test types into the master side and
// reads what the child reports through a pipe.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "ui/device/terminal.h"

namespace orvek {
namespace {

class PtyChild {
public:
    // Runs body(device, report) in a child whose terminal is a new pty of the
    // given size; body's return value is the child's exit code.
    PtyChild(int rows, int cols, std::function<int(Device&, int report_fd)> body) {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) return;
        winsize ws{};
        ws.ws_row = rows;
        ws.ws_col = cols;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            ::close(pipe_fds[0]);
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("LANG", "C.UTF-8", 1);
            ::unsetenv("LC_ALL");
            std::string error;
            auto device = open_terminal(error);
            if (!device) {
                std::string line = "error " + error + "\n";
                (void)!::write(pipe_fds[1], line.data(), line.size());
                ::_exit(10);
            }
            int code = body(*device, pipe_fds[1]);
            device->shutdown();
            ::_exit(code);
        }
        ::close(pipe_fds[1]);
        report_fd_ = pipe_fds[0];
        reader_ = std::thread([this] {
            char buf[4096];
            for (;;) {
                ssize_t n = ::read(master_, buf, sizeof buf);
                if (n <= 0) break;  // EIO once the child is gone
                std::lock_guard<std::mutex> lock(mutex_);
                output_.append(buf, size_t(n));
            }
        });
    }

    ~PtyChild() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);  // ends the reader
        if (reader_.joinable()) reader_.join();
        if (report_fd_ >= 0) ::close(report_fd_);
    }

    bool started() const { return pid_ > 0 && master_ >= 0; }
    pid_t pid() const { return pid_; }
    int master() const { return master_; }

    void type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    // One line the child reported; empty after a time-out.
    std::string line(int timeout_ms = 5000) {
        std::string out;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            size_t nl = pending_.find('\n');
            if (nl != std::string::npos) {
                out = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return out;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "";
            pollfd p{report_fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) continue;
            char buf[256];
            ssize_t n = ::read(report_fd_, buf, sizeof buf);
            if (n <= 0) return "";
            pending_.append(buf, size_t(n));
        }
    }

    // Waits for the child; the wait status.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return status;
    }

    std::string output() {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }

    // Waits until the terminal output contains text.
    bool shows(const std::string& text, int timeout_ms = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            if (output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    termios modes() {
        termios t{};
        ::tcgetattr(master_, &t);
        return t;
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    int report_fd_ = -1;
    bool reaped_ = false;
    std::string pending_;
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};

void report(int fd, const std::string& text) {
    std::string line = text + "\n";
    (void)!::write(fd, line.data(), line.size());
}

void write_text(Device& d, int row, int col, const std::string& text, uint8_t attr) {
    std::string attrs(text.size(), char(attr));
    d.write_cells(row, col, reinterpret_cast<const uint8_t*>(text.data()),
                  reinterpret_cast<const uint8_t*>(attrs.data()), int(text.size()));
}

// The child of the key tests: shows a line, reports every key and click
// until q, then leaves "Bye v4.01" on row 1.
int echo_keys(Device& d, int fd) {
    write_text(d, 1, 1, "Hello \xC9\xCD\xBB", 0x1F);
    d.flush();
    report(fd, "ready");
    for (;;) {
        if (!d.wait_input(10000)) {
            report(fd, "timeout");
            return 1;
        }
        RawKey k;
        while (d.read_key(k)) {
            report(fd, "key " + std::to_string(k.ch) + " " + std::to_string(k.scan));
            if (k.ch == 'q') {
                write_text(d, 1, 1, "Bye v4.01" + std::string(71, ' '), 0x07);
                return 0;
            }
        }
        MouseReading m = d.read_mouse(8);
        if (m.buttons) report(fd, "mouse " + std::to_string(m.buttons) + " " + std::to_string(m.x) + " " +
                                      std::to_string(m.y) + " " + std::to_string(m.pressed));
        if (m.wheel) report(fd, "wheel " + std::to_string(m.wheel) + " " + std::to_string(m.x) + " " +
                                    std::to_string(m.y));
    }
}

bool raw_modes(const termios& t) { return !(t.c_lflag & (ICANON | ECHO | ISIG)); }
bool cooked_modes(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG); }

TEST(Terminal, KeysMouseAndTheWayOut) {
    PtyChild child(25, 80, echo_keys);
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.line(), "ready");
    EXPECT_TRUE(raw_modes(child.modes()));
    EXPECT_TRUE(child.shows("Hello ╔═╗"));
    EXPECT_TRUE(child.shows("\x1b[?1006h"));  // SGR mouse reports asked for
    struct Step {
        std::string bytes;
        std::string report;
    } steps[] = {
        {"\x03", "key 0 254"},                  // Ctrl-C: the break key, the program goes on
        {"a", "key 97 30"},
        {"\x1b[A", "key 0 72"},
        {"\x1b", "key 27 1"},                   // lone Esc after a short delay
        {"\x1b[27;5;109~", "key 13 50"},        // Ctrl+M reported through modifyOtherKeys
        {"\r", "key 13 28"},
        {"\x1b[<0;5;3M\x1b[<0;5;3m", "mouse 1 32 16 1"},  // a quick click is not lost
        {"\x1b[<0;5;3M\x1b[<0;9;4m", "mouse 1 32 16 1"},  // and counts where it was pressed
        {"\x1b[<0;5;3M", "mouse 1 32 16 1"},               // a held button is pressed once:
        {"\x1b[<32;6;3M", "mouse 1 40 16 0"},              // dragged, it is still down, not pressed again
        {"\x1b[<0;6;3m\x1b[<2;80;25M", "mouse 2 632 192 2"},
        {"\x1b[<2;80;25m\x1b[<65;5;3M", "wheel 1 32 16"},                // buttons 4 and 5: the wheel
        {"\x1b[<64;7;4M\x1b[<64;7;4M\x1b[<66;7;4M", "wheel -2 48 24"},  // steps add up; sideways is none
    };
    for (const Step& s : steps) {
        child.type(s.bytes);
        EXPECT_EQ(child.line(), s.report) << testing::PrintToString(s.bytes);
    }
    child.type("q");
    EXPECT_EQ(child.line(), "key 113 16");
    int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(cooked_modes(child.modes()));
    EXPECT_TRUE(child.shows("Bye v4.01\r\n"));
    std::string out = child.output();
    size_t off = out.rfind("\x1b[?1000l"), signoff = out.rfind("Bye v4.01");
    EXPECT_NE(off, std::string::npos);
    EXPECT_GT(signoff, off);  // printed after the terminal was given back
}

TEST(Terminal, SignalsRestoreTheTerminal) {
    for (int sig : {SIGTERM, SIGHUP, SIGSEGV, SIGABRT}) {
        PtyChild child(25, 80, [](Device& d, int fd) {
            d.flush();
            report(fd, "ready");
            for (;;) d.wait_input(-1);
            return 0;
        });
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.line(), "ready") << sig;
        EXPECT_TRUE(raw_modes(child.modes())) << sig;
        ::kill(child.pid(), sig);
        int status = child.wait();
        EXPECT_TRUE(WIFSIGNALED(status)) << sig;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        EXPECT_TRUE(cooked_modes(child.modes())) << sig;
        EXPECT_TRUE(child.shows("\x1b[?1000l")) << sig;  // mouse reports off again
    }
}

TEST(Terminal, EnlargeMessageInFull) {
    EXPECT_EQ(enlarge_message(40, 12), "Please enlarge the terminal to at least 80 x 25 (it is 40 x 12).");
    struct Row {
        std::string text;
        int width;
        std::vector<std::string> lines;
    } rows[] = {
        {"Please enlarge the terminal", 80, {"Please enlarge the terminal"}},
        {"Please enlarge the terminal", 14, {"Please enlarge", "the terminal"}},
        {"Please enlarge", 7, {"Please", "enlarge"}},  // words that fill a line exactly
        {"abcdefghij k", 4, {"abcd", "efgh", "ij k"}},  // a word longer than a line is cut
        {"  two  blanks  ", 20, {"two blanks"}},
        {"x", 0, {}},
    };
    for (const Row& r : rows) EXPECT_EQ(wrap_words(r.text, r.width), r.lines) << r.text << " " << r.width;
}

TEST(Terminal, SmallTerminalAsksToBeEnlarged) {
    // 40 columns: the message wraps instead of being cut, sizes and all.
    PtyChild child(12, 40, echo_keys);
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.line(), "ready");
    EXPECT_TRUE(child.shows("Please enlarge the terminal to at least"));
    EXPECT_TRUE(child.shows("80 x 25 (it is 40 x 12)."));
    EXPECT_EQ(child.output().find("Hello"), std::string::npos);
    child.type("x");  // typed blind: ignored
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    winsize ws{};
    ws.ws_row = 30;
    ws.ws_col = 100;
    ASSERT_EQ(::ioctl(child.master(), TIOCSWINSZ, &ws), 0);  // the child gets SIGWINCH
    EXPECT_TRUE(child.shows("Hello"));
    child.type("b");
    EXPECT_EQ(child.line(), "key 98 48");
    child.type("q");
    EXPECT_EQ(child.line(), "key 113 16");
    EXPECT_EQ(child.wait() >> 8, 0);
}

TEST(Terminal, NotATerminal) {
    if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) GTEST_SKIP() << "test run from a terminal";
    std::string error;
    EXPECT_FALSE(open_terminal(error));
    EXPECT_EQ(error, "Standard input and output must be a terminal (set ORVEK_KEYS to run from a key script).");
}

}  // namespace
}  // namespace orvek
