/*
 * Checks that Result holds either a value or a message, and that KF_ASSIGN and KF_TRY return the
 * first failure unchanged.
 */
#include "common/result.h"

#include <gtest/gtest.h>

#include <string>

namespace keyfold {
namespace {

Result<int> half(int n) {
  if (n % 2 != 0) return fail("Odd numbers have no whole half.");
  return n / 2;
}

// 8 halves to 4 and then 2. 6 halves to 3, and halving 3 fails, so the second KF_ASSIGN returns
// half's message.
Result<int> quarter(int n) {
  KF_ASSIGN(int h, half(n));
  KF_ASSIGN(int q, half(h));
  return q;
}

Status check_even(int n) {
  KF_TRY(half(n));
  return success();
}

TEST(Result, CarriesValueOrTheFirstMessage) {
  EXPECT_EQ(*quarter(8), 2);
  const auto odd_half = quarter(6);
  ASSERT_FALSE(odd_half.ok());
  EXPECT_EQ(odd_half.error(), "Odd numbers have no whole half.");
  EXPECT_TRUE(check_even(4).ok());
  EXPECT_EQ(check_even(3).error(), "Odd numbers have no whole half.");
}

}  // namespace
}  // namespace keyfold
