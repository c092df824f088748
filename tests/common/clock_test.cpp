/*
 * Checks unix_nanoseconds_of, which turns a system_clock time point into nanoseconds since 1970
 * and refuses earlier times, and the clock that keyfold::system_clock answers.
 */
#include "common/clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/facility_texts.h"

namespace keyfold {
namespace {

using TimePoint = std::chrono::system_clock::time_point;

TEST(Clock, CountsNanosecondsSince1970AndRefusesEarlierTimes) {
  EXPECT_EQ(unix_nanoseconds_of(TimePoint{}).value(), 0u);
  EXPECT_EQ(unix_nanoseconds_of(TimePoint{std::chrono::seconds(1'700'000'000)}).value(),
            1'700'000'000'000'000'000u);
  const auto before = unix_nanoseconds_of(TimePoint{std::chrono::nanoseconds(-1)});
  // Even a single nanosecond before 1970 is refused.
  ASSERT_FALSE(before.ok());
  EXPECT_EQ(before.error(), facility_texts::clock_before_1970);
}

TEST(Clock, SystemClockStandsAfter2020AndDoesNotRunBackwards) {
  const std::uint64_t first = keyfold::system_clock().unix_nanoseconds().value();
  const std::uint64_t second = keyfold::system_clock().unix_nanoseconds().value();
  EXPECT_GT(first, 1'577'836'800'000'000'000u);  // 2020-01-01
  // Two reads in a row may be equal, but the second must not be earlier.
  EXPECT_GE(second, first);
}

}  // namespace
}  // namespace keyfold
