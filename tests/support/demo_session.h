// The demo made by orvek_make_demo (beside the test binaries) for a fixed
// today, opened read-only in a session as batch mode opens it: with or
// without its register file, the months before today's counting actual.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "forms/names.h"
#include "register/months.h"
#include "session/session.h"
#include "util/dates.h"

namespace orvek::testing {

// The same day is written out again in the command that makes the demo, so the two have to be
// changed together.
constexpr int kDemoYear = 2026, kDemoMonth = 12, kDemoDay = 22;

struct DemoSession {
    std::string folder;
    RecordingIo io;
    std::unique_ptr<Session> s = std::make_unique<Session>();
    bool opened = false;

    // The steps depend on their order: the demo is made first, then the session started, the
    // register read, and the tax file opened last. A failure on the way returns early with opened
    // still false, so a test should check opened before it uses the session.
    explicit DemoSession(bool with_register) {
        char pattern[] = "/tmp/orvek_demo_XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made != nullptr ? made : "/tmp";
        const std::string command = "ORVEK_TODAY=2026-12-22 " + std::string(ORVEK_BINARY_DIR) +
                                    "/orvek_make_demo " + folder + "/demo >/dev/null 2>&1";
        // The program's output is thrown away, so its exit status is the only sign of failure.
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "cannot make the demo: " << command;
            return;
        }
        SessionOptions options;
        options.today = to_day_number(kDemoYear, kDemoMonth, kDemoDay);
        options.keep_programs = false;
        start_session(*s, io, options);
        if (with_register) {
            RegisterOptions reg;
            reg.path = path("TELMIR.REG");
            if (open_register(*s, reg) == RegisterOutcome::Loaded) load_register(*s);
            // Covers both a register that did not open and one that opened but did not load.
            if (!register_loaded(*s)) {
                ADD_FAILURE() << "cannot read the demo's register";
                return;
            }
            // Needs the loaded register, whose header supplies the year.
            use_actual_months(*s, default_months_with_actual(s->reg.header.register_year, s->dates.fiscal_offset,
                                                             kDemoYear, kDemoMonth));
        }
        TaxFileOptions tax;
        tax.name = path("TELMIR.TAX");
        tax.read_only = true;
        opened = usable(open_tax_file(*s, tax));
        EXPECT_TRUE(opened) << io.joined();
    }
    ~DemoSession() {
        // Closes only what the constructor managed to open, the tax file before the register.
        if (opened) close_tax_file(*s);
        if (register_loaded(*s)) close_register(*s);
        s.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string path(const std::string& name) const { return folder + "/demo/" + name; }

    int cell(const std::string& form, const std::string& name) const {
        // Position 0 means there is no such form, and 0 is returned for the cell too. Otherwise
        // the position is turned into the form's id, which the cell lookup takes.
        const int position = form_by_name(s->tax, form);
        return position == 0 ? 0 : cell_by_name(s->tax, name, s->tax.forms[position].form_id);
    }
    double value(const std::string& form, const std::string& name) const {
        const Cell* c = cell_at(s->tax, cell(form, name));
        // An absent cell gives -1e300, so a comparison in a test fails instead of a null pointer
        // being followed.
        return c != nullptr ? stored_value(*c) : -1e300;
    }
    std::string bytes(const std::string& name) const {
        // Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as
        // an empty string.
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace orvek::testing
