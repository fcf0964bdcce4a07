/*
 * Turns command-line arguments into a BatchOptions and carries out the run it describes. Parsing
 * keeps the first usage problem in the error field and goes on; run_batch reports that problem
 * before it opens a file. A comparison or a new-year run is handed over whole with its options,
 * while the other modes share one Session: the register is loaded first, then the tax file is
 * opened, the what-ifs are applied and the cells still pending are counted. Printing, explaining
 * and the web page then go to helpers, and the CSV and JSON listings are written here. The tax
 * file is closed before the register, and pending cells turn an otherwise good export, print or
 * recalculation into exit status 1.
 */
#include "batch/batch.h"
#include "batch/explain_output.h"
#include "batch/html_export.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "batch/diff.h"
#include "batch/new_year.h"
#include "batch/what_if.h"
#include "forms/cell_display.h"
#include "forms/names.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "printing/pdf_pages.h"
#include "printing/preferences.h"
#include "printing/print_forms.h"
#include "printing/print_output.h"
#include "register/loans.h"
#include "register/months.h"
#include "session/session.h"
#include "util/version.h"
#include "util/amounts.h"
#include "util/cp437.h"
#include "util/dates.h"
#include "util/user_io.h"

namespace orvek {

namespace {

// With a start position of 0, rfind can match only at the very beginning, so a long argument is
// not searched through.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace


// The value as a plain number (text for Text cells); empty while pending.
std::string value_text(const Cell& cell) {
    // Only dollar amounts, numbers and Yes/No cells come back empty while pending. Check marks and
    // texts give what they hold, whatever the pending flag says.
    switch (cell_type(cell)) {
        // Adding 0.0 turns a negative zero into a plain one, so such an amount reads 0.00 and not
        // -0.00.
        case CellType::DollarAmount: {
            if (cell.pending) return "";
            // What "%.2f" gives.
            const double amount = static_cast<double>(cell.value.amount) + 0.0;
            // fixed_point_text may decline by returning false; snprintf then formats the same
            // amount, so both ways must give the same two decimals.
            std::string text;
            if (fixed_point_text(amount, 0, 2, text)) return text;
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.2f", amount);
            return buffer;
        }
        case CellType::Number:
        case CellType::YesNo:
            if (cell.pending) return "";
            return std::to_string(cell.value.whole);
        // Brought down to 0 or 1: a stored 5 is exported as 1, the same as a stored 1.
        case CellType::CheckMark: return std::to_string(cell.value.whole != 0 ? 1 : 0);
        case CellType::Text: return cell.rec.content;
    }
    // Reached only when the type is none of the cases above.
    return "";
}

namespace {

// Yes/No cells and check marks count as numbers here. The JSON export relies on this to write
// their values without quotes and to write null for an empty value.
bool is_number_type(CellType type) { return type != CellType::Text; }

// A form named on the command line, in the file's code page: the terminal
// speaks UTF-8; anything else is taken byte for byte.
int form_named(const TaxFile& tf, const std::string& name) {
    // The converted bytes are used only when the whole conversion succeeds; otherwise the name is
    // looked up as typed. Callers take a result of 0 as no such form, since positions start at 1.
    std::string bytes;
    return form_by_name(tf, utf8_to_cp437_text(name, bytes) ? bytes : name);
}

// The printer's bytes kept for the PDF.
struct CapturedPrinter : PrinterPort {
    // Grows by one byte for each send, which never fails. print_batch hands the whole of it to
    // write_pdf_pages once the job has ended.
    std::string bytes;
    bool initialise() override { return true; }
    bool send(uint8_t byte) override {
        bytes.push_back(static_cast<char>(byte));
        return true;
    }
};

// The length is tested first because size() - 4 is unsigned and would wrap around for a shorter
// path. The comparison is made in upper case, so out.pdf and OUT.Pdf both count.
bool ends_with_pdf(const std::string& path) {
    return path.size() >= 4 && upper_ascii(path.substr(path.size() - 4)) == ".PDF";
}

// Prints the chosen forms as the program would: to the printer's bytes for
// a PDF, else the very bytes of the file destination.
bool print_batch(const BatchOptions& options, TaxFile& tf, DateContext& dates, DayNumber today, UserIo& io,
                 TextSink& err) {
    // Form positions run from 1 to form_count, both included. ALL in any letter case keeps that
    // full range, so a form that is itself named ALL cannot be picked alone; any other name
    // narrows the range to one position.
    int first = 1, last = form_count(tf);
    if (upper_ascii(options.print) != "ALL") {
        first = last = form_named(tf, options.print);
        if (first == 0) {
            err << "orvek: no form named " << options.print << "\n";
            return false;
        }
    }
    Preferences prefs;
    load_preferences(prefs, io);
    const bool pdf = ends_with_pdf(options.to);
    namespace fs = std::filesystem;
    // The error_code overloads report through ec and do not throw. The process id in the folder
    // name keeps two runs at the same time from sharing one TELMIR.OUT.
    std::error_code ec;
    const fs::path scratch = fs::temp_directory_path(ec) / ("orvek-print-" + std::to_string(::getpid()));
    if (!pdf) {
        fs::create_directories(scratch, ec);
        if (ec) {
            err << "orvek: cannot make a scratch folder\n";
            return false;
        }
    }
    // A PDF is made from the bytes meant for the printer, so that run prints to the captured port.
    // Any other target goes through the file destination and is copied from the scratch folder
    // afterwards.
    prefs.destination = pdf ? kDestPrinter : kDestFile;
    prefs.pause_after_ff = false;  // nobody is there to change the paper
    if (pdf) {
        // A PDF has no use for the printer's control strings.
        prefs.reset_bytes.clear();
        prefs.on_132_bytes.clear();
        prefs.off_132_bytes.clear();
    }
    CapturedPrinter printer;
    PrintJob job;
    // The job holds plain pointers to prefs, io and printer, so these must outlive it until
    // end_print has returned.
    job.prefs = &prefs;
    job.io = &io;
    job.printer = &printer;
    // The trailing slash makes this a folder prefix; the result is read back below as TELMIR.OUT
    // in that folder.
    job.directory = pdf ? std::string() : scratch.string() + "/";
    // The callbacks are how the printing code reaches the tax file: it asks for a form to be made
    // current, for its lines and for the display text of its cells. They capture this function's
    // locals by reference and must not be kept after it returns.
    FormSource source;
    source.tax = &tf;
    source.make_current = [&](int p) { return make_form_current(tf, io, p); };
    source.read_line = [&](int k, FormLine& line) { return read_form_line(tf, io, k, line); };
    source.cell_text = [&](int cell) { return cell_display_text(tf, cell, dates, today); };
    // end_print is called even after a failed begin_print, and ok is judged only after it, so that
    // the job is wound up on both paths.
    bool ok = begin_print(job);
    for (int p = first; ok && p <= last; ++p) print_form(job, source, p, options.style, ok);
    end_print(job, ok);
    if (!ok) {
        err << "orvek: printing stopped\n";
        // For a PDF the folder was never made; remove_all on a path that does not exist is no
        // error.
        fs::remove_all(scratch, ec);
        return false;
    }
    if (pdf) {
        std::string error;
        if (!write_pdf_pages(printer.bytes, options.to, error)) {
            err << "orvek: " << error << "\n";
            return false;
        }
        return true;
    }
    // The print file is read whole into memory before the scratch folder goes, so from here on the
    // bytes exist only in this vector.
    std::vector<uint8_t> printed;
    FileHandle out;
    const bool read = file_open((scratch / "TELMIR.OUT").string(), OpenMode::ReadOnly, out) && file_read_all(out, printed);
    // The same handle is opened again for the destination, so it is closed first, also when
    // opening worked but reading did not.
    if (out.is_open()) file_close(out);
    fs::remove_all(scratch, ec);
    // A pipe or a device is refused without waiting for a reader.
    const int refused = read ? file_open_as(options.to, OpenKind::Create, out) : -1;
    // When the scratch file could not be read, refused is -1. That matches neither test here and
    // ends in the general message about writing below.
    if (refused == kNotRegularFile || refused == EISDIR) {
        err << "orvek: " << options.to << " is not a plain file\n";
        return false;
    }
    const int64_t size = static_cast<int64_t>(printed.size());
    // An empty result needs no write and still counts as written. Otherwise file_write must report
    // the full size; a short count is a failure.
    bool written = refused == 0 && (size == 0 || file_write(out, printed.data(), size) == size);
    // A failed close counts as a failed write, because the system may report a write error only
    // then.
    if (out.is_open() && !file_close(out)) written = false;
    if (!written) {
        err << "orvek: cannot write " << options.to << "\n";
        return false;
    }
    return true;
}

}  // namespace

// An option that is not known counts as well. It must reach parse_batch_args to be reported there,
// and not start the full-screen program.
bool wants_batch(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (starts_with(a, "--") || a == "-h") return true;
    return false;
}

// Reads the arguments in one pass and checks afterwards which of them go together, so their order
// on the command line matters only for repeated values, the what-ifs and the tax file names. The
// caller must look at error before it uses the rest, because parsing goes on after a problem.
BatchOptions parse_batch_args(const std::vector<std::string>& args) {
    BatchOptions o;
    // Naming the same mode twice is allowed. With --recalc --diff the error is recorded and the
    // mode still becomes Diff, so the checks at the end run against the last mode named.
    auto set_mode = [&o](BatchMode mode) {
        if (o.mode != BatchMode::None && o.mode != mode && o.error.empty())
            o.error = "choose one of --export, --print, --recalc, --diff and --new-year";
        o.mode = mode;
    };
    // The first problem is kept, because later ones are often only its consequences and would hide
    // it.
    auto fail = [&o](std::string error) {
        if (o.error.empty()) o.error = std::move(error);
    };
    std::vector<std::string> named;  // the tax file names, in order
    // Help and version are looked for in a pass of their own, so they win over bad options before
    // or after them, and even over the place of a --set value. The first of them decides:
    // --version --help gives the version.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h" || a == "--version") {
            o.mode = a == "--version" ? BatchMode::Version : BatchMode::Help;
            o.error.clear();
            return o;
        }
    }
    // Counted by index because --set takes the argument after it and must step over it.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--set" || starts_with(a, "--set=")) {
            // After "--set" the change is the next argument, whatever it looks like.
            if (a == "--set" && i + 1 == args.size()) {
                fail("--set needs FORM.CELL=CONTENT");
                continue;
            }
            const std::string text = a == "--set" ? args[++i] : a.substr(6);
            // Parsed here only to find a bad change before any file is opened. The parsed result
            // is dropped and the text itself is kept for apply_what_ifs.
            WhatIf change;
            std::string problem;
            if (!parse_what_if(text, change, problem)) fail("--set: " + problem);
            o.what_ifs.push_back({text, false});
        } else if (starts_with(a, "--set-file=")) {
            // Files of changes go into the same list as single changes, marked by the flag, so
            // that the order given on the command line is kept between the two kinds.
            o.what_ifs.push_back({a.substr(11), true});
        } else if (a == "--diff") {
            set_mode(BatchMode::Diff);
        } else if (starts_with(a, "--register-other=")) {
            o.register_other = a.substr(17);
        } else if (starts_with(a, "--format=")) {
            const std::string f = a.substr(9);
            // Tells --format=text from no --format at all, which leave the same value in format.
            // The check after the loop needs the difference.
            o.format_given = true;
            if (f == "text")
                o.format = OutputFormat::Text;
            else if (f == "csv")
                o.format = OutputFormat::Csv;
            else if (f == "json")
                o.format = OutputFormat::Json;
            else
                fail("--format takes text, csv or json");
        } else if (starts_with(a, "--new-year=")) {
            set_mode(BatchMode::NewYear);
            o.new_year = a.substr(11);
        } else if (starts_with(a, "--carry=")) {
            o.carries.push_back(a.substr(8));
        } else if (a == "--keep-answers") {
            o.keep_answers = true;
        } else if (a == "--export=csv") {
            // The export forms are matched whole, so --export alone or with another format name
            // falls through to the unknown option message.
            set_mode(BatchMode::ExportCsv);
        } else if (a == "--export=json") {
            set_mode(BatchMode::ExportJson);
        } else if (a == "--export=html") {
            set_mode(BatchMode::ExportHtml);
        } else if (starts_with(a, "--explain=") || starts_with(a, "--depth=")) {
            parse_explain_arg(a, o);
            // --depth does not choose a mode by itself; only --explain does.
            if (starts_with(a, "--explain=")) set_mode(BatchMode::Explain);
        } else if (a == "--recalc") {
            set_mode(BatchMode::Recalc);
        } else if (starts_with(a, "--print=")) {
            set_mode(BatchMode::Print);
            o.print = a.substr(8);
        } else if (starts_with(a, "--style=")) {
            const std::string n = a.substr(8);
            // Exactly one character is taken, so an empty value and 10 are both refused before
            // n[0] is used. For 3 the difference of the characters '3' and '0' gives the number 3.
            if (n.size() != 1 || n[0] < '1' || n[0] > '4') {
                if (o.error.empty()) o.error = "--style takes 1, 2, 3 or 4";
            } else {
                o.style = n[0] - '0';
            }
        } else if (starts_with(a, "--to=")) {
            o.to = a.substr(5);
        } else if (starts_with(a, "--form=")) {
            o.form = a.substr(7);
        } else if (starts_with(a, "--register=")) {
            o.register_path = a.substr(11);
        } else if (starts_with(a, "--")) {
            // Never a tax file name, even where one could stand.
            if (o.error.empty()) o.error = "unknown option " + a;
        } else if (a.size() >= 3) {
            // Shorter arguments, such as the G of the interactive command line, are passed over
            // without a message.
            o.tax_file = a;  // as on the interactive command line, the last one wins
            named.push_back(a);
        }
    }
    // With A.TAX B.TAX, A.TAX becomes the other file and B.TAX, named last, is already in
    // tax_file. With one name diff_other stays empty, and then at least one what-if is needed to
    // have something to compare.
    if (o.mode == BatchMode::Diff) {
        // --diff OTHER TAXFILE, or --diff --set ... TAXFILE.
        if (named.size() > 2) fail("--diff compares two tax files");
        if (named.size() == 2) o.diff_other = named[0];
        if (named.size() == 1 && o.what_ifs.empty()) fail("--diff needs another tax file, or --set");
        if (named.size() == 1 && !o.register_other.empty()) fail("--register-other goes with --diff OTHER TAXFILE");
    }
    if (o.mode == BatchMode::None) fail("say --export=csv, --export=json, --print, --recalc, --diff or --new-year");
    if (o.tax_file.empty()) fail("no tax file named");
    // Recalc and NewYear are left out of this list. Recalc is the run that saves its tax file, so
    // a what-if must never come together with it.
    if (!o.what_ifs.empty() && o.mode != BatchMode::ExportCsv && o.mode != BatchMode::ExportJson &&
        o.mode != BatchMode::ExportHtml && o.mode != BatchMode::Print && o.mode != BatchMode::Diff &&
        o.mode != BatchMode::Explain)
        fail("--set goes with --export, --print, --explain or --diff");
    if (o.mode == BatchMode::Explain && o.format == OutputFormat::Csv) fail("--explain takes --format=text or json");
    if (o.mode != BatchMode::Diff && o.mode != BatchMode::Explain && o.format_given)
        fail("--format goes with --diff or --explain");
    if (o.mode != BatchMode::Diff && !o.register_other.empty()) fail("--register-other goes with --diff");
    if (o.mode != BatchMode::NewYear && (!o.carries.empty() || o.keep_answers))
        fail("--carry and --keep-answers go with --new-year");
    if (o.mode == BatchMode::NewYear && o.new_year.empty()) fail("--new-year needs the name of the new tax file");
    if ((o.mode == BatchMode::Diff || o.mode == BatchMode::NewYear) && !o.form.empty())
        fail("--form goes with --export");
    if (o.error.empty() && o.mode == BatchMode::Recalc && !o.form.empty()) o.error = "--form goes with --export";
    // The lookups of the form and the target come much later, so empty values, as from --print= or
    // --to=, are refused here.
    if (o.error.empty() && o.mode == BatchMode::Print && (o.print.empty() || o.to.empty()))
        o.error = "--print needs a form name or all, and --to=FILE";
    // Runs only when nothing else was wrong, so the general problems are reported before those of
    // --explain.
    if (o.error.empty()) check_explain_args(o);
    return o;
}

// Fixed text that nothing ties to parse_batch_args: a new or changed option has to be entered in
// both places.
std::string batch_usage() {
    return "Usage: orvek [TAXFILE] [G]\n"
           "       orvek --export=csv|json [--form=NAME] [--register=PATH] TAXFILE\n"
           "       orvek --recalc [--register=PATH] TAXFILE\n"
           "       orvek --print=FORM|all [--style=N] --to=FILE [--register=PATH] TAXFILE\n"
           "       orvek --explain=FORM.CELL [--depth=N] [--format=json] [--register=PATH]\n"
           "             TAXFILE\n"
           "       orvek --export=html [--style=N] [--register=PATH] TAXFILE > return.html\n"
           "       orvek --diff [--format=csv|json] [--register-other=PATH] OTHER TAXFILE\n"
           "       orvek --new-year=NEW [--carry=FROM:TO ...] [--keep-answers] TAXFILE\n"
           "       orvek --help | -h | --version\n"
           "\n"
           "Without options ORVEK runs full-screen in the terminal (80 x 25 or larger).\n"
           "TAXFILE, any argument of 3 or more characters, names the tax file (the\n"
           "last one wins; without one ORVEK asks); a short argument containing G asks\n"
           "for graphics mode, which a terminal does not have.\n"
           "\n"
           "Batch mode, without a terminal:\n"
           "  --export=csv, --export=json  load and recalculate in memory, then print\n"
           "                               every cell: form, cell, type, value, display\n"
           "                               text. Both files are opened read-only.\n"
           "  --form=NAME                  only the cells of that form\n"
           "  --register=PATH              read this TELMIR.REG for the register functions\n"
           "  --recalc                     load, recalculate and save the tax file\n"
           "  --print=FORM|all             print one form or all of them, in --style 1 to 4\n"
           "                               (the print styles, 2 by default), to --to=FILE:\n"
           "                               a PDF when FILE ends in .pdf, else the bytes of\n"
           "                               the print file TELMIR.OUT\n"
           "  --explain=FORM.CELL          where the cell's figure comes from (cells, tax\n"
           "                               tables, register figures, loans, dates and\n"
           "                               constants) and what it goes into, as an\n"
           "                               indented tree; both files are opened read-only\n"
           "  --depth=N                    only N levels of cells below it\n"
           "  --format=json                the tree as JSON\n"
           "  --export=html                the return as one self-contained web page: the\n"
           "                               forms as printed (--style), every figure with\n"
           "                               its equation and sources, and with --register\n"
           "                               budget against actual for what the return uses\n"
           "  --set FORM.CELL=CONTENT      what if: give the cell this content, in memory\n"
           "                               only, as the cell edit window would take it;\n"
           "                               repeatable, in order, then one recalculation.\n"
           "                               With --export, --print, --explain and --diff\n"
           "  --set-file=FILE              such changes from FILE, one a line\n"
           "  --diff OTHER TAXFILE         compare two tax files, form by form: values\n"
           "                               (old, new, difference), contents, and cells,\n"
           "                               lines and forms in one file only; exit 1 when\n"
           "                               they differ. Without OTHER, --set's what-if\n"
           "                               against the file as it is\n"
           "  --format=csv|json            --diff's output (text when not given)\n"
           "  --register-other=PATH        OTHER's TELMIR.REG (default: --register's)\n"
           "  --new-year=NEW               write next year's tax file NEW (never over a\n"
           "                               file): every form, line, table, equation and\n"
           "                               protected cell, without the figures typed in\n"
           "  --carry=FROM.CELL:TO.CELL    with --new-year: this year's value of FROM into\n"
           "                               the plain cell TO of NEW\n"
           "  --keep-answers               with --new-year: keep Yes/No, check mark and\n"
           "                               text answers\n"
           "  --help, -h                   this text\n"
           "  --version                    the program's name and version\n"
           "\n"
           "Files, in the folder ORVEK is started in:\n"
           "  TELMIR.TAX  the tax file: forms, cells and tax tables (read and written)\n"
           "  TELMIR.REG  the accounting package's register file (read; changed\n"
           "              categories, accounts and loans are written back in place)\n"
           "  TELMIR.CFG  the preferences (read at start, written by User Preferences)\n"
           "  TELMIR.OUT  printed output sent to a disk file (appended to)\n"
           "\n"
           "Environment:\n"
           "  ORVEK_TODAY=YYYY-MM-DD  today's date instead of the system clock's\n"
           "  ORVEK_KEYS=FILE         run headless from a key script instead of a terminal\n"
           "  ORVEK_SCREEN=FILE       with ORVEK_KEYS: append the screens it shows to FILE\n"
           "  NO_COLOR                when set, the screen is monochrome\n"
           "  ORVEK_LP=COMMAND        the spooler client for the printer (lp)\n"
           "  ORVEK_LP_QUEUE=QUEUE    its queue (the default one)\n"
           "  ORVEK_PRINTER_DEVICE    a device file to print to instead of the spooler\n"
           "\n"
           "Examples:\n"
           "  orvek --export=csv --set Main.MARRIED=0 TELMIR.TAX   what if filing singly\n"
           "  orvek --diff LASTYEAR.TAX TELMIR.TAX                 what changed\n"
           "  orvek --new-year=NEXT.TAX --carry=Summary.OVERPAID:Estimates.PAID1 TELMIR.TAX\n"
           "\n"
           "Exit status: 0 on an orderly end and when all cells were calculated; 1 some\n"
           "cells could not be calculated (batch), or --diff found differences; 2 bad\n"
           "usage, no terminal, or a file that cannot be read, or a refused change; 3 a\n"
           "key script ran out (headless).\n"
           "See orvek(1) for the keys and screens.\n";
}

std::string version_line() { return "orvek " + version_text() + "\n"; }

// The text is converted first and tested afterwards. The characters looked for are ASCII and
// cannot occur inside a longer UTF-8 sequence. Spaces at either end force quotes too, since some
// readers trim bare fields; a quote inside is doubled, so 5" pipe becomes "5"" pipe".
std::string csv_field(const std::string& text) {
    std::string utf8 = cp437_text_to_utf8(text);
    if (utf8.find_first_of(",\"\r\n") == std::string::npos && (utf8.empty() || (utf8.front() != ' ' && utf8.back() != ' ')))
        return utf8;
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Walks the UTF-8 text as unsigned bytes, so bytes from 0x80 up are not taken for negative control
// characters. They go out unchanged, which keeps longer sequences whole.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : cp437_text_to_utf8(text)) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

int run_batch(const BatchOptions& options, TextSink& out, TextSink& err) {
    // Help and version come before the error check and before any file is looked at, so they work
    // without a tax file.
    if (options.mode == BatchMode::Help) {
        out << batch_usage();
        return 0;
    }
    if (options.mode == BatchMode::Version) {
        out << version_line();
        return 0;
    }
    if (!options.error.empty()) {
        err << "orvek: " << options.error << "\nTry 'orvek --help' for more information.\n";
        return kExitUsage;
    }
    // These two return before the session below is made and get the options as they stand,
    // what-ifs, carries and register paths included.
    if (options.mode == BatchMode::Diff) return run_diff(options, out, err);
    if (options.mode == BatchMode::NewYear) return run_new_year(options, out, err);
    const bool exporting = options.mode != BatchMode::Recalc;  // print too: nothing is written
    std::error_code ec;
    // With ec a path that cannot be examined gives false and no exception, so a folder, a device
    // or a name that does not exist ends here with status 2.
    if (!std::filesystem::is_regular_file(options.tax_file, ec)) {
        err << "orvek: cannot open tax file " << options.tax_file << "\n";
        return 2;
    }

    PlainIo io(&err);  // messages as plain lines on standard error
    // A version "A" file is converted in memory only when exporting: the
    // file is never written.
    io.proceed = exporting;
    Clock clock;
    clock_init(clock);
    const DayNumber today_day = today(clock);

    // Owned by a unique_ptr so that each early return destroys it, while a run that went through
    // can let go of it at the end.
    auto session = std::make_unique<Session>();
    Session& s = *session;
    SessionOptions session_options;
    session_options.today = today_day;
    session_options.keep_programs = false;  // one recalculation, then the program leaves
    session_options.exact_cents = options.exact_cents;
    start_session(s, io, session_options);
    // The register file is only read here: nothing is written back.
    const bool have_register = !options.register_path.empty();
    // The register goes before the tax file so that its figures are there when the register
    // functions of the cells are calculated.
    if (have_register) {
        RegisterOptions register_options;
        register_options.path = options.register_path;
        if (!std::filesystem::is_regular_file(options.register_path, ec)) {
            err << "orvek: cannot open register file " << options.register_path << "\n";
            return 2;
        }
        if (open_register(s, register_options) == RegisterOutcome::Loaded) load_register(s);
        // Judged by the state of the session and not by the outcome of opening, so a failure in
        // either of the two steps above ends here.
        if (!register_loaded(s)) {
            err << "orvek: cannot read register file " << options.register_path << "\n";
            return 2;
        }
        // Taken from the same day that the session and the cell display use, so one run works with
        // a single date throughout.
        const CalendarDate now = from_day_number(today_day);
        use_actual_months(s, default_months_with_actual(s.reg.header.register_year, s.dates.fiscal_offset, now.year,
                                                        now.month));
    }
    // Both are references into the session and stay valid only as long as it exists, which
    // includes the time after release() below.
    TaxFile& tf = s.tax;
    DateContext& dates = s.dates;

    TaxFileOptions tax_options;
    tax_options.name = options.tax_file;
    tax_options.read_only = exporting;
    MemoryFile copy;  // what-ifs change a copy in memory
    // A run that writes the file locks it; another program holding it ends
    // the run (PlainIo answers no to opening it read-only).
    const OpenOutcome opened =
        options.what_ifs.empty() ? open_tax_file(s, tax_options) : open_tax_file_copy(s, options.tax_file, copy);
    // Missing stands for two cases. A holder's name in held_by means another program has the file
    // locked, and this must be tested first or the user would read only that it cannot be opened.
    if (opened == OpenOutcome::Missing && !s.file.held_by.empty()) {
        err << "orvek: " << options.tax_file << " is in use by " << s.file.held_by << "\n";
        return 2;
    }
    if (opened == OpenOutcome::Missing) {
        err << "orvek: cannot open tax file " << options.tax_file << "\n";
        return 2;
    }
    // ReadOnly is accepted beside Opened. Any other outcome may leave a partly loaded file in the
    // session, which is abandoned and not closed as a finished one.
    if (opened != OpenOutcome::Opened && opened != OpenOutcome::ReadOnly) {
        abandon_tax_file(s);
        if (opened == OpenOutcome::Damaged)
            err << "orvek: error reading data cells in " << options.tax_file
                << "; indicates probable corruption of file\n";
        else
            err << "orvek: cannot read tax file " << options.tax_file << "\n";
        return 2;
    }
    // Comes before any output, so a refused change leaves nothing half written. It is called with
    // an empty list as well.
    if (!apply_what_ifs(s, options.what_ifs, err)) {
        abandon_tax_file(s);
        if (have_register) close_register(s);
        return kExitUsage;
    }

    // 0 stands for all forms throughout the rest of the function.
    int form_position = 0;
    if (!options.form.empty()) {
        form_position = form_named(tf, options.form);
        if (form_position == 0) {
            close_tax_file(s);
            err << "orvek: no form named " << options.form << "\n";
            return 2;
        }
    }

    // The cells still pending, and for an export each form id's cells in
    // cell order (kept under the first form of that id), in one walk. Only
    // recalculating, the CALC flag the recalculation just set says whether
    // any is left, without a walk over the file.
    int left = 0;
    // Indexed by form position, which starts at 1, hence the extra element; slot 0 stays empty.
    std::array<std::vector<int>, kMaxForms + 1> cells_of;
    const int16_t only_form = form_position != 0 ? tf.forms[form_position].form_id : 0;
    const bool listing = options.mode == BatchMode::ExportCsv || options.mode == BatchMode::ExportJson;
    // Only whether left is above 0 matters in the end, so 1 stands here for any number of pending
    // cells.
    if (options.mode == BatchMode::Recalc) left = tf.calc ? 1 : 0;
    for (int n = 1; n <= cell_count(tf) && options.mode != BatchMode::Recalc; ++n) {
        const Cell* c = cell_at(tf, n);
        if (c == nullptr || !is_live(*c)) continue;
        // Counted before the form filter, so a pending cell on another form still gives exit
        // status 1 when --form limits the listing.
        if (c->pending) ++left;
        if (!listing || (form_position != 0 && c->rec.form_id != only_form)) continue;
        // A cell whose form id belongs to no form gets 0 and is not listed, though it has been
        // counted if pending.
        if (const int p = form_by_id(tf, c->rec.form_id)) cells_of[p].push_back(n);
    }

    if (options.mode == BatchMode::Explain || options.mode == BatchMode::ExportHtml) {
        // The status is taken before the closes below, because both helpers still read the
        // session. It is returned as it is; left plays no part in it.
        const int status = options.mode == BatchMode::Explain ? explain_batch(options, s, out, err)
                                                              : html_batch(options, s, out, err);
        close_tax_file(s);
        if (have_register) close_register(s);
        return status;
    }

    if (options.mode == BatchMode::Print) {
        const bool printed = print_batch(options, tf, dates, today_day, io, err);
        close_tax_file(s);
        if (have_register) close_register(s);
        // A failed print outweighs pending cells: 2 is returned even when some are left.
        if (!printed) return 2;
        return left > 0 ? 1 : 0;
    }

    if (exporting) {
        const bool json = options.mode == BatchMode::ExportJson;
        // The lines are gathered and written a large piece at a time.
        std::string text = json ? "[" : "form,cell,type,value,display\n";
        // Writes only when more than the given number of bytes has gathered. flush(1 << 16) thus
        // lets up to 65536 bytes wait, and flush(0) writes whatever is left and does nothing on
        // empty text.
        auto flush = [&](size_t above) {
            if (text.size() <= above) return;
            out << std::string_view(text);
            text.clear();
        };
        // Shared by all forms, so the comma goes between any two cells, also across a form
        // boundary. If no cell was written at all, the JSON result is an empty array.
        bool first = true;
        for (int p = 1; p <= form_count(tf); ++p) {
            if (form_position != 0 && p != form_position) continue;
            const Form& form = tf.forms[p];
            // Looked up through the form's id and not by p, because the walk stored the cells
            // under the first form of that id. Forms that share an id therefore list the same
            // cells.
            const std::vector<int>& cells = cells_of[form_by_id(tf, form.form_id)];
            for (int n : cells) {
                const Cell* c = cell_at(tf, n);
                const std::string value = value_text(*c);
                const std::string display = cell_display_text(tf, n, dates, today_day);
                const std::string name(trim_right(c->rec.name));
                if (json) {
                    text += first ? "\n" : ",\n";
                    text += "  {\"form\": " + json_string(form.name) + ", \"cell\": " + json_string(name) +
                            ", \"type\": " + json_string(cell_type_name(cell_type(*c))) + ", \"value\": ";
                    // A pending number has no value and becomes null, which a reader can tell from
                    // a calculated 0. An amount such as 12.50 goes in bare as a JSON number, and a
                    // text is quoted even when empty.
                    if (value.empty() && is_number_type(cell_type(*c)))
                        text += "null";
                    else if (is_number_type(cell_type(*c)))
                        text += value;
                    else
                        text += json_string(value);
                    text += ", \"display\": " + json_string(display) + "}";
                } else {
                    text += csv_field(form.name);
                    text += ',';
                    text += csv_field(name);
                    text += ',';
                    text += csv_field(cell_type_name(cell_type(*c)));
                    text += ',';
                    text += csv_field(value);
                    text += ',';
                    text += csv_field(display);
                    text += '\n';
                }
                first = false;
                flush(1 << 16);
                // Leaves only the loop over the cells; the same test after it ends the loop over
                // the forms, so a full disk or a closed pipe does not cost the rest of the walk.
                if (out.failed) break;
            }
            if (out.failed) break;
        }
        if (json) text += first ? "]\n" : "\n]\n";
        flush(0);
        // Every line reached the output, or the run says it did not.
        if (!flush_sink(out)) {
            // Both files are closed before the message. The reason is taken from the error kept in
            // the sink, so the closes cannot change it the way they could change errno.
            close_tax_file(s, !options.ends_program);
            if (have_register) close_register(s);
            err << "orvek: cannot write the export: " << std::strerror(out.error) << "\n";
            return 2;
        }
    }

    const bool closed = close_tax_file(s, !options.ends_program);
    if (have_register) close_register(s);
    if (options.ends_program) {
        // Still reachable from here, so a leak check does not count it.
        [[maybe_unused]] static Session* left_to_the_system = nullptr;
        left_to_the_system = session.release();
    }
    // tf can still be read here after release(), which gives up ownership without destroying the
    // session. A write that failed earlier counts even when the close itself went well.
    if (!exporting && (!closed || tf.file.write_failures > 0)) {
        err << "orvek: writing " << options.tax_file << " failed\n";
        return 2;
    }
    // With status 1 the output or the saved file is complete all the same; it only says that some
    // cells stayed pending.
    return left > 0 ? 1 : 0;
}

}  // namespace orvek
