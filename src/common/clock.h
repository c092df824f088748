#pragma once

// The system clock as the time-stamped file names need it: nanoseconds since 1970-01-01
// 00:00:00 UTC. Behind an interface so that tests can fix the time.

#include <chrono>
#include <cstdint>

#include "common/result.h"

namespace keyfold {

class Clock {
 public:
  virtual ~Clock() = default;
  // Nanoseconds since 1970-01-01 00:00:00 UTC; the clock's error text when the clock stands
  // before that moment.
  virtual Result<std::uint64_t> unix_nanoseconds() const = 0;
};

// The operating system's real-time clock.
const Clock& system_clock();

// A point of the system clock as nanoseconds since 1970, or the clock's error text before it.
Result<std::uint64_t> unix_nanoseconds_of(std::chrono::system_clock::time_point when);

}  // namespace keyfold
