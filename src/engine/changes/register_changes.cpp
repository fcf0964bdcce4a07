#include "changes/register_changes.h"

#include "equations/dependents.h"
#include "equations/evaluation.h"
#include "equations/recalc.h"
#include "register/months.h"
#include "register/register_file.h"

namespace orvek {

int register_data_changed(RegisterData& reg, EvaluationContext& ctx) {
    if (reg.register_loaded) compute_tax_year_amounts(reg);
    if (ctx.tax == nullptr || ctx.io == nullptr) return 0;
    mark_register_linked_pending(*ctx.tax, *ctx.io);
    return recalculate_all(ctx).left;
}

}  // namespace orvek
