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

#include "equations/dependents.h"
#include "equations/evaluation.h"
#include "taxfile/structure_check.h"
#include "taxfile/tax_file_io.h"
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
    io.read_only = true;
    TaxFile tf;
    EvaluationContext ctx;
    ctx.tax = &tf;
    ctx.io = &io;
    ctx.references = dependents_hooks();
    ctx.keep_programs = false;  // one recalculation
    TaxFileSession s;
    s.tax = &tf;
    s.io = &io;
    s.eval = &ctx;
    bool ended = false;
    s.fatal_exit = [&ended] { ended = true; };
    if (!find_and_open(s, false, false, path)) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 2;
    }
    s.read_only = true;
    tf.file.writes_disabled = true;
    if (!read_header_and_directories(s) || ended || !load_cells(s) || ended) {
        if (s.open) close_tax_file(s);
        release_cell_store(tf);
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 2;
    }
    SilentIo quiet;
    const StructureReport report = check_structure(tf, quiet);
    if (!report.ok()) std::cout << report.describe();
    close_tax_file(s);
    release_cell_store(tf);
    return report.ok() ? 0 : 1;
}
