// What-if and next year's file on the demo return that orvek_make_demo
// writes, with the register file and today of the demo's runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_session.h"
#include "changes/new_year.h"
#include "support/batch_rig.h"
#include "taxfile/structure_check.h"

namespace orvek {
namespace {

using testing::BatchRun;
using testing::export_values;
using testing::file_state;
using testing::run_batch_args;
using testing::TaxFolder;

class Demo : public ::testing::Test {
protected:
    void SetUp() override {
        // The demo's register is for today's year: the runs here see the same today.
        ASSERT_EQ(setenv("ORVEK_TODAY", "2026-12-22", 1), 0);
        const std::string make = std::string(ORVEK_BINARY_DIR) + "/orvek_make_demo " + folder.dir + "demo";
        ASSERT_EQ(std::system((make + " >/dev/null 2>&1").c_str()), 0) << make;
        tax = folder.dir + "demo/TELMIR.TAX";
        reg = "--register=" + folder.dir + "demo/TELMIR.REG";
    }
    void TearDown() override { unsetenv("ORVEK_TODAY"); }
    std::map<std::string, std::string> exported(std::vector<std::string> sets = {}) {
        std::vector<std::string> args = {"--export=csv", reg};
        args.insert(args.end(), sets.begin(), sets.end());
        args.push_back(tax);
        const BatchRun run = run_batch_args(args);
        EXPECT_EQ(run.code, 0) << run.err;
        return export_values(run.out);
    }
    TaxFolder folder;
    std::string tax, reg;
};

double figure(std::map<std::string, std::string>& values, const std::string& cell) {
    EXPECT_TRUE(values.count(cell)) << cell;
    return std::strtod(values[cell].c_str(), nullptr);
}

// Whole dollars, half away from zero, as the demo's forms round.
double dollars(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// The table's taxes at x, interpolated between the rows that bracket it.
double taxes_at(const TaxTable& t, double x) {
    for (int k = 1; k < kTableRows; ++k) {
        const double low = t.taxable[k - 1], high = t.taxable[k];
        if (high <= low || x > high) continue;
        return t.taxes[k - 1] + (x - low) * (t.taxes[k] - t.taxes[k - 1]) / (high - low);
    }
    ADD_FAILURE() << t.name << " has no row above " << x;
    return 0;
}

// Filing singly and a larger mortgage interest: the totals that follow
// from the demo's own equations and tables, worked out from the figures
// the change leaves alone.
// --recalc exits 1 exactly when cells are left pending: without the
// register file its functions fail, and the count says how many are left;
// with it everything calculates. An export of the same file says the same.
TEST_F(Demo, RecalcExitsOneExactlyWhenCellsAreLeft) {
    for (const bool with_register : {false, true, false}) {
        for (const char* mode : {"--recalc", "--export=csv"}) {
            std::vector<std::string> args = {mode};
            if (with_register) args.push_back(reg);
            args.push_back(tax);
            const BatchRun run = run_batch_args(args);
            EXPECT_EQ(run.code, with_register ? 0 : 1) << mode << " " << with_register << ": " << run.err;
            EXPECT_EQ(run.err.find("data cell(s) could not be calculated.") != std::string::npos, !with_register)
                << mode << " " << with_register << ": " << run.err;
        }
    }
}

TEST_F(Demo, WhatIfFilingStatusAndDeduction) {
    const testing::FileState before = file_state(folder, "demo/TELMIR.TAX");
    auto was = exported();
    auto now = exported({"--set", "Main.MARRIED=0", "--set", "Deductions.MORTGAGE=9000"});
    EXPECT_EQ(file_state(folder, "demo/TELMIR.TAX"), before);
    ASSERT_EQ(figure(was, "Main.MARRIED"), 1);
    ASSERT_EQ(figure(now, "Main.MARRIED"), 0);

    std::map<std::string, TaxTable> tables;
    {
        RecordingIo io;
        Session s;
        start_session(s, io, SessionOptions{});
        TaxFileOptions options;
        options.name = tax;
        options.read_only = true;
        ASSERT_EQ(open_tax_file(s, options), OpenOutcome::ReadOnly);
        for (int t = 1; t <= table_count(s.tax); ++t) tables[s.tax.tables[t].name] = s.tax.tables[t];
        close_tax_file(s);
    }
    const double income = figure(was, "Main.INCOME"), kids = figure(was, "Main.KIDS");
    const double itemized = figure(was, "Deductions.MEDOVER") + figure(was, "Deductions.STATETAX") + 9000 +
                            figure(was, "Deductions.CHARITY");
    const double standard = 3600;  // single
    const double best = itemized > standard ? itemized : standard;
    const double exempt = (1 + 0 + kids) * 2000;
    const double taxable = std::max(income - best - exempt, 0.0);
    const double tax = dollars(taxes_at(tables["Single"], taxable));
    const double withheld = figure(was, "Main.WITHHELD");
    // Credits: the child credit's reduction starts at 75,000 for a single filer.
    const double over = income - 75000;
    const double reduce = over > 0 ? dollars(over * 0.05) : 0;
    const double child_ok = std::max(figure(was, "Credits.CHILD") - reduce, 0.0);
    const double credits = child_ok + figure(was, "Credits.CARE") + figure(was, "Credits.EDUC");
    const double total_tax = std::max(tax + figure(was, "Summary.SETAX") - credits, 0.0);
    const double payments = figure(was, "Summary.PAYMENTS");
    const double state_exempt = (1 + 0 + kids) * 1500;
    const double state_taxable = std::max(figure(was, "State.STINC") - state_exempt, 0.0);
    const double state_tax = dollars(taxes_at(tables["State"], state_taxable));

    const std::pair<const char*, double> expected[] = {
        {"Deductions.ITEMIZED", itemized},
        {"Deductions.STANDARD", standard},
        {"Deductions.BEST", best},
        {"Main.DEDUCT", best},
        {"Main.EXEMPT", exempt},
        {"Main.TAXABLE", taxable},
        {"Main.TAXS", tax},
        {"Main.TAX", tax},
        {"Main.REFUND", withheld > tax ? withheld - tax : 0},
        {"Main.OWED", tax > withheld ? tax - withheld : 0},
        {"Credits.OVER", over},
        {"Credits.TOTAL", credits},
        {"Summary.INCTAX", tax},
        {"Summary.TOTALTAX", total_tax},
        {"Summary.OVERPAID", payments > total_tax ? payments - total_tax : 0},
        {"Summary.DUE", total_tax > payments ? total_tax - payments : 0},
        {"Estimates.PLAN1", dollars(total_tax * 0.25)},
        {"State.EXEMPT", state_exempt},
        {"State.TAXABLE", state_taxable},
        {"State.TAX", state_tax},
        {"State.STOWED", std::max(state_tax - figure(was, "State.WITHHELD"), 0.0)},
    };
    for (const auto& [cell, value] : expected) EXPECT_DOUBLE_EQ(figure(now, cell), value) << cell;
    // The change moves the totals: the test would pass on no change otherwise.
    EXPECT_NE(figure(now, "Main.TAX"), figure(was, "Main.TAX"));
    EXPECT_NE(figure(now, "Summary.TOTALTAX"), figure(was, "Summary.TOTALTAX"));
}

TEST_F(Demo, RefusedWhatIfPrintsNothing) {
    for (const char* set : {"Main.TAX=TAXX", "Income.WAGES=Income.TOTAL", "Main.NOSUCH=1", "Nosuch.A=1"}) {
        const BatchRun run = run_batch_args({"--export=json", reg, "--set", set, tax});
        EXPECT_EQ(run.code, kExitUsage) << set;
        EXPECT_EQ(run.out, "") << set;
        EXPECT_NE(run.err.find(std::string("orvek: --set ") + set + ": "), std::string::npos) << run.err;
    }
}

// Next year's return from the demo: every form, line and equation, the
// carried values, a clean structure and validation; this year unchanged.
TEST_F(Demo, NewYearFromTheDemo) {
    const testing::FileState before = file_state(folder, "demo/TELMIR.TAX");
    const std::string next = folder.dir + "demo/NEXT.TAX";
    auto was = exported();
    const BatchRun run = run_batch_args({"--new-year=" + next, reg, "--carry=Summary.OVERPAID:Estimates.PAID1",
                                         "--carry=Main.TAXPAYER:Main.TAXPAYER", "--carry=Main.KIDS:Main.KIDS", tax});
    ASSERT_LE(run.code, 1) << run.err;
    EXPECT_EQ(file_state(folder, "demo/TELMIR.TAX"), before);

    // Both with the register, the new one as a copy that validation may write to.
    std::string messages;
    TextSink err = string_sink(messages);
    const std::string reg_path = reg.substr(std::string("--register=").size());
    std::unique_ptr<BatchFile> was_file = open_batch_file(tax, reg_path, BatchFileUse::ReadOnly, batch_today(), err);
    std::unique_ptr<BatchFile> now_file = open_batch_file(next, reg_path, BatchFileUse::Copy, batch_today(), err);
    ASSERT_TRUE(was_file && now_file) << messages;
    Session& old_year = was_file->session;
    Session& new_year = now_file->session;
    SilentIo quiet;
    const StructureReport report = check_structure(new_year.tax, quiet);
    EXPECT_TRUE(report.ok()) << report.describe();

    ASSERT_EQ(form_count(new_year.tax), form_count(old_year.tax));
    ASSERT_EQ(cell_count(new_year.tax), cell_count(old_year.tax));
    int equations = 0, cleared = 0;
    for (int n = 1; n <= cell_count(old_year.tax); ++n) {
        const Cell* a = cell_at(old_year.tax, n);
        const Cell* b = cell_at(new_year.tax, n);
        ASSERT_TRUE(a && b);
        if (!is_live(*a)) continue;
        EXPECT_EQ(b->rec.name, a->rec.name);
        EXPECT_EQ(b->rec.form_id, a->rec.form_id);
        if (a->rec.protection != 0 || !holds_plain_value(*a)) {
            ++equations;
            EXPECT_EQ(b->rec.content, a->rec.content) << a->rec.name;
        } else if (b->rec.content.empty() && !a->rec.content.empty()) {
            ++cleared;
        }
    }
    EXPECT_GT(equations, 100);
    EXPECT_NE(run.out.find("Forms kept: 14\n"), std::string::npos) << run.out;
    // Cleared: every plain cell that held something, the three carried into too.
    EXPECT_NE(run.out.find("Cells cleared: " + std::to_string(cleared + 3) + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Values carried: 3\n"), std::string::npos);

    auto content = [&](const char* form, const char* name) {
        const int p = form_by_name(new_year.tax, form);
        return cell_at(new_year.tax, cell_by_name(new_year.tax, name, new_year.tax.forms[p].form_id))->rec.content;
    };
    EXPECT_EQ(content("Estimates", "PAID1"), was["Summary.OVERPAID"]);
    EXPECT_EQ(content("Main", "TAXPAYER"), "Pat and Lee Sample");
    EXPECT_EQ(content("Main", "KIDS"), "2");
    EXPECT_EQ(content("Main", "WITHHELD"), "");
    EXPECT_EQ(content("Deductions", "MORTGAGE"), "");

    // Validation repairs nothing. All it says is that equations divide by
    // figures the new year has not got yet (both branches of an @if are
    // tried): this year's file, validated the same way, says nothing.
    messages.clear();
    const ValidationOutcome validated = validate(new_year, false);
    EXPECT_TRUE(validated.ran);
    EXPECT_FALSE(validated.cross_links);
    EXPECT_FALSE(validated.write_failed);
    EXPECT_FALSE(validated.needs_validation);  // every cell evaluated
    std::istringstream lines(messages);
    int divisions = 0;
    for (std::string line; std::getline(lines, line); ++divisions)
        EXPECT_NE(line.find("' Illegal division by zero: "), std::string::npos) << line;
    EXPECT_EQ(validated.messages, divisions);
    {
        std::unique_ptr<BatchFile> baseline = open_batch_file(tax, reg_path, BatchFileUse::Copy, batch_today(), err);
        ASSERT_TRUE(baseline);
        messages.clear();
        EXPECT_EQ(validate(baseline->session, false).messages, 0) << messages;
        close_batch_file(*baseline);
    }
    const StructureReport after = check_structure(new_year.tax, quiet);
    EXPECT_TRUE(after.ok()) << after.describe();
    close_batch_file(*now_file);
    close_batch_file(*was_file);

    const BatchRun again = run_batch_args({"--new-year=" + next, tax});
    EXPECT_EQ(again.code, kExitUsage);
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace orvek
