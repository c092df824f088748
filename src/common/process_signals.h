#pragma once

namespace keyfold {

// Signals whose default action would end a process in the middle of a write, without its
// answer and without removing what it had half written. Ignored, the write fails instead with
// its error text, which the operation reports after cleaning up as usual.

// SIGPIPE: a closed reader. The command-line modes ignore it.
void ignore_broken_pipe_signal();

// SIGXFSZ: a write past the file-size limit (RLIMIT_FSIZE) then fails with EFBIG. Every mode
// ignores it: the command-line modes and the window.
void ignore_file_size_limit_signal();

}  // namespace keyfold
