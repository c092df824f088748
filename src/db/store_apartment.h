#pragma once

#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "common/sqlite.h"
#include "records/apartment.h"

namespace keyfold {

inline constexpr std::string_view default_guests_message = "Default guest counts must fit apartment capacity.";
inline constexpr std::string_view apartment_name_message =
    "Enter an apartment name between 1 and 100 characters.";
inline constexpr std::string_view capacity_range_message = "Capacity must be 1–100 adults and 0–100 children.";
inline constexpr std::string_view color_message = "Choose one of the available apartment colors.";
inline constexpr std::string_view duplicate_apartment_message = "An apartment with this name already exists.";
inline constexpr std::string_view capacity_below_bookings_message =
    "Existing reservations exceed this capacity. Keep the current capacity or review those bookings first.";
inline constexpr std::string_view apartment_gone_message = "This apartment no longer exists.";

// Creates (no id) or changes an apartment and its default guest counts after checking the
// record and then, inside one savepoint, the name's uniqueness and the live reservations'
// guest counts. The first failed check's message is the answer and nothing is written;
// otherwise the apartment's id.
Result<std::int64_t> store_apartment(Connection& db, const Apartment& apartment);

}  // namespace keyfold
