/*
 * Builds the run's settings from a configuration file and one environment variable.
 * settings_from_environment looks up the variables, settings_path picks the file, read_settings
 * loads it whole, and parse_settings applies it line by line through the kSettings table. Nothing
 * here stops on bad input: each trouble becomes a text in problems, and the setting concerned
 * keeps the value it had.
 */
#include "util/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

namespace orvek {

namespace {

// A carriage return is dropped at the end only, which lets files with CRLF line ends parse like
// the others.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// out is written only when the word is recognised, so a refused value leaves the setting as it
// was.
bool parse_switch(std::string_view value, bool& out) {
    const std::string v = lower(value);
    if (v == "on" || v == "yes" || v == "true" || v == "1") {
        out = true;
        return true;
    }
    if (v == "off" || v == "no" || v == "false" || v == "0") {
        out = false;
        return true;
    }
    return false;
}

bool parse_depth(std::string_view value, int& out) {
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole value must be digits: "10x" stops at the x and is refused, as is a number too
    // large for int.
    if (ec != std::errc() || end != value.data() + value.size()) return false;
    if (n < kMinUndoDepth || n > kMaxUndoDepth) return false;
    out = n;
    return true;
}

// One setting: how its value is read into the settings.
struct SettingRow {
    // Must be in lower case here, since the name read from the file is lowered before the
    // comparison.
    const char* name;
    const char* takes;  // what the problem text says it takes
    bool (*apply)(Settings&, std::string_view);
};

const SettingRow kSettings[] = {
    {"auto_recalc", "on or off", [](Settings& s, std::string_view v) { return parse_switch(v, s.auto_recalc); }},
    {"backups", "on or off", [](Settings& s, std::string_view v) { return parse_switch(v, s.backups); }},
    {"undo_depth", "a whole number from 1 to 100000",
     [](Settings& s, std::string_view v) { return parse_depth(v, s.undo_depth); }},
    {"exact_cents", "on or off", [](Settings& s, std::string_view v) { return parse_switch(v, s.exact_cents); }},
};

}  // namespace

// Lines are applied in order, so when a name appears twice the later usable value wins.
Settings parse_settings(std::string_view text, std::vector<std::string>& problems) {
    Settings settings;
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so that the number reported matches
        // what an editor shows.
        ++number;
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        // The first "=" divides the line; further ones belong to the value, so "undo_depth = 5=6"
        // is refused for its value "5=6".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            problems.push_back(where + "no \"=\" in \"" + std::string(line) + "\"");
            continue;
        }
        const std::string name = lower(trimmed(line.substr(0, eq)));
        const std::string_view value = trimmed(line.substr(eq + 1));
        const SettingRow* row = nullptr;
        for (const SettingRow& r : kSettings)
            if (name == r.name) row = &r;
        if (row == nullptr) {
            problems.push_back(where + "unknown setting \"" + name + "\"");
            continue;
        }
        if (!row->apply(settings, value))
            problems.push_back(where + name + " takes " + row->takes + ", not \"" + std::string(value) + "\"");
    }
    return settings;
}

std::string settings_path(const char* xdg_config_home, const char* home) {
    // A relative XDG_CONFIG_HOME is passed over and HOME is tried instead.
    if (xdg_config_home != nullptr && xdg_config_home[0] == '/') return std::string(xdg_config_home) + "/orvek/config";
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/orvek/config";
    return {};
}

Settings read_settings(const std::string& path, const char* env_backup, std::vector<std::string>& problems) {
    Settings settings;
    struct stat st {};
    // lstat does not follow links: a link to nowhere counts as present and is reported when open
    // fails, where a plain missing file stays silent.
    if (!path.empty() && ::lstat(path.c_str(), &st) == 0) {
        // Opened without waiting and checked once open: a FIFO or a device
        // in its place must neither block the start nor be read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            problems.push_back(path + " cannot be read");
        } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            problems.push_back(path + " is not a regular file");
        } else {
            std::string text;
            bool read_whole = true;
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                // A failed read drops the text gathered so far; half a file is not parsed, and the
                // defaults stand.
                if (n < 0) read_whole = false;
                if (n <= 0) break;
                text.append(buffer, static_cast<size_t>(n));
            }
            if (read_whole) {
                std::vector<std::string> found;
                settings = parse_settings(text, found);
                for (const std::string& p : found) problems.push_back(path + ": " + p);
            } else {
                problems.push_back(path + " cannot be read");
            }
        }
        if (fd >= 0) ::close(fd);
    }
    // Runs after the file is handled, and also when there is none. The && lets the variable only
    // turn backups off: "on" does not undo "backups = off" in the file.
    if (env_backup != nullptr) {
        bool on = true;
        if (parse_switch(env_backup, on))
            settings.backups = settings.backups && on;
        else
            problems.push_back(std::string("ORVEK_BACKUP takes on or off, not \"") + env_backup + "\"");
    }
    return settings;
}

Settings settings_from_environment(std::vector<std::string>& problems) {
    // getenv gives null for an unset variable, which both functions accept.
    return read_settings(settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), std::getenv("ORVEK_BACKUP"),
                         problems);
}

}  // namespace orvek
