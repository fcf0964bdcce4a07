#include "session/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tax_file_rig.h"
#include "taxfile/structure_check.h"
#include "taxfile/tax_builder.h"

namespace orvek {
namespace {

using testing::built_cell;
using testing::built_line;
using testing::TaxFolder;

// A = 5, B = A*2, C = B+1 on form F; G = F.C*10 on form G.
TaxFileDescription small_file() {
    BuiltForm f;
    f.name = "F";
    f.lines = {built_line("A", {built_cell("A", 20, "5")}), built_line("B", {built_cell("B", 20, "A*2")}),
               built_line("C", {built_cell("C", 20, "B+1")})};
    BuiltForm g;
    g.name = "G";
    g.lines = {built_line("G", {built_cell("G", 20, "F.C*10")})};
    TaxFileDescription d;
    d.forms = {f, g};
    return d;
}

int cell_named(const Session& s, const std::string& form, const std::string& name) {
    const int position = form_by_name(s.tax, form);
    return position == 0 ? 0 : cell_by_name(s.tax, name, s.tax.forms[position].form_id);
}

float amount(const Session& s, const std::string& form, const std::string& name) {
    const Cell* c = cell_at(s.tax, cell_named(s, form, name));
    return c ? c->value.amount : -1.0f;
}

class SessionCopy : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(build_tax_file(folder.path(), small_file(), error)) << error;
        // An mtime in the past, so that a write now would show.
        std::filesystem::last_write_time(folder.path(), std::filesystem::file_time_type::clock::now() -
                                                            std::chrono::hours(1));
        bytes = folder.bytes();
        mtime = std::filesystem::last_write_time(folder.path());
    }
    void expect_file_untouched() {
        EXPECT_EQ(folder.bytes(), bytes);
        EXPECT_EQ(std::filesystem::last_write_time(folder.path()), mtime);
    }
    TaxFolder folder;
    std::vector<uint8_t> bytes;
    std::filesystem::file_time_type mtime;
};

// Changes to a copy behave as on a writable file (dependents, records,
// the save) and reach the copy only.
TEST_F(SessionCopy, ChangesReachTheCopyAndNeverTheFile) {
    RecordingIo io;
    Session s;
    start_session(s, io, SessionOptions{});
    MemoryFile copy;
    ASSERT_EQ(open_tax_file_copy(s, folder.path(), copy), OpenOutcome::Opened);
    EXPECT_FALSE(writes_disabled(s));
    ASSERT_EQ(amount(s, "G", "G"), 110.0f);

    const ChangeResult changed = change_content(s, cell_named(s, "F", "A"), "7");
    EXPECT_EQ(changed.status, ChangeStatus::Changed);  // written: to the copy
    EXPECT_TRUE(changed.marked);
    recalculate(s);
    EXPECT_EQ(amount(s, "F", "C"), 15.0f);
    EXPECT_EQ(amount(s, "G", "G"), 150.0f);
    // A new reference is recorded in the copy's dependents lists.
    ASSERT_EQ(change_content(s, cell_named(s, "F", "C"), "B+1+A*0").status, ChangeStatus::Changed);
    SilentIo quiet;
    EXPECT_TRUE(check_structure(s.tax, quiet).ok()) << check_structure(s.tax, quiet).describe();
    EXPECT_TRUE(close_tax_file(s));
    expect_file_untouched();
    EXPECT_NE(copy.bytes, bytes);

    // The copy holds a whole tax file with the changes.
    Session again;
    start_session(again, io, SessionOptions{});
    ASSERT_EQ(open_tax_file(again, memory_handle(copy), false, "copy"), OpenOutcome::ReadOnly);
    EXPECT_EQ(cell_at(again.tax, cell_named(again, "F", "A"))->rec.content, "7");
    EXPECT_EQ(amount(again, "G", "G"), 150.0f);
    close_tax_file(again);

    Session missing;
    MemoryFile none;
    start_session(missing, io, SessionOptions{});
    EXPECT_EQ(open_tax_file_copy(missing, folder.path("NOSUCH.TAX"), none), OpenOutcome::Missing);
}

// Two sessions in one process share nothing: what one changes and
// recalculates, the other neither sees nor disturbs, and each gives what a
// session alone would.
TEST_F(SessionCopy, TwoSessionsSideBySide) {
    RecordingIo io_a, io_b;
    Session a, b;
    start_session(a, io_a, SessionOptions{});
    start_session(b, io_b, SessionOptions{});
    TaxFileOptions read_only;
    read_only.name = folder.path();
    read_only.read_only = true;
    ASSERT_EQ(open_tax_file(a, read_only), OpenOutcome::ReadOnly);
    MemoryFile copy;
    ASSERT_EQ(open_tax_file_copy(b, folder.path(), copy), OpenOutcome::Opened);

    ASSERT_EQ(change_content(b, cell_named(b, "F", "A"), "100").status, ChangeStatus::Changed);
    // a recalculates between b's change and b's recalculation.
    EXPECT_EQ(recalculate(a).left, 0);
    EXPECT_EQ(amount(a, "G", "G"), 110.0f);
    EXPECT_EQ(recalculate(b).left, 0);
    EXPECT_EQ(amount(b, "G", "G"), 2010.0f);
    EXPECT_EQ(amount(a, "F", "B"), 10.0f);
    EXPECT_FALSE(a.tax.calc);
    EXPECT_TRUE(io_a.messages.empty()) << io_a.joined();

    // b's failed check reports through b's io only.
    EXPECT_EQ(change_content(b, cell_named(b, "F", "C"), "NOSUCH+1").status, ChangeStatus::CheckFailed);
    EXPECT_FALSE(io_b.messages.empty());
    EXPECT_TRUE(io_a.messages.empty()) << io_a.joined();

    // a's figures are a lone session's.
    RecordingIo io_alone;
    Session alone;
    start_session(alone, io_alone, SessionOptions{});
    ASSERT_EQ(open_tax_file(alone, read_only), OpenOutcome::ReadOnly);
    for (const char* name : {"A", "B", "C"}) EXPECT_EQ(amount(a, "F", name), amount(alone, "F", name)) << name;
    close_tax_file(alone);
    close_tax_file(b);
    close_tax_file(a);
    expect_file_untouched();
}

}  // namespace
}  // namespace orvek
