// The parsers' forms that tell the user what went wrong. Kept apart from the
// pure parsers so that code testing those does not need the message boxes.
#include "util/amounts.h"
#include "util/dates.h"
#include "util/user_io.h"

namespace orvek {

int32_t parse_cents(UserIo& io, std::string_view text) {
    bool over = false;
    int32_t cents = parse_cents(text, &over);
    if (over) io.warning(kCentsLimitMessage);
    return cents;
}

DayNumber parse_date(UserIo& io, DateContext& dates, const Clock& clock, std::string_view text, bool& error) {
    ParsedDate parsed = parse_date(dates, clock, text);
    if (parsed.error) io.error(parsed.message);
    error = parsed.error;
    return parsed.day;
}

}  // namespace orvek
