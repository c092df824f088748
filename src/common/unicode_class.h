#pragma once

// Character classes over ICU's Unicode properties.

#include "common/result.h"

namespace keyfold {

// Whether a code point is a letter or a digit: Alphabetic, or of general category Nd, Nl or No.
// Fails only when ICU cannot be loaded.
Result<bool> is_letter_or_digit(char32_t code_point);

}  // namespace keyfold
