#include "common/unicode_case.h"

#include <gtest/gtest.h>

#include <string>

namespace keyfold {
namespace {

TEST(ToLowerCase, FullUnicodeMappingInTheRootLocale) {
  struct Case {
    const char* text;
    const char* lowered;
  };
  const Case cases[] = {
      {"", ""},
      {"ANA Horvat", "ana horvat"},
      {"\xC5\xBD" "ELJKO \xC4\x8C" "ABRI\xC4\x86", "\xC5\xBE" "eljko \xC4\x8D" "abri\xC4\x87"},  // Željko Čabrić
      {"\xC4\x90URO", "\xC4\x91uro"},                                                        // Đuro
      // A capital sigma ends a word as the final sigma, inside one as the small sigma.
      {"\xCE\x9F\xCE\x94\xCE\xA5\xCE\xA3\xCE\xA3\xCE\x95\xCE\xA5\xCE\xA3",
       "\xCE\xBF\xCE\xB4\xCF\x85\xCF\x83\xCF\x83\xCE\xB5\xCF\x85\xCF\x82"},  // ΟΔΥΣΣΕΥΣ -> οδυσσευς
      // A dotted capital I becomes i and a combining dot: the byte length changes.
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},
      // No Turkish dotless i in the root locale, whatever the process's locale says.
      {"IRMAK", "irmak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<std::string> lowered = to_lower_case(c.text);
    ASSERT_TRUE(lowered.ok()) << lowered.error();
    EXPECT_EQ(*lowered, c.lowered);
  }
}

}  // namespace
}  // namespace keyfold
