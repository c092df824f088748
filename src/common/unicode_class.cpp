/*
 * Answers through the loaded ICU library whether a code point counts as a letter or a digit.
 */
#include "common/unicode_class.h"

#include "common/icu_library.h"

namespace keyfold {

Result<bool> is_letter_or_digit(char32_t code_point) {
  KF_ASSIGN(const IcuLibrary* icu, icu_library());
  const auto c = static_cast<UChar32>(code_point);
  // Alphabetic is checked first; only when that is false does the general category decide.
  if (icu->has_binary_property(c, UCHAR_ALPHABETIC)) return true;
  const auto category = static_cast<UCharCategory>(icu->char_type(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

}  // namespace keyfold
