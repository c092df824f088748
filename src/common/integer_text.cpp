/*
 * Parses a strict signed 64-bit decimal integer. Digits accumulate into an unsigned magnitude
 * capped by the limit for the sign. Empty, sign-only, non-digit and out-of-range input each fail
 * with their own text.
 */
#include "common/integer_text.h"

#include <string>

#include "common/facility_texts.h"

namespace keyfold {

Result<std::int64_t> parse_i64_text(std::string_view text) {
  if (text.empty()) return fail(std::string(facility_texts::integer_empty));
  std::size_t at = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    at = 1;
    if (text.size() == 1) return fail(std::string(facility_texts::integer_sign_only));
  }
  // Accumulate the magnitude as unsigned, so that -9223372036854775808 needs no special case.
  constexpr std::uint64_t kMaxPositive = 9223372036854775807ULL;
  const std::uint64_t limit = negative ? kMaxPositive + 1 : kMaxPositive;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    // The position is 1-based: "12a" reports 3. Scanning continues past an overflow, so a bad
    // character outranks being out of range.
    if (c < '0' || c > '9') return fail(facility_texts::integer_invalid_character(at + 1));
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // This tests magnitude*10+digit > limit without wrapping. With the positive limit, magnitude
    // 922337203685477580 accepts 7 but overflows on 8.
    if (!overflow && magnitude > (limit - digit) / 10) overflow = true;
    if (!overflow) magnitude = magnitude * 10 + digit;
  }
  if (overflow) {
    return fail(std::string(negative ? facility_texts::integer_too_small : facility_texts::integer_too_large));
  }
  // 2^63 cannot be negated as an int64, so it maps straight to INT64_MIN.
  if (negative) return magnitude == kMaxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace keyfold
