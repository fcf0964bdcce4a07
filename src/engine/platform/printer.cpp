/*
 * Collects a print job's bytes in memory and passes them on in pieces, each ended by a form feed
 * or by the end of the job. At either point everything held goes to a spooler client run as a
 * child process or, when a device is set, to that device file. Bytes are dropped after a hand-over
 * only if it worked, so a failed one can be tried again.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace orvek {

namespace {

constexpr uint8_t kFormFeed = 12;

// A write may take only part of the bytes, so the rest is offered again. A result of 0 counts as
// failure; otherwise the loop could spin.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// A variable set to nothing counts as unset: an empty ORVEK_LP still gives "lp".
std::string env_or(const char* name, std::string fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::move(fallback);
}

}  // namespace

PrinterSettings printer_settings_from_environment() {
    PrinterSettings s;
    s.command = env_or("ORVEK_LP", s.command);
    s.queue = env_or("ORVEK_LP_QUEUE", "");
    s.device = env_or("ORVEK_PRINTER_DEVICE", "");
    return s;
}

bool hand_to_spooler(const PrinterSettings& settings, std::string_view bytes) {
    if (settings.command.empty()) return false;
    // The job goes through a temporary file rather than a pipe: the client
    // may end early without the program ever blocking or taking SIGPIPE.
    std::FILE* input = std::tmpfile();
    if (!input) return false;
    const int in_fd = fileno(input);
    // The child's descriptor shares this file position, so without the rewind the client would
    // start reading at the end.
    if (!write_all(in_fd, bytes) || ::lseek(in_fd, 0, SEEK_SET) != 0) {
        std::fclose(input);
        return false;
    }
    std::vector<std::string> args = {settings.command, "-s", "-o", "raw"};
    if (!settings.queue.empty()) {
        args.push_back("-d");
        args.push_back(settings.queue);
    }
    // These pointers lead into the strings of args, which must not change before the exec.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        std::fclose(input);
        return false;
    }
    if (pid == 0) {
        // The client's chatter must not land on the full-screen display.
        const int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(in_fd, 0);
        if (null_fd >= 0) {
            ::dup2(null_fd, 1);
            ::dup2(null_fd, 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    std::fclose(input);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    // The child's 127 after a failed exec counts as a refusal here, as does death by a signal.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool write_to_device(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write_all(fd, bytes);
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

bool SystemPrinter::initialise() { return true; }

bool SystemPrinter::hand_on() {
    if (held.empty()) return true;
    const bool taken = settings.device.empty() ? hand_to_spooler(settings, held) : write_to_device(settings.device, held);
    if (!taken) return false;
    held.clear();
    ++handed;
    return true;
}

bool SystemPrinter::send(uint8_t byte) {
    held.push_back(char(byte));
    if (byte != kFormFeed) return true;
    if (hand_on()) return true;
    held.pop_back();  // not taken: the engine sends it again or gives up
    return false;
}

bool SystemPrinter::finish() { return hand_on(); }

}  // namespace orvek
