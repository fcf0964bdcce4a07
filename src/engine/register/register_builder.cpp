/*
 * Builds a complete register file in memory from a description, and moves byte vectors to and from
 * disk. The buffer is first filled with a pattern computed from the offset; the header, loan,
 * account and category writers then start from the bytes in place, set their fields and encode
 * them back, so that bytes without a field can keep the pattern. Another function lists the byte
 * ranges that hold records. It works out the table limits in the same way as the builder, and the
 * two have to stay in step.
 */
#include "register/register_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "register/loans.h"
#include "register/register_fields.h"
#include "register/register_file.h"
#include "util/bytes.h"

namespace orvek {

namespace {


// Writes width + 1 bytes, the last a NUL, so the target needs that room: a name of width 10 takes
// 11. Longer text is cut.
void put_padded(char* dst, std::string_view text, int width) {
    for (int k = 0; k < width; ++k) dst[k] = k < static_cast<int>(text.size()) ? text[k] : ' ';
    dst[width] = '\0';
}

// Display order of a table: position p shows order[p - 1]; identity when
// none is given.
std::vector<int> display_order(const std::vector<int>& given, int limit) {
    std::vector<int> order(limit);
    for (int p = 1; p <= limit; ++p) order[p - 1] = p;
    // An order of the wrong length is ignored and the identity stays. One of the right length is
    // taken as it is and must hold each number 1..limit once, because the callers use its values
    // as indexes.
    if (static_cast<int>(given.size()) == limit) order = given;
    return order;
}

void build_categories(std::vector<uint8_t>& file, const std::vector<BuiltCategory>& cats, int limit,
                      const std::vector<int>& given_order, int32_t first_offset) {
    std::vector<int> order = display_order(given_order, limit);
    std::vector<int> position(limit + 1, 0);
    // This is the inverse of order: with order {3, 1, 2}, position 1 shows record 3, so
    // position[3] is 1, position[1] is 2 and position[2] is 3.
    for (int p = 1; p <= limit; ++p) position[order[p - 1]] = p;
    for (int r = 1; r <= limit; ++r) {
        uint8_t* at = file.data() + first_offset + kCategoryRecordSize * (r - 1);
        CategoryRecord rec;
        decode_category(at, rec);  // the pattern, kept in the fields ORVEK does not use
        // The two numbers differ in meaning: display_order in slot r names the record shown at
        // position r, while display_position tells where record r itself is shown.
        rec.display_order = static_cast<int16_t>(order[r - 1]);
        rec.display_position = static_cast<int16_t>(position[r]);
        // The record shown at position p is the p-th described category.
        int p = position[r];
        if (p >= 1 && p <= static_cast<int>(cats.size())) {
            const BuiltCategory& c = cats[p - 1];
            int64_t sum = 0;
            for (int m = 0; m < 13; ++m) {
                rec.actual[m] = c.actual[m];
                rec.budget[m] = c.budget[m];
                // Element 0 is stored but left out of the sum, which covers months 1..12.
                if (m >= 1) sum += c.actual[m];
            }
            rec.actual_sum = static_cast<int32_t>(sum);
            rec.use_count = static_cast<int16_t>(c.use_count);
            put_padded(rec.tax_code, c.tax_code, 5);
            put_padded(rec.name, c.name, kNameLength);
            put_padded(rec.text12, "", 12);
            rec.cash_flow = c.cash_flow ? 1 : 0;
            rec.defined = 1;
        } else {
            std::fill(std::begin(rec.actual), std::end(rec.actual), 0);
            std::fill(std::begin(rec.budget), std::end(rec.budget), 0);
            rec.actual_sum = 0;
            rec.use_count = 0;
            put_padded(rec.tax_code, "", 5);
            put_padded(rec.name, "", kNameLength);
            put_padded(rec.text12, "", 12);
            rec.cash_flow = 0;
            rec.defined = 0;
        }
        rec.changed = 0;
        encode_category(rec, at);
    }
}

void build_accounts(std::vector<uint8_t>& file, const RegisterDescription& d, int limit) {
    std::vector<int> order = display_order(d.account_order, limit);
    std::vector<int> position(limit + 1, 0);
    for (int p = 1; p <= limit; ++p) position[order[p - 1]] = p;
    for (int r = 1; r <= limit; ++r) {
        uint8_t* at = file.data() + account_offset(d.month_index_count, r);
        AccountRecord rec;
        decode_account(at, rec);
        rec.display_order = static_cast<int16_t>(order[r - 1]);
        rec.display_position = static_cast<int16_t>(position[r]);
        int p = position[r];
        if (p >= 1 && p <= static_cast<int>(d.accounts.size())) {
            const BuiltAccount& a = d.accounts[p - 1];
            for (int m = 0; m < 13; ++m) {
                rec.actual[m] = a.actual[m];
                rec.budget[m] = a.budget[m];
            }
            rec.defined = 1;
            rec.last_check = 1000 + r;
            rec.credits = a.credits;
            rec.debits = a.debits;
            rec.confirmed_balance = a.confirmed_balance;
            rec.confirmed_date = static_cast<int16_t>(a.confirmed_date);
            rec.use_count = static_cast<int16_t>(a.use_count);
            char check[16];
            std::snprintf(check, sizeof check, "%6ld", static_cast<long>(rec.last_check));
            // Six characters and the NUL make the 7 bytes. The number follows the record, not the
            // position: record 3 gives "  1003".
            std::memcpy(rec.check_text, check, 7);
            put_padded(rec.name, a.name, kNameLength);
            rec.cash_flow = a.cash_flow ? 1 : 0;
            rec.auto_confirm = 0;
        } else {
            // Unlike a spare category, a spare account starts from a fresh record, so no decoded
            // filler stays in its fields; only the two display numbers carry over.
            AccountRecord blank;
            blank.display_order = rec.display_order;
            blank.display_position = rec.display_position;
            put_padded(blank.name, "", kNameLength);
            rec = blank;
        }
        rec.changed = 0;
        encode_account(rec, at);
    }
}

void build_loan(std::vector<uint8_t>& file, const BuiltLoan& l, int32_t offset) {
    uint8_t* at = file.data() + offset;
    // An entry without a name becomes 40 zero bytes, pattern included.
    if (l.name.empty()) {
        std::memset(at, 0, kLoanRecordSize);
        return;
    }
    LoanEntry e;
    decode_loan(at, e);  // bytes 12..15 and those after the name keep the pattern
    e.original_date = l.original_date;
    e.term = l.term;
    e.principal = l.principal;
    e.rate = l.rate;
    e.payment = l.payment;
    e.payments_per_year = l.payments_per_year;
    e.name = l.name.substr(0, 10);
    encode_loan(e, at);
}

}  // namespace

// The shifted offset breaks the repeat: 37 * 256 is a multiple of 256, so without it every
// 256-byte block would be the same. Offset 0 gives 0xA5 and offset 256 gives 0xA4.
uint8_t filler_byte(size_t offset) { return static_cast<uint8_t>((offset * 37 + 0xA5) ^ (offset >> 8)); }

std::vector<uint8_t> build_register(const RegisterDescription& d) {
    const int m = d.month_index_count;
    const int income_limit = static_cast<int>(d.incomes.size()) + d.spare_incomes;
    const int expense_limit = static_cast<int>(d.expenses.size()) + d.spare_expenses;
    const int account_limit = static_cast<int>(d.accounts.size()) + d.spare_accounts;
    const int32_t end = category_end_offset(m, account_limit, income_limit, expense_limit);

    std::vector<uint8_t> file(static_cast<size_t>(end) + std::max(d.transaction_bytes, 0));
    // Must come before the writers below, which read these bytes before they write. The
    // transaction bytes after the categories receive nothing else.
    for (size_t k = 0; k < file.size(); ++k) file[k] = filler_byte(k);

    // The header's fields over the filler, which stays in the parts no field names.
    uint8_t* h = file.data();
    RegisterHeader header;
    std::memcpy(header.bytes, h, kRegisterHeaderRead);
    header.register_year = d.year;
    header.fiscal_last_month = d.fiscal_last_month;
    header.expense_limit = expense_limit;
    header.income_limit = income_limit;
    header.account_limit = account_limit;
    header.month_index_count = m;
    header.incomes_used = static_cast<int>(d.incomes.size());
    header.expenses_used = static_cast<int>(d.expenses.size());
    header.accounts_used = static_cast<int>(d.accounts.size());
    encode_header(header, h);
    put16(h + kRegisterVersionOffset, d.version);  // a built file may carry any version, to be refused
    for (int n = 1; n <= 8; ++n) {
        build_loan(file, d.loans[n - 1], loan_record_offset(LoanKind::Loan, n));
        build_loan(file, d.savings[n - 1], loan_record_offset(LoanKind::Savings, n));
    }
    build_accounts(file, d, account_limit);
    build_categories(file, d.incomes, income_limit, d.income_order, income_offset(m, account_limit, 1));
    build_categories(file, d.expenses, expense_limit, d.expense_order,
                     expense_offset(m, account_limit, income_limit, 1));
    return file;
}

std::vector<std::pair<size_t, size_t>> owned_ranges(const RegisterDescription& d) {
    const int m = d.month_index_count;
    const int income_limit = static_cast<int>(d.incomes.size()) + d.spare_incomes;
    const int expense_limit = static_cast<int>(d.expenses.size()) + d.spare_expenses;
    const int account_limit = static_cast<int>(d.accounts.size()) + d.spare_accounts;
    std::vector<std::pair<size_t, size_t>> ranges;
    // Ranges are half open: the second number is the first byte after the range.
    ranges.push_back({0, kRegisterHeaderSize});
    for (int n = 1; n <= 8; ++n) {
        for (LoanKind kind : {LoanKind::Loan, LoanKind::Savings}) {
            size_t at = loan_record_offset(kind, n);
            ranges.push_back({at, at + kLoanRecordSize});
        }
    }
    for (int i = 1; i <= account_limit; ++i) {
        size_t at = account_offset(m, i);
        ranges.push_back({at, at + kAccountRecordSize});
    }
    // Incomes and expenses go in as one range, from the first income record to the end of the
    // categories.
    ranges.push_back({static_cast<size_t>(income_offset(m, account_limit, 1)),
                      static_cast<size_t>(category_end_offset(m, account_limit, income_limit, expense_limit))});
    // The loan loop alternates between the two kinds, giving starts 200, 840, 240, 880 and so on,
    // so the list is not in file order until here. Touching ranges stay separate.
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

bool write_bytes_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FileHandle f;
    if (!file_create(path, f)) return false;
    bool ok = file_write(f, bytes.data(), static_cast<int64_t>(bytes.size())) == static_cast<int64_t>(bytes.size());
    // The close comes first in the condition so that it happens even after a short write; a failed
    // close also makes the result false.
    return file_close(f) && ok;
}

bool read_bytes_file(const std::string& path, std::vector<uint8_t>& bytes) {
    FileHandle f;
    if (!file_open(path, OpenMode::ReadOnly, f)) return false;
    int64_t size = file_size(f);
    bool ok = size >= 0;
    if (ok) {
        // From here on the caller's vector has been replaced, so a failed read leaves it resized.
        // A failed open or size leaves it as it was.
        bytes.assign(static_cast<size_t>(size), 0);
        ok = file_seek(f, 0) == 0 && file_read(f, bytes.data(), size) == size;
    }
    file_close(f);
    return ok;
}

}  // namespace orvek
