// Builds a valid TELMIR.REG from a description, for tests, seed files and
// demonstrations. Every byte ORVEK does not own (the month-index area, the
// account slots' last 30 bytes, the gaps around the loan records, the
// transactions after the categories) and every field it keeps without
// interpreting is filled with a pattern that depends on the byte's offset,
// so a test can prove those bytes are never touched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvek {

struct BuiltCategory {
    std::string name;      // at most 10 characters
    std::string tax_code;  // at most 5
    int32_t actual[13] = {};  // [1..12], cents
    int32_t budget[13] = {};
    bool cash_flow = true;
    int use_count = 0;
};

struct BuiltAccount {
    std::string name;
    int32_t confirmed_balance = 0;  // cents
    int32_t credits = 0;
    int32_t debits = 0;
    int confirmed_date = 0;         // day number
    int32_t actual[13] = {};
    int32_t budget[13] = {};
    bool cash_flow = true;
    int use_count = 0;
};

struct BuiltLoan {
    std::string name;  // empty: the slot stays blank (all zero)
    int original_date = 0;
    int term = 0;
    int32_t principal = 0;
    float rate = 0;
    int32_t payment = 0;  // savings: the regular deposit
    int payments_per_year = 12;
};

struct RegisterDescription {
    int year = 1990;
    int fiscal_last_month = 0;  // 0: calendar year; else stored with the year negated
    int version = 401;
    int month_index_count = 3;
    // Slots beyond the used entries; the limits are used + spare.
    int spare_incomes = 2, spare_expenses = 2, spare_accounts = 1;
    std::vector<BuiltCategory> incomes, expenses;
    std::vector<BuiltAccount> accounts;
    BuiltLoan loans[8];
    BuiltLoan savings[8];
    // Record shown at each display position 1..limit; empty: identity.
    std::vector<int> income_order, expense_order, account_order;
    int transaction_bytes = 600;  // the accounting package's data after the categories
};

// The pattern byte for an offset.
uint8_t filler_byte(size_t offset);

std::vector<uint8_t> build_register(const RegisterDescription& d);
// Ranges [begin, end) of the file that ORVEK owns and may write; everything
// outside them must stay as built.
std::vector<std::pair<size_t, size_t>> owned_ranges(const RegisterDescription& d);

bool write_bytes_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool read_bytes_file(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace orvek
