// What follows every change of register data: the tax-year amounts are
// taken again, the cells that read register data (and those that read
// them) become pending, and they are recalculated at once, so that the
// figures of @income, @expense, @category and @balance follow the change.
#pragma once

namespace orvek {

struct EvaluationContext;
struct RegisterData;
struct UserIo;

// ctx.tax may be null (no tax file open): only the amounts are taken again.
// Returns the number of cells left pending after the recalculation.
int register_data_changed(RegisterData& reg, EvaluationContext& ctx);

}  // namespace orvek
