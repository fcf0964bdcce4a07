// Any bytes as TELMIR.REG: open, load, total, compute the loans and savings
// and the tax-year amounts, then close. Messages go to a sink, the question
// is answered "proceed without", and the program's end is only noted.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "register/loans.h"
#include "register/register_builder.h"
#include "register/register_file.h"
#include "util/user_io.h"

namespace {

// The system's files without their syncs: a fuzzing run writes the file
// back thousands of times a second, and what reaches the platter does not
// matter to it.
struct UnsyncedFiles final : orvek::FileService {
    orvek::FileService& system = orvek::system_files();
    int open(const std::string& path, orvek::OpenKind kind, orvek::FileHandle& handle) override {
        return system.open(path, kind, handle);
    }
    bool close(orvek::FileHandle& handle) override { return system.close(handle); }
    int64_t seek(orvek::FileHandle& handle, int64_t offset, bool from_end) override {
        return system.seek(handle, offset, from_end);
    }
    int64_t read(orvek::FileHandle& handle, void* buffer, int64_t count) override {
        return system.read(handle, buffer, count);
    }
    int64_t write(orvek::FileHandle& handle, const void* buffer, int64_t count) override {
        return system.write(handle, buffer, count);
    }
    int64_t read_at(orvek::FileHandle& handle, int64_t offset, void* buffer, int64_t count) override {
        return system.read_at(handle, offset, buffer, count);
    }
    bool sync(orvek::FileHandle&) override { return true; }
    bool truncate(orvek::FileHandle& handle, int64_t size) override { return system.truncate(handle, size); }
    bool rename(const std::string& from, const std::string& to) override { return system.rename(from, to); }
    bool remove(const std::string& path) override { return system.remove(path); }
    bool sync_folder(const std::string&) override { return true; }
    bool may_map(orvek::FileHandle& handle) override { return system.may_map(handle); }
};

const std::string& fuzz_dir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/orvek_fuzz_register_XXXXXX";
        const char* made = mkdtemp(pattern);
        return made ? std::string(made) + "/" : std::string("/tmp/");
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvek;
    const std::string path = fuzz_dir() + kRegisterFileName;
    if (!write_bytes_file(path, std::vector<uint8_t>(data, data + size))) return 0;

    static UnsyncedFiles files;
    RegisterData reg;
    reg.files = &files;
    reg.directory = fuzz_dir();
    reg.today = 18000;
    DefaultsIo io;  // the file where it is named, every default answer
    reg.io = &io;
    reg.ask_to_go_on = false;
    const RegisterOutcome loaded = load_register_data(reg);
    if (reg.register_loaded && loaded != RegisterOutcome::Ended) {
        load_loans_savings(reg);
        for (int n = 1; n <= kLoanEntries; ++n) {
            LoanEntry& e = reg.loans.entries[n];
            compute_entry(e, reg.today);
            interest_over_year(e, e.status_date, reg.today);
        }
        balance_at(reg, LoanKind::Loan, 1, 20000);
        interest_for_year(reg, LoanKind::Savings, 1, 20000);
        parse_month_list(reg, "Jan:Mar,Jun", false);
        compute_tax_year_amounts(reg);
        compute_period_totals_all(reg);
        for (int r = -1; r <= reg.header.account_limit + 1; ++r) current_balance(reg, r);
        for (int p = 0; p <= reg.header.incomes_used + 1; ++p) income_at_position(reg, p);
        // Write back one of each so the encoders run too.
        if (reg.incomes.count > 1) reg.incomes[1].changed = 1;
        if (reg.accounts.count > 1) reg.accounts[1].changed = 1;
        reg.loans.entries[1].changed = true;
        save_loans_savings(reg);
        write_register_header(reg);
        close_register_file(reg);
    }
    journal_close(reg.disk);
    release_register_tables(reg);
    return 0;
}
