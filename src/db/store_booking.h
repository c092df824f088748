#pragma once

#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "common/sqlite.h"
#include "records/booking.h"

namespace keyfold {

inline constexpr std::string_view departure_order_message = "Departure must be after arrival.";
inline constexpr std::string_view guest_name_message = "Enter a guest name between 1 and 200 characters.";
inline constexpr std::string_view text_too_long_message = "One of the text fields is too long.";
inline constexpr std::string_view amounts_message =
    "Enter a valid total and a deposit no greater than the total.";
inline constexpr std::string_view currency_message = "This first version supports EUR.";
inline constexpr std::string_view apartment_missing_message = "Choose an existing apartment.";
inline constexpr std::string_view booking_missing_message = "This reservation no longer exists.";
inline constexpr std::string_view archived_apartment_message =
    "Restore this apartment before adding or reactivating a reservation.";

// Creates (no id) or changes a reservation after checking the record's own fields and then,
// inside one savepoint, the database: the apartment, the reservation, the archived rule, the
// capacity and overlapping stays. The first failed check's message is the answer and nothing is
// written; otherwise the reservation's id.
Result<std::int64_t> store_booking(Connection& db, const Booking& booking);

}  // namespace keyfold
