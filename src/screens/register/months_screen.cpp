/*
 * Asks which months have actual amounts and shows the answer as a table to confirm.
 * choose_actual_months repeats prompt, parsing and table until the user accepts or escapes; the
 * table is drawn from the session's month flags, so parsing has to come first.
 */
#include "register/months_screen.h"

#include "register/register_file.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "util/dates.h"

namespace orvek {

void draw_month_confirmation(Ui& ui, const bool (&actual)[13]) {
    clear_screen(ui);
    uint8_t normal = role_attr(ui, kRoleBackground);
    std::string_view title = " Actual vs. Budget category amounts for Tax calculation/projection ";
    put_str(ui, 1, (kScreenCols - static_cast<int>(title.size())) / 2 + 1, role_attr(ui, kRoleHighlight), title);
    put_str(ui, 3, 21, normal, "Month");
    put_str(ui, 3, 38, normal, "ACTUAL");
    put_str(ui, 3, 53, normal, "BUDGET");
    // Index 0 of the array is not used. Month m goes on row 3 + m, so December is on row 15, with
    // its mark under one of the two headings.
    for (int m = 1; m <= 12; ++m) {
        put_str(ui, 3 + m, 20, normal, month_full_name(m));
        put_str(ui, 3 + m, actual[m] ? 38 : 53, normal, "- * -");
    }
}

bool choose_actual_months(Session& s, Ui& ui) {
    const RegisterData& reg = s.reg;
    for (;;) {
        AskString ask;
        ask.prompt = "Months with ACTUAL category amts: ";
        ask.max_length = 50;
        ask.help = "Budget amounts will be used to supplement actual amounts to estimate taxes.";
        // Each round starts from the month text held in the session, not from what was typed last.
        std::string text = reg.months.months_with_actual;
        if (!ask_string(ui, ask, text)) return false;
        std::string bad;
        if (!read_actual_months(s, text, &bad)) {
            std::string message = "Can't interpret month: " + bad;
            if (reg.io) {
                register_message(s.reg, RegisterMessage::Error, message);
            } else {
                error_box(ui, message);
            }
            continue;
        }
        draw_month_confirmation(ui, reg.months.actual);
        if (yes_no_box(ui, kYesDefault, "Are these correct?", 0)) return true;
    }
}

}  // namespace orvek
