#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace keyfold {

// The guest's name as a file-name part: its first 100 code points, each letter or digit kept
// as it is (Alphabetic, or general category Nd, Nl or No) and every other character written as
// one "-" (runs are not merged), without "-" at either end; "Guest" when nothing remains.
// Fails only when ICU cannot be loaded.
Result<std::string> guest_file_slug(std::string_view guest);

}  // namespace keyfold
