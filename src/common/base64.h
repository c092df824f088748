#pragma once

// Base64 with the standard alphabet (RFC 4648: "+" and "/", "=" padding), the project's one
// Base64 module: backup cells, the e-mail draft's attachment.

#include <string>
#include <string_view>

#include "common/result.h"

namespace keyfold {

// The whole input as one line of Base64, padded.
std::string encode_base64(std::string_view bytes);
// The same, appended to `out`.
void append_base64(std::string& out, std::string_view bytes);

// Base64 cut into lines of 76 characters joined with CRLF; no line break after the last line,
// which holds the rest. Empty input gives the empty text.
std::string encode_base64_wrapped(std::string_view bytes);

// Strict decoding: only the standard alphabet, a length that is a multiple of 4, canonical "="
// padding at the very end, and zero bits after the last encoded byte. No white space.
// The empty text is the empty byte string. Failures answer the Base64 decoder's text.
Result<std::string> decode_base64(std::string_view text);

}  // namespace keyfold
