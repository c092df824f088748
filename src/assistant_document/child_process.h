#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace keyfold {

// What to start: the program by path (no search), its arguments after the program's own name,
// and its whole environment ("NAME=value" entries). The child's standard input is a new pipe;
// its standard output and error are the caller's own.
struct ChildCommand {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
};

// A started child with the writing end of its input pipe. Destroying it closes the pipe; it
// never kills or waits for the child on its own.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  // Whether the input pipe is there to be written to.
  virtual bool has_input() const = 0;
  // Writes every byte to the input pipe; fails with the operating system's text.
  virtual Status write_input(std::string_view bytes) = 0;
  // Closes the input pipe so that the child sees the end of its input.
  virtual void close_input() = 0;
  // Waits for the child to end: its exit code, or 128 + N when signal N ended it. Fails with
  // the operating system's text.
  virtual Result<int> wait() = 0;
};

// Starts children; the real one uses posix_spawn, tests substitute their own.
class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Fails with the operating system's text when the program cannot be started.
  virtual Result<std::unique_ptr<ChildProcess>> start(const ChildCommand& command) = 0;
};

// posix_spawn with a close-on-exec input pipe; the child gets the default actions for SIGPIPE
// and SIGXFSZ back (whoever started this process may have ignored them) and an empty signal
// mask. Starting a child puts this process's SIGCHLD back to its default action, so that the
// child can be waited for.
ProcessStarter& posix_process_starter();

// The exit code of a wait status: the child's own code, or 128 + N after signal N.
int exit_code_of_wait_status(int status);

}  // namespace keyfold
