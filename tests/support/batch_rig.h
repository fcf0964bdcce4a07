// Batch runs in the test's own process: a command line parsed and run as
// the program runs it, with standard output and standard error kept, over
// tax files built in a fresh folder; and an export read back as a table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch.h"
#include "support/tax_file_rig.h"

namespace orvek::testing {

struct BatchRun {
    int code = -1;
    std::string out, err;
};

inline BatchRun run_batch_args(const std::vector<std::string>& args) {
    BatchRun run;
    TextSink out = string_sink(run.out), err = string_sink(run.err);
    run.code = run_batch(parse_batch_args(args), out, err);
    return run;
}

// The bytes and modification time of a file, to show that a run left it alone.
struct FileState {
    std::vector<uint8_t> bytes;
    std::filesystem::file_time_type mtime;
    bool operator==(const FileState&) const = default;
};

inline FileState file_state(const TaxFolder& folder, const std::string& name = kTaxFileName) {
    return {folder.bytes(name), std::filesystem::last_write_time(folder.path(name))};
}

// Builds a file and moves its time an hour back, so that a write shows.
inline void build_in(const TaxFolder& folder, const TaxFileDescription& d, const std::string& name = kTaxFileName) {
    std::string error;
    ASSERT_TRUE(build_tax_file(folder.path(name), d, error)) << error;
    std::filesystem::last_write_time(folder.path(name),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

// An export's CSV lines by "FORM.CELL": the value column. Names and values
// the tests use hold no commas or quotes.
inline std::map<std::string, std::string> export_values(const std::string& csv) {
    std::map<std::string, std::string> values;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream parts(line);
        while (std::getline(parts, field, ',')) fields.push_back(field);
        if (fields.size() >= 4) values[fields[0] + "." + fields[1]] = fields[3];
    }
    return values;
}

inline BuiltCell typed_cell(std::string name, CellType type, std::string content, int width = 10,
                            bool protect = false) {
    BuiltCell c;
    c.name = std::move(name);
    c.type = type;
    c.column = 40;
    c.width = width;
    c.content = std::move(content);
    c.protect = protect;
    return c;
}

}  // namespace orvek::testing
