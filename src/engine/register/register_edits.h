// The changes the category and account editors make to the register data:
// naming, reordering, inserting and deleting entries, and their fields.
// Every change is made to the records in memory and marks the records it
// touched changed; the editors write them back when they close. Refusals
// are told through the UserIo and leave the data as they were.
#pragma once

#include <string>
#include <string_view>

#include "register/lookups.h"

namespace orvek {

struct Clock;
struct DateContext;
struct RegisterData;
struct UserIo;

// Special reserved entries at the end of a table's display order.
constexpr int kReservedIncomes = 1;
constexpr int kReservedExpenses = 3;
constexpr int kReservedAccounts = 1;  // the CASH account

// Columns of the category editor, in screen order within a half row.
enum CategoryColumn { kCatNumber = 1, kCatName, kCatTaxCode, kCatCashFlow };
// Columns of the account editor.
enum AccountColumn {
    kAccNumber = 1,
    kAccName,
    kAccConfirmedBalance,
    kAccConfirmedDate,
    kAccCashFlow,
    kAccAutoConfirm,
    kAccLastCheck,
    kAccCurrentBalance,
};

// kind: kKindIncome or kKindExpense.
int category_limit(const RegisterData& reg, int kind);
int reserved_count(int kind);

// Clears the record shown at a position (amounts, flags, names) and marks it changed.
void init_category(RegisterData& reg, int kind, int position);
// Exchanges the records shown at two positions, keeping both directions of
// the display order; marks the two records that move and the records
// numbered a and b (which carry the order entries of those positions).
void swap_positions(RegisterData& reg, int kind, int a, int b);

// Whether the cell may be edited at all; refuses with the editor's message.
bool category_edit_allowed(const RegisterData& reg, UserIo& io, int kind, int column, int position);
// The edits; each returns whether the data changed.
bool swap_category(RegisterData& reg, UserIo& io, int kind, int position, std::string_view text);
// Sets *result to the position when its record is defined afterwards, else 0.
bool name_category(RegisterData& reg, UserIo& io, int kind, int position, std::string_view text, int* result);
bool set_category_tax_code(RegisterData& reg, int kind, int position, std::string_view text);
bool set_category_cash_flow(RegisterData& reg, UserIo& io, int kind, int position, std::string_view text);
bool insert_category(RegisterData& reg, UserIo& io, int kind, int position);
bool delete_category(RegisterData& reg, UserIo& io, int kind, int position);

// The texts the editor shows for a category cell (number, name, tax code, cash flow).
std::string category_cell_text(const RegisterData& reg, int kind, int column, int position);

// Accounts.
void init_account(RegisterData& reg, int position);
void swap_account_positions(RegisterData& reg, int a, int b);
bool account_edit_allowed(const RegisterData& reg, UserIo& io, int column, int position);
bool swap_account(RegisterData& reg, UserIo& io, int position, std::string_view text);
bool name_account(RegisterData& reg, UserIo& io, int position, std::string_view text, int* result);
bool set_account_balance(RegisterData& reg, UserIo& io, int position, std::string_view text);
bool set_account_date(RegisterData& reg, UserIo& io, DateContext& dates, const Clock& clock, int position,
                      std::string_view text);
bool set_account_flag(RegisterData& reg, UserIo& io, int column, int position, std::string_view text);
bool set_account_check_number(RegisterData& reg, int position, std::string_view text);
bool insert_account(RegisterData& reg, UserIo& io, int position);
bool delete_account(RegisterData& reg, UserIo& io, int position);
std::string account_cell_text(const RegisterData& reg, DateContext& dates, int column, int position);

// "Yes"/"No" typed into a flag: 1, 0, or -1 after the error message.
int parse_yes_no(UserIo& io, std::string_view text);

}  // namespace orvek
