// What follows every change of register data: the tax-year amounts are
// taken again, and the cells that read register data (and those that read
// them) become pending with CALC set, so that the next recalculation gives
// the figures of @income, @expense, @category and @balance after the change.
#pragma once

namespace orvek {

struct EvaluationContext;
struct RegisterData;

// ctx.tax may be null (no tax file open): only the amounts are taken again.
void register_data_changed(RegisterData& reg, EvaluationContext& ctx);

}  // namespace orvek
