// Every field ORVEK reads or writes in TELMIR.REG's records at its byte
// offset, written out here from the file layout, and back through the
// decoder. The bytes around the fields are the accounting package's.
#include "register/register_fields.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/field_table_check.h"

namespace orvek {

// Pokes for the register's own row kinds (see support/field_table_check.h).
namespace test {

Image poke(const RegisterYearField&, RegisterHeader& h, int k, const Placement&) {
    h.register_year = word_value(k);  // a calendar year: the word is positive
    h.fiscal_last_month = 0;
    Image out;
    push16(out, word_value(k));
    return out;
}

Image poke(const FileDateField<LoanEntry>& f, LoanEntry& e, int k, const Placement&) {
    e.*f.member = word_value(k);
    Image out;
    push16(out, word_value(k));
    return out;
}

}  // namespace test

namespace {

using test::Image;
using test::Placement;

// An image whose every byte is distinct from its neighbours, for the bytes
// no field names.
Image pattern(size_t size) {
    Image image(size);
    for (size_t k = 0; k < size; ++k) image[k] = static_cast<uint8_t>(0x30 + (k * 11) % 191);
    return image;
}

TEST(RegisterFields, Category) {
    auto enc = [](const CategoryRecord& r) {
        Image image(kCategoryRecordSize);
        encode_category(r, image.data());
        return image;
    };
    auto dec = [](const Image& image) {
        CategoryRecord r;
        decode_category(image.data(), r);
        return r;
    };
    test::check_field_table(kCategoryFields,
                            {{"actual", 0, 52},
                             {"budget", 52, 52},
                             {"use_count", 104, 2},
                             {"display_order", 106, 2},
                             {"tax_code", 108, 6},
                             {"actual_sum", 114, 4},
                             {"name", 118, 11},
                             {"text12", 129, 13},
                             {"cash_flow", 142, 2},
                             {"display_position", 144, 2},
                             {"defined", 146, 2},
                             {"changed", 148, 2},
                             {"tail", 150, 14}},
                            enc, dec, CategoryRecord{});
}

TEST(RegisterFields, Account) {
    auto enc = [](const AccountRecord& r) {
        Image image(kAccountRecordSize);
        encode_account(r, image.data());
        return image;
    };
    auto dec = [](const Image& image) {
        AccountRecord r;
        decode_account(image.data(), r);
        return r;
    };
    test::check_field_table(kAccountFields,
                            {{"actual", 0, 52},
                             {"budget", 52, 52},
                             {"word104", 104, 2},
                             {"defined", 106, 2},
                             {"changed", 108, 2},
                             {"last_check", 110, 4},
                             {"word114", 114, 2},
                             {"credits", 116, 4},
                             {"word120", 120, 2},
                             {"debits", 122, 4},
                             {"confirmed_balance", 126, 4},
                             {"date130", 130, 2},
                             {"date132", 132, 2},
                             {"confirmed_date", 134, 2},
                             {"use_count", 136, 2},
                             {"zeroed138", 138, 20},
                             {"bytes158", 158, 20},
                             {"check_text", 178, 7},
                             {"name", 185, 11},
                             {"cash_flow", 196, 2},
                             {"auto_confirm", 198, 2},
                             {"display_order", 200, 2},
                             {"display_position", 202, 2}},
                            enc, dec, AccountRecord{});
}

// The header is written over its first 56 bytes as read: a base read from
// a patterned image shows that what no field names goes back unchanged.
TEST(RegisterFields, Header) {
    const Image read = pattern(kRegisterHeaderSize);
    RegisterHeader base;
    decode_header(read.data(), base);
    auto enc = [](const RegisterHeader& h) {
        Image image(kRegisterHeaderSize);
        encode_header(h, image.data());
        return image;
    };
    // The decoded copy of the image is checked here and then set back to
    // the base's, so that the comparison is of the fields.
    auto dec = [&](const Image& image) {
        RegisterHeader h;
        decode_header(image.data(), h);
        EXPECT_EQ(0, std::memcmp(h.bytes, image.data(), kRegisterHeaderRead));
        std::memcpy(h.bytes, base.bytes, kRegisterHeaderRead);
        return h;
    };
    // The year of the pattern reads as a calendar year (a positive word):
    // the last-month word at 34 is then not ours and stays as read.
    ASSERT_EQ(base.fiscal_last_month, 0);
    base.month_index_count = 2;
    base.account_limit = 3;
    base.income_limit = 4;
    base.expense_limit = 5;
    base.version = 401;  // what the version word is always written as
    // 11562 + 56 x 2 + 234 x 3 = 12376 and 11726 + 56 x 2 + 234 x 3 + 164 x 9
    // = 14016: the offsets follow the limits, so they change with those rows.
    test::check_field_table(kRegisterHeaderFields,
                            {{"register_year", 2, 2},
                             {"expense_limit", 18, 2},
                             {"income_limit", 20, 2},
                             {"account_limit", 22, 2},
                             {"month_index_count", 24, 2},
                             {"incomes_used", 26, 2},
                             {"expenses_used", 28, 2},
                             {"accounts_used", 30, 2},
                             {"version", 32, 2, 0, {0x91, 0x01}},  // always written as 401
                             {"accounts end", 36, 4, 0, {0x58, 0x30, 0, 0}},
                             {"categories end", 40, 4, 0, {0xC0, 0x36, 0, 0}},
                             {"category record size", 44, 2, 0, {164, 0}},
                             {"name offset", 46, 2, 0, {118, 0}},
                             {"tax code offset", 48, 2, 0, {108, 0}},
                             {"name length", 50, 2, 0, {10, 0}}},
                            enc, dec, base, {{36, 8}});
}

// A loan is written over its 40 bytes as read: 12..15 and the bytes after
// the name's terminator are the accounting package's.
TEST(RegisterFields, Loan) {
    const Image read = pattern(kLoanRecordSize);
    LoanEntry base;
    decode_loan(read.data(), base);
    auto enc = [](const LoanEntry& e) {
        Image image(kLoanRecordSize);
        encode_loan(e, image.data());
        return image;
    };
    auto dec = [&](const Image& image) {
        LoanEntry e;
        decode_loan(image.data(), e);
        EXPECT_EQ(0, std::memcmp(e.raw, image.data(), kLoanRecordSize));
        std::memcpy(e.raw, base.raw, kLoanRecordSize);
        return e;
    };
    test::check_field_table(kLoanFields,
                            {{"original_date", 0, 2},
                             {"term", 2, 2},
                             {"principal", 4, 4},
                             {"rate", 8, 4},
                             {"payment", 16, 4},
                             {"payments_per_year", 20, 2},
                             {"name", 22, 11, 10}},
                            enc, dec, base);
}

TEST(RegisterFields, FiscalYearIsNegativeWithItsLastMonthAt34) {
    RegisterHeader h;
    h.register_year = 1990;
    h.fiscal_last_month = 6;
    Image image(kRegisterHeaderSize);
    encode_header(h, image.data());
    EXPECT_EQ(image[2], 0x3A);  // -1990 = 0xF83A
    EXPECT_EQ(image[3], 0xF8);
    EXPECT_EQ(image[34], 6);
    EXPECT_EQ(image[35], 0);
    RegisterHeader back;
    decode_header(image.data(), back);
    EXPECT_EQ(back.register_year, 1990);
    EXPECT_EQ(back.fiscal_last_month, 6);
}

}  // namespace
}  // namespace orvek
