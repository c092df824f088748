#pragma once

// UTF-8 checks and the text measures that the records' rules use: Unicode white-space trimming,
// code-point counting and the display form of raw bytes (paths shown to the user).

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace keyfold {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The UTF-8 check with its own message, naming the byte offset of the first invalid sequence.
Status check_utf8(std::string_view bytes);

// The text without leading and trailing Unicode White_Space. Works on valid UTF-8; an invalid
// byte counts as a non-space character, so trimming stops there.
std::string_view trim_white_space(std::string_view text);

// True when the text holds a Unicode White_Space character anywhere (an invalid byte counts as
// no space).
bool contains_white_space(std::string_view text);

// The number of Unicode code points of valid UTF-8 text (each byte that does not continue a
// sequence counts once).
std::size_t count_code_points(std::string_view text);

// The bytes as UTF-8 text, each maximal invalid subsequence replaced by U+FFFD.
std::string to_display_text(std::string_view bytes);

}  // namespace keyfold
