// A tax file built from a description, loaded into a session over the
// headless screen, with the form editor's surroundings: scripts drive the
// editor or the cell edit window and every wait is snapped and answered.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "editing/form_editor.h"
#include "support/load_rig.h"
#include "taxfile/tax_builder.h"

namespace orvek::testing {

struct EditorRig {
    TempDir dir;
    LoadRig load;
    Session& session = load.session;
    EvaluationContext& eval = session.eval;
    DateContext& dates = session.dates;
    EditorMemory memory;
    FormEditorEnv env;
    bool ok = false;
    size_t mark = 0;  // dumps taken before the last edit

    explicit EditorRig(const TaxFileDescription& d, bool read_only = false) {
        std::string error;
        if (!build_tax_file(dir.file(), d, error)) {
            ADD_FAILURE() << error;
            return;
        }
        start_session(session, load.io, SessionOptions{});
        if (!load.open_and_load(dir.file())) {
            ADD_FAILURE() << "the tax file did not open";
            return;
        }
        load.s.read_only = read_only;
        env = FormEditorEnv{&session, &memory};
        ok = true;
    }
    Ui& ui() { return load.ui; }
    UserIo& io() { return load.io; }
    TaxFile& tf() { return load.tf; }

    // Runs the editor on form position p with the keys, then Esc.
    void edit(int p, const std::string& keys, EditMode mode = EditMode::Browse) {
        ASSERT_TRUE(ok);
        ASSERT_TRUE(make_form_current(tf(), io(), p));
        std::string error;
        mark = load.dev->dumps().size();
        ASSERT_TRUE(load.dev->add_script(keys + "<Esc>", error)) << error;
        open_form_editor(ui(), env, mode);
    }
    // Snaps of the last edit, from 0.
    size_t snaps() const { return load.dev->dumps().size() - mark; }
    // Row r (1-based) of snap i of the last edit; of the last snap when i < 0.
    std::string row(int r, int i = -1) const {
        const auto& dumps = load.dev->dumps();
        const size_t k = i < 0 ? dumps.size() - 1 : mark + static_cast<size_t>(i);
        const std::string d = k < dumps.size() ? dumps[k] : std::string();
        size_t at = 0;
        for (int i = 1; i < r && at != std::string::npos; ++i) {
            at = d.find('\n', at);
            if (at != std::string::npos) ++at;
        }
        if (at == std::string::npos) return {};
        return d.substr(at, d.find('\n', at) - at);
    }
    const Cell& cell(const std::string& name) const {
        return *cell_at(load.tf, cell_by_name(load.tf, name, 0));
    }
    int cell_number(const std::string& name) const { return cell_by_name(load.tf, name, 0); }
};

inline BuiltCell dollar(std::string name, int column, std::string content, int width = 10) {
    BuiltCell c;
    c.name = std::move(name);
    c.column = column;
    c.width = width;
    c.content = std::move(content);
    return c;
}

}  // namespace orvek::testing
