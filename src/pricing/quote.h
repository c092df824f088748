#pragma once

#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "common/sqlite.h"
#include "records/pricing_records.h"

namespace keyfold {

inline constexpr std::int64_t max_quoted_nights = 3660;
inline constexpr std::string_view stay_length_message = "Choose a stay of 1–3660 nights.";
inline constexpr std::string_view total_too_large_message = "Total is too large.";

// Prices a stay night by night from the stored price list: each night at the apartment's rate
// in the first period (by start day, then name) that contains its month and day. The quote
// carries the stored advance percentage and the advance it gives, and echoes the arrival and
// departure texts as given. Writes nothing.
Result<Quote> quote_stay(Connection& db, std::int64_t apartment_id, std::string_view arrival,
                         std::string_view departure);

}  // namespace keyfold
