#include "common/process_signals.h"

#include <signal.h>

namespace keyfold {

void ignore_broken_pipe_signal() { ::signal(SIGPIPE, SIG_IGN); }

void ignore_file_size_limit_signal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace keyfold
