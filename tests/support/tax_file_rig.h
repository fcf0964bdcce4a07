// A tax file built by the builder in a fresh folder, opened through the
// engine alone (no screen), with helpers to read and damage its bytes
// between runs. Messages are recorded; questions take the queued answers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "equations/dependents.h"
#include "equations/evaluation.h"
#include "taxfile/structure_check.h"
#include "taxfile/tax_builder.h"
#include "session/session.h"
#include "support/faulty_files.h"
#include "taxfile/tax_file_io.h"
#include "util/bytes.h"
#include "util/user_io.h"

namespace orvek::testing {

struct TaxFolder {
    std::string dir;  // ends in "/"
    TaxFolder() {
        char pattern[] = "/tmp/orvek_taxrig_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        dir = std::string(made ? made : "/tmp") + "/";
    }
    ~TaxFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string& name = kTaxFileName) const { return dir + name; }

    std::vector<uint8_t> bytes(const std::string& name = kTaxFileName) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void put(const std::vector<uint8_t>& b, const std::string& name = kTaxFileName) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    int16_t word(int record, int offset) const {
        const std::vector<uint8_t> b = bytes();
        const size_t at = static_cast<size_t>(record) * kRecordSize + static_cast<size_t>(offset);
        return at + 1 < b.size() ? static_cast<int16_t>(b[at] | (b[at + 1] << 8)) : int16_t{-32768};
    }
    void put_word(int record, int offset, int value) const {
        std::vector<uint8_t> b = bytes();
        const size_t at = static_cast<size_t>(record) * kRecordSize + static_cast<size_t>(offset);
        ASSERT_LT(at + 1, b.size());
        b[at] = static_cast<uint8_t>(value & 0xFF);
        b[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
        put(b);
    }
    void put_byte(int record, int offset, int value) const {
        std::vector<uint8_t> b = bytes();
        const size_t at = static_cast<size_t>(record) * kRecordSize + static_cast<size_t>(offset);
        ASSERT_LT(at, b.size());
        b[at] = static_cast<uint8_t>(value);
        put(b);
    }
};

// The open file: session, model and an evaluation context with the
// dependents bookkeeping, as the program has them.
struct OpenTaxFile {
    FaultyFiles faults;  // the files are opened through it
    RecordingIo io;
    Session session;
    TaxFile& tf = session.tax;
    TaxFileSession& s = session.file;
    EvaluationContext& ctx = session.eval;
    bool loaded = false;  // every cell was read

    OpenTaxFile() {
        SessionOptions options;
        options.files = &faults;
        start_session(session, io, options);
        // A version "A" file keeps needs_validation, as the rig's tests expect.
        s.validate_after_conversion = false;
    }
    OpenTaxFile(const OpenTaxFile&) = delete;
    OpenTaxFile& operator=(const OpenTaxFile&) = delete;
    ~OpenTaxFile() { close(); }

    // False when the file could not be opened or its header read.
    bool open(const std::string& path) {
        if (!find_and_open(s, false, false, path)) return false;
        if (read_header_and_directories(s) != TaxFileOutcome::Opened) return false;
        loaded = load_cells(s) == TaxFileOutcome::Opened;
        return true;
    }
    void close() {
        if (s.open) close_tax_file(s);
        release_cell_store(tf);
    }
    StructureReport check(bool allow_unplaced = false) {
        StructureOptions options;
        options.allow_unplaced = allow_unplaced;
        SilentIo quiet;
        return check_structure(tf, quiet, options);
    }
    // The cell's number by name on the form (position), 0 when none.
    int cell(const std::string& form, const std::string& name) const {
        const int position = form_by_name(tf, form);
        return position == 0 ? 0 : cell_by_name(tf, name, tf.forms[position].form_id);
    }
    int record_of(int n) const {
        const Cell* c = cell_at(tf, n);
        return c ? c->record : 0;
    }
    // Record number of line k (1-based) of the form at position.
    int line_record(int position, int k) {
        if (!make_form_current(tf, io, position) || k > tf.current.line_count) return 0;
        return tf.current.line_records[k - 1];
    }
};

inline BuiltCell built_cell(std::string name, int column, std::string content,
                            CellType type = CellType::DollarAmount) {
    BuiltCell c;
    c.name = std::move(name);
    c.column = column;
    c.content = std::move(content);
    c.type = type;
    return c;
}

inline BuiltLine built_line(std::string text, std::vector<BuiltCell> cells) {
    BuiltLine l;
    l.text = std::move(text);
    l.cells = std::move(cells);
    return l;
}

}  // namespace orvek::testing
