#include "common/allocator_tuning.h"

#include <malloc.h>

namespace keyfold {

void keep_freed_memory_for_reuse() {
  // Blocks up to 64 MiB come from the heap rather than from fresh mappings, and up to 128 MiB
  // of free memory at the heap's top stays mapped for the next reload.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

void return_large_blocks_at_once() {
  // Setting the threshold fixes it: glibc stops adjusting it.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

}  // namespace keyfold
