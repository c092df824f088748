#pragma once

// Runs a piece of code in a child process whose address space may grow only a little, so that
// asking for a large block of memory fails at once (std::bad_alloc) instead of being granted
// on credit: code that would read a large file whole cannot pass unnoticed.

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "support/child_process.h"

namespace keyfold::testing {

// The process's address space now, in bytes (VmSize of /proc/self/status).
inline std::uint64_t address_space_size() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmSize:") {
      std::uint64_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
  }
  throw std::runtime_error("no VmSize in /proc/self/status");
}

// The text `body` answers in a child whose address space may grow by `headroom` bytes at most.
inline std::string run_with_address_space_headroom(std::uint64_t headroom, const std::function<std::string()>& body) {
  return run_in_child([&] {
    const rlim_t size = address_space_size() + headroom;
    const rlimit limit{size, size};
    setrlimit(RLIMIT_AS, &limit);
    return body();
  });
}

}  // namespace keyfold::testing
