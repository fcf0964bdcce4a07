// The worked 2023 example that `make demo` writes (orvek_make_demo
// --us2023), as the project's own regression test: the return computed
// through the session, as the program computes it, against figures this
// test works out itself by the published method from the 2023 brackets
// (not from the example's tables). With exact cents every bracket edge, the
// edges a cent either side and a spread of incomes from 0 to 2,000,000 give
// the schedule's tax to the cent and the Tax Table's to the dollar; without,
// the figures are the single-precision ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "session/session.h"
#include "util/user_io.h"

namespace orvek {
namespace {

// ---- the published method, in whole cents and ten-thousandths of dollars

struct Status {
    const char* name;
    bool joint;
    int64_t standard_deduction;  // dollars
    int64_t edges[7];            // dollars: where each bracket starts
};
constexpr int kRates[7] = {10, 12, 22, 24, 32, 35, 37};  // per cent, the same for both
constexpr Status kSingle = {"single", false, 13850, {0, 11000, 44725, 95375, 182100, 231250, 578125}};
constexpr Status kJoint = {"joint", true, 27700, {0, 22000, 89450, 190750, 364200, 462500, 693750}};

// The tax on taxable income ti (in cents) in ten-thousandths of a dollar:
// each bracket's part of the income at its rate (cents times per cent).
int64_t schedule_tax(const Status& s, int64_t ti) {
    int64_t tax = 0;
    for (int i = 0; i < 7; ++i) {
        const int64_t from = s.edges[i] * 100, to = i < 6 ? s.edges[i + 1] * 100 : INT64_MAX;
        if (ti > from) tax += kRates[i] * (std::min(ti, to) - from);
    }
    return tax;
}
int64_t to_cents(int64_t tax) { return (tax + 50) / 100; }      // halves up, as the schedules are read
int64_t to_dollars(int64_t tax) { return (tax + 5000) / 10000; }

// The Tax Table under 100,000: the tax on the middle of the row the income
// falls in, to the dollar. Its rows are 0-5, 5-15 and 15-25, then 25 wide
// to 3,000 and 50 wide to 100,000.
int64_t table_middle(int64_t ti) {
    if (ti < 500) return 250;
    if (ti < 1500) return 1000;
    if (ti < 2500) return 2000;
    if (ti < 300000) return ti / 2500 * 2500 + 1250;
    return ti / 5000 * 5000 + 2500;
}
// Line 7: the Tax Table under 100,000, above it the schedule's tax rounded
// once to the dollar.
int64_t published_tax(const Status& s, int64_t ti) {
    return ti < 10000000 ? to_dollars(schedule_tax(s, table_middle(ti))) : to_dollars(schedule_tax(s, ti));
}

std::string cents_text(int64_t cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return text;
}

// ---- the example, opened through the session

struct Folder {
    std::string path;
    Folder() {
        char pattern[] = "/tmp/orvek_us2023_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path = made ? made : "/tmp";
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// The example made afresh by the demo maker beside the tests.
bool make_example(const std::string& folder) {
    const std::string command = std::string(ORVEK_BINARY_DIR) + "/orvek_make_demo --us2023=" + folder;
    return std::system(command.c_str()) == 0;
}

std::vector<uint8_t> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Example {
    RecordingIo io;
    Session s;
    bool opened = false;

    Example(const std::string& folder, bool exact_cents) {
        SessionOptions options;
        options.exact_cents = exact_cents;
        start_session(s, io, options);
        TaxFileOptions file;
        file.name = folder + "/" + kTaxFileName;
        opened = open_tax_file(s, file) == OpenOutcome::Opened;
    }
    ~Example() {
        if (tax_file_open(s)) close_tax_file(s);
    }
    int cell(const char* name) const { return cell_by_name(s.tax, name, s.tax.forms[1].form_id); }
    const Cell& at(const char* name) const { return *cell_at(s.tax, cell(name)); }
    double amount(const char* name) const { return at(name).value.amount; }
    // The return for this status and income: every cell calculated.
    void file(const Status& status, const std::string& income) {
        ASSERT_EQ(change_content(s, cell("JOINT"), status.joint ? "1" : "0").status, ChangeStatus::Changed);
        ASSERT_EQ(change_content(s, cell("INCOME"), income).status, ChangeStatus::Changed);
        const RecalcResult r = recalculate(s);
        ASSERT_EQ(r.left, 0) << io.joined();
        ASSERT_TRUE(io.messages.empty()) << io.joined();
    }
};

// Taxable incomes (cents) to try for a status: 0, every bracket edge and
// the Tax Table's edges a cent either side, and a spread of 0 to 2,000,000
// (incomes, less the deduction) with cents, thick under 100,000.
std::vector<int64_t> taxable_incomes(const Status& s) {
    std::vector<int64_t> ti = {0, 1};
    std::vector<int64_t> edges(std::begin(s.edges) + 1, std::end(s.edges));
    edges.insert(edges.end(), {5, 15, 25, 3000, 100000});
    for (int64_t e : edges)
        for (int64_t d : {-1, 0, 1}) ti.push_back(e * 100 + d);
    std::mt19937_64 random(s.joint ? 2023u : 1040u);
    for (int i = 0; i < 100; ++i) ti.push_back(static_cast<int64_t>(random() % 10000000));
    for (int i = 0; i < 100; ++i) ti.push_back(static_cast<int64_t>(random() % 200000001) - s.standard_deduction * 100);
    ti.push_back(200000000 - s.standard_deduction * 100);
    for (int64_t& t : ti) t = std::max<int64_t>(t, 0);
    return ti;
}

class Us2023 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(make_example(folder.path)) << "orvek_make_demo --us2023 failed"; }
    Folder folder;
};

TEST_F(Us2023, ExactCentsMatchThePublishedMethod) {
    Example x(folder.path, true);
    ASSERT_TRUE(x.opened) << x.io.joined();
    int cases = 0;
    for (const Status* status : {&kSingle, &kJoint}) {
        for (int64_t ti : taxable_incomes(*status)) {
            const int64_t income = ti + status->standard_deduction * 100;
            SCOPED_TRACE(std::string(status->name) + " income " + cents_text(income));
            ASSERT_NO_FATAL_FAILURE(x.file(*status, cents_text(income)));
            EXPECT_EQ(x.amount("INCOME"), static_cast<double>(income) / 100.0);
            EXPECT_EQ(x.amount("TI"), static_cast<double>(ti) / 100.0);
            EXPECT_EQ(x.amount("SCHED"), static_cast<double>(to_cents(schedule_tax(*status, ti))) / 100.0)
                << "the schedule to the cent";
            EXPECT_EQ(x.amount("TAX"), static_cast<double>(published_tax(*status, ti))) << "line 7, to the dollar";
            if (ti < 10000000) {
                EXPECT_EQ(x.amount("TABLE"), static_cast<double>(to_dollars(schedule_tax(*status, table_middle(ti)))))
                    << "the Tax Table";
            }
            ++cases;
        }
    }
    EXPECT_GT(cases, 400);
    // Below the deduction nothing is taxable.
    ASSERT_NO_FATAL_FAILURE(x.file(kJoint, "1200.50"));
    EXPECT_EQ(x.amount("TI"), 0.0);
    EXPECT_EQ(x.amount("TAX"), 0.0);
}

// The single precision of the file format: what each figure is when the
// amounts are floats, worked out exactly from the float the taxable income
// becomes. The schedule is the published one at that float (either cent at
// an exact half, where the lookup's double precision may fall either way);
// the Tax Table is the same as with exact cents, since floats keep the
// cents under 131,072; above, line 7 is within a dollar of the published
// tax at that float.
TEST_F(Us2023, WithoutTheOptionTheFiguresAreSinglePrecision) {
    Example x(folder.path, false);
    ASSERT_TRUE(x.opened) << x.io.joined();
    int differ = 0;
    for (const Status* status : {&kSingle, &kJoint}) {
        for (int64_t ti : taxable_incomes(*status)) {
            const int64_t income = ti + status->standard_deduction * 100;
            SCOPED_TRACE(std::string(status->name) + " income " + cents_text(income));
            ASSERT_NO_FATAL_FAILURE(x.file(*status, cents_text(income)));
            const float income_f = static_cast<float>(static_cast<double>(income) / 100.0);
            const float ti_f = static_cast<float>(
                std::max(static_cast<double>(income_f) - static_cast<double>(status->standard_deduction), 0.0));
            EXPECT_EQ(x.amount("INCOME"), income_f);
            EXPECT_EQ(x.amount("TI"), ti_f);
            for (const char* cell : {"SCHED", "TABLE", "TAX", "LOW", "HIGH"})
                EXPECT_EQ(x.amount(cell), static_cast<float>(x.amount(cell))) << cell << " holds a float";
            // The schedule at ti_f, exactly: ti_f is a whole number of 2^-32.
            const __int128 scaled = static_cast<__int128>(static_cast<double>(ti_f) * 4294967296.0);
            __int128 tax = 0;  // cents times 2^32
            for (int i = 0; i < 7; ++i) {
                const __int128 from = static_cast<__int128>(status->edges[i]) << 32;
                const __int128 to = i < 6 ? static_cast<__int128>(status->edges[i + 1]) << 32 : scaled;
                if (scaled > from) tax += kRates[i] * (std::min(scaled, to) - from);
            }
            const __int128 half = static_cast<__int128>(1) << 31;
            const int64_t cents = static_cast<int64_t>((tax + half) >> 32);
            const bool tie = (tax & ((static_cast<__int128>(1) << 32) - 1)) == half;
            const double sched = x.amount("SCHED");
            EXPECT_TRUE(sched == static_cast<float>(cents / 100.0) || (tie && sched == static_cast<float>((cents - 1) / 100.0)))
                << sched << " for " << cents;
            const int64_t exact_ti = std::llround(static_cast<double>(ti_f) * 100.0);
            if (ti_f < 100000) {
                EXPECT_EQ(x.amount("TAX"), static_cast<double>(to_dollars(schedule_tax(*status, table_middle(exact_ti)))));
            } else {
                const double dollars = static_cast<double>((tax + (static_cast<__int128>(50) << 32)) / 100 >> 32);
                EXPECT_LE(std::abs(x.amount("TAX") - dollars), 1.0);
            }
            if (sched != static_cast<double>(to_cents(schedule_tax(*status, ti))) / 100.0) ++differ;
        }
    }
    EXPECT_GT(differ, 0) << "single precision loses cents somewhere in the spread";
}

// The cases of the issue: a typed 195,949.99 keeps its cents only with the
// option, and joint income 721,449.99 is taxed 186,601 with it and 186,602
// without (the float 721,450.00 puts the income a cent higher).
TEST_F(Us2023, TheExamplesFiguresWithAndWithoutExactCents) {
    const struct {
        bool exact;
        double income, taxable, schedule, tax;
    } rows[] = {
        {true, 721449.99, 693749.99, 186601.50, 186601},
        {false, 721450.00, 693750.00, 186601.50, 186602},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.exact ? "exact cents" : "single precision");
        Folder fresh;
        ASSERT_TRUE(make_example(fresh.path));
        Example x(fresh.path, row.exact);
        ASSERT_TRUE(x.opened) << x.io.joined();
        // The example as made: joint, 721,449.99; opening computes it from the contents.
        EXPECT_EQ(x.amount("INCOME"), row.income);
        EXPECT_EQ(x.amount("TI"), row.taxable);
        EXPECT_EQ(x.amount("SCHED"), row.schedule);
        EXPECT_EQ(x.amount("TAX"), row.tax);
        ASSERT_NO_FATAL_FAILURE(x.file(kSingle, "195949.99"));
        EXPECT_EQ(x.amount("INCOME"), row.exact ? 195949.99 : 195949.984375);
    }
}

// The option changes no byte of the file: the same edits leave the same
// file with it and without.
TEST_F(Us2023, TheFileIsTheSameWithAndWithoutTheOption) {
    Folder other;
    ASSERT_TRUE(make_example(other.path));
    for (bool exact : {false, true}) {
        Example x(exact ? folder.path : other.path, exact);
        ASSERT_TRUE(x.opened) << x.io.joined();
        ASSERT_NO_FATAL_FAILURE(x.file(kSingle, "195949.99"));
        ASSERT_NO_FATAL_FAILURE(x.file(kJoint, "1234567.89"));
        EXPECT_EQ(save_tax_file(x.s), SaveOutcome::Saved);
    }
    const std::vector<uint8_t> with = bytes_of(folder.path + "/" + kTaxFileName);
    EXPECT_FALSE(with.empty());
    EXPECT_EQ(with, bytes_of(other.path + "/" + kTaxFileName));
}

}  // namespace
}  // namespace orvek
