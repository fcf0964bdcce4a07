/*
 * Carries a print job's lines to the printer, TELMIR.OUT or the screen, counting lines and
 * breaking pages on the way. begin_print picks the destination and sets the job's limits,
 * print_line takes the text and calls new_page when a page is full, and end_print finishes the job
 * and clears its state. That state is kept in the PrintJob, and print_line does nothing unless the
 * job is active. ok passes from call to call: once it is false, later calls send nothing, and
 * end_print takes it to tell a finished job from a stopped one.
 */
#include "printing/print_output.h"

#include <algorithm>

#include "util/file_places.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr int kNoPagination = 32000;
constexpr int kScreenPageLines = 20;
// Callers end a line with this whatever the destination. Only a text that ends with it moves
// current_line on, and each destination turns it into its own line end.
constexpr char kLineEnd = '\n';

constexpr std::string_view kPrintingInProgress = "Printing in progress.\nStrike any key to interrupt ... ";
constexpr std::string_view kPrintingToFile =
    "Printing to FILE (TELMIR.OUT) in progress.\nStrike any key to interrupt ... ";
constexpr std::string_view kSpaceBar = "Strike SPACE BAR to continue";

bool ends_line(std::string_view text) { return !text.empty() && text.back() == kLineEnd; }

void show_progress(PrintJob& job) {
    if (job.quiet || job.destination == kTargetScreen) return;
    // A message already up is ended before the next begins, so that the one busy_end in end_print
    // closes what is left.
    if (job.progress_shown) job.io->busy_end();
    job.io->busy_begin(job.destination == kTargetFile ? kPrintingToFile : kPrintingInProgress);
    job.progress_shown = true;
}

// Asks until the printer is ready or the user gives up. false: abort.
bool printer_not_ready(PrintJob& job) {
    return job.io->choose("Printer is not ready.", {"Abort printing", "Continue printing"}, "") == 2;
}

// A refused byte is tried again as long as the user continues, so the text goes on where it
// stopped. With no printer, ok turns false without a question.
void send_bytes(PrintJob& job, std::string_view bytes, bool& ok) {
    for (char c : bytes) {
        if (!ok) return;
        while (!job.printer || !job.printer->send(uint8_t(c))) {
            if (!job.printer || !printer_not_ready(job)) {
                ok = false;
                return;
            }
        }
    }
}

void write_file(PrintJob& job, std::string_view text, bool& ok) {
    std::string bytes;
    bytes.reserve(text.size() + 1);
    const bool line_end = ends_line(text);
    if (line_end) text.remove_suffix(1);
    // A page break in the file is the "<< FORM FEED >>" line, never the byte.
    for (char c : text) bytes.push_back(c == '\f' ? ' ' : c);
    if (line_end) bytes += "\r\n";
    // A short write, as on a full disk, counts as a failure. "AB\n" makes 4 bytes, its line end
    // being CR LF.
    if (file_write(job.out, bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size())) {
        job.io->error("Unable to write to TELMIR.OUT.");
        ok = false;
    }
}

bool open_print_file(PrintJob& job) {
    FileRequest request;
    request.name = std::string(kPrintFileName);
    request.directory = job.directory;
    request.append = true;
    request.offers = kOfferMenu | kOfferCreate;
    FileOutcome found = job.io->locate_file(request);
    if (found.not_regular) job.io->error(not_regular_file_text(kPrintFileName));
    if (found.create_failed) job.io->error("Unable to create TELMIR.OUT.");
    if (found.outcome != kFileOpened || !found.handle.is_open()) return false;
    if (!found.writable) {
        file_close(found.handle);
        job.io->error("Unable to write to TELMIR.OUT.");
        return false;
    }
    job.out = found.handle;
    return true;
}

}  // namespace

// The indent goes in front of each call's text, so a printer line has to come in one piece. "AB
// \n" with indent 2 and both line-end settings on becomes two blanks, "AB", LF, CR; a text ending
// in "\r" keeps its blanks and gets no line end.
std::string printer_bytes(std::string_view text, int indent, bool send_lf, bool send_cr) {
    std::string out = blanks(std::max(0, indent));
    if (!ends_line(text)) {
        out += text;
        return out;
    }
    text.remove_suffix(1);
    out += text;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (send_lf) out.push_back('\n');
    if (send_cr) out.push_back('\r');
    return out;
}

// A job still open is ended first. When this returns false the new job is inactive, and an
// end_print after that only clears quiet.
bool begin_print(PrintJob& job, int required) {
    if (job.active) end_print(job, true);
    if (!job.prefs || !job.io) return false;
    const Preferences& p = *job.prefs;
    int destination;
    if (required == kTargetPrinter) {
        if (p.destination != kDestPrinter && !job.io->caution("This printing operation must go the printer."))
            return false;
        destination = kTargetPrinter;
    } else if (p.destination != kDestQuery) {
        // The preference's number is used directly, so the kDest and kTarget values must agree.
        destination = p.destination;
    } else {
        destination = job.io->choose("'Printer' output can be directed to a printer, disk file or the screen.",
                                          {"send output to the PRINTER", "send output to a DISK FILE (TELMIR.OUT)",
                                           "send output to the SCREEN"},
                                          "Q-Abort print request");
        if (destination < kTargetPrinter || destination > kTargetScreen) return false;
    }
    job.destination = destination;
    job.progress_shown = false;
    job.started = false;
    job.lines_per_page = p.lines_per_page > 0 ? p.lines_per_page : kNoPagination;
    job.indent = p.indent;
    job.allow_132 = p.mode_132;
    job.pagination_suspended = false;
    if (destination == kTargetFile) {
        if (!open_print_file(job)) return false;
        job.lines_per_page = kNoPagination;
        job.page_top = 0;
    } else if (destination == kTargetScreen) {
        job.lines_per_page = kScreenPageLines;
        job.page_top = 0;
        job.allow_132 = false;
        job.indent = 0;
    }
    job.current_line = job.page_top + 1;
    if (destination == kTargetPrinter) {
        bool ok = true;
        // The reset goes out with the first printer job after the flag is set, not with each job.
        if (job.reset_pending) {
            if (!p.reset_bytes.empty())
                send_bytes(job, p.reset_bytes, ok);
            else if (job.printer)
                job.printer->initialise();
            job.reset_pending = false;
        }
        job.active = true;  // so that the switch below may send
        // A job stopped while in 132 columns skips the switch back in end_print, so mode_132 can
        // still be on from then.
        if (ok && job.mode_132) set_132_columns(job, false, ok);
        job.active = false;
        if (!ok) {
            if (job.printer) job.printer->abandon();
            return false;
        }
    }
    job.active = true;
    return true;
}

void print_line(PrintJob& job, std::string_view text, bool& ok) {
    if (!job.active || !ok) return;
    // Put off until the first line, so a job that prints nothing neither clears the screen nor
    // shows a message.
    if (!job.started) {
        job.started = true;
        if (job.destination == kTargetScreen)
            job.io->scene(Scene::Clear);
        else
            show_progress(job);
    }
    // The waiting key is thrown away first, or it could answer the question itself. After Yes the
    // job is already ended here, so the caller's own end_print finds it inactive.
    if (job.io->key_waiting()) {
        job.io->flush_keys();
        YesNoQuestion q;
        q.text = "Do you want to abort printing? ";
        if (job.io->yes_no(q) == Answer::Yes) {
            ok = false;
            end_print(job, false);
            return;
        }
        show_progress(job);
    }
    if (job.current_line > job.lines_per_page) new_page(job, ok);
    if (!ok || text.empty()) return;

    const bool line_end = ends_line(text);
    switch (job.destination) {
    case kTargetPrinter: {
        std::string_view sent = text;
        // The last line of a page: the form feed that follows moves the paper.
        if (line_end && job.current_line == job.lines_per_page) sent.remove_suffix(1);
        send_bytes(job, printer_bytes(sent, job.indent, job.prefs->send_lf, job.prefs->send_cr), ok);
        if (!ok) return;
        if (line_end && ++job.current_line > job.lines_per_page) new_page(job, ok);
        break;
    }
    case kTargetFile:
        write_file(job, text, ok);
        if (line_end) ++job.current_line;
        break;
    case kTargetScreen:
        if (line_end) text.remove_suffix(1);
        job.io->screen_text(job.current_line, 1, text, false);
        if (line_end) ++job.current_line;
        break;
    default:
        break;
    }
}

void print_text_line(PrintJob& job, std::string_view text, bool& ok) {
    std::string line(text);
    line.push_back(kLineEnd);
    print_line(job, line, ok);
}

void print_centered(PrintJob& job, std::string_view text, bool& ok) {
    const int width = job.mode_132 ? 132 : 80;
    print_text_line(job, blanks(std::max(0, (width - int(text.size())) / 2)) + std::string(text), ok);
}

void print_blank_lines(PrintJob& job, int n, bool& ok) {
    for (int i = 0; i < n && ok && job.active; ++i) print_line(job, "\n", ok);
}

bool need_lines(PrintJob& job, int n, std::string_view heading, bool& ok) {
    if (!job.active || !ok) return false;
    if (job.lines_per_page - job.current_line + 1 >= n) return false;
    new_page(job, ok);
    if (!heading.empty()) print_centered(job, heading, ok);
    return true;
}

void new_page(PrintJob& job, bool& ok) {
    if (!job.active || !ok) return;
    switch (job.destination) {
    case kTargetPrinter:
        send_bytes(job, "\f\r", ok);
        if (ok && job.prefs->pause_after_ff) {
            if (job.io->choose_button("Insert new page into printer.", {"%DOk", "%EQuit Printing"}) == 1) {
                // A stop between pages: what was sent, the carriage return too, goes out.
                if (job.printer) job.printer->finish();
                ok = false;
            }
            show_progress(job);
        }
        break;
    case kTargetFile:
        write_file(job, "<< FORM FEED >>\n", ok);
        break;
    case kTargetScreen:
        if (!job.io->wait_for_space(kSpaceBar)) ok = false;
        job.io->scene(Scene::Clear);
        break;
    default:
        break;
    }
    job.current_line = job.page_top + 1;
}

// mode_132 follows what the printer was last told, so it changes only after the bytes were taken,
// and asking for the mode already on sends nothing.
void set_132_columns(PrintJob& job, bool on, bool& ok) {
    if (!job.active || !ok || job.destination != kTargetPrinter) return;
    if (on == job.mode_132) return;
    send_bytes(job, on ? job.prefs->on_132_bytes : job.prefs->off_132_bytes, ok);
    if (ok) job.mode_132 = on;
}

// Has to be called after begin_print, which sets the limit anew for each job.
void suspend_pagination(PrintJob& job) {
    job.lines_per_page = kNoPagination;
    job.pagination_suspended = true;
}

// Lasts until the next end_print. It may be set before begin_print, unless a job is still open, as
// begin_print would end that one and clear it.
void quiet_print(PrintJob& job) { job.quiet = true; }

void end_print(PrintJob& job, bool ok) {
    // A job that failed to start or was interrupted comes here inactive; quiet still has to go, or
    // the next job would show no progress.
    if (!job.active) {
        job.quiet = false;
        return;
    }
    switch (job.destination) {
    case kTargetPrinter:
        if (ok) {
            // This call and new_page need the job active, which is why active is cleared last. The
            // eject is skipped when no line has ended on the page.
            set_132_columns(job, false, ok);
            if (job.current_line > job.page_top + 1) new_page(job, ok);
        }
        if (ok && job.printer) {
            // What the printer still holds goes now; not ready means asking.
            while (!job.printer->finish()) {
                if (!printer_not_ready(job)) {
                    ok = false;
                    break;
                }
            }
        }
        if (!ok && job.printer) job.printer->abandon();
        break;
    case kTargetFile:
        // Closed whatever happened, so an aborted job leaves no handle open.
        file_close(job.out);
        job.out = FileHandle{};
        break;
    case kTargetScreen:
        if (ok) {
            job.io->wait_for_space(kSpaceBar);
            job.io->scene(Scene::Clear);
        }
        break;
    default:
        break;
    }
    // Last, so that a pause at the final form feed brings no progress message back.
    if (job.progress_shown) job.io->busy_end();
    job.quiet = false;
    job.pagination_suspended = false;
    job.progress_shown = job.started = false;
    job.active = false;
}

void show_on_current_line(PrintJob& job, int col, std::string_view text) {
    if (job.active && job.destination == kTargetScreen) job.io->screen_text(job.current_line, col, text, true);
}

void printer_test(PrintJob& job) {
    if (!job.io || !job.prefs) return;
    if (!job.io->caution("Printer test ... Set paper in printer to top of form.")) return;
    if (!begin_print(job, kTargetPrinter)) {
        end_print(job, false);
        return;
    }
    bool ok = true;
    const int indent = job.indent;
    // Only the first line goes out without the indent, so that the next one shows the difference.
    job.indent = 0;
    print_text_line(job, "This is the top printable line.", ok);
    job.indent = indent;
    if (indent > 0) print_text_line(job, "This line and all subsequent lines will be indented as requested.", ok);
    if (job.prefs->mode_132) {
        set_132_columns(job, true, ok);
        print_text_line(job, "This line should be in condensed mode.", ok);
        print_text_line(job, "The numbers in the next line (50,100,132) should be right justified", ok);
        // Each number ends in the column it names: "50" at index 48 fills columns 49 and 50, "132"
        // at index 129 fills 130 to 132.
        std::string columns(132, ' ');
        columns.replace(48, 2, "50");
        columns.replace(97, 3, "100");
        columns.replace(129, 3, "132");
        print_text_line(job, columns, ok);
        set_132_columns(job, false, ok);
        print_text_line(job, "This line should be back to normal (80-col) mode.", ok);
    } else {
        print_text_line(job, "132-col (condensed) mode is not enabled.", ok);
    }
    print_text_line(job, pad_or_cut("The '80' at the end of this line should end in column eighty . . .", 78) + "80",
                    ok);
    print_text_line(job, "End of line / new line contains " + preference_text(*job.prefs, kPrefCrLf) + ".", ok);
    print_text_line(job, "All of the above lines should have been single spaced.", ok);
    print_text_line(job, "A form-feed follows this line.", ok);
    end_print(job, ok);
}

// Bytes 32 to 122 stay and the rest become one "*" each, so length and columns hold: "z" (122)
// stays, "{" (123) turns into "*".
std::string without_line_drawing(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        const auto ch = static_cast<uint8_t>(c);
        if (ch < 32 || ch > 122) c = '*';
    }
    return line;
}

}  // namespace orvek
