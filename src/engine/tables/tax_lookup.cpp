#include <cmath>
#include <cstdio>

#include "forms/names.h"
#include "tables/tax_table.h"
#include "util/exact_amounts.h"

namespace orvek {

namespace {

const TaxTable* table_at(const TaxFile& tf, int t) {
    if (t < 1 || t > table_count(tf) || t > kMaxTables) return nullptr;
    return &tf.tables[t];
}

void show_table_message(const TaxFile& tf, int t, std::string_view text, const MessageSink& show) {
    if (show) show(table_message_text(tf, t, text));
}

}  // namespace

TableRows bracket_rows(const TaxTable& table, double x) {
    int rows = table.rows < 0 ? 0 : (table.rows > kTableRows ? kTableRows : table.rows);
    // Rows are 1-based here: taxable[k - 1] is row k.
    int k = 1;
    while (k <= rows && table.taxable[k - 1] < x) ++k;
    if (k > kTableRows) k = kTableRows;  // a highest beyond the last row: stay inside the table
    int j = k;
    while (j >= 1 && table.taxable[j - 1] > x) --j;
    return {j, k};
}

int find_tax_table(const TaxFile& tf, std::string_view name) {
    int count = table_count(tf) < kMaxTables ? table_count(tf) : kMaxTables;
    for (int t = 1; t <= count; ++t)
        if (same_name(tf.tables[t].name, name)) return t;
    return 0;
}

std::string table_message_text(const TaxFile& tf, int t, std::string_view text) {
    const TaxTable* table = table_at(tf, t);
    std::string head = "Tax table: " + (table ? table->name : std::string());
    head.resize(31, ' ');
    head.append(text);
    return head;
}

namespace {

// Where x falls: the rows k (the first whose taxable amount is x or more)
// and j (the last up to k whose taxable amount is x or less), 1-based; 0
// after the message when x is out of range or below every row. less(a, b)
// compares two figures, x being -1 and the table's figures their row (the
// lowest 0, the highest kTableRows + 1).
template <typename Less>
int find_rows(const TaxFile& tf, int t, const TaxTable& table, double x, const Less& less, int& j,
              const MessageSink& show) {
    constexpr int kX = -1, kLowest = 0, kHighest = kTableRows + 1;
    if (less(kX, kLowest) || less(kHighest, kX)) {
        char amount[64];
        std::snprintf(amount, sizeof amount, "%8.0f", x);
        std::string text = amount;
        if (text.size() > 8) text = "********";
        show_table_message(tf, t, "lookup out of range: " + text, show);
        return 0;
    }
    int rows = table.rows < 0 ? 0 : (table.rows > kTableRows ? kTableRows : table.rows);
    // Rows are 1-based here: taxable[k - 1] is row k.
    int k = 1;
    while (k <= rows && less(k, kX)) ++k;
    if (k > kTableRows) k = kTableRows;  // a highest beyond the last row: stay inside the table
    j = k;
    while (j >= 1 && less(kX, j)) --j;
    if (j < 1) {
        show_table_message(tf, t, "Bad table lookup.", show);
        return 0;
    }
    return k;
}

// A figure of the table as the cents it stands for, in millionths; false
// beyond what millionths can hold.
bool entry_millionths(float f, int64_t& m) {
    if (!to_millionths(f, m)) return false;
    m = round_millionths(m, kMillionthsPerCent) * kMillionthsPerCent;
    return true;
}

// The exact lookup: false (nothing shown) when the table or x lies beyond
// millionths and the lookup in double precision must do.
bool lookup_millionths(const TaxFile& tf, int t, const TaxTable& table, double x, bool& error,
                       const MessageSink& show, int64_t& result) {
    int64_t figures[kTableRows + 2], taxes[kTableRows], at = 0;
    if (!to_millionths(x, at) || !entry_millionths(table.lowest, figures[0]) ||
        !entry_millionths(table.highest, figures[kTableRows + 1]))
        return false;
    for (int r = 0; r < kTableRows; ++r)
        if (!entry_millionths(table.taxable[r], figures[r + 1]) || !entry_millionths(table.taxes[r], taxes[r]))
            return false;
    auto figure = [&](int i) { return i < 0 ? at : figures[i]; };
    auto less = [&](int a, int b) { return figure(a) < figure(b); };
    int j = 0;
    const int k = find_rows(tf, t, table, x, less, j, show);
    result = 0;
    if (k == 0) {
        error = true;
        return true;
    }
    if (j == k) {
        result = taxes[k - 1];
        return true;
    }
    // taxes[j] + (taxes[k] - taxes[j]) * (x - taxable[j]) / (taxable[k] - taxable[j]),
    // the quotient rounded to millionths, halves away from zero.
    const __int128 num = static_cast<__int128>(taxes[k - 1] - taxes[j - 1]) * (at - figures[j]);
    const __int128 den = figures[k] - figures[j];
    __int128 q = num / den;
    const __int128 r = num % den;
    if (2 * (r < 0 ? -r : r) >= den) q += num < 0 ? -1 : 1;
    result = taxes[j - 1] + static_cast<int64_t>(q);
    return true;
}

double lookup_double(const TaxFile& tf, int t, const TaxTable& table, double x, bool& error, const MessageSink& show) {
    auto figure = [&](int i) -> double {
        if (i < 0) return x;
        if (i == 0) return table.lowest;
        if (i == kTableRows + 1) return table.highest;
        return table.taxable[i - 1];
    };
    auto less = [&](int a, int b) { return figure(a) < figure(b); };
    int j = 0;
    const int k = find_rows(tf, t, table, x, less, j, show);
    if (k == 0) {
        error = true;
        return 0.0;
    }
    double tj = table.taxes[j - 1], tk = table.taxes[k - 1];
    if (j == k) return tk;
    double aj = table.taxable[j - 1], ak = table.taxable[k - 1];
    return tj + (tk - tj) * (x - aj) / (ak - aj);
}

}  // namespace

double table_lookup(const TaxFile& tf, int t, double x, bool& error, const MessageSink& show, bool exact) {
    const TaxTable* table = table_at(tf, t);
    if (table == nullptr) {
        error = true;
        return 0.0;
    }
    int64_t m = 0;
    if (exact && lookup_millionths(tf, t, *table, x, error, show, m)) return static_cast<double>(m) / 1e6;
    return lookup_double(tf, t, *table, x, error, show);
}

double lookup_taxes(const TaxFile& tf, int t, double x, bool& error, const MessageSink& show, bool exact) {
    const TaxTable* table = table_at(tf, t);
    int64_t m = 0;
    if (exact && table != nullptr && lookup_millionths(tf, t, *table, x, error, show, m))
        return static_cast<double>(round_millionths(m, kMillionthsPerCent)) / 100.0;
    double v = table_lookup(tf, t, x, error, show);
    v += v >= 0 ? 0.005 : -0.005;
    return std::trunc(v * 100.0) / 100.0;
}

double lookup_bracket(const TaxFile& tf, int t, double x, bool& error, const MessageSink& show, bool exact) {
    const TaxTable* table = table_at(tf, t);
    int64_t a = 0, b = 0;
    if (exact && table != nullptr && lookup_millionths(tf, t, *table, x, error, show, a)) {
        if (a == 0 || error) return 0.0;
        // x - 1 as a decimal: the dollar below x's own. Within millionths
        // when x is (but at the very edge, where double precision does).
        if (!lookup_millionths(tf, t, *table, exact_decimal(x) - 1.0, error, show, b))
            b = static_cast<int64_t>(table_lookup(tf, t, x - 1.0, error, show) * 1e6);
        if (error) return 0.0;
        return static_cast<double>(a - b) / 1e4;
    }
    double a_double = table_lookup(tf, t, x, error, show);
    if (a_double == 0.0 || error) return 0.0;
    double b_double = table_lookup(tf, t, x - 1.0, error, show);
    if (error) return 0.0;
    return (a_double - b_double) * 100.0;
}

}  // namespace orvek
