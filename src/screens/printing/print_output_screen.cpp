/*
 * Connects the screen print's output steps to one print job, which all four callbacks reach
 * through the same pointer.
 */
#include "printing/print_output_screen.h"

#include <algorithm>

#include "ui/field_editor.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/pause.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orvek {

void join_screen_print(ScreenPrint& state, PrintJob& job) {
    PrintJob* j = &job;
    state.output.begin = [j](Ui&) {
        // Repeated at every begin, ahead of begin_print, so each screen print starts quiet.
        quiet_print(*j);
        return begin_print(*j);
    };
    state.output.destination = [j](Ui&) { return j->destination; };
    state.output.print_text_line = [j](Ui&, std::string_view line, bool& ok) { print_text_line(*j, line, ok); };
    state.output.end = [j](Ui&, bool ok) { end_print(*j, ok); };
}

}  // namespace orvek
