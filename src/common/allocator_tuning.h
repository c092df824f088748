#pragma once

namespace keyfold {

// Keeps freed heap memory in the process instead of handing it back to the system at once.
// The desktop reloads all data (megabytes of records and JSON) on every focus and save; with
// glibc's defaults each reload gives that memory back and faults it in again page by page,
// which costs more than the loading itself. Called once at the start of the long-running
// processes that serve the window's commands.
void keep_freed_memory_for_reuse();

}  // namespace keyfold
