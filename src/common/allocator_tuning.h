#pragma once

namespace keyfold {

// Keeps freed heap memory in the process instead of handing it back to the system at once.
// The desktop reloads all data (megabytes of records and JSON) on every focus and save; with
// glibc's defaults each reload gives that memory back and faults it in again page by page,
// which costs more than the loading itself. Called once at the start of the long-running
// processes that serve the window's commands.
void keep_freed_memory_for_reuse();

// The opposite, for the one-request processes: every block of 128 KiB or more is a mapping of
// its own, handed back as soon as it is freed. glibc otherwise raises that limit to the size of
// each large block freed, and the growing buffers of a request of megabytes (the input, the
// JSON reader's strings) then stay resident in the heap after their last use.
void return_large_blocks_at_once();

}  // namespace keyfold
