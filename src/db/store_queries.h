#pragma once

// The small queries behind the store's checks. Finding no row is an answer here, not a failure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

struct ApartmentCapacity {
  std::int64_t adults = 0;
  std::int64_t children = 0;
  bool archived = false;
};

struct BookingState {
  std::int64_t apartment_id = 0;
  bool cancelled = false;
};

// The apartment's capacities and archived flag; none when there is no such apartment.
Result<std::optional<ApartmentCapacity>> fetch_apartment_capacity(Connection& db,
                                                                  std::int64_t apartment_id);

// The stored apartment and cancelled flag of a reservation; none when it does not exist.
Result<std::optional<BookingState>> fetch_booking_state(Connection& db, std::int64_t booking_id);

// The guest of one live reservation of the apartment, other than `booking_id` (-1 for a new
// reservation), whose stay overlaps arrival..departure; none when there is no such reservation.
Result<std::optional<std::string>> find_overlapping_guest(Connection& db, std::int64_t apartment_id,
                                                          std::int64_t booking_id,
                                                          std::string_view departure,
                                                          std::string_view arrival);

// Whether another apartment than `apartment_id` (-1 for a new one) has this name, ignoring the
// case of ASCII letters.
Result<bool> apartment_name_taken(Connection& db, std::string_view trimmed_name,
                                  std::int64_t apartment_id);

// Whether a live reservation of the apartment has more adults or children than the capacities.
Result<bool> bookings_exceed_capacity(Connection& db, std::int64_t apartment_id,
                                      std::int64_t adults, std::int64_t children);

// The apartment's stored name; none when there is no such apartment.
Result<std::optional<std::string>> fetch_apartment_name(Connection& db, std::int64_t apartment_id);

// Whether an invoice has been issued for the reservation (a prepared one counts). The
// issued-documents table must exist.
Result<bool> invoice_exists(Connection& db, std::int64_t booking_id);

}  // namespace keyfold
