/*
 * Checks parse_calendar_date, format_ymd, format_md, next_day, the day numbers and days_between
 * over calendar dates from year -262143 to 262142. Parsing accepts short fields and an optional
 * sign, and it names each failure with one of the facility_texts messages. Formatting writes the
 * canonical form, which parsing reads back. Day numbers count 1970-01-01 as 0 and are walked
 * against next_day from the last day of 1899 to the first days of 2200.
 */
#include "common/calendar_date.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/facility_texts.h"

namespace keyfold {
namespace {

namespace texts = facility_texts;

TEST(ParseCalendarDate, ReadsCanonicalAndShortFieldWidths) {
  struct Case {
    std::string text;
    CalendarDate date;
  };
  // Short fields are read as written, so "24-02-05" is year 24, not 2024; a leading + or - lets
  // the year run past four digits, up to the range ends.
  const std::vector<Case> cases = {
      {"2024-02-05", {2024, 2, 5}},
      {"2024-2-5", {2024, 2, 5}},
      {"2024-02-5", {2024, 2, 5}},
      {"24-02-05", {24, 2, 5}},
      {"0-1-1", {0, 1, 1}},
      {"+2024-02-05", {2024, 2, 5}},
      {"-0001-12-31", {-1, 12, 31}},
      {"2000-02-29", {2000, 2, 29}},
      {"2024-02-29", {2024, 2, 29}},
      {"1900-01-01", {1900, 1, 1}},
      {"2199-12-31", {2199, 12, 31}},
      {"+262142-12-31", {max_calendar_year, 12, 31}},
      {"-262143-01-01", {min_calendar_year, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_calendar_date(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, c.date);
  }
}

TEST(ParseCalendarDate, NamesTheKindOfFailure) {
  struct Case {
    std::string text;
    std::string_view message;
  };
  // A five-digit year without a sign, or a three-digit month, is a character error rather than a
  // range error; a year too long for any integer is still out of range.
  const std::vector<Case> cases = {
      {"", texts::date_premature_end},
      {"2025", texts::date_premature_end},
      {"2025-", texts::date_premature_end},
      {"2000-", texts::date_premature_end},  // a period day left empty
      {"2025-01", texts::date_premature_end},
      {"2025-01-", texts::date_premature_end},
      {"+", texts::date_premature_end},
      {"x", texts::date_invalid_character},
      {"2000-ab", texts::date_invalid_character},
      {" 2025-01-01", texts::date_invalid_character},
      {"2025/01/01", texts::date_invalid_character},
      {"20250-01-01", texts::date_invalid_character},  // five digits need a sign
      {"2025-001-01", texts::date_invalid_character},
      {"2025--01-01", texts::date_invalid_character},
      {"2025-01-01 ", texts::date_trailing_input},
      {"2025-01-011", texts::date_trailing_input},
      {"2025-01-01T00:00", texts::date_trailing_input},
      {"2025-13-01", texts::date_out_of_range},
      {"2025-00-10", texts::date_out_of_range},
      {"2025-01-00", texts::date_out_of_range},
      {"2025-01-32", texts::date_out_of_range},
      {"+262143-01-01", texts::date_out_of_range},
      {"-262144-12-31", texts::date_out_of_range},
      {"+99999999999999999999999-01-01", texts::date_out_of_range},
      {"2025-02-29", texts::date_no_such_date},
      {"1900-02-29", texts::date_no_such_date},
      {"2024-02-30", texts::date_no_such_date},
      {"2025-04-31", texts::date_no_such_date},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_calendar_date(c.text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), c.message);
  }
}

TEST(FormatCalendarDate, WritesCanonicalTextThatReadsBack) {
  struct Case {
    CalendarDate date;
    std::string ymd;
    std::string md;
  };
  // Years 0 to 9999 are zero-padded to four digits with no sign; later years take a +, and
  // negative years a - before at least four digits.
  const std::vector<Case> cases = {
      {{2024, 2, 5}, "2024-02-05", "02-05"},
      {{2025, 12, 31}, "2025-12-31", "12-31"},
      {{5, 1, 1}, "0005-01-01", "01-01"},
      {{0, 1, 1}, "0000-01-01", "01-01"},
      {{-1, 3, 9}, "-0001-03-09", "03-09"},
      {{9999, 12, 31}, "9999-12-31", "12-31"},
      {{10000, 1, 1}, "+10000-01-01", "01-01"},
      {{min_calendar_year, 1, 1}, "-262143-01-01", "01-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ymd);
    EXPECT_EQ(format_ymd(c.date), c.ymd);
    EXPECT_EQ(format_md(c.date), c.md);
    EXPECT_EQ(parse_calendar_date(c.ymd).value(), c.date);
  }
}

TEST(NextDay, CrossesMonthsYearsAndLeapDays) {
  struct Case {
    CalendarDate date;
    std::optional<CalendarDate> next;
  };
  // 1900 is not a leap year and 2024 is; past the last day of max_calendar_year there is no next
  // day.
  const std::vector<Case> cases = {
      {{2025, 7, 1}, CalendarDate{2025, 7, 2}},
      {{2025, 4, 30}, CalendarDate{2025, 5, 1}},
      {{2025, 12, 31}, CalendarDate{2026, 1, 1}},
      {{2024, 2, 28}, CalendarDate{2024, 2, 29}},
      {{2024, 2, 29}, CalendarDate{2024, 3, 1}},
      {{2025, 2, 28}, CalendarDate{2025, 3, 1}},
      {{1900, 2, 28}, CalendarDate{1900, 3, 1}},
      {{2199, 12, 31}, CalendarDate{2200, 1, 1}},
      {{max_calendar_year, 12, 31}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(format_ymd(c.date));
    EXPECT_EQ(next_day(c.date), c.next);
  }
}

TEST(DayNumbers, AgreeWithNextDayAcrossTheReservationYears) {
  CalendarDate date{1899, 12, 31};
  std::int64_t number = to_day_number(date);
  EXPECT_EQ(to_day_number({1970, 1, 1}), 0);
  EXPECT_EQ(to_day_number({1969, 12, 31}), -1);
  // Runs through 2200-01-01, so the last step also checks the move into 2200-01-02.
  while (date < CalendarDate{2200, 1, 2}) {
    ASSERT_EQ(from_day_number(number), date) << format_ymd(date);
    const auto next = next_day(date).value();
    ASSERT_EQ(to_day_number(next), number + 1) << format_ymd(next);
    ASSERT_LT(date, next);
    date = next;
    ++number;
  }
}

TEST(DayNumbers, CoverTheWholeCalendarAndNoMore) {
  const CalendarDate first{min_calendar_year, 1, 1};
  const CalendarDate last{max_calendar_year, 12, 31};
  EXPECT_EQ(from_day_number(to_day_number(first)), first);
  EXPECT_EQ(from_day_number(to_day_number(last)), last);
  EXPECT_EQ(from_day_number(to_day_number(first) - 1), std::nullopt);
  EXPECT_EQ(from_day_number(to_day_number(last) + 1), std::nullopt);
}

TEST(DaysBetween, CountsNightsOfAStay) {
  struct Case {
    CalendarDate from;
    CalendarDate to;
    std::int64_t days;
  };
  // Negative when `to` is earlier. 2000-01-01 to 2010-01-01 is 3650 days plus the leap days of
  // 2000, 2004 and 2008, and ten more to the 11th: 3663.
  const std::vector<Case> cases = {
      {{2025, 7, 1}, {2025, 7, 3}, 2},
      {{2025, 7, 3}, {2025, 7, 1}, -2},
      {{2025, 7, 1}, {2025, 7, 1}, 0},
      {{2024, 12, 30}, {2025, 1, 2}, 3},
      {{2024, 2, 28}, {2024, 3, 1}, 2},
      {{2025, 2, 28}, {2025, 3, 1}, 1},
      {{2000, 1, 1}, {2010, 1, 11}, 3663},
      {{1900, 1, 1}, {2199, 12, 31}, 109572},
  };
  // 300 years of 365 days plus 73 leap days (1900 and 2100 have none) give 109573 days to
  // 2200-01-01, one fewer to 2199-12-31.
  for (const Case& c : cases) {
    SCOPED_TRACE(format_ymd(c.from) + " .. " + format_ymd(c.to));
    EXPECT_EQ(days_between(c.from, c.to), c.days);
  }
}

}  // namespace
}  // namespace keyfold
