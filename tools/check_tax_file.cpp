// Reads a tax file with the engine, writing nothing, and runs the structure
// check on it: every record owned once or free, the free list holding
// exactly what nobody owns, the dependents lists as the equations say, each
// line naming live cells of its own form. The end-to-end scripts run it
// after each step of a session. No register file is read: a cell reference
// written after a register function in the same equation would be missed.
//   orvek_check_tax_file TAXFILE
// Prints one finding a line; exit 0 clean, 1 findings, 2 unreadable.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "taxfile/structure_check.h"
#include "session/session.h"
#include "util/user_io.h"

using namespace orvek;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TAXFILE\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 2;
    }
    // The load's own messages (equations over register data that is not
    // read here fail) are not what this tool reports.
    PlainIo io(nullptr);
    Session s;
    SessionOptions options;
    options.keep_programs = false;  // one recalculation
    start_session(s, io, options);
    TaxFileOptions file;
    file.name = path;
    file.read_only = true;
    const OpenOutcome opened = open_tax_file(s, file);
    if (opened == OpenOutcome::Missing) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 2;
    }
    if (opened != OpenOutcome::ReadOnly && opened != OpenOutcome::Opened) {
        abandon_tax_file(s);
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 2;
    }
    SilentIo quiet;
    const StructureReport report = check_structure(s.tax, quiet);
    if (!report.ok()) std::cout << report.describe();
    close_tax_file(s);
    return report.ok() ? 0 : 1;
}
