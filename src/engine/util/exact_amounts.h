// Exact cents. With the option on, a Dollar amount holds its value to the
// cent, as the double nearest that decimal (every count of cents up to
// 2^53 has one, which it gives back unchanged), instead of in single
// precision. Equations still compute in double precision; where a value is
// looked at (stored, compared, cut to a whole number, rounded, looked up in
// a table) it is first read as a whole number of millionths, which takes
// away what binary fractions add to decimal ones: 0.1 + 0.2 reads as 0.3.
// A double tells millionths apart up to about 9e9, far past what a cell
// can show; beyond that a value is taken as it is.
#pragma once

#include <cmath>
#include <cstdint>

namespace orvek {

constexpr double kMillionthsLimit = 9.0e9;
constexpr int64_t kMillionthsPerCent = 10000;
constexpr int64_t kMillionthsPerDollar = 1000000;

// v as a whole number of millionths, halves away from zero; false outside
// +-kMillionthsLimit and for NaN.
inline bool to_millionths(double v, int64_t& m) {
    if (!(v > -kMillionthsLimit && v < kMillionthsLimit)) return false;
    const double scaled = v * 1e6;
    m = static_cast<int64_t>(scaled + (scaled >= 0 ? 0.5 : -0.5));
    return true;
}

// m millionths in whole units of `unit` millionths, halves away from zero.
inline int64_t round_millionths(int64_t m, int64_t unit) {
    return (m + (m >= 0 ? unit / 2 : -(unit / 2))) / unit;
}

// The decimal v stands for, to millionths; v itself outside the limit.
inline double exact_decimal(double v) {
    int64_t m = 0;
    return to_millionths(v, m) ? static_cast<double>(m) / 1e6 : v;
}

// What exact_amount gives beyond millionths.
double exact_amount_beyond(double v, bool whole_dollars);

// What a Dollar amount holds with exact cents: v to the cent, or to the
// dollar when whole_dollars (the form's Round Off), halves away from zero.
// NaN holds 0 and the ends of the range the largest float, as without the
// option. Inline, with each unit a constant: every stored amount comes here.
inline double exact_amount(double v, bool whole_dollars) {
    int64_t m = 0;
    if (!to_millionths(v, m)) return exact_amount_beyond(v, whole_dollars);
    if (whole_dollars) {
        // The sign stays on a zero, as Round Off leaves it.
        return std::copysign(static_cast<double>(round_millionths(m, kMillionthsPerDollar)), v);
    }
    return static_cast<double>(round_millionths(m, kMillionthsPerCent)) / 100.0;
}

// -1, 0 or 1 as a is below, equal to or above b, as decimals; 2 when they
// do not compare (NaN).
int compare_exact(double a, double b);

}  // namespace orvek
