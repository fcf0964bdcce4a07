// Tax Forms / Style Parameters: the list of every form with its Round Off
// and Underline Amounts settings.
#pragma once

#include "session/session.h"
#include "ui/ui.h"

namespace orvek {

// The styles change through the session's set_form_style.
void style_parameters(Ui& ui, Session& s);

}  // namespace orvek
