/*
 * Gives the real-time clock as unsigned nanoseconds since 1970, through one shared SystemClock
 * instance.
 */
#include "common/clock.h"

#include "common/facility_texts.h"

namespace keyfold {
namespace {

class SystemClock final : public Clock {
 public:
  Result<std::uint64_t> unix_nanoseconds() const override {
    return unix_nanoseconds_of(std::chrono::system_clock::now());
  }
};

}  // namespace

Result<std::uint64_t> unix_nanoseconds_of(std::chrono::system_clock::time_point when) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
  // Negative counts are refused rather than cast, which would turn them into huge unsigned values.
  if (since_epoch.count() < 0) return fail(std::string(facility_texts::clock_before_1970));
  return static_cast<std::uint64_t>(since_epoch.count());
}

const Clock& system_clock() {
  // A function-local static is built once, on first use, so the returned reference stays valid.
  static const SystemClock clock;
  return clock;
}

}  // namespace keyfold
