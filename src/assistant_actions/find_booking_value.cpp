#include "assistant_actions/find_booking_value.h"

#include "db/load_all.h"
#include "records/booking.h"

namespace keyfold {

Result<Json> find_booking_value(Connection& connection, std::int64_t id) {
  KF_ASSIGN(const LoadedData data, load_all(connection, ""));
  for (const Booking& booking : data.bookings) {
    if (booking.id == id) return booking_to_value(booking);
  }
  return fail("Reservation not found");
}

}  // namespace keyfold
