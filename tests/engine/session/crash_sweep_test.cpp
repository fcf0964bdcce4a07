// Every kind of command that changes a file, ended by a kill at each call
// it makes that changes the disk (as kill -9 or a power cut would end it),
// and then failing at each step of its commit: the next open always finds
// the file as it was before the command or as it is after it, the
// structure check passes on it, and a command reported done is there.
//
// ORVEK_CRASH_LARGE=1 sweeps the same commands over large files (make
// crash) and prints what each sweep took.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "register/budget.h"
#include "register/loans.h"
#include "register/register_edits.h"
#include "support/register_fixture.h"
#include "support/tax_file_rig.h"

namespace orvek {
namespace {

using testing::OpenTaxFile;
using testing::TaxFolder;
using testing::built_cell;
using testing::built_line;

namespace fs = std::filesystem;

bool large() {
    const char* v = std::getenv("ORVEK_CRASH_LARGE");
    return v != nullptr && *v != '\0' && *v != '0';
}

// Two forms whose cells read each other across lines and forms, a table
// with users, a cell with more dependents than its record holds, and
// deleted cells on the free list. In large runs thirteen forms of 290
// lines (over 11,000 cells) and a small last one, the one that is cloned:
// a clone must fit the 300 cells the store adds at a load, and a form
// must still be creatable.
TaxFileDescription sweep_file() {
    const int forms = large() ? 14 : 2;
    TaxFileDescription d;
    d.tables.push_back({"RATES", {{0, 0}, {10000, 1000}, {50000, 7000}, {10000000, 3000000}}});
    for (int f = 1; f <= forms; ++f) {
        BuiltForm form;
        form.name = "Form" + std::to_string(f);
        const int lines = large() && f < forms ? 290 : 6;
        for (int l = 0; l < lines; ++l) {
            std::vector<BuiltCell> cells;
            const std::string c = "C" + std::to_string(l);
            if (l == 0) {
                cells.push_back(built_cell("C0", 20, f == 1 ? "10" : "Form1.C0+" + std::to_string(f)));
            } else {
                cells.push_back(built_cell(c, 20, "C0+C" + std::to_string(l - 1)));
                // A table keeps at most 20 users: the lookups are on the first lines.
                cells.push_back(built_cell("T" + std::to_string(l), 40,
                                           l <= (large() ? 1 : 4) ? "@lookup(RATES, " + c + "*1000)" : c + "*2"));
                cells.push_back(built_cell("X" + std::to_string(l), 60, std::to_string(l)));
            }
            form.lines.push_back(built_line("Line " + std::to_string(l) + " of form " + std::to_string(f), cells));
        }
        d.forms.push_back(form);
    }
    d.deleted_cells = {9, 12};  // Form1.T3 and Form1.T4
    return d;
}

struct Files {
    bool tax_there = true;
    std::vector<uint8_t> tax, reg;
    bool operator==(const Files&) const = default;
};

// A folder with TELMIR.TAX and TELMIR.REG.
struct World {
    TaxFolder folder;
    std::string tax() const { return folder.path(); }
    std::string reg() const { return folder.path(kRegisterFileName); }
    Files read() const {
        Files f;
        f.tax_there = fs::exists(tax());
        if (f.tax_there) f.tax = folder.bytes();
        read_bytes_file(reg(), f.reg);
        return f;
    }
    void put(const Files& f) const {
        if (f.tax_there)
            folder.put(f.tax);
        else
            fs::remove(tax());
        write_bytes_file(reg(), f.reg);
        fs::remove(journal_name(tax()));
        fs::remove(journal_name(reg()));
    }
};

// The session a command runs in, with the register loaded.
struct CommandRun {
    OpenTaxFile f;
    Session& s = f.session;
    CommandRun() = default;
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;
    ~CommandRun() { close_register(s); }
    bool open(const World& w) {
        RegisterOptions options;
        options.directory = w.folder.dir;
        if (open_register(s, options) == RegisterOutcome::Loaded) load_register(s);
        use_actual_months(s, "Jan:Dec");
        return f.open(w.tax());
    }
    int form(const std::string& name) const { return form_by_name(f.tf, name); }
    int cell(const std::string& form, const std::string& name) const { return f.cell(form, name); }
};

struct Kind {
    const char* name;
    const char* file;  // the file the command writes
    std::function<void(World&)> prepare;  // the files before, from the common ones
    std::function<bool(CommandRun&)> command;    // true: reported done
    // The command is the open itself (a conversion) or a create: the faults
    // are armed before it.
    enum { Open, AtOpen, Creates } when = Open;
};

bool changed(const ChangeResult& r) { return r.status == ChangeStatus::Changed; }

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"cell content", kTaxFileName, {}, [](CommandRun& r) { return changed(change_content(r.s, r.cell("Form1", "C1"), "C0*3")); }},
        {"cell rename", kTaxFileName, {},
         [](CommandRun& r) { return rename_cell(r.s, r.cell("Form1", "C0"), "BASE", RenameReferences::Change).renamed &&
                             !r.s.tax.file.writes_disabled; }},
        {"cell create", kTaxFileName, {},
         [](CommandRun& r) {
             // Created, then put on its line, as the form editor does: one command.
             begin_command(r.s);
             const int n = create_cell(r.s, r.f.tf.forms[1].form_id, "NEWCELL", CellType::Number);
             FormLine line;
             bool placed = n > 0 && make_form_current(r.s, 1) && read_line(r.s, 2, line);
             if (placed) {
                 LineBuffer buffer;
                 lay_out_line(r.s, line, buffer);
                 placed = place_cell_on_line(r.s, 2, buffer, n, 70) == Placement::Ok;
             }
             return end_command(r.s) && placed;
         }},
        {"cell delete", kTaxFileName, {},
         [](CommandRun& r) {
             const int n = r.cell("Form1", "C2");
             FormLine line;
             if (!make_form_current(r.s, 1) || !read_line(r.s, 3, line) || line.cells[0] != n) return false;
             LineBuffer buffer;
             lay_out_line(r.s, line, buffer);
             return delete_cell_from_line(r.s, 3, buffer, 1) == LineChange::Done;
         }},
        {"line insert", kTaxFileName, {},
         [](CommandRun& r) { return make_form_current(r.s, 1) && insert_line(r.s, 2) == LineChange::Done; }},
        {"line delete", kTaxFileName, {},
         [](CommandRun& r) { return make_form_current(r.s, 1) && delete_line(r.s, 3) == LineChange::Done; }},
        {"line text", kTaxFileName, {},
         [](CommandRun& r) {
             FormLine line;
             if (!make_form_current(r.s, 1) || !read_line(r.s, 2, line)) return false;
             LineBuffer buffer;
             lay_out_line(r.s, line, buffer);
             std::string text = "A new text for the line";
             text.resize(kLineTextWidth, ' ');
             return set_line_text(r.s, 2, buffer, text) == LineChange::Done;
         }},
        {"placement", kTaxFileName, {},
         [](CommandRun& r) {
             return set_cell_column(r.s, r.cell("Form1", "X1"), 70) == CellEdit::Changed;
         }},
        {"form create", kTaxFileName, {}, [](CommandRun& r) { return create_form(r.s, "Extra") > 0 && !r.s.tax.file.writes_disabled; }},
        {"form delete", kTaxFileName, {}, [](CommandRun& r) { return delete_form(r.s, 2); }},
        {"form clone", kTaxFileName, {},
         [](CommandRun& r) {
             return clone_form(r.s, form_count(r.f.tf), "Copy") == CloneStatus::Cloned && !r.s.tax.file.writes_disabled;
         }},
        {"style", kTaxFileName, {}, [](CommandRun& r) { return set_form_style(r.s, 2, 1, false); }},
        {"table edit", kTaxFileName, {},
         [](CommandRun& r) {
             store_table_entry(r.f.tf, 1, 18, 1, "80000");
             store_table_entry(r.f.tf, 1, 18, 2, "12000");
             return finish_table(r.f.tf, r.f.io, 1) && finish_table_changes(r.s);
         }},
        {"table create", kTaxFileName, {},
         [](CommandRun& r) {
             r.f.io.texts.push_back("BRACKETS");
             return create_table(r.s) > 0 && !r.s.tax.file.writes_disabled;
         }},
        {"table rename", kTaxFileName, {},
         [](CommandRun& r) {
             r.f.io.answers.push_back(Answer::Yes);
             r.f.io.texts.push_back("TABLE2");
             return rename_table(r.s, 1);
         }},
        {"table delete", kTaxFileName, {},
         [](CommandRun& r) {
             r.f.io.answers.push_back(Answer::Yes);
             return delete_table(r.s, 1);
         }},
        {"validation with repairs", kTaxFileName,
         [](World& w) {
             // A line entry naming no cell, for validation to repair.
             OpenTaxFile f;
             ASSERT_TRUE(f.open(w.tax()));
             const int line = f.line_record(1, 2);
             f.close();
             w.folder.put_word(line, 86, 30000);
         },
         [](CommandRun& r) {
             const ValidationOutcome out = validate(r.s, false);
             return out.ran && !out.write_failed;
         }},
        {"save", kTaxFileName, {},
         [](CommandRun& r) {
             // What the editors leave in memory for the save.
             for (const char* name : {"C1", "C3", "X2"}) {
                 Cell* c = cell_at(r.f.tf, r.cell("Form1", name));
                 c->rec.protection = 1;
                 c->dirty = true;
             }
             r.f.tf.file.header_changed = true;
             return save_tax_file(r.s) == SaveOutcome::Saved;
         }},
        {"conversion", kTaxFileName,
         [](World& w) {
             std::string error;
             ASSERT_TRUE(make_version_a(w.tax(), error)) << error;
         },
         [](CommandRun& r) { return r.f.loaded && r.s.tax.file.header.version == "B" && !r.s.tax.file.writes_disabled; },
         Kind::AtOpen},
        {"create", kTaxFileName, [](World& w) { fs::remove(w.tax()); },
         [](CommandRun& r) {
             std::string directory = fs::path(r.f.s.preferred_location).string();
             return create_new_tax_file(r.f.s, directory, kTaxFileName);
         },
         Kind::Creates},
        {"category edit", kRegisterFileName, {},
         [](CommandRun& r) {
             int result = 0;
             return name_category(r.s.reg, r.f.io, kKindExpense, 1, "Groceries", &result) &&
                    write_register_changes(r.s);
         }},
        {"account edit", kRegisterFileName, {},
         [](CommandRun& r) { return set_account_balance(r.s.reg, r.f.io, 1, "1234.56") && write_register_changes(r.s); }},
        {"budget change", kRegisterFileName, {},
         [](CommandRun& r) {
             BudgetView view;
             if (!show_budget_item(r.s.reg, {BudgetKind::Expense, 2}, view)) return false;
             return set_budget_months(r.s.reg, view, 3, 9, 77700) && write_register_changes(r.s);
         }},
        {"loan change", kRegisterFileName, {},
         [](CommandRun& r) {
             load_loans_savings(r.s.reg);
             r.s.reg.loans.entries[1].term = 24;
             r.s.reg.loans.entries[1].changed = true;
             return write_loans(r.s);
         }},
    };
    return all;
}

// The second command after a first one reported done: the first must
// survive whatever happens to the second.
bool second_command(const Kind& kind, CommandRun& r) {
    if (std::string(kind.file) == kRegisterFileName)
        return set_account_balance(r.s.reg, r.f.io, 2, "99.99") && write_register_changes(r.s);
    if (kind.when == Kind::Creates) return create_form(r.s, "First") > 0;
    return changed(change_content(r.s, r.cell("Form1", "X3"), "333"));
}

// Runs the command (and the second one after it reports done) in a child,
// with a kill armed at the nth change of the disk (0: none). Its exit code
// (137: killed) and whether the first command reported done.
struct ChildRun {
    int code = -1;
    bool first_done = false;
};
ChildRun run_in_child(const World& w, const Kind& kind, int nth, bool second = true) {
    int marks[2];
    if (pipe(marks) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(marks[0]);
        CommandRun r;
        auto arm = [&] {
            if (nth > 0) r.f.faults.arm(FaultOp::Change, nth, FaultKind::Kill);
        };
        bool done = false;
        if (kind.when == Kind::Creates) {
            RegisterOptions options;
            options.directory = w.folder.dir;
            if (open_register(r.s, options) == RegisterOutcome::Loaded) load_register(r.s);
            r.f.s.preferred_location = w.folder.dir;
            arm();
            done = kind.command(r);
        } else if (kind.when == Kind::AtOpen) {
            arm();
            r.f.io.answers.push_back(Answer::Yes);  // the conversion question
            r.f.s.validate_after_conversion = true;
            r.open(w);
            done = kind.command(r);
        } else {
            if (!r.open(w)) _exit(2);
            arm();
            done = kind.command(r);
        }
        if (done) {
            const char mark = 'A';
            if (write(marks[1], &mark, 1) != 1) _exit(4);
            if (second && !second_command(kind, r)) _exit(5);
        }
        // Ends as a crash right after the commands would: nothing is closed.
        _exit(done ? 0 : 3);
    }
    close(marks[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    char mark = 0;
    ChildRun out;
    out.first_done = read(marks[0], &mark, 1) == 1;
    close(marks[0]);
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Opens the files for writing, as the next start would (a journal left is
// played back), and checks the tax file's structure: empty when it holds.
std::string reopen_and_check(const World& w) {
    CommandRun r;
    if (!fs::exists(w.tax())) return {};
    if (!r.open(w)) return "the tax file does not open";  // version "A": only put right
    if (!r.f.loaded) return "not every cell could be read";
    const StructureReport report = r.f.check();
    return report.ok() ? std::string() : report.describe();
}

class CrashSweep : public ::testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite() {
        base = new World;
        std::string error;
        ASSERT_TRUE(build_tax_file(base->tax(), sweep_file(), error)) << error;
        RegisterDescription d = test::sample_description();
        if (large()) {
            for (int i = 0; i < 40; ++i) d.expenses.insert(d.expenses.begin() + 2, test::category("Cat" + std::to_string(i), 100 * i, 200 * i));
        }
        ASSERT_TRUE(write_bytes_file(base->reg(), build_register(d)));
        common = new Files(base->read());
    }
    static void TearDownTestSuite() {
        delete common;
        delete base;
    }
    static World* base;
    static Files* common;
};
World* CrashSweep::base = nullptr;
Files* CrashSweep::common = nullptr;

TEST_P(CrashSweep, AKillAtEveryChangeLeavesBeforeOrAfter) {
    const Kind& kind = kinds()[GetParam()];
    SCOPED_TRACE(kind.name);
    const auto started = std::chrono::steady_clock::now();
    World w;
    w.put(*common);
    if (kind.prepare) kind.prepare(w);
    const Files before = w.read();
    const std::string before_check = reopen_and_check(w);
    w.put(before);

    // The states without a kill: after the command, and after both.
    ChildRun clean = run_in_child(w, kind, 0);
    ASSERT_EQ(clean.code, 0) << "the command does not finish";
    const Files after_both = w.read();
    ASSERT_EQ(reopen_and_check(w), "");
    w.put(before);
    ASSERT_EQ(run_in_child(w, kind, 0, false).code, 0);
    const Files after = w.read();
    ASSERT_NE(after, before) << "the command changed nothing";
    ASSERT_EQ(reopen_and_check(w), "");

    int kills = 0, restored = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        w.put(before);
        const ChildRun r = run_in_child(w, kind, nth);
        ASSERT_TRUE(r.code == 137 || r.code == 0) << "exit " << r.code;
        const bool journal_left = fs::exists(journal_name(w.tax())) || fs::exists(journal_name(w.reg()));
        const std::string check = reopen_and_check(w);
        if (journal_left) ++restored;
        EXPECT_FALSE(fs::exists(journal_name(w.tax())));
        EXPECT_FALSE(fs::exists(journal_name(w.reg())));
        const Files now = w.read();
        if (r.first_done) {
            EXPECT_TRUE(now == after || now == after_both) << "a command reported done was lost";
        } else {
            EXPECT_TRUE(now == before || now == after) << "neither before nor after";
        }
        EXPECT_EQ(check, now == before ? before_check : std::string());
        if (r.code == 0) break;
        ++kills;
        ASSERT_LT(nth, 100000);
        if (::testing::Test::HasFailure()) break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("  crash sweep %-24s %5d kill points, %4d journals left, %.2f s\n", kind.name, kills, restored, seconds);
    EXPECT_GE(kills, 4);
}

// The same commands with each step of their commit failing: the user is
// told, and the file is as it was before (for a create: not there). A
// register record that could not be written stays marked, so the close
// may still write it: the register file is before or after.
TEST_P(CrashSweep, AFailureAtEveryStepIsToldAndLeavesBefore) {
    const Kind& kind = kinds()[GetParam()];
    SCOPED_TRACE(kind.name);
    World w;
    w.put(*common);
    if (kind.prepare) kind.prepare(w);
    const Files before = w.read();
    const std::string before_check = reopen_and_check(w);
    w.put(before);
    ASSERT_EQ(run_in_child(w, kind, 0, false).code, 0);
    const Files after = w.read();
    const bool register_kind = std::string(kind.file) == kRegisterFileName;
    const bool journaled = kind.when != Kind::Creates;
    struct Step {
        FaultOp op;
        FaultKind kind;
        bool on_the_file;  // the file's own calls, not the journal's
    } steps[] = {
        {FaultOp::Create, FaultKind::Fail, false},  {FaultOp::Write, FaultKind::Fail, false},
        {FaultOp::Write, FaultKind::Short, false},  {FaultOp::Write, FaultKind::NoSpace, false},
        {FaultOp::Sync, FaultKind::Fail, false},    {FaultOp::Write, FaultKind::Fail, true},
        {FaultOp::Write, FaultKind::Short, true},   {FaultOp::Write, FaultKind::NoSpace, true},
        {FaultOp::Sync, FaultKind::Fail, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(static_cast<int>(step.op)) + "/" + std::to_string(static_cast<int>(step.kind)) +
                     (step.on_the_file ? " on the file" : ""));
        w.put(before);
        bool done = false;
        std::string said;
        {
            CommandRun r;
            const std::string only = step.on_the_file && journaled ? kind.file : "";
            auto arm = [&] { r.f.faults.arm(step.op, 1, step.kind, only); };
            if (kind.when == Kind::Creates) {
                r.f.s.preferred_location = w.folder.dir;
                arm();
                done = kind.command(r);
            } else if (kind.when == Kind::AtOpen) {
                arm();
                r.f.io.answers.push_back(Answer::Yes);
                r.f.s.validate_after_conversion = true;
                r.open(w);
                done = kind.command(r);
            } else {
                ASSERT_TRUE(r.open(w));
                arm();
                done = kind.command(r);
            }
            r.f.faults.clear();
            for (const auto& [k, text] : r.f.io.messages)
                if (k == MessageKind::Error || k == MessageKind::Internal) said += text + "\n";
        }
        EXPECT_FALSE(done);
        EXPECT_FALSE(said.empty()) << "the user was not told";
        const std::string check = reopen_and_check(w);
        const Files now = w.read();
        EXPECT_TRUE(now == before || (register_kind && now == after)) << "neither before nor after";
        EXPECT_EQ(check, now == before ? before_check : "");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, CrashSweep, ::testing::Range<size_t>(0, kinds().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = kinds()[info.param].name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace orvek
