/*
 * Checks parse_stay_date against accepted days, texts refused as outside the range or format, and
 * texts refused as not a real date; each accepted text must format back to exactly the same text.
 */
#include "db/stay_date.h"

#include <gtest/gtest.h>

#include <string>

namespace keyfold {
namespace {

TEST(ParseStayDate, AcceptsCanonicalDaysFrom1900To2199) {
  const std::string invalid = "Enter valid arrival and departure dates.";
  const std::string range = "Dates must be between 1900 and 2199 in YYYY-MM-DD format.";
  struct Case {
    const char* text;
    std::string message;  // empty: accepted
  };
  // A leap day is accepted only in a leap year; missing zeros, a short year or a sign fail the
  // shape check, while impossible days, trailing text and empty text get the other message.
  const Case cases[] = {
      {"1900-01-01", ""},      {"2199-12-31", ""},      {"2024-02-29", ""},
      {"1899-12-31", range},   {"2200-01-01", range},   {"2024-2-5", range},
      {"2024-02-5", range},    {"24-02-05", range},     {"+2024-02-05", range},
      {"2024-02-30", invalid}, {"2023-02-29", invalid}, {"2024-13-01", invalid},
      {"", invalid},           {"2024-02-05x", invalid}, {"tomorrow", invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto date = parse_stay_date(c.text);
    if (c.message.empty()) {
      ASSERT_TRUE(date.ok()) << date.error();
      // Round-tripping through format_ymd shows the parsed day is the one written.
      EXPECT_EQ(format_ymd(*date), c.text);
    } else {
      ASSERT_FALSE(date.ok());
      EXPECT_EQ(date.error(), c.message);
    }
  }
}

}  // namespace
}  // namespace keyfold
