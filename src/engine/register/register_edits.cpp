/*
 * Applies user edits to the category and account tables of a loaded register, and renders their
 * cells as fixed-width text. Both tables go through one view, EditTable, so that naming, swapping,
 * inserting and deleting are written once as templates and differ only in the messages and the
 * clearing function passed in. Positions are what the user sees; display_order in the entry
 * numbered by a position gives the record shown there, and display_position in that record points
 * back. Each reordering is built from swap_in, which keeps the two directions in step. Nothing
 * here writes to disk: edits set changed flags and header counts in memory.
 */
#include "register/register_edits.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "register/register_file.h"
#include "util/amounts.h"
#include "util/dates.h"
#include "util/text.h"
#include "util/user_io.h"

namespace orvek {

namespace {

// One table as the editors see it: its records, its used count in the
// header, and how many reserved entries end it.
// Table and Used are const for the read-only views.
template <class Table, class Used>
struct EditTable {
    Table& t;
    // A reference into the header, so a count raised or lowered through a by-value copy of this
    // view still reaches the register.
    Used& used;
    // Highest position or record number the edits may use; the factories below clip it to the
    // records actually held.
    int limit;
    // The last `reserved` of the used positions: with used 12 and reserved 3 these are positions
    // 10 to 12.
    int reserved;

    // Turns a position into a record number, or 0 when either the position or the stored order
    // entry falls outside 1..count-1. Index 0 is never a valid record, which frees 0 to mean
    // "none". It checks against the table size, not the used count, so positions past the used
    // ones can still resolve.
    int record(int position) const {
        if (position < 1 || position >= t.count) return 0;
        int r = t[position].display_order;
        return r >= 1 && r < t.count ? r : 0;
    }
    // The return type follows Table, so a const view yields a pointer to const. Callers must test
    // for null, because a bad order entry gives no record.
    auto at(int position) const -> decltype(&t[0]) {
        int r = record(position);
        return r ? &t[r] : nullptr;
    }
    // Defined means the record carries a name; a position can be within the used count and still
    // be undefined, for instance after its name was blanked.
    bool defined(int position) const {
        const auto* rec = at(position);
        return rec && rec->defined;
    }
};

// These two aliases carry the constness of the register into the view, letting the permission
// checks and cell texts take a const RegisterData and share the same factories as the edits.
template <class Reg, class Record>
using TableOf = std::conditional_t<std::is_const_v<Reg>, const RecordTable<Record>, RecordTable<Record>>;
template <class Reg>
using UsedOf = std::conditional_t<std::is_const_v<Reg>, const int, int>;

// Any kind other than kKindIncome selects the expense table. The limit is the smaller of the
// header's figure and count - 1, since slot 0 is unused: a header limit of 50 over 41 allocated
// entries gives 40.
template <class Reg>
EditTable<TableOf<Reg, CategoryRecord>, UsedOf<Reg>> categories(Reg& reg, int kind) {
    if (kind == kKindIncome)
        return {reg.incomes, reg.header.incomes_used, std::min(reg.header.income_limit, reg.incomes.count - 1),
                kReservedIncomes};
    return {reg.expenses, reg.header.expenses_used, std::min(reg.header.expense_limit, reg.expenses.count - 1),
            kReservedExpenses};
}

template <class Reg>
EditTable<TableOf<Reg, AccountRecord>, UsedOf<Reg>> accounts(Reg& reg) {
    return {reg.accounts, reg.header.accounts_used, std::min(reg.header.account_limit, reg.accounts.count - 1),
            kReservedAccounts};
}

template <class E>
void mark(E& e, int r) {
    if (r >= 1 && r < e.t.count) e.t[r].changed = 1;
}

// Exchanges what positions a and b show, updating both directions. If position 2 shows record 7
// and position 5 shows record 3, then afterwards entry 2 holds order 3, entry 5 holds order 7,
// record 7 has position 5 and record 3 has position 2. Equal, out-of-limit or unresolved positions
// leave everything alone, without a message.
template <class E>
void swap_in(E& e, int a, int b) {
    if (a == b || a < 1 || b < 1 || a > e.limit || b > e.limit) return;
    // Both record numbers are read before any write, because the first assignment overwrites the
    // entry that ra came from.
    const int ra = e.record(a), rb = e.record(b);
    if (!ra || !rb) return;
    e.t[a].display_order = static_cast<int16_t>(rb);
    e.t[b].display_order = static_cast<int16_t>(ra);
    e.t[ra].display_position = static_cast<int16_t>(b);
    e.t[rb].display_position = static_cast<int16_t>(a);
    mark(e, ra);
    mark(e, rb);
    // The order entries live in records a and b, which may be different from the two that moved,
    // so up to four records need the changed flag.
    mark(e, a);
    mark(e, b);
}

// Resets the record's content but leaves display_order alone: that field says what the position
// with this record's number shows, and clearing it would lose another entry from the display. Only
// the back pointer is set, so position must be the one now showing this record.
void clear_category(CategoryRecord& c, int position) {
    std::fill(std::begin(c.actual), std::end(c.actual), 0);
    std::fill(std::begin(c.budget), std::end(c.budget), 0);
    c.defined = 0;
    c.use_count = 0;
    c.changed = 1;
    // A blank category starts with cash flow on, whereas a blank account starts with it off.
    c.cash_flow = 1;
    set_record_name(c.name, "");
    std::memset(c.tax_code, ' ', 5);
    c.tax_code[5] = '\0';
    std::memset(c.text12, ' ', 12);
    c.text12[12] = '\0';
    c.display_position = static_cast<int16_t>(position);
}

// As for categories, display_order is kept because it belongs to the position numbered like this
// record. The caller supplies today, which becomes the starting date in all three date words when
// it fits.
void clear_account(AccountRecord& a, int position, int today) {
    std::fill(std::begin(a.actual), std::end(a.actual), 0);
    std::fill(std::begin(a.budget), std::end(a.budget), 0);
    a.defined = 0;
    a.use_count = 0;
    a.changed = 1;
    a.last_check = 0;
    std::memset(a.check_text, ' ', 6);
    a.check_text[6] = '\0';
    set_record_name(a.name, "");
    a.credits = a.debits = a.confirmed_balance = 0;
    a.word104 = a.word114 = a.word120 = 0;
    std::memset(a.zeroed138, 0, sizeof a.zeroed138);
    // The file keeps 16-bit day numbers: past 2028 the dates stay "no date".
    a.date130 = a.date132 = a.confirmed_date = 0;
    set_day_word(a.date130, today);
    set_day_word(a.date132, today);
    set_day_word(a.confirmed_date, today);
    a.cash_flow = 0;
    a.auto_confirm = 0;
    a.display_position = static_cast<int16_t>(position);
}

// The wording that differs between categories and accounts in name_entry; the name typed goes
// between the two duplicate parts.
struct NameTexts {
    const char* duplicate_before;
    const char* duplicate_after;
    const char* blank_in_use;
};

const NameTexts kCategoryNames{"A category named \"", "\" has already been defined. Names must be unique.",
                               "Blanking the name of a category which is in use is not permitted."};
const NameTexts kAccountNames{"An account named \"", "\" has already been defined. Names must be unique.",
                              "Blanking the name of an account which is in use is not permitted."};

// Names, renames or blanks the entry at a position. An empty text clears the record through init,
// but the used count stays, so a gap remains in the list. The result is zeroed first, so each
// refusal leaves it 0, and blanking also ends with 0 because the record is no longer defined.
template <class E, class Init>
bool name_entry(E e, UserIo& io, int position, std::string_view text, int* result, const NameTexts& texts,
                Init init) {
    if (result) *result = 0;
    auto* rec = e.at(position);
    if (!rec) return false;
    std::string name = trim(text);
    // Cutting can expose a space at the new end, so the name is trimmed again before it is
    // compared and quoted.
    if (name.size() > kNameLength) name = trim_right(name.substr(0, kNameLength));
    bool changed = false;
    if (name.empty()) {
        if (!rec->defined) return false;
        // Entries still in use must keep a name; the check comes before init, which would reset
        // use_count to 0.
        if (rec->use_count != 0) {
            io.error(texts.blank_in_use);
            return false;
        }
        init(position);
        changed = true;
    } else {
        const std::string padded = pad_or_cut(name, kNameLength);
        const int own = e.record(position);
        // The search runs over record numbers up to the limit, not positions, and ignores case.
        // The entry's own record is skipped, so changing only the capitals of a name is accepted.
        for (int r = 1; r <= e.limit; ++r) {
            if (r == own || !e.t[r].defined) continue;
            if (to_upper(record_name(e.t[r].name)) == to_upper(padded)) {
                io.warning(std::string(texts.duplicate_before) + name + texts.duplicate_after);
                return false;
            }
        }
        if (!rec->defined) {
            // The lowest-numbered free record takes this position.
            for (int r = 1; r <= e.limit; ++r) {
                // Example: position 4 shows free record 9, while record 6 is the lowest free one
                // and is shown at position 7. After the swap position 4 shows 6 and position 7
                // shows 9. The order entry at q must point back to r, otherwise no swap is made;
                // the search ends at the first free record either way.
                if (e.t[r].defined) continue;
                int q = e.t[r].display_position;
                if (q >= 1 && q <= e.limit && e.record(q) == r) swap_in(e, position, q);
                break;
            }
            // The swap may have put a different record at this position, so the earlier pointer
            // must not be used for the name.
            rec = e.at(position);
            rec->defined = 1;
        }
        set_record_name(rec->name, padded);
        rec->changed = 1;
        changed = true;
    }
    if (result) *result = e.defined(position) ? position : 0;
    return changed;
}

// Reads the target position from the text. Only the ordinary entries are valid targets: with 12
// used and 3 reserved, 1 to 9. The source position is not checked here, so callers run the
// permission check first.
template <class E>
bool swap_entry(E e, UserIo& io, int position, std::string_view text) {
    const int n = parse_long(text);
    if (n < 1 || n > e.used - e.reserved) {
        io.error("New index out of range for swapping.");
        return false;
    }
    if (n == position) return false;
    swap_in(e, position, n);
    return true;
}

// The free entry for an insert at p: a new slot while the limit allows,
// else the first free entry after the next defined one.
template <class E>
int free_entry(E& e, int p) {
    // Taking a new slot raises the header's count at once, so this must be called only after the
    // insert position has been accepted.
    if (e.used < e.limit) {
        ++e.used;
        return e.used;
    }
    // With a full table, used 8 and p 2: if 3 and 4 are defined and 5 is free, the scan stops at
    // 3, steps past it, passes 4 and returns 5. It returns 0 when nothing free turns up by the
    // last used position.
    int k = p + 1;
    while (k <= e.used && !e.defined(k)) ++k;
    ++k;
    while (k <= e.used && e.defined(k)) ++k;
    return k <= e.used ? k : 0;
}

// Opens a blank entry at p by carrying a free one down to it. The highest p allowed is just before
// the reserved entries: with 10 used and 3 reserved that is 8. The new entry stays undefined until
// it is named.
template <class E, class Init>
bool insert_entry(E e, UserIo& io, int p, const char* within_reserved, const char* full, Init init) {
    if (p < 1 || p > e.used - e.reserved + 1) {
        io.error(within_reserved);
        return false;
    }
    int k = free_entry(e, p);
    if (k == 0) {
        io.error(full);
        return false;
    }
    // Neighbour swaps keep the order of the entries passed. With used raised from 5 to 6 and p 3,
    // the swaps are 6-5, 5-4 and 4-3, so old positions 3, 4 and 5 become 4, 5 and 6. Reserved
    // entries therefore stay last when a new slot is taken.
    for (; k > p; --k) swap_in(e, k, k - 1);
    // Clearing comes after the swaps because init finds the record by position; before them it
    // would wipe the entry that was at p.
    init(p);
    return true;
}

// Removes an ordinary, unused entry and closes the gap, so later entries, the reserved ones
// included, move down by one.
template <class E, class Init>
bool delete_entry(E e, UserIo& io, int p, const char* reserved, const char* in_use, Init init) {
    if (p < 1 || p > e.used - e.reserved) {
        io.error(reserved);
        return false;
    }
    const auto* rec = e.at(p);
    if (!rec) return false;
    if (rec->use_count != 0) {
        io.error(in_use);
        return false;
    }
    // The record is cleared while it is still at p, then carried to the end. With 6 used and p 3,
    // the swaps 3-4, 4-5 and 5-6 leave it at position 6, and the count becomes 5. The loop needs
    // the old count, so the decrement comes last.
    init(p);
    for (int k = p; k < e.used; ++k) swap_in(e, k, k + 1);
    --e.used;
    return true;
}

std::string three_digits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", n);
    return buf;
}

}  // namespace

// Gives the header's figure as stored, without the clipping to held records that the edit view
// applies.
int category_limit(const RegisterData& reg, int kind) {
    return kind == kKindIncome ? reg.header.income_limit : reg.header.expense_limit;
}

int reserved_count(int kind) { return kind == kKindIncome ? kReservedIncomes : kReservedExpenses; }

// Only the first letter after trimming counts, so "yep" is 1 and "n" is 0. An empty text is an
// error, and callers must test for -1 before storing the value.
int parse_yes_no(UserIo& io, std::string_view text) {
    std::string t = trim(text);
    if (!t.empty() && (t[0] == 'Y' || t[0] == 'y')) return 1;
    if (!t.empty() && (t[0] == 'N' || t[0] == 'n')) return 0;
    io.error("This must be either \"Yes\" or \"No\".");
    return -1;
}

// ---- categories ----

void init_category(RegisterData& reg, int kind, int position) {
    auto e = categories(reg, kind);
    if (CategoryRecord* c = e.at(position)) clear_category(*c, position);
}

// Applies no reserved-entry check and shows no message; swap_category is the checked way in for
// typed input.
void swap_positions(RegisterData& reg, int kind, int a, int b) {
    auto e = categories(reg, kind);
    swap_in(e, a, b);
}

bool category_edit_allowed(const RegisterData& reg, UserIo& io, int kind, int column, int position) {
    auto e = categories(reg, kind);
    // Also true for positions beyond the used ones, which therefore get the same refusal for
    // number and name.
    const bool reserved = position > e.used - e.reserved;
    switch (column) {
    case kCatNumber:
        if (reserved) {
            io.error("You cannot change the order of a special reserved category.");
            return false;
        }
        return true;
    case kCatName:
        if (reserved) {
            io.error("Changing name of special reserved category not allowed.");
            return false;
        }
        return true;
    case kCatTaxCode:
        if (!e.defined(position)) {
            io.note("Please name this category before changing its tax code.");
            return false;
        }
        return true;
    case kCatCashFlow:
        // The last expense position but one has a fixed flag: with 12 used it is position 11. The
        // other reserved categories can be changed as long as they are defined.
        if (kind == kKindExpense && position == e.used - 1) {
            io.note("Total cash category is always \"No Cash Flow\"");
            return false;
        }
        return e.defined(position);
    default: return false;
    }
}

// The edits refuse what the editor refuses, whoever calls them.
bool swap_category(RegisterData& reg, UserIo& io, int kind, int position, std::string_view text) {
    if (!category_edit_allowed(reg, io, kind, kCatNumber, position)) return false;
    return swap_entry(categories(reg, kind), io, position, text);
}

bool name_category(RegisterData& reg, UserIo& io, int kind, int position, std::string_view text, int* result) {
    if (result) *result = 0;
    if (!category_edit_allowed(reg, io, kind, kCatName, position)) return false;
    return name_entry(categories(reg, kind), io, position, text, result, kCategoryNames,
                      [&](int p) { init_category(reg, kind, p); });
}

// Stores up to five characters, with a "/" in front when there is room. "1040" becomes "/1040",
// and "\AB" loses its backslash and becomes "/AB" plus two spaces, while a five-character code is
// stored without the slash. An undefined entry is refused silently.
bool set_category_tax_code(RegisterData& reg, int kind, int position, std::string_view text) {
    CategoryRecord* c = categories(reg, kind).at(position);
    if (!c || !c->defined) return false;
    std::string code = trim_left(text);
    if (!code.empty() && code[0] == '\\') code.erase(0, 1);
    code = trim_right(code);
    if (code.size() > 5) code.resize(5);
    // An empty code stays blank rather than becoming a lone "/".
    if (!code.empty() && code.size() <= 4) code = "/" + code;
    code = pad_or_cut(code, 5);
    std::memcpy(c->tax_code, code.data(), 5);
    c->tax_code[5] = '\0';
    c->changed = 1;
    return true;
}

bool set_category_cash_flow(RegisterData& reg, UserIo& io, int kind, int position, std::string_view text) {
    if (!category_edit_allowed(reg, io, kind, kCatCashFlow, position)) return false;
    CategoryRecord* c = categories(reg, kind).at(position);
    if (!c) return false;
    const int flag = parse_yes_no(io, text);
    if (flag < 0) return false;
    const bool was = c->cash_flow != 0;
    c->cash_flow = static_cast<int16_t>(flag);
    c->changed = 1;
    // The warning follows a change already made and appears only when the flag really differs and
    // element 12 of either amount array is nonzero. Retyping the same answer still marks the
    // record changed.
    if (was != (flag != 0) && (c->actual[12] != 0 || c->budget[12] != 0))
        io.warning("Changing the \"cash-flow\" attribute requires doing a \"Validate Register File\".");
    return true;
}

bool insert_category(RegisterData& reg, UserIo& io, int kind, int position) {
    return insert_entry(categories(reg, kind), io, position,
                        "Inserting new category within special reserved categories is not allowed.",
                        "Maximum number of categories already used - \"Change Limits\" first.",
                        [&](int p) { init_category(reg, kind, p); });
}

bool delete_category(RegisterData& reg, UserIo& io, int kind, int position) {
    return delete_entry(categories(reg, kind), io, position, "Deleting special reserved category is not allowed.",
                        "Deleting category which is in use is not allowed.",
                        [&](int p) { init_category(reg, kind, p); });
}

std::string category_cell_text(const RegisterData& reg, int kind, int column, int position) {
    auto e = categories(reg, kind);
    // in_use implies that the record pointer is not null, which is what allows the cases below to
    // dereference it.
    const bool in_use = position <= e.used && e.defined(position);
    const CategoryRecord* c = e.at(position);
    switch (column) {
    case kCatNumber: return position <= e.used ? three_digits(position) : blanks(3);
    case kCatName: return in_use ? pad_or_cut(record_name(c->name), kNameLength) : blanks(kNameLength);
    case kCatTaxCode: {
        if (!in_use) return blanks(5);
        // The length is capped at the five code characters, and the leading "/" added on storing
        // is hidden again, so "/1040" shows as "1040 ".
        std::string code(c->tax_code, strnlen(c->tax_code, 5));
        if (!code.empty() && code[0] == '/') code.erase(0, 1);
        return pad_or_cut(code, 5);
    }
    case kCatCashFlow: return in_use ? std::string(yes_no_text(c->cash_flow != 0)) : blanks(3);
    default: return "";
    }
}

// ---- accounts ----

void init_account(RegisterData& reg, int position) {
    // Depends on reg.today being set, since the cleared record takes its dates from it. A position
    // that shows no record is ignored.
    auto e = accounts(reg);
    if (AccountRecord* a = e.at(position)) clear_account(*a, position, reg.today);
}

void swap_account_positions(RegisterData& reg, int a, int b) {
    auto e = accounts(reg);
    swap_in(e, a, b);
}

bool account_edit_allowed(const RegisterData& reg, UserIo& io, int column, int position) {
    auto e = accounts(reg);
    // CASH is the last used account, so this test comes first and refuses every column. The later
    // comparisons with used - 1 then catch only positions beyond the used ones.
    if (position == e.used) {
        io.warning("CASH account may not be changed.");
        return false;
    }
    switch (column) {
    case kAccNumber:
        if (position > e.used - 1) {
            io.error("You cannot change the order of a special reserved account.");
            return false;
        }
        return true;
    case kAccName:
        if (position > e.used - 1) {
            io.error("Changing name of special reserved account not allowed.");
            return false;
        }
        return true;
    case kAccConfirmedBalance:
    case kAccConfirmedDate:
    case kAccCashFlow:
    case kAccAutoConfirm:
    case kAccLastCheck:
        if (!e.defined(position)) {
            io.note("Please name this account first.");
            return false;
        }
        return true;
    // The current balance ends here too: it is computed for display and has no field to edit.
    default: return false;
    }
}

bool swap_account(RegisterData& reg, UserIo& io, int position, std::string_view text) {
    if (!account_edit_allowed(reg, io, kAccNumber, position)) return false;
    return swap_entry(accounts(reg), io, position, text);
}

bool name_account(RegisterData& reg, UserIo& io, int position, std::string_view text, int* result) {
    if (result) *result = 0;
    if (!account_edit_allowed(reg, io, kAccName, position)) return false;
    return name_entry(accounts(reg), io, position, text, result, kAccountNames,
                      [&](int p) { init_account(reg, p); });
}

bool set_account_balance(RegisterData& reg, UserIo& io, int position, std::string_view text) {
    if (!account_edit_allowed(reg, io, kAccConfirmedBalance, position)) return false;
    AccountRecord* a = accounts(reg).at(position);
    if (!a) return false;
    a->confirmed_balance = parse_cents(io, text);
    a->changed = 1;
    return true;
}

bool set_account_date(RegisterData& reg, UserIo& io, DateContext& dates, const Clock& clock, int position,
                      std::string_view text) {
    if (!account_edit_allowed(reg, io, kAccConfirmedDate, position)) return false;
    AccountRecord* a = accounts(reg).at(position);
    if (!a) return false;
    bool error = false;
    // A parse error or a day of 0 or less ends the edit here with the record untouched and no
    // further message from this function.
    DayNumber day = parse_date(io, dates, clock, text, error);
    if (error || day <= 0) return false;
    // "TODAY" past 2028: the record's date word cannot hold it.
    if (!set_day_word(a->confirmed_date, day)) {
        io.error("Dates after " + std::to_string(kLastStoredYear) +
                 " cannot be stored in TELMIR.REG: the date of the confirmed balance was not changed.");
        return false;
    }
    a->changed = 1;
    return true;
}

bool set_account_flag(RegisterData& reg, UserIo& io, int column, int position, std::string_view text) {
    // Without this test, the choice below would treat any other column as the auto-confirm flag.
    if (column != kAccCashFlow && column != kAccAutoConfirm) return false;
    if (!account_edit_allowed(reg, io, column, position)) return false;
    AccountRecord* a = accounts(reg).at(position);
    if (!a) return false;
    const int flag = parse_yes_no(io, text);
    if (flag < 0) return false;
    (column == kAccCashFlow ? a->cash_flow : a->auto_confirm) = static_cast<int16_t>(flag);
    a->changed = 1;
    return true;
}

bool set_account_check_number(RegisterData& reg, int position, std::string_view text) {
    auto e = accounts(reg);
    AccountRecord* a = e.at(position);
    // Refuses the CASH account and unused positions without a message, as no UserIo is passed in.
    if (!a || !a->defined || position >= e.used) return false;
    a->last_check = parse_long(text);
    char buf[32];
    // The number is kept twice, as a value and as text right-justified in six columns: 123 is
    // stored as three spaces and "123". The copy is capped at six bytes to leave room for the
    // terminator.
    std::snprintf(buf, sizeof buf, "%6ld", static_cast<long>(a->last_check));
    std::memset(a->check_text, ' ', 6);
    std::memcpy(a->check_text, buf, std::min<size_t>(6, std::strlen(buf)));
    a->check_text[6] = '\0';
    a->changed = 1;
    return true;
}

bool insert_account(RegisterData& reg, UserIo& io, int position) {
    return insert_entry(accounts(reg), io, position,
                        "Inserting new account within special reserved accounts is not allowed.",
                        "Maximum number of accounts already used - \"Change Limits\" first.",
                        [&](int p) { init_account(reg, p); });
}

bool delete_account(RegisterData& reg, UserIo& io, int position) {
    return delete_entry(accounts(reg), io, position, "Deleting special reserved account is not allowed.",
                        "Deleting account which is in use is not allowed.", [&](int p) { init_account(reg, p); });
}

std::string account_cell_text(const RegisterData& reg, DateContext& dates, int column, int position) {
    auto e = accounts(reg);
    const int r = e.record(position);
    const bool named = position <= e.used && e.defined(position);
    // CASH shows its number, its name and fixed flag texts whatever its record holds, and its
    // balances, date and check number stay blank.
    const bool cash = named && position == e.used;
    const bool ordinary = named && !cash;
    const AccountRecord* a = e.at(position);
    switch (column) {
    case kAccNumber: return position <= e.used ? three_digits(position) : blanks(3);
    case kAccName: return named ? pad_or_cut(record_name(a->name), kNameLength) : blanks(kNameLength);
    case kAccConfirmedBalance: return ordinary ? format_cents(a->confirmed_balance, "$######.##") : blanks(10);
    case kAccConfirmedDate:
        if (!ordinary) return blanks(8);
        return pad_or_cut(format_date(dates, static_cast<DayNumber>(a->confirmed_date), 8), 8);
    case kAccCashFlow:
        return cash ? "No " : ordinary ? std::string(yes_no_text(a->cash_flow != 0)) : blanks(3);
    case kAccAutoConfirm:
        return cash ? "Yes" : ordinary ? std::string(yes_no_text(a->auto_confirm != 0)) : blanks(3);
    case kAccLastCheck: {
        if (!ordinary) return blanks(6);
        return right_justify(std::to_string(a->last_check), 6);
    }
    case kAccCurrentBalance:
        // current_balance is given the record number r, not the display position; the two differ
        // once accounts have been reordered.
        return ordinary ? format_cents(current_balance(reg, r), "$######.##") : blanks(10);
    default: return "";
    }
}

}  // namespace orvek
