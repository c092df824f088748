/*
 * Tests three request checks. check_iso_date accepts only zero-padded YYYY-MM-DD dates and
 * otherwise passes on the calendar parser's refusal. require_unchanged compares two JSON values
 * deeply and tells integers from floating numbers. contains_at_sign looks for the plain '@' byte
 * anywhere in the text.
 */
#include "assistant_actions/request_checks.h"

#include <gtest/gtest.h>

#include "common/calendar_date.h"

namespace keyfold {
namespace {

TEST(CheckIsoDate, AcceptsOnlyTheCanonicalForm) {
  for (const char* accepted : {"2025-03-01", "2024-02-29", "1900-01-01", "2199-12-31", "0001-01-01"}) {
    SCOPED_TRACE(accepted);
    EXPECT_TRUE(check_iso_date(accepted).ok());
  }
  // The parser reads these, but they are not written the canonical way.
  for (const char* lenient : {"2025-3-01", "2025-03-1", "25-03-01"}) {
    SCOPED_TRACE(lenient);
    // Short forms that parse_calendar_date would accept still get the format message.
    EXPECT_EQ(check_iso_date(lenient).error(), "Use YYYY-MM-DD");
  }
  // The parser refuses these: its own text is the answer.
  for (const char* refused : {"2025-02-29", "2025-13-01", "", "2025-03-01x", "March 1", "2025-02-30"}) {
    SCOPED_TRACE(refused);
    const Status checked = check_iso_date(refused);
    ASSERT_FALSE(checked.ok());
    const auto parsed = parse_calendar_date(refused);
    ASSERT_FALSE(parsed.ok());
    // For text that the parser refuses, the check answers exactly the parser's error.
    EXPECT_EQ(checked.error(), parsed.error());
  }
}

TEST(RequireUnchanged, DeepEqualityTellsNumberKinds) {
  struct Case {
    const char* expected;
    const char* current;
    bool equal;
  };
  // An integer never equals a floating number, even of the same value. Two floating spellings such
  // as 100.0 and 1e2 are equal, and -0 equals 0. Array order matters, and a key with a null value
  // still counts as a difference.
  const Case cases[] = {
      {R"({"a":1,"b":[true,null]})", R"({"b":[true,null],"a":1})", true},
      {"100", "100.0", false},
      {"100", "1e2", false},
      {"100.0", "1e2", true},
      {"-0", "0", true},
      {"[1,2]", "[2,1]", false},
      {"[1,2]", "[1,2,3]", false},
      {R"({"a":1})", R"({"a":1,"b":null})", false},
      {"null", "null", true},
      {"null", "false", false},
      {R"("a")", R"("a ")", false},
      {R"({"a":{"b":5}})", R"({"a":{"b":5.0}})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expected) + " vs " + c.current);
    const Status checked = require_unchanged(*parse_json(c.expected), *parse_json(c.current));
    if (c.equal) {
      EXPECT_TRUE(checked.ok());
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error(), "Data changed or expected record missing. Read it again before retrying.");
    }
  }
}

TEST(ContainsAtSign, LooksForTheByteAnywhere) {
  EXPECT_TRUE(contains_at_sign("@"));
  EXPECT_TRUE(contains_at_sign("ana@example.com"));
  EXPECT_TRUE(contains_at_sign("trailing@"));
  EXPECT_FALSE(contains_at_sign(""));
  EXPECT_FALSE(contains_at_sign("ana.example.com"));
  // Only the single ASCII '@' byte matches, so the full-width sign does not.
  EXPECT_FALSE(contains_at_sign("ana\xEF\xBC\xA0" "example.com"));  // the full-width at sign
}

}  // namespace
}  // namespace keyfold
