#include "assistant_actions/guest_file_slug.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace keyfold {
namespace {

// The slug, or the failure's text (which no expected slug equals).
std::string slug_of(std::string_view guest) {
  const Result<std::string> slug = guest_file_slug(guest);
  return slug.ok() ? *slug : "failed: " + slug.error();
}

TEST(GuestFileSlug, KeepsLettersAndDigitsOfEveryScriptAndHyphensTheRest) {
  struct Case {
    const char* name;
    std::string guest;
    std::string slug;
  };
  const Case cases[] = {
      {"punctuation, one hyphen each", "Room 4 & co.", "Room-4---co"},
      {"spaces around a hyphen stay three", "Anna - Marie", "Anna---Marie"},
      {"accented letters and sharp s in their own case", "Éva Groß", "Éva-Groß"},
      {"non-Latin letters", "Ивана 日本", "Ивана-日本"},
      {"digits of other scripts (Nd), Roman numerals (Nl), superscripts (No)", "٣ Ⅻ ²", "٣-Ⅻ-²"},
      {"underscore, slash and dot are no letters", "a_b/c.d", "a-b-c-d"},
      {"a combining mark is no letter", "e\u0301x", "e-x"},
      {"an emoji is one hyphen", "Ana\U0001F600Bo", "Ana-Bo"},
      {"hyphens at both ends are removed", "--Ana--", "Ana"},
      {"only punctuation", "-- !? --", "Guest"},
      {"only spaces", "   ", "Guest"},
      {"empty", "", "Guest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(slug_of(c.guest), c.slug);
  }
}

TEST(GuestFileSlug, CountsItsHundredCharactersInCodePoints) {
  EXPECT_EQ(slug_of(std::string(150, 'a')), std::string(100, 'a'));
  // Two-byte letters: 100 of them are 200 bytes, all kept.
  std::string accented;
  for (int i = 0; i < 150; ++i) accented += "é";
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "é";
  EXPECT_EQ(slug_of(accented), hundred);
  // The 101st character is cut before it is mapped; a hyphen at the cut is removed as at any end.
  EXPECT_EQ(slug_of(std::string(99, 'a') + " b"), std::string(99, 'a'));
  EXPECT_EQ(slug_of(std::string(98, 'a') + " b"), std::string(98, 'a') + "-b");
  // Hyphens removed from the front still counted among the hundred.
  EXPECT_EQ(slug_of(std::string(100, '-') + "abc"), "Guest");
}

}  // namespace
}  // namespace keyfold
