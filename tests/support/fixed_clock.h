#pragma once

// A clock that answers what the test says: a fixed time, or the clock's failure.

#include <cstdint>
#include <utility>

#include "common/clock.h"
#include "common/result.h"

namespace keyfold::testing {

class FixedClock final : public Clock {
 public:
  explicit FixedClock(Result<std::uint64_t> now) : now_(std::move(now)) {}
  Result<std::uint64_t> unix_nanoseconds() const override { return now_; }

 private:
  Result<std::uint64_t> now_;
};

}  // namespace keyfold::testing
