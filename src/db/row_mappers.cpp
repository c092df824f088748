/*
 * Each mapper forwards to the shared record-row readers, so column order and type checks live
 * there.
 */
#include "db/row_mappers.h"

#include "records/record_row.h"

namespace keyfold {

Result<Apartment> map_apartment_row(const Statement& row) { return map_record_row<Apartment>(row); }

Result<Booking> map_booking_row(const Statement& row) { return map_record_row<Booking>(row); }

Status read_booking_row(const Statement& row, Booking& booking) { return read_record_row(row, booking); }

}  // namespace keyfold
