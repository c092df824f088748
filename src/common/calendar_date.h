#pragma once

// Plain civil dates of the proleptic Gregorian calendar (no time, no time zone): the parser
// behind every "%Y-%m-%d" date of the system, the two formats and the day arithmetic that
// stays and pricing periods need.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace keyfold {

struct CalendarDate {
  std::int32_t year;
  std::uint8_t month;  // 1..12
  std::uint8_t day;    // 1..31

  auto operator<=>(const CalendarDate&) const = default;
};

// The calendar's range of years; a date outside it is "out of range".
inline constexpr std::int32_t min_calendar_year = -262143;
inline constexpr std::int32_t max_calendar_year = 262142;

// Reads "year-month-day". Lenient about field widths: the month and the day take one or two
// digits, the year one to four digits, or any number of digits after a "+" or "-" sign. No
// white space is skipped. The failures, one text per kind (facility_texts): an unexpected
// character, a premature end, trailing input, a field out of range, a day the month lacks.
// Callers that want the canonical form compare `format_ymd` of the result with their input.
Result<CalendarDate> parse_calendar_date(std::string_view text);

// "%Y-%m-%d": the year zero-padded to four digits ("-" and four digits before year 1, "+"
// before a year above 9999, so that the text reads back), month and day with two digits.
std::string format_ymd(const CalendarDate& date);

// "%m-%d".
std::string format_md(const CalendarDate& date);

bool is_leap_year(std::int32_t year);
int days_in_month(std::int32_t year, int month);

// The following day; none after the calendar's last day.
std::optional<CalendarDate> next_day(const CalendarDate& date);

// Days from `from` to `to`: positive when `to` is later.
std::int64_t days_between(const CalendarDate& from, const CalendarDate& to);

// Days since 1970-01-01 (negative before), and back; none outside the calendar's range.
std::int64_t to_day_number(const CalendarDate& date);
std::optional<CalendarDate> from_day_number(std::int64_t day_number);

}  // namespace keyfold
