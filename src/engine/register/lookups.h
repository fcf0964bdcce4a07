// Categories and accounts named by the user: by a few typed letters or by a
// display position. The three lookups walk the tables in display order and
// tell the user when the item found may not be used at that place.
#pragma once

#include <string>
#include <string_view>

namespace orvek {

struct RegisterData;
struct UserIo;

// Kinds of item, as the list window and the lookups number them.
enum RegisterKind { kKindExpense = 1, kKindIncome = 2, kKindAccount = 4, kKindBalance = 8 };

// The first n characters equal ignoring the case of ASCII letters, n the
// shorter length. The name keeps its trailing blanks, so a typed text of up
// to 10 characters matches every name that begins with it. An empty text
// matches nothing.
bool register_name_matches(std::string_view text, std::string_view name);

// Record shown at a display position of a kind (accounts for both account
// kinds), 0 outside 1..used.
int record_at_position(const RegisterData& reg, int kind, int position);
// Used count of a kind.
int used_count(const RegisterData& reg, int kind);
// Whether the record shown at the position is defined.
bool defined_at_position(const RegisterData& reg, int kind, int position);
// The 10-character name shown at a position; 10 blanks outside 1..used.
std::string name_at_position(const RegisterData& reg, int kind, int position);

// Record number > 0, 0 when nothing matches, -1 when the match is not
// allowed here (after the warning). Expense mode 1 excludes the last
// category in display order, mode 2 the last three; income mode 2 the last
// one; account mode 6 the CASH account.
int find_expense_category(const RegisterData& reg, UserIo& io, std::string_view text, int mode);
int find_income_category(const RegisterData& reg, UserIo& io, std::string_view text, int mode);
int find_account(const RegisterData& reg, UserIo& io, std::string_view text, int mode);

}  // namespace orvek
