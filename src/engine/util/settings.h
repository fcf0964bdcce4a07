// ORVEK's own settings, those the preferences file TELMIR.CFG does not
// hold (the package's other programs share that one and keep it as it
// is): $XDG_CONFIG_HOME/orvek/config, by default ~/.config/orvek/config,
// one "name = value" a line. A missing file means the defaults.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvek {

struct Settings {
    bool auto_recalc = false;  // the form editor recalculates after each accepted change
    bool backups = true;       // the file as opened is kept as TELMIR.TAX~ before the first write
    int undo_depth = 1000;     // changes the history keeps
    bool exact_cents = false;  // Dollar amounts held exactly to the cent
};

constexpr int kMinUndoDepth = 1;
constexpr int kMaxUndoDepth = 100000;

// The settings a text gives; every line that cannot be used (an unknown
// name, a value the name does not take, a line without "=") is described
// in problems, once, and otherwise ignored. "#" starts a comment line;
// blank lines are ignored. Names ignore case; yes/no values may be written
// on/off, yes/no, true/false or 1/0.
Settings parse_settings(std::string_view text, std::vector<std::string>& problems);

// Where the file is: $XDG_CONFIG_HOME/orvek/config when that is set and
// absolute, else $HOME/.config/orvek/config; empty when neither is known.
std::string settings_path(const char* xdg_config_home, const char* home);

// The file's settings; a missing file gives the defaults without a word.
// A file that is not a regular file, or cannot be read, is one problem.
// ORVEK_BACKUP=off (env_backup) turns backups off whatever the file says.
Settings read_settings(const std::string& path, const char* env_backup, std::vector<std::string>& problems);

// The settings of this run: the file at settings_path of the environment.
Settings settings_from_environment(std::vector<std::string>& problems);

}  // namespace orvek
