/*
 * Sets up one session with a tax file and, if one is named, a register file, and takes it down
 * again. The register goes in before the tax file, so that its figures and the months counted as
 * actual are in place when the tax file is opened and recalculated. Each failure is reported on
 * err and gives null, after closing what had been opened. A caller passes a file it got to
 * close_batch_file, which closes the two in reverse order.
 */
#include "batch/batch_session.h"

#include <filesystem>

#include "batch/batch.h"
#include "platform/clock.h"
#include "register/months.h"
#include "util/dates.h"

namespace orvek {

int batch_today() {
    Clock clock;
    clock_init(clock);
    return today(clock);
}

std::unique_ptr<BatchFile> open_batch_file(const std::string& tax_file, const std::string& register_path,
                                           BatchFileUse use, int today_day, TextSink& err) {
    std::error_code ec;
    // With the error code given, a path that cannot be examined counts as no regular file instead
    // of throwing; a folder is turned away here too.
    if (!std::filesystem::is_regular_file(tax_file, ec)) {
        err << "orvek: cannot open tax file " << tax_file << "\n";
        return nullptr;
    }
    auto file = std::make_unique<BatchFile>(err);
    // A version "A" file is converted in memory: the file itself is never written.
    file->io.proceed = true;
    Session& s = file->session;
    SessionOptions session_options;
    session_options.today = today_day;
    session_options.keep_programs = false;  // as run_batch: a recalculation or two, then the run ends
    start_session(s, file->io, session_options);
    if (!register_path.empty()) {
        if (!std::filesystem::is_regular_file(register_path, ec)) {
            err << "orvek: cannot open register file " << register_path << "\n";
            return nullptr;
        }
        RegisterOptions register_options;
        register_options.path = register_path;
        if (open_register(s, register_options) == RegisterOutcome::Loaded) load_register(s);
        file->have_register = register_loaded(s);
        if (!file->have_register) {
            close_register(s);
            err << "orvek: cannot read register file " << register_path << "\n";
            return nullptr;
        }
        const CalendarDate now = from_day_number(static_cast<DayNumber>(today_day));
        use_actual_months(s, default_months_with_actual(s.reg.header.register_year, s.dates.fiscal_offset, now.year,
                                                        now.month));
    }
    OpenOutcome opened;
    if (use == BatchFileUse::Copy) {
        opened = open_tax_file_copy(s, tax_file, file->copy);
    } else {
        TaxFileOptions options;
        options.name = tax_file;
        options.read_only = true;
        opened = open_tax_file(s, options);
    }
    if (opened == OpenOutcome::Opened || opened == OpenOutcome::ReadOnly) return file;
    if (opened == OpenOutcome::Missing) {
        err << "orvek: cannot open tax file " << tax_file << "\n";
    } else {
        // The tax file is abandoned before the register is closed below, the same order as in
        // close_batch_file.
        abandon_tax_file(s);
        if (opened == OpenOutcome::Damaged)
            err << "orvek: error reading data cells in " << tax_file << "; indicates probable corruption of file\n";
        else
            err << "orvek: cannot read tax file " << tax_file << "\n";
    }
    if (file->have_register) close_register(s);
    return nullptr;
}

bool close_batch_file(BatchFile& file) {
    Session& s = file.session;
    // With no tax file open there is nothing to close, which counts as success; the register is
    // closed even when closing the tax file fails.
    const bool closed = !tax_file_open(s) || close_tax_file(s);
    if (file.have_register) close_register(s);
    // Cleared so that a second call does not close the register twice.
    file.have_register = false;
    return closed;
}

}  // namespace orvek
