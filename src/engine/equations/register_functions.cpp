// Register @functions: category, account, loan and savings figures read
// through the register layer, with the register_linked bookkeeping.
#include "equations/register_functions.h"

#include <algorithm>
#include <cstdio>

#include "equations/trace.h"
#include "forms/names.h"
#include "register/register_file.h"
#include "util/dates.h"

namespace orvek {

namespace {

// The register figures when TELMIR.REG was loaded; otherwise every search is empty.
RegisterData* loaded_register(const EvaluationContext& ctx) {
    return ctx.reg != nullptr && ctx.reg->register_loaded ? ctx.reg : nullptr;
}

// Called once a lookup succeeds. Plain mode changes nothing; Unregister clears the current cell's
// flag and the other modes set it. The cell becomes dirty only when the flag really changes, while
// the callback runs even if there is no current cell.
void register_item_found(EvaluationContext& ctx) {
    if (ctx.mode == EvaluationMode::Plain) return;
    if (Cell* cell = ctx.tax != nullptr ? cell_at(*ctx.tax, ctx.current_cell) : nullptr) {
        uint8_t linked = ctx.mode == EvaluationMode::Unregister ? 0 : 1;
        if (cell->rec.register_linked != linked) {
            cell->rec.register_linked = linked;
            cell->dirty = true;
        }
    }
    if (ctx.references.register_item) ctx.references.register_item(ctx);
}

// Lets a caller end with one return statement: the error flag is set and the value is 0. An empty
// message still fails the evaluation, just without reporting anything.
double fail(EvaluationContext& ctx, const std::string& message) {
    if (!message.empty()) report_evaluation_error(ctx, message);
    ctx.error = true;
    return 0.0;
}

RecordTable<CategoryRecord>& categories(RegisterData& reg, CategoryKind kind) {
    return kind == CategoryKind::Income ? reg.incomes : reg.expenses;
}

int categories_used(const RegisterData& reg, CategoryKind kind) {
    return kind == CategoryKind::Income ? reg.header.incomes_used : reg.header.expenses_used;
}

// Tax-year amount of a category record in dollars (0 for a record outside
// the table): single precision, as the register's programs hand it over,
// or to the cent with exact cents.
double tax_year_amount(const EvaluationContext& ctx, CategoryKind kind, int r) {
    // Dereferenced without a test, so a caller must hold a record number that came from a loaded
    // register, as category_by_name and find_tax_code_categories supply.
    const RegisterData& reg = *ctx.reg;
    const RecordTable<double>& amounts = kind == CategoryKind::Income ? reg.income_tax_year : reg.expense_tax_year;
    if (r < 1 || !amounts.valid(r)) return 0.0;
    // The round trip through float drops digits on large amounts: 1234567.89 becomes 1234567.875,
    // because floats of that size are 0.125 apart.
    return ctx.exact_cents ? amounts[r] : static_cast<double>(static_cast<float>(amounts[r]));
}

// An entry of a gathered list: expenses negative, incomes positive.
CategoryKind kind_of(int entry) { return entry < 0 ? CategoryKind::Expense : CategoryKind::Income; }
// Entry -7 is expense record 7 and entry 7 is income record 7. Record numbers start at 1, so 0 is
// free to mean "not found" and never needs a sign.
int record_of(int entry) { return entry < 0 ? -entry : entry; }

bool names_match(std::string_view record, std::string_view wanted) {
    // The first letters first: most names differ there.
    if (!record.empty() && !wanted.empty() && ascii_upper(record[0]) != ascii_upper(wanted[0])) return false;
    return same_name(record, wanted);
}

// A blank name never matches, so a blank argument cannot pick a blank record.
bool blank(std::string_view name) { return trim_blanks(name).empty(); }

std::string tax_code_of(const CategoryRecord& rec) {
    // The scan is bounded by the field size, so a code without a terminator cannot run past the
    // field; at most the size less one characters are taken.
    size_t n = 0;
    while (n + 1 < sizeof rec.tax_code && rec.tax_code[n] != 0) ++n;
    std::string code(rec.tax_code, n);
    // Only one slash goes: "/A12" compares as "A12", "//A12" as "/A12".
    if (!code.empty() && code[0] == '/') code.erase(0, 1);
    return code;
}

// A tax-year amount read from these entries, for the trace.
void trace_tax_year(EvaluationContext& ctx, std::vector<int> entries) {
    if (ctx.trace == nullptr) return;
    TracedCategories found;
    found.basis = 'T';
    for (int m = 1; m <= 12; ++m) found.months[m] = true;
    // Must come before the move below, which leaves the size of entries unspecified. The signs are
    // all 1, since the kind is already carried by the sign of each entry.
    found.signs.assign(entries.size(), 1);
    found.entries = std::move(entries);
    ctx.trace->categories(found);
}

double income_or_expense(EvaluationContext& ctx, CategoryKind kind, std::string arguments) {
    std::string name;
    // A missing argument and an unknown name both give 0 here and share the message below.
    int r = scan_argument(ctx, arguments, name) ? category_by_name(ctx, kind, name) : 0;
    if (r > 0) {
        trace_tax_year(ctx, {kind == CategoryKind::Income ? r : -r});
        return tax_year_amount(ctx, kind, r);
    }
    return fail(ctx, std::string(kind == CategoryKind::Income ? "Could not find @income category: "
                                                              : "Could not find @expense category: ") +
                         name);
}

double balance(EvaluationContext& ctx, std::string arguments) {
    std::string name;
    if (!scan_argument(ctx, arguments, name)) return fail(ctx, "@balance function must have one argument - account name.");
    RegisterData* reg = loaded_register(ctx);
    if (reg == nullptr || blank(name)) return fail(ctx, "");
    const RegisterHeader& h = reg->header;
    // Records count from 1, and the bound is the smaller of the header's limit and the table's
    // last index, so the header cannot lead the search outside the table.
    const int last = std::min(h.account_limit, reg->accounts.count - 1);
    auto named = [&](int r) { return reg->accounts[r].defined && names_match(record_name(reg->accounts[r].name), name); };
    int found = 0;
    for (int r = 1; r <= last && found == 0; ++r)
        if (named(r)) found = r;
    if (found == 0) return fail(ctx, "");  // no account of that name: no message
    // The account in the last used position is the cash account. It is recognised by position, not
    // by name, and before the search for duplicates.
    if (found == account_at_position(*reg, h.accounts_used)) return fail(ctx, "CASH account has no balance.");
    // Looks for a second account of the same name after the first match, because a balance taken
    // from either one would be arbitrary.
    for (int r = found + 1; r <= std::min(h.accounts_used - 1, last); ++r)
        if (named(r)) return fail(ctx, "Non-unique account name: " + name);
    // Placed after every failure exit, so a name that is unknown, ambiguous or the cash account
    // does not mark the cell as linked.
    register_item_found(ctx);
    if (ctx.trace) ctx.trace->account(found);
    // The balance is kept in cents: 12345 is returned as 123.45.
    return current_balance(*reg, found) / 100.0;
}

// The third argument of @category: items joined by "+" and "-", gathered
// as signed entries with their signs. Returns false with t (the name not
// found, or what was not read yet) when it fails.
bool read_category_list(EvaluationContext& ctx, std::string list, std::vector<int>& entries, std::vector<int>& signs,
                        std::string& t) {
    ScannedOperand item;
    // Operator read after the previous item, which decides the sign of the next one. In "Rent -
    // Food" the '-' arrives with Rent and is applied to Food.
    char previous = kNoOperator;
    // The cap is tested before an item is read, so once the list is full the reading stops and
    // what has been gathered is used.
    while (static_cast<int>(entries.size()) < kMaxListedCategories && scan_operand(ctx, list, item)) {
        int sign = previous == '-' ? -1 : 1;
        previous = item.op;
        std::string text = item.text;
        // A leading minus combines with the operator before the item: after '-', the text "-Food"
        // counts as plus again.
        if (!text.empty() && text[0] == '-') {
            sign = -sign;
            text.erase(0, 1);
        }
        if (item.group) {
            report_evaluation_error(ctx, "Third argument: '" + item.text + "' to @category is too complex.");
            t = list;
            return false;
        }
        if (!text.empty() && text[0] == '\\') {
            find_tax_code_categories(ctx, std::string_view(text).substr(1), entries);
            // One code can add several entries or none. Growing signs to the same length gives
            // just the new entries this sign and keeps the two lists parallel, which the summing
            // in category relies on.
            signs.resize(entries.size(), sign);
            continue;  // the operator after a tax code is not examined
        }
        int entry = 0;
        if (text.find('@') != std::string::npos) {
            std::string upper = upper_ascii(text);
            CategoryKind kind = CategoryKind::Income;
            if (upper.find("@INC") == std::string::npos) {
                if (upper.find("@EXP") == std::string::npos) {
                    report_evaluation_error(ctx, "Third argument: '" + item.text + "' to @category is too complex: ");
                    t = list;
                    return false;
                }
                kind = CategoryKind::Expense;
            }
            // Reduced to its argument list, as a function operand is.
            std::string name(trim_right(text));
            // "@INCOME(Wages)" loses its closing parenthesis here, then everything through the
            // opening one, leaving "Wages". Without an opening parenthesis the name becomes empty,
            // which category_by_name never matches.
            if (!name.empty() && name.back() == ')') name.pop_back();
            size_t open = name.find('(');
            name.erase(0, open == std::string::npos ? name.size() : open + 1);
            name = std::string(trim_blanks(name));
            int r = category_by_name(ctx, kind, name);
            if (r == 0) {
                t = name;
                return false;
            }
            entry = kind == CategoryKind::Income ? r : -r;
        } else if (!text.empty()) {
            // Income first here, the reverse of bare names in equations.
            int r = category_by_name(ctx, CategoryKind::Income, text);
            if (r > 0) {
                entry = r;
            } else if ((r = category_by_name(ctx, CategoryKind::Expense, text)) > 0) {
                entry = -r;
            } else {
                t = text;
                return false;
            }
        } else {
            continue;  // an empty item adds nothing
        }
        entries.push_back(entry);
        signs.push_back(sign);
        // Tested after the entry is stored, so a failure here leaves entries non-empty and
        // category words its message accordingly.
        if (item.op != kNoOperator && item.op != '+' && item.op != '-') {
            report_evaluation_error(ctx, "Third argument to @category: '" + item.text +
                                             "'contains operator other than '+' or '-'");
            t = list;
            return false;
        }
    }
    return true;
}

// Each scan_argument call takes the next argument from the same string, so the calls must stay in
// the order basis, months, names.
double category(EvaluationContext& ctx, std::string arguments) {
    std::string kind, months, names;
    if (!scan_argument(ctx, arguments, kind)) return fail(ctx, "");
    // c_str() makes the first character of an empty argument a zero byte, which fails the letter
    // test below instead of reading outside the string.
    char letter = ascii_upper(std::string(trim_left(kind)).c_str()[0]);
    if (letter != 'A' && letter != 'B' && letter != 'D' && letter != 'M')
        return fail(ctx, "First argument to @category must be 'Actual', 'Budget', 'Difference' or 'Mixed'.");
    if (!scan_argument(ctx, arguments, months)) return fail(ctx, "Second argument to @category must be month range.");
    bool chosen[13] = {};  // private: the actual-month choice is not touched
    // A true result means the month list was not understood.
    if (parse_month_list(months, chosen)) return fail(ctx, "Invalid month range to @category function: " + months);
    if (!scan_argument(ctx, arguments, names)) return fail(ctx, "Third argument to @category must be category name(s).");
    std::vector<int> entries, signs;
    std::string t;
    if (!read_category_list(ctx, names, entries, signs, t)) {
        // No entries means nothing had been gathered when the list failed; otherwise an earlier
        // item was good and a later one is to blame.
        if (entries.empty()) return fail(ctx, "Third argument to @category: '" + t + "' must be a category name.");
        return fail(ctx, "Third argument to @category: '" + t + "' contains invalid category name: ");
    }
    RegisterData* reg = loaded_register(ctx);
    // Reached without a register when the list holds only tax codes, which match nothing. A
    // category name would already have failed, so the result here is 0 without an error.
    if (reg == nullptr) return 0.0;  // nothing can have been gathered
    if (ctx.trace) {
        TracedCategories found;
        found.basis = letter;
        std::copy(std::begin(chosen), std::end(chosen), std::begin(found.months));
        found.entries = entries;
        found.signs = signs;
        ctx.trace->categories(found);
    }
    double cents = 0.0;  // whole cents: exact in double precision
    for (size_t k = 0; k < entries.size(); ++k) {
        RecordTable<CategoryRecord>& table = categories(*reg, kind_of(entries[k]));
        int r = record_of(entries[k]);
        if (!table.valid(r)) continue;
        const CategoryRecord& rec = table[r];
        for (int m = 1; m <= 12; ++m) {
            if (!chosen[m]) continue;
            // Only the written sign affects the total; the entry's own sign merely picks the
            // table. With entries {5, -3} and signs {1, -1}, 250000 cents of income less 100000 of
            // expense gives 150000, returned as 1500.
            cents += signs[k] * category_month_cents(*reg, rec, letter, m);
        }
    }
    return cents / 100.0;
}

// First day of the register's year: January, or the month after the
// fiscal year's last month in the calendar year before (a fiscal year is
// named by the year it ends in).
int register_year_start(const RegisterHeader& h) {
    // With last month 6 and register year 2024 the year starts on 1 July 2023. Values outside 1 to
    // 11, including 12, mean a calendar year, so f + 1 never exceeds 12.
    int f = h.fiscal_last_month;
    if (f < 1 || f > 11) return to_day_number(h.register_year, 1, 1);
    return to_day_number(h.register_year - 1, f + 1, 1);
}

// A date typed as an argument. The parser works on its own copy of the date
// order, so that what was typed elsewhere does not fill in missing parts,
// and today comes from the context, never from the clock.
bool read_date(const EvaluationContext& ctx, const RegisterData& reg, std::string_view text, int& date) {
    // Only this test for a blank or TODAY is limited to 20 characters; the parser below receives
    // the whole text.
    std::string typed(trim_blanks(text.substr(0, std::min<size_t>(text.size(), 20))));
    if (typed.empty() || agrees_over_shorter(typed, "TODAY")) {
        date = ctx.today;
        return true;
    }
    DateContext dates = ctx.dates != nullptr ? *ctx.dates : DateContext{};
    dates.register_year = reg.header.register_year;
    dates.fiscal_offset = reg.header.fiscal_last_month;
    dates.last_year = 0;
    int month = ctx.today > 0 ? from_day_number(static_cast<DayNumber>(ctx.today)).month : 0;
    dates.last_month = month >= 1 && month <= 12 ? month : 1;  // a lone day number is in today's month
    const Clock unused_clock;  // both of the parser's clock reads are answered above
    ParsedDate parsed = parse_date(dates, unused_clock, text);
    // The caller's date is written only on success.
    if (parsed.error || parsed.day <= 0) return false;
    date = parsed.day;
    return true;
}

// Serves four functions through two choices: loan or savings, and balance on a date or interest
// for a year. Both need a loaded register, and unlike the other lookups its absence is reported.
double loan_or_savings(EvaluationContext& ctx, SpecialFunction code, std::string arguments) {
    RegisterData* reg = loaded_register(ctx);
    if (reg == nullptr)
        return fail(ctx, "TELMIR.REG file must be read before referencing loans or savings accounts.");
    const bool loan = code == SpecialFunction::LoanBalance || code == SpecialFunction::LoanInterest;
    const bool of_balance = code == SpecialFunction::LoanBalance || code == SpecialFunction::SavingsBalance;
    const LoanKind kind = loan ? LoanKind::Loan : LoanKind::Savings;
    // Default when no date is given: today for a balance, the first day of the register's year for
    // interest.
    int date = of_balance ? ctx.today : register_year_start(reg->header);

    std::string name;
    if (!scan_argument(ctx, arguments, name))
        return fail(ctx, "First argument to loan/savings special function must be name.");
    name = std::string(trim_blanks(name));
    int i = find_loan_savings(*reg, name, kind);
    if (i == 0) return fail(ctx, "Could not find loan/savings: " + name);
    std::string when;
    // A missing date is no error, since the test stops before read_date and the default stays. A
    // date that is read but blank means today, for interest as well.
    if (scan_argument(ctx, arguments, when) && !read_date(ctx, *reg, when, date))
        return fail(ctx, "Invalid date in @(loan/savings function): " + when);
    register_item_found(ctx);
    if (ctx.trace) ctx.trace->loan(kind == LoanKind::Savings, i, date);
    return of_balance ? balance_at(*reg, kind, i, date) : interest_for_year(*reg, kind, i, date);
}

}  // namespace

// Returns the record number, or 0 when the register is not loaded, the name is blank or nothing
// matches. The search goes by position, not record number, so of two equal names the one in the
// earlier position wins.
int category_by_name(EvaluationContext& ctx, CategoryKind kind, std::string_view name) {
    RegisterData* reg = loaded_register(ctx);
    if (reg == nullptr || blank(name)) return 0;
    RecordTable<CategoryRecord>& table = categories(*reg, kind);
    const int used = std::min(categories_used(*reg, kind), table.count - 1);
    for (int p = 1; p <= used; ++p) {
        int r = kind == CategoryKind::Income ? income_at_position(*reg, p) : expense_at_position(*reg, p);
        // A position may have no record or an undefined one; it is skipped and the search goes on.
        if (r == 0 || !table[r].defined) continue;
        if (names_match(record_name(table[r].name), name)) {
            // The cell is marked as soon as a name matches, even if the function using it fails
            // later, for example on the next item of a @category list.
            register_item_found(ctx);
            return r;
        }
    }
    return 0;
}

// Appends to the list without clearing it, expenses before incomes and each in record order.
// Entries already present count towards the maximum.
void find_tax_code_categories(EvaluationContext& ctx, std::string_view code, std::vector<int>& list) {
    bool overflow = false;
    if (RegisterData* reg = loaded_register(ctx)) {
        for (CategoryKind kind : {CategoryKind::Expense, CategoryKind::Income}) {
            RecordTable<CategoryRecord>& table = categories(*reg, kind);
            const int last = std::min(categories_used(*reg, kind), table.count - 1);
            for (int r = 1; r <= last; ++r) {
                if (!table[r].defined || !same_name(tax_code_of(table[r]), code)) continue;
                // The scan continues after the list is full, but the flag makes it a single
                // message however many matches are left out. The entries that fitted stay usable
                // and no error is set.
                if (static_cast<int>(list.size()) >= kMaxListedCategories)
                    overflow = true;
                else
                    list.push_back(kind == CategoryKind::Income ? r : -r);
            }
        }
    }
    register_item_found(ctx);  // whether or not anything matched
    if (overflow) {
        char text[120];
        // The code is a string_view and need not end in a zero byte, so its length is passed as
        // the precision.
        std::snprintf(text, sizeof text, "Too many categories match tax code \"%.*s\". Maximum is %d.",
                      static_cast<int>(std::min<size_t>(code.size(), 80)), code.data(), kMaxListedCategories);
        report_evaluation_error(ctx, text);
    }
}

// The arguments are taken by value because reading them uses up the string. A code not handled
// here fails silently with 0.
double evaluate_register_function(EvaluationContext& ctx, SpecialFunction code, std::string arguments) {
    switch (code) {
        case SpecialFunction::Category: return category(ctx, std::move(arguments));
        case SpecialFunction::Income: return income_or_expense(ctx, CategoryKind::Income, std::move(arguments));
        case SpecialFunction::Expense: return income_or_expense(ctx, CategoryKind::Expense, std::move(arguments));
        case SpecialFunction::Balance: return balance(ctx, std::move(arguments));
        case SpecialFunction::LoanBalance:
        case SpecialFunction::LoanInterest:
        case SpecialFunction::SavingsBalance:
        case SpecialFunction::SavingsInterest: return loan_or_savings(ctx, code, std::move(arguments));
        default: return fail(ctx, "");
    }
}

// Expects an upper-case basis and a month from 1 to 12. Any letter other than A, B or D is treated
// as mixed.
double category_month_cents(const RegisterData& reg, const CategoryRecord& rec, char basis, int m) {
    switch (basis) {
        case 'A': return rec.actual[m];
        case 'B': return rec.budget[m];
        // Budget less actual: 50000 budgeted and 42000 actual give 8000, and overspending gives a
        // negative figure. The cast makes the subtraction run in double precision.
        case 'D': return static_cast<double>(rec.budget[m]) - rec.actual[m];
        // Mixed takes the actual figure for months the register marks as actual and the budget for
        // the rest.
        default: return reg.months.actual[m] ? rec.actual[m] : rec.budget[m];
    }
}

// A code that matches nothing gives 0 without an error. The trace is opened before the search and
// closed with the sum, so the entries are recorded between the two.
double tax_code_sum(EvaluationContext& ctx, std::string_view code) {
    if (ctx.trace) ctx.trace->open(TraceFunction::TaxCode, code);
    std::vector<int> list;
    find_tax_code_categories(ctx, code, list);
    double sum = 0.0;
    // Expenses and incomes are both added as stored; the entry's sign selects the table and does
    // not negate the amount.
    for (int entry : list) sum += tax_year_amount(ctx, kind_of(entry), record_of(entry));
    if (ctx.trace) {
        trace_tax_year(ctx, list);
        ctx.trace->close(sum);
    }
    return sum;
}

// Tries expenses first, then incomes. False leaves value untouched and reports nothing, so the
// caller can decide what an unknown name means.
bool bare_category_value(EvaluationContext& ctx, std::string_view name, double& value) {
    auto traced = [&](int entry) {
        if (ctx.trace == nullptr) return;
        ctx.trace->open(TraceFunction::BareCategory, name);
        trace_tax_year(ctx, {entry});
        ctx.trace->close(value);
    };
    if (int r = category_by_name(ctx, CategoryKind::Expense, name)) {
        // The second lookup serves only the warning and is skipped when reporting is off; the
        // expense is used either way.
        if (ctx.report && category_by_name(ctx, CategoryKind::Income, name) > 0)
            report_evaluation_error(ctx, "'" + std::string(name) +
                                             "' is ambiguous - assumed to be expense category but could be income.");
        // Must be set before traced is called, since the lambda holds value by reference and
        // closes the trace with it.
        value = tax_year_amount(ctx, CategoryKind::Expense, r);
        traced(-r);
        return true;
    }
    if (int r = category_by_name(ctx, CategoryKind::Income, name)) {
        value = tax_year_amount(ctx, CategoryKind::Income, r);
        traced(r);
        return true;
    }
    return false;
}

}  // namespace orvek
