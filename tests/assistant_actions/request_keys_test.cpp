/*
 * Tests the request_keys helpers, which take typed values out of a parsed JSON request. They are
 * require_id, require_text, require_integer and require_absolute_path. Each case checks either the
 * value returned or the error message. Every missing or wrongly typed key is reported as "Missing
 * <key>", using the key name the caller passed.
 */
#include "assistant_actions/request_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace keyfold {
namespace {

Json parsed(std::string_view text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value.ok()) << value.error();
  // A parse failure is recorded as a test failure, and an empty Json is returned so the case still
  // runs.
  return value.ok() ? *value : Json();
}

TEST(RequireId, CountsOnlySigned64BitIntegers) {
  struct Case {
    const char* request;
    std::optional<std::int64_t> expected;
  };
  // Only integers that fit in a signed 64-bit value are ids, so INT64_MAX and INT64_MIN pass while
  // 2^63 and 2^64−1 do not. 7.0 and 7e0 are refused even though their value is whole. Key matching
  // is case-sensitive, and a request that is not an object has no id.
  const Case cases[] = {
      {R"({"id":7})", 7},
      {R"({"id":-3})", -3},
      {R"({"id":0})", 0},
      {R"({"id":9223372036854775807})", INT64_MAX},
      {R"({"id":-9223372036854775808})", INT64_MIN},
      {R"({"id":9223372036854775808})", std::nullopt},
      {R"({"id":18446744073709551615})", std::nullopt},
      {R"({"id":7.0})", std::nullopt},
      {R"({"id":7e0})", std::nullopt},
      {R"({"id":"7"})", std::nullopt},
      {R"({"id":null})", std::nullopt},
      {R"({"id":true})", std::nullopt},
      {R"({"id":[7]})", std::nullopt},
      {R"({"id":{"id":7}})", std::nullopt},
      {R"({"ID":7})", std::nullopt},
      {R"({})", std::nullopt},
      {R"([7])", std::nullopt},
      {R"(7)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const auto id = require_id(parsed(c.request));
    if (c.expected) {
      ASSERT_TRUE(id.ok()) << id.error();
      EXPECT_EQ(*id, *c.expected);
    } else {
      ASSERT_FALSE(id.ok());
      EXPECT_EQ(id.error(), "Missing id");
    }
  }
}

TEST(RequireText, TakesStringsUnchangedAndNamesTheKey) {
  struct Case {
    const char* request;
    const char* expected;  // null: missing
  };
  const Case cases[] = {
      {R"({"folder":""})", ""},
      {R"({"folder":"  /x y  "})", "  /x y  "},
      {R"({"folder":"caf\u00e9"})", "caf\xC3\xA9"},
      {R"({"folder":5})", nullptr},
      {R"({"folder":null})", nullptr},
      {R"({"folder":["a"]})", nullptr},
      {R"({"Folder":"a"})", nullptr},
      {R"("folder")", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const auto text = require_text(parsed(c.request), "folder");
    if (c.expected != nullptr) {
      ASSERT_TRUE(text.ok()) << text.error();
      EXPECT_EQ(*text, c.expected);
    } else {
      ASSERT_FALSE(text.ok());
      EXPECT_EQ(text.error(), "Missing folder");
    }
  }
  // require_integer does not convert a numeric string.
  EXPECT_EQ(require_integer(parsed(R"({"apartmentId":"3"})"), "apartmentId").error(), "Missing apartmentId");
}

TEST(RequireAbsolutePath, AcceptsOnlyPathsFromTheRoot) {
  struct Case {
    const char* request;
    const char* expected;  // the path, or the message
    bool ok;
  };
  // A path is absolute only if it starts with '/'. It is accepted as written, without normalizing,
  // so "//server/share/../y.zip" passes. A leading space, "~", "./" or a drive letter is refused.
  // A key that is missing or not a string gives "Missing path" instead.
  const Case cases[] = {
      {R"({"path":"/x/y.zip"})", "/x/y.zip", true},
      {R"({"path":"/"})", "/", true},
      {R"({"path":"//server/share/../y.zip"})", "//server/share/../y.zip", true},
      {R"({"path":"y.zip"})", "Use an absolute path", false},
      {R"({"path":"./y.zip"})", "Use an absolute path", false},
      {R"({"path":"~/y.zip"})", "Use an absolute path", false},
      {R"({"path":" /y.zip"})", "Use an absolute path", false},
      {R"({"path":"C:\\x\\y.zip"})", "Use an absolute path", false},
      {R"({"path":""})", "Use an absolute path", false},
      {R"({"path":5})", "Missing path", false},
      {R"({})", "Missing path", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const auto path = require_absolute_path(parsed(c.request), "path");
    if (c.ok) {
      ASSERT_TRUE(path.ok()) << path.error();
      // native() matches the input exactly, which shows that no normalization took place.
      EXPECT_EQ(path->native(), c.expected);
    } else {
      ASSERT_FALSE(path.ok());
      EXPECT_EQ(path.error(), c.expected);
    }
  }
}

}  // namespace
}  // namespace keyfold
