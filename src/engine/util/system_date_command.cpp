/*
 * Asks for a date until one parses or the user gives up; giving up returns false and leaves the
 * current date untouched.
 */
#include "util/system_date_command.h"


namespace orvek {

bool new_system_date_command(UserIo& io, Clock& clock, DateContext& dates, int& today_day,
                             std::string& today_text) {
    TextQuestion request;
    request.prompt = " New System Date: ";
    request.max_length = 20;
    request.help = dates.month_first ? "Date in the format Jan 8 1989 or 1/8/89."
                                     : "Date in the format 8 Jan 1989 or 8.1.89.";
    // A failed attempt is offered again as typed.
    std::string text = today_text;
    for (;;) {
        if (!io.ask_text(request, text)) return false;
        bool error = false;
        // This form of parse_date shows the error message itself, so the loop only has to ask
        // again.
        DayNumber n = parse_date(io, dates, clock, text, error);
        if (!error) return set_system_date(clock, dates, n, today_day, today_text);
    }
}

}  // namespace orvek
