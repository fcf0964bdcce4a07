/*
 * Turns typed text into a record number of the expense, income or account table. Each finder cuts
 * the text to name length, works out how many display positions the mode allows, and searches up
 * to twice: first with the typed trailing blanks, then trimmed if nothing was found. Positions are
 * mapped to records by small accessors that pick the table by kind. A match beyond the allowed
 * positions gives -1 and a warning; no match is a silent 0.
 */
#include "register/lookups.h"

#include <algorithm>

#include "register/register_file.h"
#include "util/amounts.h"
#include "util/text.h"
#include "util/user_io.h"

namespace orvek {

namespace {

constexpr int kMaxCategoryCandidates = 200;
constexpr int kMaxAccountCandidates = 250;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_account(int kind) { return kind == kKindAccount || kind == kKindBalance; }

// One pass of the search: the position's record when the text is a
// position, else the first defined record whose name matches. Returns the
// record with its position, or 0.
int search_once(const RegisterData& reg, int kind, const std::string& text, int used, int allowed, bool numeric_ok,
                int max_candidates, int& position) {
    position = 0;
    // A number that is not a defined position falls through to the name search, so with fewer than
    // 401 categories in use one called "401" can still be found by typing it.
    if (numeric_ok && is_numeric_text(text)) {
        std::string digits;
        for (char c : trim(text))
            if (c != '$') digits.push_back(c);
        const int p = parse_long(digits);
        if (p > 0 && p <= used && defined_at_position(reg, kind, p)) {
            position = p;
            // The position is already set when -1 is returned, because find_category looks up the
            // refused name through it.
            return p <= allowed ? record_at_position(reg, kind, p) : -1;
        }
    }
    int candidates = 0;
    for (int p = 1; p <= used && candidates < max_candidates; ++p) {
        if (!defined_at_position(reg, kind, p)) continue;
        if (!register_name_matches(text, name_at_position(reg, kind, p))) continue;
        // The first candidate decides: the lowest display position wins.
        position = p;
        return p <= allowed ? record_at_position(reg, kind, p) : -1;
    }
    return 0;
}

int find_category(const RegisterData& reg, UserIo& io, int kind, std::string_view text, int excluded) {
    std::string t(text.substr(0, std::min<size_t>(text.size(), kNameLength)));
    const int used = used_count(reg, kind);
    // The excluded items are the last ones in display order: with 20 used and 3 excluded,
    // positions 1..17 are allowed and a match at 18 gives -1.
    const int allowed = std::max(0, used - excluded);
    int position = 0;
    int r = search_once(reg, kind, t, used, allowed, true, kMaxCategoryCandidates, position);
    // The first pass keeps typed blanks, which lets "Car " pick Car even when Care is shown before
    // it; trimming at once would lose that. Only 0 leads to this second pass, so a refused match
    // is final.
    if (r == 0) r = search_once(reg, kind, trim(t), used, allowed, true, kMaxCategoryCandidates, position);
    if (r < 0) io.warning("Category \"" + trim_right(name_at_position(reg, kind, position)) + "\" is not allowed here.");
    return r;
}

}  // namespace

bool register_name_matches(std::string_view text, std::string_view name) {
    if (text.empty()) return false;
    const size_t n = std::min(text.size(), name.size());
    for (size_t k = 0; k < n; ++k)
        if (ascii_lower(text[k]) != ascii_lower(name[k])) return false;
    return true;
}

int used_count(const RegisterData& reg, int kind) {
    switch (kind) {
    case kKindExpense: return reg.header.expenses_used;
    case kKindIncome: return reg.header.incomes_used;
    default: return is_account(kind) ? reg.header.accounts_used : 0;
    }
}

int record_at_position(const RegisterData& reg, int kind, int position) {
    switch (kind) {
    case kKindExpense: return expense_at_position(reg, position);
    case kKindIncome: return income_at_position(reg, position);
    default: return is_account(kind) ? account_at_position(reg, position) : 0;
    }
}

bool defined_at_position(const RegisterData& reg, int kind, int position) {
    const int r = record_at_position(reg, kind, position);
    // Tested before any table is indexed. It also means the default branch below is reached with
    // an account kind only, since an unknown kind yields record 0.
    if (r <= 0) return false;
    switch (kind) {
    case kKindExpense: return reg.expenses[r].defined != 0;
    case kKindIncome: return reg.incomes[r].defined != 0;
    default: return reg.accounts[r].defined != 0;
    }
}

std::string name_at_position(const RegisterData& reg, int kind, int position) {
    const int r = record_at_position(reg, kind, position);
    if (r <= 0) return blanks(kNameLength);
    const char(&name)[11] = kind == kKindExpense  ? reg.expenses[r].name
                            : kind == kKindIncome ? reg.incomes[r].name
                                                  : reg.accounts[r].name;
    return pad_or_cut(record_name(name), kNameLength);
}

int find_expense_category(const RegisterData& reg, UserIo& io, std::string_view text, int mode) {
    return find_category(reg, io, kKindExpense, text, mode == 1 ? 1 : mode == 2 ? 3 : 0);
}

int find_income_category(const RegisterData& reg, UserIo& io, std::string_view text, int mode) {
    return find_category(reg, io, kKindIncome, text, mode == 2 ? 1 : 0);
}

int find_account(const RegisterData& reg, UserIo& io, std::string_view text, int mode) {
    std::string t(text.substr(0, std::min<size_t>(text.size(), kNameLength)));
    t = trim_left(t);
    const int used = reg.header.accounts_used;
    // Mode 6 refuses whichever account is last in display order; the test goes by position, not by
    // name.
    const int allowed = mode == 6 ? std::max(0, used - 1) : used;
    // Four or more characters are taken as a name even when all are digits, so "1001" is not tried
    // as a position while "12" is.
    const bool numeric_ok = trim(t).size() < 4;
    int position = 0;
    int r = search_once(reg, kKindAccount, t, used, allowed, numeric_ok, kMaxAccountCandidates, position);
    if (r == 0) r = search_once(reg, kKindAccount, trim(t), used, allowed, numeric_ok, kMaxAccountCandidates, position);
    if (r < 0) io.warning("\"CASH\" account is not allowed here.");
    return r;
}

}  // namespace orvek
