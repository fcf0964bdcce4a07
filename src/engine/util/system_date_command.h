// File / "change system Date": asks for a new date and makes it the
// program's today for the rest of the run.
#pragma once

#include <string>

#include "platform/clock.h"
#include "util/user_io.h"
#include "util/dates.h"

namespace orvek {

// today_day is a day number. Returns whether a new date was set.
bool new_system_date_command(UserIo& io, Clock& clock, DateContext& dates, int& today_day,
                             std::string& today_text);

}  // namespace orvek
