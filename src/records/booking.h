#pragma once

// A reservation and its JSON forms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "records/field_table.h"

namespace keyfold {

struct Booking {
  std::optional<std::int64_t> id;  // none until stored
  std::int64_t apartment_id = 0;
  std::string guest;
  std::string email;
  std::string phone;
  std::string country;
  std::string source;
  std::string arrival;    // "YYYY-MM-DD"
  std::string departure;  // "YYYY-MM-DD"
  std::int64_t adults = 0;
  std::int64_t children = 0;
  std::int64_t total_cents = 0;
  std::int64_t deposit_cents = 0;
  bool deposit_paid = false;
  bool balance_paid = false;
  std::string currency;
  std::string notes;
  bool cancelled = false;
  // The compact JSON text of the Quote the amounts came from; none for a manual price.
  std::optional<std::string> pricing_snapshot;

  bool operator==(const Booking&) const = default;
};

template <>
struct RecordFields<Booking> {
  static constexpr std::string_view name = "Booking";
  static constexpr auto fields = std::tuple{
      field("id", &Booking::id, WhenAbsent::none),
      field("apartmentId", &Booking::apartment_id),
      field("guest", &Booking::guest),
      field("email", &Booking::email),
      field("phone", &Booking::phone),
      field("country", &Booking::country),
      field("source", &Booking::source),
      field("arrival", &Booking::arrival),
      field("departure", &Booking::departure),
      field("adults", &Booking::adults),
      field("children", &Booking::children),
      field("totalCents", &Booking::total_cents),
      field("depositCents", &Booking::deposit_cents),
      field("depositPaid", &Booking::deposit_paid),
      field("balancePaid", &Booking::balance_paid),
      field("currency", &Booking::currency),
      field("notes", &Booking::notes),
      field("cancelled", &Booking::cancelled),
      field("pricingSnapshot", &Booking::pricing_snapshot, WhenAbsent::none_at_end),
  };
};
static_assert(field_table_is_sound<Booking>());

// From a JSON object (keys "id", "apartmentId", ..., "pricingSnapshot"; unknown keys ignored)
// or an array of the 19 values in field order (the last may be left off).
Result<Booking> read_booking_value(const Json& value);

// Compact text, keys in field order: {"id":null,"apartmentId":...}.
std::string write_booking_json(const Booking& booking);

// The same keys and values as a JSON object (keys in byte order once written).
Json booking_to_value(const Booking& booking);
// The text of booking_to_value(booking) as the canonical writer writes it, appended to `out`.
void append_booking_value_text(std::string& out, const Booking& booking);
Json bookings_to_value(const std::vector<Booking>& bookings);

}  // namespace keyfold
