#include "common/json_long_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json_digest.h"

namespace keyfold {
namespace {

using namespace std::string_literals;

// A plain string of `size` bytes (Base64 characters), the given letter first so strings differ.
std::string plain(std::size_t size, char first = 'Q') {
  std::string text(size, 'A');
  for (std::size_t i = 0; i < size; ++i) text[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="[i % 65];
  if (size != 0) text[0] = first;
  return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

const std::string long_a = plain(long_json_string_bytes, 'a');
const std::string long_b = plain(long_json_string_bytes + 1000, 'b');

// Reads the text both ways: the same value, or the same message.
void expect_read_alike(const std::string& text) {
  const Result<Json> whole = parse_json(text);
  const Result<Json> moved = parse_json_moving_long_strings(text);
  ASSERT_EQ(moved.ok(), whole.ok()) << (whole.ok() ? moved.error() : whole.error());
  if (!whole.ok()) {
    EXPECT_EQ(moved.error(), whole.error());
    return;
  }
  EXPECT_TRUE(*moved == *whole);
  EXPECT_EQ(write_json(*moved), write_json(*whole));
  EXPECT_EQ(json_sha256_hex(*moved), json_sha256_hex(*whole));
}

TEST(ParseJsonMovingLongStrings, ReadsValidTextsAsTheWholeReader) {
  const std::vector<std::string> texts = {
      // The request this is for, and its members in other places.
      R"({"action":"complete_document","id":1,"pdfBase64":)" + quoted(long_b) + R"(,"token":"t"})",
      quoted(long_a),
      " \r\n\t" + quoted(long_a) + " \n",
      "[" + quoted(long_a) + "," + quoted(long_b) + ",\"\"," + quoted(long_a) + "]",
      R"({"a":{"b":[1,{"c":)" + quoted(long_b) + R"(}]},"d":)" + quoted(long_a) + "}",
      // Duplicate keys: the last one counts, taken or not.
      R"({"p":)" + quoted(long_a) + R"(,"p":"short"})",
      R"({"p":"short","p":)" + quoted(long_a) + "}",
      R"({"p":)" + quoted(long_a) + R"(,"p":)" + quoted(long_b) + "}",
      // A long key, and a long key beside a long value.
      "{" + quoted(long_a) + ":1}",
      "{" + quoted(long_a) + ":" + quoted(long_b) + "," + quoted(long_b) + ":" + quoted(long_a) + "}",
      // At the limit and one below it.
      quoted(plain(long_json_string_bytes - 1)),
      "[" + quoted(plain(long_json_string_bytes - 1)) + "," + quoted(plain(long_json_string_bytes)) + "]",
      // Escapes before, in and after a long string; an escaped quotation mark never ends one.
      R"(["\"",)" + quoted(long_a) + R"(,"\\"])",
      R"(["a\\",)" + quoted(long_a) + "]",
      quoted(long_a + "\\n" + long_b),
      quoted(long_a + "\\\"" + long_b),
      quoted(long_a + "\\u00e9"),
      // Non-ASCII and the empty string beside long ones.
      quoted(long_a + "\xC3\xA9"),
      "[\"\xE2\x82\xAC\"," + quoted(long_a) + ",\"\"]",
      // A long string holding what looks like JSON.
      quoted(plain(long_json_string_bytes) + "{}[],:"),
      R"({"x":[true,false,null,-1,2.5,18446744073709551616],"y":)" + quoted(long_a) + "}",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text.substr(0, 60)));
    ASSERT_TRUE(parse_json(text).ok()) << parse_json(text).error();
    expect_read_alike(text);
    // Read from the text without its long strings, not again in full.
    if (std::optional<TakenLongStrings> taken = take_out_long_strings(text)) {
      const Result<Json> put_back = parse_json_putting_back(*taken);
      ASSERT_TRUE(put_back.ok()) << put_back.error();
      EXPECT_TRUE(*put_back == parse_json(text).value());
    }
  }
}

TEST(ParseJsonMovingLongStrings, FailsWithTheWholeReadersMessageAndPosition) {
  const std::vector<std::string> texts = {
      // Faults after a long string, on its line: the column counts its bytes.
      R"({"p":)" + quoted(long_a) + " x}",
      R"({"p":)" + quoted(long_a) + R"( "q":1})",
      R"({"p":)" + quoted(long_a) + ",}",
      "[" + quoted(long_a) + "," + quoted(long_b) + " 1]",
      quoted(long_a) + " " + quoted(long_b),
      quoted(long_a) + "\0"s,
      "[" + quoted(long_a) + ",1e400]",
      "[" + quoted(long_a) + ",\"\\x\"]",
      // Faults before one.
      R"({"p" )" + quoted(long_a) + "}",
      "{1:" + quoted(long_a) + "}",
      "[\"a\x01\"," + quoted(long_a) + "]",
      "\xEF\xBB\xBF" + quoted(long_a),
      // A long key without its colon, and a long string where a key belongs.
      "{" + quoted(long_a) + "}",
      "{" + quoted(long_a) + " " + quoted(long_b) + "}",
      // Unterminated: after a long string, or a long string itself.
      "[" + quoted(long_a) + ",\"abc",
      "[\"" + long_a,
      "[" + quoted(long_a),
      // Bytes the reader refuses inside long strings stay in the text.
      quoted(long_a + "\x01" + long_b),
      quoted(long_a + "\n"),
      quoted(long_a + "\xFF"),
      quoted(long_a + "\\x"),
      // Too deep, with a long string inside.
      std::string(max_json_depth, '[') + "[" + quoted(long_a) + std::string(max_json_depth + 1, ']'),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text.substr(0, 60)));
    ASSERT_FALSE(parse_json(text).ok());
    expect_read_alike(text);
  }
}

TEST(TakeOutLongStrings, TakesOnlyLongPlainStrings) {
  const std::string text = "{\"k\":[" + quoted(long_a) + ",\"short\"," + quoted(long_b + "\xC3\xA9") + "," +
                           quoted(long_b + "\\/") + "," + quoted(plain(long_json_string_bytes - 1)) + "]," +
                           quoted(long_b) + ":1}";
  const std::optional<TakenLongStrings> taken = take_out_long_strings(text);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->rest, "{\"k\":[\"\",\"short\"," + quoted(long_b + "\xC3\xA9") + "," + quoted(long_b + "\\/") +
                             "," + quoted(plain(long_json_string_bytes - 1)) + "],\"\":1}");
  ASSERT_EQ(taken->strings.size(), 2U);
  EXPECT_EQ(taken->strings[0].ordinal, 1U);
  EXPECT_EQ(taken->strings[0].text, long_a);
  EXPECT_EQ(taken->strings[1].ordinal, 6U);
  EXPECT_EQ(taken->strings[1].text, long_b);

  EXPECT_FALSE(take_out_long_strings(R"({"a":"short"})").has_value());
  EXPECT_FALSE(take_out_long_strings("\"" + long_a).has_value());
}

}  // namespace
}  // namespace keyfold
