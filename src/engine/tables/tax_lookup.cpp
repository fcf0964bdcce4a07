#include <cmath>
#include <cstdio>

#include "forms/names.h"
#include "tables/tax_table.h"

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

double table_lookup(const TaxFile& tf, int t, double x, bool& error, const MessageSink& show) {
    const TaxTable* table = table_at(tf, t);
    if (table == nullptr) {
        error = true;
        return 0.0;
    }
    if (x < table->lowest || x > table->highest) {
        char amount[64];
        std::snprintf(amount, sizeof amount, "%8.0f", x);
        std::string text = amount;
        if (text.size() > 8) text = "********";
        show_table_message(tf, t, "lookup out of range: " + text, show);
        error = true;
        return 0.0;
    }
    const auto [j, k] = bracket_rows(*table, x);
    if (j < 1) {
        show_table_message(tf, t, "Bad table lookup.", show);
        error = true;
        return 0.0;
    }
    double tj = table->taxes[j - 1], tk = table->taxes[k - 1];
    if (j == k) return tk;
    double aj = table->taxable[j - 1], ak = table->taxable[k - 1];
    return tj + (tk - tj) * (x - aj) / (ak - aj);
}

double lookup_taxes(const TaxFile& tf, int t, double x, bool& error, const MessageSink& show) {
    double v = table_lookup(tf, t, x, error, show);
    v += v >= 0 ? 0.005 : -0.005;
    return std::trunc(v * 100.0) / 100.0;
}

double lookup_bracket(const TaxFile& tf, int t, double x, bool& error, const MessageSink& show) {
    double a = table_lookup(tf, t, x, error, show);
    if (a == 0.0 || error) return 0.0;
    double b = table_lookup(tf, t, x - 1.0, error, show);
    if (error) return 0.0;
    return (a - b) * 100.0;
}

}  // namespace orvek
