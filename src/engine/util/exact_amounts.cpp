#include "util/exact_amounts.h"

#include <cfloat>
#include <cmath>

namespace orvek {

double exact_amount_beyond(double v, bool whole_dollars) {
    if (std::isnan(v)) return 0.0;
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    // Past millionths a double still holds every cent up to 2^53 cents.
    if (std::fabs(v) < 9.0e13) return whole_dollars ? std::round(v) : std::round(v * 100.0) / 100.0;
    return v;
}

int compare_exact(double a, double b) {
    int64_t ma = 0, mb = 0;
    if (to_millionths(a, ma) && to_millionths(b, mb)) return ma < mb ? -1 : ma > mb ? 1 : 0;
    const double d = a - b;
    return d < 0 ? -1 : d > 0 ? 1 : d == 0 ? 0 : 2;
}

}  // namespace orvek
