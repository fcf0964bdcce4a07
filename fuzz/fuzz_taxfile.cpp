// Any bytes as TELMIR.TAX: open, read the header and directories, load the
// cells (converting a version "A" file), make every form current and read
// its lines and every cell's dependents, change a cell, save and close.
// Every question takes its default; the program's end is only noted.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "equations/dependents.h"
#include "taxfile/tax_builder.h"
#include "taxfile/tax_file_io.h"
#include "util/user_io.h"

namespace {

using namespace orvek;

const std::string& fuzz_dir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/orvek_fuzz_taxfile_XXXXXX";
        const char* made = mkdtemp(pattern);
        return made ? std::string(made) + "/" : std::string("/tmp/");
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_dir() + kTaxFileName;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return 0;
    }

    DefaultsIo io;
    TaxFile tf;
    TaxFileSession s;
    s.tax = &tf;
    s.io = &io;
    s.fatal_exit = [] {};

    if (find_and_open(s, false, false, path)) {
        if (read_header_and_directories(s) && !s.ended) {
            load_cells(s);
            for (int j = 1; j <= form_count(tf); ++j) {
                if (!make_form_current(tf, io, j)) continue;
                for (int k = 1; k <= tf.current.line_count; ++k) {
                    FormLine line;
                    if (read_form_line(tf, io, k, line)) cell_at(tf, line.cells[0]);
                }
                tf.changed.line_index = true;
                write_current_form(tf, io);
            }
            std::vector<int16_t> dependents;
            for (int n = 1; n <= cell_count(tf); ++n) {
                Cell* cell = cell_at(tf, n);
                if (cell == nullptr || !is_live(*cell)) continue;
                read_dependents(tf, io, n, dependents);
                if (n == 1) {
                    cell->rec.content = "1";
                    cell->dirty = true;
                    mark_dependents_pending(tf, io, n);
                    depends_on(tf, io, cell_count(tf), n);
                }
            }
            tf.changed.cell_index = true;
            tf.changed.form_directory = true;
            tf.changed.table_directory = true;
            tf.file.header_changed = true;
        }
        close_tax_file(s);
    }
    release_cell_store(tf);
    return 0;
}
