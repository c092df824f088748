/*
 * Checks the JSON reader and writer against fixed texts and values. parse_json must accept one
 * value with white space around it, up to max_json_depth levels, and must refuse anything else
 * with an exact message that gives a line and a column. It must also keep each number's kind, sort
 * object keys and keep the last of a duplicate key. read_json_events must pass each token to a
 * handler in text order, duplicates included. The writer, the string escaper, deep equality, the
 * i64 conversion and the value descriptions are checked on both parsed and built values.
 */
#include "common/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace keyfold {
namespace {

using namespace std::string_literals;

// Builds depth opening brackets followed by depth closing ones. Depth 2 gives "[[]]", so the
// nesting of the value equals depth; depth 0 gives the empty text.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Wraps the number 1 in depth objects, each keyed "a", so depth 2 gives {"a":{"a":1}}. Each level
// puts five bytes before the 1, which is why the object refusal further down reports a column five
// times as far as the array refusal, plus one.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

// Every text here must parse. The last two sit exactly at max_json_depth, so a value at the limit
// itself is accepted.
TEST(ParseJson, AcceptsOneValueWithWhiteSpaceAround) {
  const std::vector<std::string> texts = {
      "{}", " \t\r\n{} \t\r\n", "[1,2]\n", "\"text\"", "null", "-0", "0", "1.5e-3",
      nested_arrays(max_json_depth), nested_objects(max_json_depth),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const auto parsed = parse_json(text);
    EXPECT_TRUE(parsed.ok()) << parsed.error();
  }
}

// An EOF message reports the count of bytes read on the last line, so the empty text gives column
// 0 and "[1," gives column 3. Other faults point at the offending byte, and lines count from 1
// after each newline.
TEST(ParseJson, RefusesWithOurMessageAndPosition) {
  struct Case {
    std::string text;
    std::string message;
  };
  // For example, in "{\"a\":1 , }" the byte at column 8 is the comma and column 10 is the closing
  // brace after the second space, and the trailing comma is reported at the brace. "01" reads as
  // the number 0 followed by a stray 1 at column 2. Only the complete three-byte mark gets the
  // byte order mark message; two of its bytes give "expected value".
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a value at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"'a'", "expected value at line 1 column 1"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"[1,,2]", "expected value at line 1 column 4"},
      {"[1,\0]"s, "expected value at line 1 column 4"},
      {"\xEF\xBB", "expected value at line 1 column 1"},
      {"trux", "expected ident at line 1 column 1"},
      {"[nul]", "expected ident at line 1 column 2"},
      {"-x", "invalid number at line 1 column 1"},
      {"[1.]", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1 , }", "trailing comma at line 1 column 10"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[true false]", "expected `,` or `]` at line 1 column 7"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\uD800\"", "invalid unicode code point at line 1 column 8"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"[1,2]]", "trailing characters at line 1 column 6"},
      {"01", "trailing characters at line 1 column 2"},
      {"{}\0"s, "trailing characters at line 1 column 3"},
      {"1\n 2", "trailing characters at line 2 column 2"},
      {"\xEF\xBB\xBF{}", "byte order mark is not allowed at line 1 column 1"},
      {nested_arrays(max_json_depth + 1), "recursion limit exceeded at line 1 column 129"},
      {nested_objects(max_json_depth + 1), "recursion limit exceeded at line 1 column 641"},
  };
  // The ASSERT_FALSE comes before error() is read, so error() is never called on a success.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 40)));
    const auto parsed = parse_json(c.text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), c.message);
  }
}

// parse_json_nested_up_to takes the given limit in place of max_json_depth. json_nesting_depth
// counts 0 for a scalar and 1 for each enclosing array or object, so {"a":[1,{}]} is 3 deep: the
// object, the array and the inner object.
TEST(ParseJson, TakesAnotherNestingLimitWhereOneIsGiven) {
  struct Case {
    std::string text;
    std::size_t depth;  // of the value, when the text is read under a limit of 129
  };
  const Case cases[] = {
      {"5", 0}, {"[]", 1}, {"{\"a\":[1,{}]}", 3},
      {nested_arrays(max_json_depth + 1), max_json_depth + 1},
      {nested_objects(max_json_depth + 1), max_json_depth + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const auto parsed = parse_json_nested_up_to(c.text, max_json_depth + 1);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(json_nesting_depth(*parsed), c.depth);
  }
  // Two past max_json_depth is one past the given limit, so the refusal falls on bracket
  // max_json_depth + 2, at column 130. Under a limit of 1, "[[1]]" fails at its second bracket.
  EXPECT_EQ(parse_json_nested_up_to(nested_arrays(max_json_depth + 2), max_json_depth + 1).error(),
            "recursion limit exceeded at line 1 column 130");
  EXPECT_EQ(parse_json_nested_up_to("[[1]]", 1).error(), "recursion limit exceeded at line 1 column 2");
}

// A non-negative integer comes back unsigned and a negative one signed. Any text with a point or
// an exponent is a float, even when its value is whole. An integer outside both 64-bit ranges is
// held as the binary kind unless it is written with a point or an exponent.
TEST(ParseJson, KeepsNumberKinds) {
  struct Case {
    std::string text;
    Json::value_t kind;
  };
  const std::vector<Case> cases = {
      {"5", Json::value_t::number_unsigned},
      {"-5", Json::value_t::number_integer},
      {"5.0", Json::value_t::number_float},
      {"1e2", Json::value_t::number_float},
      {"-9223372036854775808", Json::value_t::number_integer},
      {"-9223372036854775809", Json::value_t::binary},  // a wide integer
      {"9223372036854775808", Json::value_t::number_unsigned},
      {"18446744073709551615", Json::value_t::number_unsigned},
      {"18446744073709551616", Json::value_t::binary},
      {"18446744073709551616.0", Json::value_t::number_float},
      {"1844674407370955161600e-2", Json::value_t::number_float},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_json(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->type(), c.kind);
  }
}

// An integer beyond the 64-bit range keeps its digits for the readers' messages, and is written
// and compared as the float nlohmann reads for it, as before it kept them.
TEST(ParseJson, KeepsTheDigitsOfAnIntegerBeyondTheRange) {
  struct Case {
    std::string text;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"-9223372036854775809", "-9.223372036854776e+18"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {"-123456789012345678901234567890", "-1.2345678901234568e+29"},
  };
  // Each wide integer must report its exact digits and be described as an integer. It must also
  // write as its float and compare equal, in both orders, to the float read back from that form.
  // So equality and writing go by the float value, while messages keep the digits.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Json parsed = parse_json(c.text).value();
    EXPECT_EQ(json_wide_integer_digits(parsed), c.text);
    EXPECT_TRUE(is_json_integer_beyond_i64(parsed));
    EXPECT_EQ(json_as_i64(parsed), std::nullopt);
    EXPECT_EQ(describe_json_value(parsed), "integer `" + c.text + "`");
    EXPECT_EQ(write_json(parsed), c.written);
    EXPECT_EQ(write_json(parse_json("{\"a\":[" + c.text + "]}").value()), "{\"a\":[" + c.written + "]}");
    EXPECT_TRUE(json_deep_equal(parsed, parse_json(c.written).value()));
    EXPECT_TRUE(json_deep_equal(parse_json(c.written).value(), parsed));
    EXPECT_FALSE(json_deep_equal(parsed, Json(0)));
  }
  // A float read from exponent notation and a binary value built directly carry no digits. Only a
  // wide integer read by the parser does.
  EXPECT_EQ(json_wide_integer_digits(parse_json("1e19").value()), std::nullopt);
  EXPECT_EQ(json_wide_integer_digits(Json::binary({1, 2})), std::nullopt);
  // The signed maximum lies inside the range. One more fits the unsigned kind but is still beyond
  // i64, because the check measures against the signed range.
  EXPECT_FALSE(is_json_integer_beyond_i64(parse_json("9223372036854775807").value()));
  EXPECT_TRUE(is_json_integer_beyond_i64(parse_json("9223372036854775808").value()));
  // Far enough beyond, the number is beyond what a float holds too: the parse refuses it.
  EXPECT_EQ(parse_json("1" + std::string(400, '0')).error(), "number out of range at line 1 column 1");
}

// Keys sort by byte, so "B" comes before "a" and "b". Of the two "b" entries, the later value 3
// survives.
TEST(ParseJson, SortsKeysAndKeepsTheLastOfADuplicate) {
  const auto parsed = parse_json(R"({"b":1,"a":{"y":[true,null],"x":"1"},"B":2,"b":3})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(write_json(*parsed), R"({"B":2,"a":{"x":"1","y":[true,null]},"b":3})");
}

TEST(ParseJson, KeepsEscapedTextIntact) {
  const auto parsed = parse_json(R"(["a\u0000b","\ud83d\ude00","\/"])");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ((*parsed)[0].get<std::string>(), "a\0b"s);
  EXPECT_EQ((*parsed)[1].get<std::string>(), "\xF0\x9F\x98\x80");
  EXPECT_EQ((*parsed)[2].get<std::string>(), "/");
}

// Records every event in text order; refuses the key "stop".
class RecordingHandler final : public JsonEventHandler {
 public:
  // Events in the order they arrive. i and u mark signed and unsigned integers, f marks floats and
  // is followed by the literal as written, and s and k mark strings and keys.
  std::vector<std::string> events;
  Status on_null() override { return note("null"); }
  Status on_boolean(bool v) override { return note(v ? "true" : "false"); }
  Status on_integer(std::int64_t v) override { return note("i" + std::to_string(v)); }
  Status on_unsigned(std::uint64_t v) override { return note("u" + std::to_string(v)); }
  // The literal is recorded instead of the double, so the tests can see that "2.0" and "1e2" keep
  // their written form.
  Status on_float(double, std::string_view literal) override { return note("f" + std::string(literal)); }
  Status on_string(std::string& v) override { return note("s" + v); }
  Status on_start_object() override { return note("{"); }
  // Returning fail here stops read_json_events. The reader then adds the line and column of the
  // refused key to this text.
  Status on_key(std::string& k) override {
    if (k == "stop") return fail("refused key");
    return note("k" + k);
  }
  Status on_end_object() override { return note("}"); }
  Status on_start_array() override { return note("["); }
  Status on_end_array() override { return note("]"); }

 private:
  Status note(std::string event) {
    events.push_back(std::move(event));
    return success();
  }
};

// Unlike parse_json, the event reader keeps a duplicate key and the text's own order. An integer
// past the unsigned range arrives through on_float with its digits unchanged.
TEST(ReadJsonEvents, DeliversTheTextInOrderWithDuplicatesAndLiterals) {
  RecordingHandler handler;
  ASSERT_TRUE(read_json_events(R"({"b":1,"a":-2,"b":[2.0,1e2,99999999999999999999]})", handler).ok());
  const std::vector<std::string> expected = {"{", "kb", "u1", "ka", "i-2", "kb", "[", "f2.0", "f1e2",
                                             "f99999999999999999999", "]", "}"};
  EXPECT_EQ(handler.events, expected);
}

TEST(ReadJsonEvents, PlacesTheHandlersRefusalAtItsToken) {
  RecordingHandler handler;
  const Status status = read_json_events("{\"a\": 1,\n  \"stop\": 2}", handler);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "refused key at line 2 column 3");
}

TEST(AppendJsonString, EscapesOnlyWhatJsonRequires) {
  struct Case {
    std::string text;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"", R"("")"},
      {"\"\t\x01\xC3\xA9", R"("\"\t\u0001)" "\xC3\xA9\""},
      {"back\\slash/solidus", R"("back\\slash/solidus")"},
      {"\b\f\n\r", R"("\b\f\n\r")"},
      {"\x00\x1f\x7f"s, "\"\\u0000\\u001f\x7f\""},
      {"\xE2\x80\xA8 \xF0\x9F\x98\x80", "\"\xE2\x80\xA8 \xF0\x9F\x98\x80\""},
      {"\xFF", "\"\xFF\""},  // bytes are written as they are, never refused
      {R"({"nights":[{"date":"2025-07-01"}]})", R"("{\"nights\":[{\"date\":\"2025-07-01\"}]}")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    std::string out = "prefix:";
    append_json_string(out, c.text);
    EXPECT_EQ(out, "prefix:" + c.written);
  }
}

// Keys sort by raw bytes, so the two-byte UTF-8 key comes last. A whole float keeps its .0, 1e100
// is written as 1e+100, and NaN, which JSON cannot hold, is written as null.
TEST(WriteJson, IsCompactWithKeysInByteOrderAndNumbersInTheirKind) {
  Json value = Json::object();
  value["b"] = Json::array({Json(2.0), Json(std::int64_t{-3}), Json(std::uint64_t{18446744073709551615u})});
  value["a"] = Json::object({{"z", nullptr}, {"Z", true}});
  value["\xC3\xA9"] = 1e100;
  value["B"] = "x\ny";
  value["nan"] = std::nan("");
  EXPECT_EQ(write_json(value),
            "{\"B\":\"x\\ny\",\"a\":{\"Z\":true,\"z\":null},\"b\":[2.0,-3,18446744073709551615],"
            "\"nan\":null,\"\xC3\xA9\":1e+100}");
}

TEST(WriteJson, RoundTripsParsedText) {
  for (const std::string text : {R"({"a":[1,-1,0.1,1.0,"\u0001"],"b":{}})", "[[],[[]],{}]", "-0.0"}) {
    const auto parsed = parse_json(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(write_json(*parsed), text);
  }
}

// Invalid UTF-8 in a key and in a value is copied as it is instead of making the writer fail.
TEST(WriteJson, NeverThrowsOnInvalidUtf8) {
  Json value = Json::object();
  value["\xFF"] = "\xC3";
  EXPECT_EQ(write_json(value), "{\"\xFF\":\"\xC3\"}");
}

// A json_text_value is copied into the output as it stands, and an empty one writes nothing. A
// binary value that is not a wide integer is written as an array of its byte values.
TEST(WriteJson, CopiesTextWrittenAlreadyAndWritesOtherBytesAsIntegers) {
  Json answer = Json::object();
  answer["list"] = json_text_value(R"([{"a":1},"\u0001"])");
  answer["bytes"] = Json::binary({37, 80});
  EXPECT_EQ(write_json(answer), R"({"bytes":[37,80],"list":[{"a":1},"\u0001"]})");
  EXPECT_EQ(write_json(json_text_value("")), "");
}

// An integer never equals a float of the same value. Signed and unsigned integers compare by
// value, so -1 and the unsigned maximum differ. Objects match by keys and values regardless of
// order, and arrays match position by position. Each pair is checked in both orders.
TEST(JsonDeepEqual, TellsIntegersFromFloatsButNotSignedFromUnsigned) {
  const auto j = [](const char* text) { return parse_json(text).value(); };
  struct Case {
    Json a;
    Json b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {j("5"), j("5.0"), false},
      {Json(std::int64_t{5}), Json(std::uint64_t{5}), true},
      {Json(std::uint64_t{5}), Json(std::int64_t{5}), true},
      {Json(std::int64_t{-1}), Json(std::uint64_t{18446744073709551615u}), false},
      {j("5.0"), j("5e0"), true},
      {j("0"), j("false"), false},
      {j("null"), j("{}"), false},
      {j("\"5\""), j("5"), false},
      {j(R"({"a":1,"b":[1,2]})"), j(R"({"b":[1,2],"a":1})"), true},
      {j(R"({"a":1})"), j(R"({"a":1.0})"), false},
      {j(R"({"a":1})"), j(R"({"a":1,"b":null})"), false},
      {j(R"({"a":null})"), j(R"({"b":null})"), false},
      {j("[1,2]"), j("[2,1]"), false},
      {j("[1,[2]]"), j("[1,[2]]"), true},
      {j("[]"), j("{}"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(write_json(c.a) + " vs " + write_json(c.b));
    EXPECT_EQ(json_deep_equal(c.a, c.b), c.equal);
    EXPECT_EQ(json_deep_equal(c.b, c.a), c.equal);
  }
}

// Only integers within the signed 64-bit range convert. Whole floats such as 2.0 or 1e2, the
// unsigned value one past the signed maximum, and every non-number give nullopt.
TEST(JsonAsI64, TakesOnlyIntegersInTheSignedRange) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;
  };
  const std::vector<Case> cases = {
      {"0", 0},
      {"-1", -1},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"2.0", std::nullopt},
      {"1e2", std::nullopt},
      {"\"2\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json_as_i64(parse_json(c.text).value()), c.value);
  }
}

// A float is described from its value, so 1e2 reads as 100.0. A wide integer keeps its digits. A
// string is shown in JSON quoting, with inner quotation marks escaped.
TEST(DescribeJsonValue, NamesWhatAReaderFound) {
  struct Case {
    std::string text;
    std::string description;
  };
  const std::vector<Case> cases = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"-4", "integer `-4`"},
      {"9223372036854775808", "integer `9223372036854775808`"},
      {"-9223372036854775809", "integer `-9223372036854775809`"},
      {"2.0", "floating point `2.0`"},
      {"1e2", "floating point `100.0`"},
      {"\"2\"", "string \"2\""},
      {R"("say \"hi\"")", R"(string "say \"hi\"")"},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(describe_json_value(parse_json(c.text).value()), c.description);
  }
}

}  // namespace
}  // namespace keyfold
