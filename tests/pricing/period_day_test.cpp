/*
 * Tests that validate_period_day accepts only zero-padded MM-DD days that exist in a leap year and
 * returns them unchanged, and that day_in_period includes both ends of a period and wraps a period
 * whose end comes before its start over the year end.
 */
#include "pricing/period_day.h"

#include <gtest/gtest.h>

#include <string>

#include "common/calendar_date.h"

namespace keyfold {
namespace {

// Gets the calendar parser's own message for a full date, so the expected errors follow its
// wording rather than copying the text.
std::string parser_text(const std::string& text) {
  auto parsed = parse_calendar_date(text);
  return parsed.ok() ? std::string("(parsed)") : parsed.error();
}

TEST(ValidatePeriodDay, AcceptsCanonicalDaysOfALeapYearOnly) {
  struct Case {
    std::string day;
    std::string message;  // empty: valid
  };
  // "2-29" and "02-5" fail the MM-DD shape check first; every other bad day is checked as a date
  // in the leap year 2000, so "02-30" expects the message for "2000-02-30" and "" the message for
  // "2000-".
  const Case cases[] = {
      {"01-01", ""},
      {"02-29", ""},
      {"12-31", ""},
      {"2-29", "Use MM-DD dates."},
      {"02-5", "Use MM-DD dates."},
      {"02-30", parser_text("2000-02-30")},
      {"13-01", parser_text("2000-13-01")},
      {"ab-cd", parser_text("2000-ab-cd")},
      {"", parser_text("2000-")},
      {"02-29x", parser_text("2000-02-29x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    auto result = validate_period_day(c.day);
    if (c.message.empty()) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(*result, c.day);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

TEST(DayInPeriod, HandlesPeriodsOverTheYearEnd) {
  struct Case {
    const char* day;
    const char* start;
    const char* end;
    bool inside;
  };
  // For 12-20..01-10 the start comes after the end, so a day is inside when it is on or after
  // 12-20 or on or before 01-10: 01-01 is inside, 12-19 and 01-11 are outside.
  const Case cases[] = {
      {"06-15", "06-01", "06-30", true},  {"06-01", "06-01", "06-30", true},
      {"06-30", "06-01", "06-30", true},  {"07-01", "06-01", "06-30", false},
      {"12-31", "12-20", "01-10", true},  {"01-01", "12-20", "01-10", true},
      {"01-10", "12-20", "01-10", true},  {"01-11", "12-20", "01-10", false},
      {"12-19", "12-20", "01-10", false}, {"02-29", "02-29", "02-29", true},
      {"02-28", "02-29", "02-29", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(day_in_period(c.day, c.start, c.end), c.inside)
        << c.day << " in " << c.start << ".." << c.end;
  }
}

}  // namespace
}  // namespace keyfold
