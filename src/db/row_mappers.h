#pragma once

// Rows of the loading queries as records. Integer columns must hold integers and text columns
// valid UTF-8 text; anything else fails with the database layer's text.

#include "common/result.h"
#include "common/sqlite.h"
#include "records/apartment.h"
#include "records/booking.h"

namespace keyfold {

// A row of id, name, adults, children, color, archived, default adults, default children.
Result<Apartment> map_apartment_row(const Statement& row);

// A row of the nineteen booking columns in the record's field order.
Result<Booking> map_booking_row(const Statement& row);
// The same, filling a record in place (load_all builds its list of reservations this way,
// without moving each record into it).
Status read_booking_row(const Statement& row, Booking& booking);

}  // namespace keyfold
