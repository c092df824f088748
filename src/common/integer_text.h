#pragma once

// The strict integer parser of the backup's CSV cells: an optional single "+" or "-" followed
// by one or more ASCII digits and nothing else, within the signed 64-bit range.

#include <cstdint>
#include <string_view>

#include "common/result.h"

namespace keyfold {

// Leading zeros are allowed ("007" is 7, "-0" is 0). Failures answer the integer parser's text.
Result<std::int64_t> parse_i64_text(std::string_view text);

}  // namespace keyfold
