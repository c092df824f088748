#include "db/row_mappers.h"

namespace keyfold {

Result<Apartment> map_apartment_row(const Statement& row) {
  Apartment apartment;
  KF_ASSIGN(apartment.id, row.column_i64(0));
  KF_ASSIGN(apartment.name, row.column_text(1));
  KF_ASSIGN(apartment.adults, row.column_i64(2));
  KF_ASSIGN(apartment.children, row.column_i64(3));
  KF_ASSIGN(apartment.color, row.column_text(4));
  KF_ASSIGN(apartment.archived, row.column_flag(5));
  KF_ASSIGN(apartment.default_adults, row.column_optional_i64(6));
  KF_ASSIGN(apartment.default_children, row.column_optional_i64(7));
  return apartment;
}

Result<Booking> map_booking_row(const Statement& row) {
  Booking booking;
  KF_TRY(read_booking_row(row, booking));
  return booking;
}

Status read_booking_row(const Statement& row, Booking& booking) {
  KF_ASSIGN(booking.id, row.column_i64(0));
  KF_ASSIGN(booking.apartment_id, row.column_i64(1));
  KF_ASSIGN(booking.guest, row.column_text(2));
  KF_ASSIGN(booking.email, row.column_text(3));
  KF_ASSIGN(booking.phone, row.column_text(4));
  KF_ASSIGN(booking.country, row.column_text(5));
  KF_ASSIGN(booking.source, row.column_text(6));
  KF_ASSIGN(booking.arrival, row.column_text(7));
  KF_ASSIGN(booking.departure, row.column_text(8));
  KF_ASSIGN(booking.adults, row.column_i64(9));
  KF_ASSIGN(booking.children, row.column_i64(10));
  KF_ASSIGN(booking.total_cents, row.column_i64(11));
  KF_ASSIGN(booking.deposit_cents, row.column_i64(12));
  KF_ASSIGN(booking.deposit_paid, row.column_flag(13));
  KF_ASSIGN(booking.balance_paid, row.column_flag(14));
  KF_ASSIGN(booking.currency, row.column_text(15));
  KF_ASSIGN(booking.notes, row.column_text(16));
  KF_ASSIGN(booking.cancelled, row.column_flag(17));
  KF_ASSIGN(booking.pricing_snapshot, row.column_optional_text(18));
  return success();
}

}  // namespace keyfold
