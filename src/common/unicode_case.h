#pragma once

// Unicode case mapping over ICU, in the root locale, so that the result never depends on the
// process's locale.

#include <string>
#include <string_view>

#include "common/result.h"

namespace keyfold {

// The full Unicode lower-case mapping of valid UTF-8 text (a character may map to several, so
// the byte length may change; a capital sigma at the end of a word becomes the final sigma).
// Works on valid UTF-8, which every text read by the system is. Fails only when ICU cannot be
// loaded.
Result<std::string> to_lower_case(std::string_view text);

}  // namespace keyfold
