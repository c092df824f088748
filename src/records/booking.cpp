#include "records/booking.h"

#include "records/record_json.h"

namespace keyfold {

Result<Booking> read_booking_value(const Json& value) { return read_record<Booking>(value); }

void append_booking_json(std::string& out, const Booking& booking) { append_record_json(out, booking); }

std::string write_booking_json(const Booking& booking) {
  std::string out;
  out.reserve(320 + booking.guest.size() + booking.notes.size() +
              (booking.pricing_snapshot ? booking.pricing_snapshot->size() + 64 : 0));
  append_booking_json(out, booking);
  return out;
}

Json booking_to_value(const Booking& booking) { return record_to_value(booking); }

Json bookings_to_value(const std::vector<Booking>& bookings) {
  Json list = Json::array();
  for (const Booking& booking : bookings) list.push_back(booking_to_value(booking));
  return list;
}

}  // namespace keyfold
