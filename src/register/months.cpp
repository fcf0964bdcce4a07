/*
 * Turns a typed month list such as "1:3,6" into twelve flags and uses them to build each
 * category's tax-year amount. A flagged month counts with its actual amount, the others with the
 * budget. The flags in reg.months.actual link the two halves: parsing writes them and
 * compute_tax_year_amounts reads them, so the sums have to be computed again after the list
 * changes. choose_actual_months repeats asking, parsing and confirming until the user agrees or
 * cancels.
 */
#include "register/months.h"

#include <vector>

#include "register/register_file.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"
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
    // Months are tried in calendar order, so a token that matches several gives the earliest.
    for (int m = 1; m <= 12; ++m) {
        if (prefix_match(token, month_short_name(m))) return m;
    }
    return 0;
}

}  // namespace

// True means failure. The flags are cleared only after the whole list has been read, so a bad
// token leaves them as they were. An empty list is no error and clears all twelve; flags[0] is
// never written.
bool parse_month_list(std::string_view text, bool (&flags)[13], std::string* bad_token) {
    struct Token {
        int month;
        bool range;  // followed by ":"
    };
    std::vector<Token> tokens;
    size_t start = 0;
    // start may equal the text's size, after a closing separator or for empty text; that pass
    // finds an empty token, which is dropped. Reading stops at twelve tokens.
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
    for (int m = 1; m <= 12; ++m) flags[m] = false;
    // "1:3,6" gives tokens 1 (range), 3 and 6, which set months 1, 2, 3 and 6. A colon with no
    // month after it, as in "5:", sets just that month.
    for (size_t k = 0; k < tokens.size(); ++k) {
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
    auto fill = [&](RecordTable<CategoryRecord>& table, RecordTable<float>& amounts, int used) {
        for (int p = 1; p <= used; ++p) {
            // p is a place in the display order and r the record shown there; the sum is stored
            // under r. Places without a valid record are skipped and their amounts stay untouched.
            int r = table.valid(p) ? table[p].display_order : 0;
            if (r < 1 || !table.valid(r) || !amounts.valid(r)) continue;
            int64_t sum = 0;
            for (int m = 1; m <= 12; ++m) sum += reg.months.actual[m] ? table[r].actual[m] : table[r].budget[m];
            // Summing in whole hundredths keeps the total exact until this division: 12345 becomes
            // 123.45.
            amounts[r] = static_cast<float>(static_cast<double>(sum) / 100.0);
        }
    };
    fill(reg.incomes, reg.income_tax_year, reg.header.incomes_used);
    fill(reg.expenses, reg.expense_tax_year, reg.header.expenses_used);
}

void draw_month_confirmation(Ui& ui, const bool (&actual)[13]) {
    clear_screen(ui);
    uint8_t normal = role_attr(ui, kRoleBackground);
    std::string_view title = " Actual vs. Budget category amounts for Tax calculation/projection ";
    put_str(ui, 1, (kScreenCols - static_cast<int>(title.size())) / 2 + 1, role_attr(ui, kRoleHighlight), title);
    put_str(ui, 3, 21, normal, "Month");
    put_str(ui, 3, 38, normal, "ACTUAL");
    put_str(ui, 3, 53, normal, "BUDGET");
    for (int m = 1; m <= 12; ++m) {
        put_str(ui, 3 + m, 20, normal, month_full_name(m));
        put_str(ui, 3 + m, actual[m] ? 38 : 53, normal, "- * -");
    }
}

bool choose_actual_months(RegisterData& reg, Ui& ui) {
    for (;;) {
        AskString ask;
        ask.prompt = "Months with ACTUAL category amts: ";
        ask.max_length = 50;
        ask.help = "Budget amounts will be used to supplement actual amounts to estimate taxes.";
        std::string text = reg.months.months_with_actual;
        if (!ask_string(ui, ask, text)) return false;
        // Stored before parsing, so after a bad month or a No the prompt comes back with the text
        // just typed.
        reg.months.months_with_actual = text;
        std::string bad;
        if (parse_month_list(text, reg.months.actual, &bad)) {
            std::string message = "Can't interpret month: " + bad;
            if (reg.hooks.message || reg.ui) {
                register_message(reg, RegisterMessage::Error, message);
            } else {
                error_box(ui, message);
            }
            continue;
        }
        draw_month_confirmation(ui, reg.months.actual);
        if (yes_no_box(ui, kYesDefault, "Are these correct?", 0)) return true;
    }
}

}  // namespace orvek
