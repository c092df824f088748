/*
 * Entry of the assistant mode: sets process-wide signal and allocator behaviour, then answers one
 * request from standard input and returns the exit code that writing the answer gives.
 */
#include "assistant/assistant_main.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "assistant/assistant_mode.h"
#include "common/allocator_tuning.h"
#include "common/escaped_exception.h"
#include "common/process_signals.h"

namespace keyfold {

int assistant_main(int argc, char** argv) {
  defuse_broken_pipe_signal();
  defuse_file_size_limit_signal();
  return_large_blocks_at_once();
  return answer_without_escaping([&] {
    std::vector<std::string> arguments;
    // Starting at index 2 skips the program name and the mode flag, so only the arguments after it
    // reach the database choice.
    for (int i = 2; i < argc; ++i) arguments.emplace_back(argv[i]);
    return write_assistant_answer(answer_assistant_request(arguments, process_environment(), STDIN_FILENO));
  });
}

}  // namespace keyfold
