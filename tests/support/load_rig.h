// A session over the headless screen for the open/load/save tests: every
// time the program waits, the screen is kept and the next scripted answer
// is typed (Enter when none is left), so every message box is both seen and
// dismissed. An outcome the program cannot go on with only counts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "session/session.h"
#include "support/faulty_files.h"
#include "taxfile/tax_builder.h"
#include "taxfile/tax_file_io.h"
#include "ui/device/headless.h"
#include "ui/screen.h"
#include "ui/screen_io.h"

namespace orvek::testing {

struct TempDir {
    std::string path;  // ends in "/"
    TempDir() {
        char pattern[] = "/tmp/orvek_load_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path = std::string(made ? made : "/tmp") + "/";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        for (const auto& e : std::filesystem::directory_iterator(path, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name = kTaxFileName) const { return path + name; }
};

inline std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void put_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline int16_t word_at(const std::vector<uint8_t>& b, size_t offset) {
    return offset + 1 < b.size() ? static_cast<int16_t>(b[offset] | (b[offset + 1] << 8)) : int16_t{-32768};
}

inline void put_word_at(std::vector<uint8_t>& b, size_t offset, int value) {
    b[offset] = static_cast<uint8_t>(value & 0xFF);
    b[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

struct LoadRig {
    std::deque<std::string> answers;
    int waits = 0;
    int exits = 0;
    std::unique_ptr<HeadlessDevice> dev;
    Ui ui;
    ScreenIo io{ui};
    FaultyFiles faults;  // the tax file is opened through it
    // The file is read through the session's file alone (its contexts are
    // wired by the rigs that edit).
    Session session;
    TaxFile& tf = session.tax;
    TaxFileSession& s = session.file;

    LoadRig() {
        HeadlessOptions options;
        options.on_exhausted = [this](HeadlessDevice& d) {
            if (++waits > 500) {
                ADD_FAILURE() << "the program keeps asking";
                std::abort();
            }
            std::string answer = "<Enter>";
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            std::string error;
            EXPECT_TRUE(d.add_script("<snap>" + answer, error)) << error;
        };
        std::string error;
        dev = make_headless("", &error, options);
        EXPECT_TRUE(dev) << error;
        ui.device = dev.get();
        apply_colour_set(ui, 0);
        s.tax = &tf;
        s.io = &io;
        session.io = &io;
        s.files = &faults;
    }
    LoadRig(const LoadRig&) = delete;
    LoadRig& operator=(const LoadRig&) = delete;
    ~LoadRig() {
        if (s.open) close_tax_file(s);
        release_cell_store(tf);
    }

    // The program's steps, read as the program reads their outcomes: true
    // when it goes on with the file; an outcome that ends the program is
    // counted in exits.
    bool open_and_load(std::string_view name) {
        const TaxFileOutcome o = orvek::open_and_load(s, name);
        if (!usable(o) && o != TaxFileOutcome::Missing) ++exits;
        return usable(o);
    }
    bool intermediate_save() {
        const SaveOutcome o = orvek::intermediate_save(s);
        if (o == SaveOutcome::ReopenFailed) ++exits;
        return o == SaveOutcome::Saved;
    }
    // True when every cell was read again.
    bool change_tax_file() {
        const TaxFileOutcome o = orvek::change_tax_file(s);
        if (!usable(o)) ++exits;
        return o == TaxFileOutcome::Opened;
    }

    // The text of every screen kept so far, frames dropped and blanks
    // collapsed, so a message wrapped over several rows reads as one.
    std::string shown() const {
        std::string all;
        for (const auto& d : dev->dumps()) {
            for (unsigned char c : d) {
                if (c == ' ' || c == '\n' || c >= 0x80) {
                    if (!all.empty() && all.back() != ' ') all.push_back(' ');
                } else {
                    all.push_back(static_cast<char>(c));
                }
            }
        }
        return all;
    }
    bool saw(const std::string& text) const { return shown().find(text) != std::string::npos; }
    size_t count_of(const std::string& text) const {
        const std::string all = shown();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
};

}  // namespace orvek::testing
