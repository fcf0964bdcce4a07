// Tax Forms / Style Parameters: the list of every form with its Round Off
// and Underline Amounts settings.
#pragma once

#include "equations/evaluation.h"
#include "ui/ui.h"

namespace orvek {

// ctx reaches the tax file and reports through the screen.
void style_parameters(Ui& ui, EvaluationContext& ctx);

}  // namespace orvek
