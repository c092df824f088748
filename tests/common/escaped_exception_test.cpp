/*
 * Runs bodies through answer_without_escaping with descriptor 1 pointed at a temporary file, then
 * checks the exit code and the exact text written. A returning body passes its value on and writes
 * nothing. std::bad_alloc and std::bad_array_new_length become the out-of-memory line, and
 * anything else thrown becomes the generic line, each with exit code 1.
 */
#include "common/escaped_exception.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace keyfold {
namespace {

// What `answer_without_escaping` writes to descriptor 1 while it runs, and its exit code.
struct Captured {
  int exit_code;
  std::string output;
};

Captured capture(const std::function<int()>& body) {
  std::FILE* file = std::tmpfile();
  // The real standard output is kept in a duplicate so it can be restored once the body has run.
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(::fileno(file), STDOUT_FILENO);
  const int exit_code = answer_without_escaping(body);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  // At most 4096 bytes are read back; fread's count trims the buffer, so writing nothing compares
  // equal to "".
  std::string output(4096, '\0');
  std::rewind(file);
  output.resize(std::fread(output.data(), 1, output.size(), file));
  std::fclose(file);
  return {exit_code, output};
}

TEST(AnswerWithoutEscaping, TurnsAnythingThrownIntoTheErrorLine) {
  const std::string out_of_memory =
      R"({"error":"Keyfold ran out of memory before finishing the request.","ok":false})"
      "\n";
  const std::string stopped =
      R"({"error":"The request stopped unexpectedly.","ok":false})"
      "\n";
  struct Case {
    const char* name;
    std::function<int()> body;
    Captured expected;
  };
  const Case cases[] = {
      {"answered", [] { return 7; }, {7, ""}},
      {"bad_alloc", []() -> int { throw std::bad_alloc(); }, {1, out_of_memory}},
      {"bad_array_new_length", []() -> int { throw std::bad_array_new_length(); }, {1, out_of_memory}},
      // A library's own text is no sentence for the caller.
      {"length_error", []() -> int { throw std::length_error("basic_string::_M_create"); }, {1, stopped}},
      {"not an exception class", []() -> int { throw 5; }, {1, stopped}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Captured captured = capture(c.body);
    EXPECT_EQ(captured.exit_code, c.expected.exit_code);
    EXPECT_EQ(captured.output, c.expected.output);
  }
}

}  // namespace
}  // namespace keyfold
