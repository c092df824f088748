#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyfold {

// A bridge message with the byte arrays of its arguments read out of its text. A megabyte of
// PDF is some 3.6 million characters of "37,80,68,..."; a scan that knows only that form reads
// them several times faster than a general JSON lexer, which then reads the small rest.
struct TakenByteArrays {
  // The message with each array read here replaced by "[]".
  std::string rest;
  // One entry for each array that is a member of the top-level "args" object, in the order of
  // the text: its bytes when read here, none when it was left in the text as it was.
  std::vector<std::optional<std::vector<std::uint8_t>>> arrays;
};

// Reads out every member array of the top-level "args" object that holds one or more integers
// 0 to 255 written plainly (no sign, fraction, exponent or leading zero). None when nothing was
// read out, or when the text has a shape the scan does not follow (a key with an escape at the
// top level, an unterminated string, brackets that do not match); the caller then reads the
// whole text. Only the JSON reader decides whether a text is valid: for a valid text, `rest`
// with the arrays put back is the text, so both read alike; an invalid text may make `rest`
// invalid too, and must then be read whole for the message's positions.
std::optional<TakenByteArrays> take_out_byte_arrays(std::string_view text);

}  // namespace keyfold
