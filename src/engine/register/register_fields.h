// The field tables of TELMIR.REG's records as ORVEK reads and writes them:
// the one place that says where a field sits. The codecs in
// register_file.cpp and loans.cpp walk these rows.
#pragma once

#include <cstdint>
#include <tuple>

#include "register/loans.h"
#include "register/register_file.h"
#include "util/dates.h"
#include "util/field_table.h"

namespace orvek {

inline constexpr std::tuple kCategoryFields{
    longs_field(0, &CategoryRecord::actual),
    longs_field(52, &CategoryRecord::budget),
    word_field(104, &CategoryRecord::use_count),
    word_field(106, &CategoryRecord::display_order),
    raw_field(108, &CategoryRecord::tax_code),
    long_field(114, &CategoryRecord::actual_sum),
    raw_field(118, &CategoryRecord::name),
    raw_field(129, &CategoryRecord::text12),
    word_field(142, &CategoryRecord::cash_flow),
    word_field(144, &CategoryRecord::display_position),
    word_field(146, &CategoryRecord::defined),
    word_field(148, &CategoryRecord::changed),
    raw_field(150, &CategoryRecord::tail),
};

inline constexpr std::tuple kAccountFields{
    longs_field(0, &AccountRecord::actual),
    longs_field(52, &AccountRecord::budget),
    word_field(104, &AccountRecord::word104),
    word_field(106, &AccountRecord::defined),
    word_field(108, &AccountRecord::changed),
    long_field(110, &AccountRecord::last_check),
    word_field(114, &AccountRecord::word114),
    long_field(116, &AccountRecord::credits),
    word_field(120, &AccountRecord::word120),
    long_field(122, &AccountRecord::debits),
    long_field(126, &AccountRecord::confirmed_balance),
    word_field(130, &AccountRecord::date130),
    word_field(132, &AccountRecord::date132),
    word_field(134, &AccountRecord::confirmed_date),
    word_field(136, &AccountRecord::use_count),
    raw_field(138, &AccountRecord::zeroed138),
    raw_field(158, &AccountRecord::bytes158),
    raw_field(178, &AccountRecord::check_text),
    raw_field(185, &AccountRecord::name),
    word_field(196, &AccountRecord::cash_flow),
    word_field(198, &AccountRecord::auto_confirm),
    word_field(200, &AccountRecord::display_order),
    word_field(202, &AccountRecord::display_position),
};

// The register year at `offset`, negative for a fiscal year, whose last
// month is then the word at `last_month_offset`. For a calendar year that
// word is not ours to interpret: it is neither read nor written.
struct RegisterYearField {
    int offset;
    int last_month_offset;
};
inline void decode_field(const RegisterYearField& f, const uint8_t* b, RegisterHeader& h) {
    const int year = field_bytes::load16(b + f.offset);
    h.register_year = year < 0 ? -year : year;
    h.fiscal_last_month = year < 0 ? field_bytes::load16(b + f.last_month_offset) : 0;
}
inline void encode_field(const RegisterYearField& f, const RegisterHeader& h, uint8_t* b) {
    field_bytes::store16(b + f.offset, static_cast<int16_t>(h.fiscal_last_month != 0 ? -h.register_year : h.register_year));
    if (h.fiscal_last_month != 0) field_bytes::store16(b + f.last_month_offset, static_cast<int16_t>(h.fiscal_last_month));
}
constexpr FieldExtent field_extent(const RegisterYearField& f) { return {f.offset, 2}; }

inline constexpr int kRegisterYearOffset = 2;
inline constexpr int kRegisterVersionOffset = 32;

inline int32_t register_accounts_end(const RegisterHeader& h) {
    return 11562 + 56 * h.month_index_count + kAccountSlotSize * h.account_limit;
}
inline int32_t register_categories_end(const RegisterHeader& h) {
    return category_end_offset(h.month_index_count, h.account_limit, h.income_limit, h.expense_limit);
}

// The first 56 bytes; the encoder starts from them as read, so the parts
// no row names go back unchanged. The two offsets are checked on reading
// (fields_consistent) before any record is placed by the limits.
inline constexpr std::tuple kRegisterHeaderFields{
    RegisterYearField{kRegisterYearOffset, 34},
    word_field(18, &RegisterHeader::expense_limit),
    word_field(20, &RegisterHeader::income_limit),
    word_field(22, &RegisterHeader::account_limit),
    word_field(24, &RegisterHeader::month_index_count),
    word_field(26, &RegisterHeader::incomes_used),
    word_field(28, &RegisterHeader::expenses_used),
    word_field(30, &RegisterHeader::accounts_used),
    stamp_field(kRegisterVersionOffset, &RegisterHeader::version, kRegisterVersionWritten),
    derived_long_field(36, &register_accounts_end),
    derived_long_field(40, &register_categories_end),
    constant_word_field(44, kCategoryRecordSize),
    constant_word_field(46, 118),
    constant_word_field(48, 108),
    constant_word_field(50, kNameLength),
};

// A loan's Original Date: a day number in a 16-bit word. A date the word
// cannot hold is not written: the word keeps what was read.
template <class R>
struct FileDateField {
    int offset;
    int R::*member;
};
template <class R>
inline void decode_field(const FileDateField<R>& f, const uint8_t* b, R& r) {
    r.*f.member = field_bytes::load16(b + f.offset);
}
template <class R>
inline void encode_field(const FileDateField<R>& f, const R& r, uint8_t* b) {
    if (day_fits_file_word(r.*f.member)) field_bytes::store16(b + f.offset, static_cast<int16_t>(r.*f.member));
}
template <class R>
constexpr FieldExtent field_extent(const FileDateField<R>& f) { return {f.offset, 2}; }

inline constexpr int kLoanNameOffset = 22;
inline constexpr int kLoanNameLength = 10;

// The encoder writes over the 40 bytes as read (LoanEntry::raw): bytes
// 12..15 and those after the name's terminator are not ours.
inline constexpr std::tuple kLoanFields{
    FileDateField<LoanEntry>{0, &LoanEntry::original_date},
    word_field(2, &LoanEntry::term),
    long_field(4, &LoanEntry::principal),
    single_field(8, &LoanEntry::rate),
    long_field(16, &LoanEntry::payment),
    word_field(20, &LoanEntry::payments_per_year),
    ended_text_field(kLoanNameOffset, kLoanNameLength, &LoanEntry::name),
};

}  // namespace orvek
