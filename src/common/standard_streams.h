#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace keyfold {

// The standard streams as the two command-line modes use them: raw descriptors, no stdio
// buffering, so nothing is left to flush when the process ends.

// Reads the descriptor to its end, but never more than `max_bytes`; the caller tells "too
// large" from a result of exactly `max_bytes` when it asked for one byte more than it accepts.
// A non-blocking descriptor is waited on until input comes. Fails with the operating system's
// text.
Result<std::string> read_up_to(int fd, std::size_t max_bytes);

// Writes the text to standard output in full, waiting while a non-blocking output is full.
// False when it could not be written whole (a closed or full output, a file-size limit): the
// mode then ends with exit code 1, since its caller cannot have read the answer.
[[nodiscard]] bool write_to_standard_output(std::string_view text);

// The same with one line feed after the text.
[[nodiscard]] bool write_line_to_standard_output(std::string_view text);

// The error line shared by both modes: {"error":"...","ok":false}; a message's bytes that are
// no UTF-8 are shown as U+FFFD.
std::string error_line(std::string_view message);

}  // namespace keyfold
