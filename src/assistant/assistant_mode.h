#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "assistant_actions/action_answer.h"
#include "common/folders.h"
#include "common/json.h"
#include "common/result.h"

namespace keyfold {

inline constexpr std::size_t assistant_request_limit = 16 * 1024 * 1024;

// One request of the "--assistant" mode, from the arguments after "--assistant" to the
// action's answer: resolves the database file, reads and parses the request (before the
// database is touched), opens and upgrades the database and dispatches the request. The
// connection is closed before this returns.
Result<ActionAnswer> answer_assistant_request(const std::vector<std::string>& arguments,
                                      const EnvironmentLookup& environment, int input_fd);

// The answer line without its line feed, {"data":...,"ok":true} or {"error":"...","ok":false},
// and the exit code that goes with it. An answer that cannot be written as valid UTF-8 becomes
// an error line.
struct AnswerLine {
  std::string text;
  int exit_code = 1;
};
AnswerLine assistant_answer_line(const Result<Json>& outcome);

// Writes the answer line of `outcome` and its line feed to standard output and answers the
// exit code. An answer written already goes out from its spool between the line's head and
// tail; should the copy from the spool fail in any way, the line stops short and the exit code
// is 1. A line that standard output does not take whole (full, closed, over the file-size
// limit) also gives exit code 1.
int write_assistant_answer(Result<ActionAnswer> outcome);

}  // namespace keyfold
