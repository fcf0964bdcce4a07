/*
 * Refreshes the amounts of a loaded register before marking dependent cells pending.
 */
#include "changes/register_changes.h"

#include "equations/dependents.h"
#include "equations/evaluation.h"
#include "register/months.h"
#include "register/register_file.h"

namespace orvek {

void register_data_changed(RegisterData& reg, EvaluationContext& ctx) {
    if (reg.register_loaded) compute_tax_year_amounts(reg);
    // A null io also skips the marking, after the amounts are done.
    if (ctx.tax == nullptr || ctx.io == nullptr) return;
    mark_register_linked_pending(*ctx.tax, *ctx.io);
}

}  // namespace orvek
