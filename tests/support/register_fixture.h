// A register file built in a fresh folder, and a RegisterData (a session's,
// for the screens that work on one) whose messages, questions and program
// end are recorded instead of shown.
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
#include "session/session.h"
#include "support/faulty_files.h"
#include "util/user_io.h"

namespace orvek::test {

struct Recorded {
    RegisterMessage kind;
    std::string text;
};

// Records the register layer's messages and questions and answers them
// from a queue (1 yes, 0 no, -1 Escape; empty: Escape); files are found
// where the request names them, as without a dialog.
struct RegisterRigIo : SilentIo {
    std::vector<Recorded>* messages = nullptr;
    std::vector<std::string>* questions = nullptr;
    std::deque<int>* answers = nullptr;
    void error(std::string_view text) override { messages->push_back({RegisterMessage::Error, std::string(text)}); }
    void warning(std::string_view text) override { messages->push_back({RegisterMessage::Warning, std::string(text)}); }
    void internal_error(std::string_view text) override {
        messages->push_back({RegisterMessage::Internal, std::string(text)});
    }
    Answer yes_no(const YesNoQuestion& q) override {
        questions->push_back(q.text);
        int a = -1;
        if (!answers->empty()) {
            a = answers->front();
            answers->pop_front();
        }
        return a < 0 ? Answer::Cancel : a > 0 ? Answer::Yes : Answer::No;
    }
    FileOutcome locate_file(FileRequest& request) override { return open_located(request); }
};

// Files through another io's file-location dialog; messages and questions
// to the rig's recorder.
struct DialogFilesIo : RegisterRigIo {
    UserIo* files = nullptr;
    FileOutcome locate_file(FileRequest& request) override { return files->locate_file(request); }
};

// Files found where they are named; everything else through another io.
struct PlainFilesIo : ForwardingIo {
    using ForwardingIo::ForwardingIo;
    FileOutcome locate_file(FileRequest& request) override { return open_located(request); }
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
        journal_close(reg.disk);
        faults.clear();
        reg = RegisterData{};
        reg.files = &faults;
        messages.clear();
        questions.clear();
        answers.clear();
        exits = 0;
        reg.directory = dir_;
        rig_io.messages = &messages;
        rig_io.questions = &questions;
        rig_io.answers = &answers;
        reg.io = &rig_io;
    }
    // load_register_data, counting the program's ends.
    RegisterOutcome load() {
        const RegisterOutcome outcome = load_register_data(reg, memory_limit);
        if (outcome == RegisterOutcome::Ended) ++exits;
        return outcome;
    }
    void TearDown() override {
        faults.clear();
        journal_close(reg.disk);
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
    FaultyFiles faults;  // the register file is opened through it
    RegisterRigIo rig_io;
    Session session;
    RegisterData& reg = session.reg;
    const RegisterMemoryLimit* memory_limit = nullptr;  // load()'s limit for the tables
    std::vector<Recorded> messages;
    std::vector<std::string> questions;
    std::deque<int> answers;
    int exits = 0;
};

}  // namespace orvek::test
