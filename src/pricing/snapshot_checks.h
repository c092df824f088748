#pragma once

// Checks of a saved quote (a reservation's pricingSnapshot) against the reservation it belongs
// to. They read the quote's own text only, never the current price list, so a saved quote
// stays valid when prices change later.

#include <cstdint>
#include <string_view>

#include "common/result.h"

namespace keyfold {

inline constexpr std::string_view advance_differs_message =
    "Advance amount differs from the saved policy. Recalculate or explicitly enter a manual advance.";
inline constexpr std::string_view invalid_snapshot_total_message = "Invalid snapshot total";
inline constexpr std::string_view invalid_advance_policy_message = "Invalid saved advance policy.";
inline constexpr std::string_view snapshot_stay_mismatch_message =
    "Saved rates do not match this stay. Recalculate or use a manual total.";
inline constexpr std::string_view invalid_nightly_rate_message = "Invalid saved nightly rate.";
inline constexpr std::string_view price_overflow_message = "Price overflow";
inline constexpr std::string_view invalid_date_message = "Invalid date";
inline constexpr std::string_view nightly_rates_total_message = "Saved nightly rates do not match total.";

// The reservation's deposit must equal the quote's advance, unless the quote has none (a
// manual advance).
Status check_advance_policy(std::string_view snapshot, std::int64_t deposit_cents);

// The quote must be consistent in itself (total range, advance policy, one night per date from
// the arrival to the departure summing to the total) and describe this very stay.
Status check_pricing_snapshot(std::string_view snapshot, std::int64_t apartment_id,
                              std::string_view arrival, std::string_view departure,
                              std::int64_t total_cents);

}  // namespace keyfold
