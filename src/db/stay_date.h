#pragma once

#include <string_view>

#include "common/calendar_date.h"
#include "common/result.h"

namespace keyfold {

inline constexpr std::string_view invalid_stay_date_message = "Enter valid arrival and departure dates.";
inline constexpr std::string_view stay_date_range_message =
    "Dates must be between 1900 and 2199 in YYYY-MM-DD format.";

// The one date rule of a reservation's arrival and departure: a real calendar day, written in
// the canonical "YYYY-MM-DD" form, from 1900-01-01 to 2199-12-31.
Result<CalendarDate> parse_stay_date(std::string_view text);

}  // namespace keyfold
