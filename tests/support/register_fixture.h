// A register file built in a fresh folder, and a RegisterData whose
// messages, questions and program end are recorded instead of shown.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "register/register_builder.h"
#include "register/register_file.h"

namespace orvek::test {

struct Recorded {
    RegisterMessage kind;
    std::string text;
};

inline BuiltCategory category(const std::string& name, int32_t actual_each, int32_t budget_each,
                              const std::string& code = "") {
    BuiltCategory c;
    c.name = name;
    c.tax_code = code;
    for (int m = 1; m <= 12; ++m) {
        c.actual[m] = actual_each;
        c.budget[m] = budget_each;
    }
    return c;
}

inline BuiltAccount account(const std::string& name, int32_t balance, int32_t credits = 0, int32_t debits = 0) {
    BuiltAccount a;
    a.name = name;
    a.confirmed_balance = balance;
    a.credits = credits;
    a.debits = debits;
    return a;
}

// Three incomes, five expenses (the last three reserved), three accounts
// (the last is CASH) and one loan and one savings plan.
inline RegisterDescription sample_description() {
    RegisterDescription d;
    d.year = 1990;
    d.incomes = {category("Salary", 300000, 310000, "W2"), category("Interest", 1500, 1000, "INT"),
                 category("Other Inc", 0, 0)};
    d.expenses = {category("Food", 40000, 45000), category("Rent", 90000, 90000, "E1"), category("Misc", 100, 200),
                  category("Transfer", 0, 0), category("Unassigned", 0, 0)};
    d.expenses[2].cash_flow = false;
    d.accounts = {account("Checking", 150000, 2500, 1000), account("Savings", 500000), account("CASH", 7000)};
    d.loans[0] = {"Car", 0, 12, 1000000, 12.0f, 0, 12};
    d.savings[0] = {"College", 0, 0, 100000, 6.0f, 10000, 12};
    return d;
}

class RegisterFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvek_register_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir_ = made;
        dir_ += "/";
        path_ = dir_ + kRegisterFileName;
        reset();
    }
    // A fresh RegisterData on the same folder, with nothing recorded.
    void reset() {
        if (reg.file.is_open()) file_close(reg.file);
        reg = RegisterData{};
        messages.clear();
        questions.clear();
        answers.clear();
        exits = 0;
        reg.directory = dir_;
        reg.hooks.message = [this](RegisterMessage kind, std::string_view text) {
            messages.push_back({kind, std::string(text)});
        };
        reg.hooks.ask = [this](std::string_view text) {
            questions.emplace_back(text);
            if (answers.empty()) return -1;
            int a = answers.front();
            answers.pop_front();
            return a;
        };
        reg.hooks.exit_program = [this] { ++exits; };
    }
    void TearDown() override {
        clear_faults();
        if (reg.file.is_open()) file_close(reg.file);
        std::filesystem::remove_all(dir_);
    }

    void write(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(write_bytes_file(path_, bytes)); }
    void write(const RegisterDescription& d) { write(build_register(d)); }
    std::vector<uint8_t> file_bytes() {
        std::vector<uint8_t> b;
        EXPECT_TRUE(read_bytes_file(path_, b));
        return b;
    }
    void make_read_only() { chmod(path_.c_str(), 0444); }

    bool has_message(RegisterMessage kind, const std::string& text) const {
        for (const Recorded& m : messages)
            if (m.kind == kind && m.text == text) return true;
        return false;
    }
    int count_kind(RegisterMessage kind) const {
        int n = 0;
        for (const Recorded& m : messages) n += m.kind == kind;
        return n;
    }
    // Offsets where two files differ.
    static std::vector<size_t> differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        std::vector<size_t> at;
        for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
            if (a[k] != b[k]) at.push_back(k);
        return at;
    }

    std::string dir_, path_;
    RegisterData reg;
    std::vector<Recorded> messages;
    std::vector<std::string> questions;
    std::deque<int> answers;
    int exits = 0;
};

}  // namespace orvek::test
