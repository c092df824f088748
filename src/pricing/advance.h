#pragma once

#include <cstdint>

namespace keyfold {

// Totals and prices are whole euro cents from 0 to this (100,000,000.00 EUR).
inline constexpr std::int64_t max_cents = 10'000'000'000;
// The advance percentage is in basis points: 10000 is 100 %.
inline constexpr std::int64_t max_basis_points = 10'000;

// The advance (deposit) of a total at a percentage in basis points; half a cent rounds up.
// For totals up to max_cents and percentages up to max_basis_points the product stays far below
// 2^63, so callers check those ranges first.
constexpr std::int64_t advance_of_total(std::int64_t total_cents, std::int64_t basis_points) {
  return (basis_points * total_cents + 5000) / 10000;
}

}  // namespace keyfold
