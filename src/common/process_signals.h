#pragma once

namespace keyfold {

// Signals whose default action would end a process in the middle of a write, without its
// answer and without removing what it had half written. Defused, the write fails instead with
// its error text, which the operation reports after cleaning up as usual.
//
// They are caught by a handler that does nothing rather than ignored: an ignored signal stays
// ignored in every program the process starts (a mail program, the PDF runtime), while exec
// gives a caught one its default action back.

// SIGPIPE: a closed reader; a write then fails with EPIPE. The command-line modes defuse it.
void defuse_broken_pipe_signal();

// SIGXFSZ: a write past the file-size limit (RLIMIT_FSIZE) then fails with EFBIG. Every mode
// defuses it: the command-line modes and the window.
void defuse_file_size_limit_signal();

}  // namespace keyfold
