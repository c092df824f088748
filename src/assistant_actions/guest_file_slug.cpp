/*
 * Turns a guest's name into a file-name part by mapping it character by character and then
 * trimming dashes from both ends.
 */
#include "assistant_actions/guest_file_slug.h"

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>

#include "common/unicode_class.h"

namespace keyfold {
namespace {

constexpr std::size_t max_slug_characters = 100;

// Letters and digits kept as their own bytes, everything else one "-" each.
Result<std::string> map_slug_chars(std::string_view guest) {
  std::string mapped;
  mapped.reserve(guest.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(guest.data());
  const auto length = static_cast<std::int32_t>(guest.size());
  std::int32_t offset = 0;
  // The 100-character cut is taken before trimming, so leading punctuation uses up part of it.
  for (std::size_t characters = 0; offset < length && characters < max_slug_characters; ++characters) {
    const std::int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    // An invalid sequence (none reaches here from a JSON text) counts as punctuation.
    if (c < 0) {
      mapped.push_back('-');
      continue;
    }
    KF_ASSIGN(const bool kept, is_letter_or_digit(static_cast<char32_t>(c)));
    if (kept) {
      // Copies the character's own bytes, so no normalisation or change of case happens.
      mapped.append(guest.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
    } else {
      mapped.push_back('-');
    }
  }
  return mapped;
}

}  // namespace

Result<std::string> guest_file_slug(std::string_view guest) {
  KF_ASSIGN(const std::string mapped, map_slug_chars(guest));
  const auto first = mapped.find_first_not_of('-');
  // An empty name, or one made only of punctuation such as two spaces, maps to nothing or to
  // dashes only and answers "Guest". "  Ana " maps to "--Ana-" and answers "Ana".
  if (first == std::string::npos) return std::string("Guest");
  const auto last = mapped.find_last_not_of('-');
  return mapped.substr(first, last - first + 1);
}

}  // namespace keyfold
