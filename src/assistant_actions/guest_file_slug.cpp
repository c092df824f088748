#include "assistant_actions/guest_file_slug.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>

namespace keyfold {
namespace {

constexpr std::size_t max_slug_characters = 100;

bool is_letter_or_digit(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto category = static_cast<UCharCategory>(u_charType(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

// Letters and digits kept as their own bytes, everything else one "-" each.
std::string map_slug_chars(std::string_view guest) {
  std::string mapped;
  mapped.reserve(guest.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(guest.data());
  const auto length = static_cast<std::int32_t>(guest.size());
  std::int32_t offset = 0;
  for (std::size_t characters = 0; offset < length && characters < max_slug_characters; ++characters) {
    const std::int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    // An invalid sequence (none reaches here from a JSON text) counts as punctuation.
    if (c >= 0 && is_letter_or_digit(c)) {
      mapped.append(guest.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
    } else {
      mapped.push_back('-');
    }
  }
  return mapped;
}

}  // namespace

std::string guest_file_slug(std::string_view guest) {
  const std::string mapped = map_slug_chars(guest);
  const auto first = mapped.find_first_not_of('-');
  if (first == std::string::npos) return "Guest";
  const auto last = mapped.find_last_not_of('-');
  return mapped.substr(first, last - first + 1);
}

}  // namespace keyfold
