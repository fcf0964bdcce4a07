/*
 * Decides which months count with actual amounts and sums the categories accordingly. A typed list
 * is split into tokens, checked, and only then turned into twelve flags; the category sums read
 * those flags, so they have to be computed again after a new list is accepted. A separate function
 * proposes a default list as text.
 */
#include "register/months.h"

#include <vector>

#include "register/register_file.h"
#include "util/amounts.h"
#include "util/dates.h"
#include "util/text.h"

namespace orvek {

namespace {

constexpr int kMaxMonthTokens = 12;
constexpr int kMaxTokenLength = 10;

bool is_separator(char c) { return c == ',' || c == '+' || c == ':'; }

// Month 1..12 of a token, or 0.
int token_month(const std::string& token) {
    if (is_numeric_text(token)) {
        int32_t v = parse_long(token);
        return v >= 1 && v <= 12 ? v : 0;
    }
    for (int m = 1; m <= 12; ++m) {
        if (prefix_match(token, month_short_name(m))) return m;
    }
    return 0;
}

}  // namespace

bool parse_month_list(std::string_view text, bool (&flags)[13], std::string* bad_token) {
    struct Token {
        int month;
        bool range;  // followed by ":"
    };
    std::vector<Token> tokens;
    size_t start = 0;
    // Reading stops after twelve months, and whatever follows is neither used nor checked. Empty
    // tokens are skipped, so "Jan,,Mar" and a trailing comma are accepted.
    while (start <= text.size() && static_cast<int>(tokens.size()) < kMaxMonthTokens) {
        size_t end = start;
        while (end < text.size() && !is_separator(text[end])) ++end;
        std::string token = trim(text.substr(start, std::min<size_t>(end - start, kMaxTokenLength)));
        bool range = end < text.size() && text[end] == ':';
        if (!token.empty()) {
            int m = token_month(token);
            if (m == 0) {
                if (bad_token) *bad_token = token;
                return true;
            }
            tokens.push_back({m, range});
        }
        start = end + 1;
    }
    // Reached only when no token was refused, which is what keeps the old flags on an error. An
    // empty text gets here too and clears all twelve.
    for (int m = 1; m <= 12; ++m) flags[m] = false;
    for (size_t k = 0; k < tokens.size(); ++k) {
        // "Jan:Mar,Jun" sets 1, 3 and 6 here and the range loop adds 2. A colon with no month
        // after it leaves a single month.
        flags[tokens[k].month] = true;
        // A range never wraps round the year end: Nov:Feb is November and February.
        if (tokens[k].range && k + 1 < tokens.size()) {
            for (int m = tokens[k].month; m <= tokens[k + 1].month; ++m) flags[m] = true;
        }
    }
    return false;
}

bool parse_month_list(RegisterData& reg, std::string_view text, bool report) {
    std::string bad;
    bool error = parse_month_list(text, reg.months.actual, &bad);
    if (error && report) register_message(reg, RegisterMessage::Error, "Can't interpret month: " + bad);
    return error;
}

void compute_tax_year_amounts(RegisterData& reg) {
    auto fill = [&](RecordTable<CategoryRecord>& table, RecordTable<double>& amounts, int used) {
        for (int p = 1; p <= used; ++p) {
            // Slot p holds in display_order the record shown at position p, so this visits the
            // records in use whatever their order; amounts of other records stay as they were.
            int r = table.valid(p) ? table[p].display_order : 0;
            if (r < 1 || !table.valid(r) || !amounts.valid(r)) continue;
            int64_t sum = 0;
            for (int m = 1; m <= 12; ++m) sum += reg.months.actual[m] ? table[r].actual[m] : table[r].budget[m];
            amounts[r] = static_cast<double>(sum) / 100.0;
        }
    };
    fill(reg.incomes, reg.income_tax_year, reg.header.incomes_used);
    fill(reg.expenses, reg.expense_tax_year, reg.header.expenses_used);
}

std::string default_months_with_actual(int register_year, int fiscal_offset, int year, int month) {
    std::string text;
    auto append = [&text](int a, int b) {
        if (b < a) return;
        if (!text.empty()) text += ",";
        text += month_full_name(a);
        if (b > a) {
            text += ":";
            text += month_full_name(b);
        }
    };
    if (register_year < year) {
        append(1, 12);
        return text;
    }
    int m = month - 1;  // the last complete month
    int f = fiscal_offset;
    if (f == 0) {
        // In January m is 0, append writes nothing and the text stays empty.
        append(1, m);
    } else {
        if (m == 0) m = 12;
        if (f < m) {
            append(f + 1, m);
        } else {
            // Offset 6 in March: m is 2, giving July to December, then January to February. They
            // are two runs because the list parser does not wrap a range round the year end.
            append(f + 1, 12);
            append(1, m);
        }
    }
    return text;
}

}  // namespace orvek
