/*
 * Tests parse_i64_text. It reads an optional sign and decimal digits only, allows leading zeros,
 * and covers the whole int64 range down to INT64_MIN, which has no positive counterpart. It
 * refuses anything else with an exact text that names a 1-based position or the bound that was
 * crossed.
 */
#include "common/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace keyfold {
namespace {

TEST(IntegerText, ReadsAnOptionalSignAndDigits) {
  const struct {
    std::string text;
    std::int64_t value;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+7", 7},
      {"007", 7},
      {"-12", -12},
      {"10000000000", 10000000000},
      {"9223372036854775807", INT64_MAX},
      {"+9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"-0009223372036854775808", INT64_MIN},
  };
  // "-0009223372036854775808" shows that leading zeros do not count toward overflow.
  for (const auto& c : cases) {
    const auto parsed = parse_i64_text(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.value) << c.text;
  }
}

TEST(IntegerText, RefusesAnythingElseWithAReadableText) {
  const std::string bad_char = "Invalid integer: unexpected character at position ";
  // Positions count bytes from 1: in "7 " the space is at 2, and the two-byte digit fails at its
  // first byte.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "Invalid integer: the text is empty; expected decimal digits."},
      {"-", "Invalid integer: a sign without digits."},
      {"+", "Invalid integer: a sign without digits."},
      {"7 ", bad_char + "2; expected a decimal digit."},
      {" 7", bad_char + "1; expected a decimal digit."},
      {"+-7", bad_char + "2; expected a decimal digit."},
      {"1.5", bad_char + "2; expected a decimal digit."},
      {"1e3", bad_char + "2; expected a decimal digit."},
      {"0x10", bad_char + "2; expected a decimal digit."},
      {"\xd9\xa3", bad_char + "1; expected a decimal digit."},  // an Arabic-Indic digit
      {"99999999999999999999x", bad_char + "21; expected a decimal digit."},
      {"9223372036854775808", "Integer too large: the largest allowed is 9223372036854775807."},
      {"99999999999999999999", "Integer too large: the largest allowed is 9223372036854775807."},
      {"-9223372036854775809", "Integer too small: the smallest allowed is -9223372036854775808."},
  };
  // Twenty nines followed by x report the character at 21, not the overflow, so a bad character is
  // reported before size.
  for (const auto& c : cases) {
    const auto parsed = parse_i64_text(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace keyfold
