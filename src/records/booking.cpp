/*
 * Thin wrappers that tie reservation JSON reading and writing to the generic record code driven by
 * the Booking field table.
 */
#include "records/booking.h"

#include "records/record_json.h"

namespace keyfold {

Result<Booking> read_booking_value(const Json& value) { return read_record<Booking>(value); }

std::string write_booking_json(const Booking& booking) {
  // The size only reserves room: 320 bytes plus the guest, the notes and any saved quote with 64
  // to spare; longer output just grows the string.
  return write_record_json(booking, 320 + booking.guest.size() + booking.notes.size() +
                                        (booking.pricing_snapshot ? booking.pricing_snapshot->size() + 64 : 0));
}

Json booking_to_value(const Booking& booking) { return record_to_value(booking); }

void append_booking_value_text(std::string& out, const Booking& booking) {
  append_record_json_in_key_order(out, booking);
}

Json bookings_to_value(const std::vector<Booking>& bookings) { return record_list_to_value(bookings); }

}  // namespace keyfold
