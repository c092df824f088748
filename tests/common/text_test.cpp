#include "common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace keyfold {
namespace {

using namespace std::string_literals;

TEST(Utf8Check, AcceptsWellFormedAndNamesTheFirstBadOffset) {
  struct Case {
    std::string bytes;
    std::optional<std::size_t> bad_offset;  // none: valid
  };
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"plain ASCII", std::nullopt},
      {"caf\xC3\xA9", std::nullopt},                 // é
      {"\xE2\x82\xAC", std::nullopt},                // €
      {"\xF0\x9F\x98\x80", std::nullopt},            // U+1F600
      {"\xF4\x8F\xBF\xBF", std::nullopt},            // U+10FFFF, the last code point
      {"nul\0inside"s, std::nullopt},                // U+0000 is a character like any other
      {"ab\x80", 2},                                 // lone continuation byte
      {"\xC0\x80", 0},                               // overlong NUL
      {"\xC1\xBF", 0},                               // overlong
      {"x\xE0\x80\x80", 1},                          // overlong three-byte form
      {"\xED\xA0\x80", 0},                           // surrogate U+D800
      {"\xF4\x90\x80\x80", 0},                       // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"ok\xE2\x82", 2},                             // cut short at the end
      {"\xE2\x82x", 0},                              // cut short in the middle
      {"\xFF", 0},
      // Long ASCII runs are stepped over eight bytes at a time; what follows is still checked.
      {"0123456\xFF" "89abcdef", 7},
      {"01234567\xFF" "9abcdef", 8},
      {"012345678\xFF", 9},
      {"0123456789abcdef\x80", 16},
      {"01234567caf\xC3\xA9 and more ASCII text", std::nullopt},
      {"01234567\xE2\x82", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(is_valid_utf8(c.bytes), !c.bad_offset.has_value());
    const Status status = check_utf8(c.bytes);
    if (c.bad_offset) {
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.error(),
                "Invalid UTF-8 sequence at byte offset " + std::to_string(*c.bad_offset) + ".");
    } else {
      EXPECT_TRUE(status.ok());
    }
  }
}

TEST(TrimWhiteSpace, RemovesEveryUnicodeWhiteSpaceCharacterAtBothEnds) {
  const std::vector<std::string> spaces = {
      "\t", "\n", "\v", "\f", "\r", " ",
      "\xC2\x85",                                                       // U+0085
      "\xC2\xA0",                                                       // U+00A0
      "\xE1\x9A\x80",                                                   // U+1680
      "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",   // U+2000..
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
      "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",                   // ..U+200A
      "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",                   // U+2028 U+2029 U+202F
      "\xE2\x81\x9F", "\xE3\x80\x80",                                   // U+205F U+3000
  };
  for (const std::string& space : spaces) {
    SCOPED_TRACE(testing::PrintToString(space));
    EXPECT_EQ(trim_white_space(space + "Ana " + "Kovač" + space + space), "Ana Kovač");
    EXPECT_EQ(trim_white_space(space), "");
  }
}

TEST(TrimWhiteSpace, KeepsWhatIsNotWhiteSpace) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"  inner  space  ", "inner  space"},
      {"\xE2\x80\x8B" "x" "\xE2\x80\x8B", "\xE2\x80\x8B" "x" "\xE2\x80\x8B"},  // U+200B is no space
      {"\xE1\xA0\x8E" "x", "\xE1\xA0\x8E" "x"},                              // nor is U+180E
      {"\xEF\xBB\xBF" "x", "\xEF\xBB\xBF" "x"},                              // nor U+FEFF
      {" \xFF ", "\xFF"},              // an invalid byte stops trimming like a letter
      {" x\x80 ", "x\x80"},
      {"\x00 x"s, "\x00 x"s},          // U+0000 is not white space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(trim_white_space(c.text), c.trimmed);
  }
}

TEST(CountCodePoints, CountsCharactersNotBytes) {
  struct Case {
    std::string text;
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"abc", 3},
      {"Kova\xC4\x8D", 5},
      {"\xE2\x82\xAC" "5", 2},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 2},
      {std::string(200, 'a'), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(count_code_points(c.text), c.count);
  }
}

TEST(DisplayText, ReplacesEachMaximalInvalidSubpartOnce) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"/home/ana/Keyfold-backup.zip", "/home/ana/Keyfold-backup.zip"},
      {"/tmp/caf\xC3\xA9", "/tmp/caf\xC3\xA9"},
      {"/tmp/\xFF.zip", "/tmp/" + replacement + ".zip"},
      {"a\xE2\x82" "b", "a" + replacement + "b"},                       // one truncated sequence
      {"\xED\xA0\x80", replacement + replacement + replacement},       // a surrogate: three
      {"\xF0\x9F\x98", replacement},                                    // truncated at the end
      {"\xC0\xAF", replacement + replacement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(to_display_text(c.bytes), c.shown);
    EXPECT_TRUE(is_valid_utf8(to_display_text(c.bytes)));
  }
}

TEST(ContainsWhiteSpace, FindsUnicodeWhiteSpaceAnywhere) {
  for (const char* text : {"a b", " ab", "ab\t", "a\xC2\xA0" "b", "a\xE2\x80\xA8" "b", "a\xE3\x80\x80"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    EXPECT_TRUE(contains_white_space(text));
  }
  // U+200B (zero width space) and U+180E are not White_Space; an invalid byte is no space.
  for (const char* text : {"", "ab", "a\xE2\x80\x8B" "b", "a\xE1\xA0\x8E" "b", "a\xC2" "b", "\xA0"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    EXPECT_FALSE(contains_white_space(text));
  }
}

}  // namespace
}  // namespace keyfold
