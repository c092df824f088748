#pragma once

// A fresh database opened the way the program opens one (pragmas, every migration step), in
// memory, with helpers that seed apartments, reservations and pricing through the store itself.
// Each helper throws when the store refuses, so a fixture that does not hold fails loudly.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/sqlite.h"
#include "db/open_database.h"
#include "db/store_apartment.h"
#include "db/store_booking.h"
#include "pricing/pricing_store.h"
#include "records/apartment.h"
#include "records/booking.h"
#include "records/pricing_records.h"

namespace keyfold::testing {

// A database file created and opened the way the program opens it.
inline Connection open_live_database(const std::filesystem::path& file) {
  auto db = open_database(file.string());
  if (!db.ok()) throw std::runtime_error("open_database: " + db.error());
  return std::move(db).value();
}

inline Connection open_test_database() { return open_live_database(":memory:"); }

inline Apartment make_apartment(std::string name, std::int64_t adults = 4, std::int64_t children = 2) {
  Apartment apartment;
  apartment.name = std::move(name);
  apartment.adults = adults;
  apartment.children = children;
  apartment.color = "sage";
  return apartment;
}

// A valid new reservation of two adults with a manual price.
inline Booking make_booking(std::int64_t apartment_id, std::string guest, std::string arrival,
                            std::string departure) {
  Booking booking;
  booking.apartment_id = apartment_id;
  booking.guest = std::move(guest);
  booking.email = "guest@example.com";
  booking.source = "Direct";
  booking.arrival = std::move(arrival);
  booking.departure = std::move(departure);
  booking.adults = 2;
  booking.children = 0;
  booking.total_cents = 40000;
  booking.deposit_cents = 12000;
  booking.currency = "EUR";
  return booking;
}

inline std::int64_t add_apartment(Connection& db, const Apartment& apartment) {
  auto id = store_apartment(db, apartment);
  if (!id.ok()) throw std::runtime_error("store_apartment: " + id.error());
  return *id;
}

inline std::int64_t add_apartment(Connection& db, const std::string& name, std::int64_t adults = 4,
                                  std::int64_t children = 2) {
  return add_apartment(db, make_apartment(name, adults, children));
}

inline std::int64_t add_booking(Connection& db, const Booking& booking) {
  auto id = store_booking(db, booking);
  if (!id.ok()) throw std::runtime_error("store_booking: " + id.error());
  return *id;
}

inline Period make_period(std::string name, std::string start_day, std::string end_day) {
  Period period;
  period.name = std::move(name);
  period.start_day = std::move(start_day);
  period.end_day = std::move(end_day);
  return period;
}

// A period with one nightly rate per (apartment id, cents) pair.
inline std::int64_t add_period(Connection& db, const std::string& name, const std::string& start_day,
                               const std::string& end_day,
                               const std::vector<std::pair<std::int64_t, std::int64_t>>& rates = {}) {
  std::vector<Rate> list;
  for (const auto& [apartment_id, cents] : rates) list.push_back(Rate{apartment_id, 0, cents});
  auto id = store_pricing_period(db, make_period(name, start_day, end_day), list);
  if (!id.ok()) throw std::runtime_error("store_pricing_period: " + id.error());
  return *id;
}

}  // namespace keyfold::testing
