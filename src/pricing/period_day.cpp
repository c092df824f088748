/*
 * Checks month-day texts by parsing them in the year 2000 and comparing them with the canonical
 * form, and tests whether a day lies in a yearly period, including periods that wrap past December
 * 31.
 */
#include "pricing/period_day.h"

#include "common/calendar_date.h"

namespace keyfold {

Result<std::string> validate_period_day(std::string_view day) {
  std::string in_leap_year = "2000-";
  in_leap_year += day;
  KF_ASSIGN(const CalendarDate date, parse_calendar_date(in_leap_year));
  if (format_md(date) != day) return fail(std::string(use_mm_dd_message));
  return std::string(day);
}

bool day_in_period(std::string_view day, std::string_view start_day, std::string_view end_day) {
  if (start_day <= end_day) return start_day <= day && day <= end_day;
  // Wrapping case: a period from 12-20 to 01-10 contains 12-25 and 01-05 but not 06-01.
  return day >= start_day || day <= end_day;
}

}  // namespace keyfold
