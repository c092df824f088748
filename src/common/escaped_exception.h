#pragma once

// The command-line modes' last guard: whatever escapes a request as an exception (memory that
// ran out anywhere, a library's exception) ends the mode with its one error line and exit code
// 1, never with an abort and text on standard error.

#include <new>
#include <string_view>

namespace keyfold {

// The window's dispatcher answers a stopped command in the same words (command_reply.h).
inline constexpr std::string_view out_of_memory_message = "Keyfold ran out of memory before finishing the request.";
// A library's exception text names its internals, not what went wrong for the caller.
inline constexpr std::string_view stopped_unexpectedly_message = "The request stopped unexpectedly.";

// Whether `text` stands in a JSON string as it is: printable ASCII without a quote or a
// backslash. Texts written without a JSON writer (no memory to spare) must be.
constexpr bool needs_no_json_escaping(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
  }
  return true;
}
static_assert(needs_no_json_escaping(out_of_memory_message) && needs_no_json_escaping(stopped_unexpectedly_message));

// Writes {"error":"<message>","ok":false} and a line feed to standard output without asking
// for memory, which may have run out. The message needs no JSON escaping, as the two above.
void write_error_line_without_allocating(std::string_view message) noexcept;

// Runs `answer`, which writes a mode's answer and returns its exit code; an exception that
// escapes it becomes the mode's error line instead, with exit code 1.
template <class Answer>
int answer_without_escaping(Answer&& answer) noexcept {
  try {
    return answer();
  } catch (const std::bad_alloc&) {
    write_error_line_without_allocating(out_of_memory_message);
  } catch (...) {
    write_error_line_without_allocating(stopped_unexpectedly_message);
  }
  return 1;
}

}  // namespace keyfold
