/*
 * Loads one reservation through the database layer and answers it as the shared record's JSON
 * value, failing when no row matches.
 */
#include "assistant_actions/find_booking_value.h"

#include "db/load_all.h"
#include "records/booking.h"

namespace keyfold {

Result<Json> find_booking_value(Connection& connection, std::int64_t id) {
  KF_ASSIGN(const std::optional<Booking> booking, load_booking(connection, id));
  if (!booking) return fail("Reservation not found");
  return booking_to_value(*booking);
}

}  // namespace keyfold
