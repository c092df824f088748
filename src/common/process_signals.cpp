/*
 * Installs an empty handler for SIGPIPE or SIGXFSZ, so that writing to a closed pipe, or past the
 * file size limit, fails with an error instead of ending the process.
 */
#include "common/process_signals.h"

#include <signal.h>

namespace keyfold {
namespace {

void do_nothing(int) {}

void defuse(int signal_number) {
  struct sigaction action {};
  action.sa_handler = do_nothing;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void defuse_broken_pipe_signal() { defuse(SIGPIPE); }

void defuse_file_size_limit_signal() { defuse(SIGXFSZ); }

}  // namespace keyfold
