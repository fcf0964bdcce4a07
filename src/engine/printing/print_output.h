// The print output engine: one job at a time to the printer, to TELMIR.OUT
// or to the screen, with pagination, indent, line ends, the printer's
// control strings, the progress message and the user's interruption.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/printer.h"
#include "printing/preferences.h"
#include "util/user_io.h"

namespace orvek {

inline constexpr std::string_view kPrintFileName = "TELMIR.OUT";

enum PrintTarget { kTargetPrinter = 1, kTargetFile = 2, kTargetScreen = 3 };

struct PrintJob {
    // What the job prints with; all must outlive the job's use.
    const Preferences* prefs = nullptr;
    UserIo* io = nullptr;  // messages, and the menus, waits and screen output of printing
    PrinterPort* printer = nullptr;
    std::string directory;  // where TELMIR.OUT goes; empty: the current folder

    int destination = 0;
    bool active = false;
    bool reset_pending = true;  // for the whole run: the reset goes before the first printer job only
    int page_top = 0;
    int current_line = 1;
    bool started = false;         // the first text of the job has come
    bool progress_shown = false;  // the busy box with the progress message is up
    bool quiet = false;
    bool mode_132 = false;  // the printer is in 132-column mode
    FileHandle out;
    // The job's own copies of the settings the file and screen override.
    int lines_per_page = 60;
    int indent = 0;
    bool allow_132 = false;
    bool pagination_suspended = false;
};

// Opens a job: required 0 for the user's choice of destination, 1 for the
// printer only. false when printing may not go on.
bool begin_print(PrintJob& job, int required = 0);
// One text; a text ending with a line end (byte 10) finishes the line.
void print_line(PrintJob& job, std::string_view text, bool& ok);
void print_text_line(PrintJob& job, std::string_view text, bool& ok);
void print_centered(PrintJob& job, std::string_view text, bool& ok);
void print_blank_lines(PrintJob& job, int n, bool& ok);
// A new page (and the heading centred) when fewer than n lines are left; true when it started one.
bool need_lines(PrintJob& job, int n, std::string_view heading, bool& ok);
void new_page(PrintJob& job, bool& ok);
void set_132_columns(PrintJob& job, bool on, bool& ok);
void suspend_pagination(PrintJob& job);
void quiet_print(PrintJob& job);
void end_print(PrintJob& job, bool ok);

// Screen destination: a cell's display text over the current line, highlighted.
void show_on_current_line(PrintJob& job, int col, std::string_view text);

// The preferences form's printer test.
void printer_test(PrintJob& job);

// The text for a printer that cannot print line-drawing characters: every
// byte outside 32..122 becomes "*".
std::string without_line_drawing(std::string_view text);

// A line's bytes on the way to the printer: indent in front; a final line
// end loses the blanks before it and becomes LF then CR as the settings say.
std::string printer_bytes(std::string_view text, int indent, bool send_lf, bool send_cr);

}  // namespace orvek
