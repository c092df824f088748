#include "common/escaped_exception.h"

#include "common/standard_streams.h"

namespace keyfold {

void write_error_line_without_allocating(std::string_view message) noexcept {
  // The exit code is 1 whether or not the line could be written.
  static_cast<void>(write_to_standard_output("{\"error\":\"") && write_to_standard_output(message) &&
                    write_to_standard_output("\",\"ok\":false}\n"));
}

}  // namespace keyfold
