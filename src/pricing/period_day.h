#pragma once

// Month-days ("MM-DD") of pricing periods, which repeat every year.

#include <string>
#include <string_view>

#include "common/result.h"

namespace keyfold {

inline constexpr std::string_view use_mm_dd_message = "Use MM-DD dates.";

// The day itself when it is a canonical "MM-DD" day of the leap year 2000 (so 02-29 counts);
// the date parser's text when it is no day of that year; "Use MM-DD dates." for a day the
// parser accepts in another form (2-29).
Result<std::string> validate_period_day(std::string_view day);

// Whether `day` lies in the period from `start_day` to `end_day`, both inclusive; a period whose
// start lies after its end runs over the year end. Days compare as text, which for canonical
// days is calendar order.
bool day_in_period(std::string_view day, std::string_view start_day, std::string_view end_day);

}  // namespace keyfold
