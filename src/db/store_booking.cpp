/*
 * Validates a reservation and writes it in one savepoint. Record-only checks come first. Inside
 * the savepoint, the apartment's capacity and archived flag, the stored state of an edited
 * booking, and overlapping live reservations are checked against the database. The row is then
 * inserted or updated through one binder, and the pricing snapshot is written by a second
 * statement before the savepoint is released.
 */
#include "db/store_booking.h"

#include <string>

#include "common/text.h"
#include "db/stay_date.h"
#include "db/store_queries.h"
#include "pricing/advance.h"
#include "pricing/snapshot_checks.h"

namespace keyfold {
namespace {

constexpr std::size_t max_guest_characters = 200;
// Notes and contact fields are limited in bytes, the guest name in code points.
constexpr std::size_t max_notes_bytes = 20000;
constexpr std::size_t max_contact_bytes = 500;

// With a capacity of 4 adults and 2 children: "This apartment allows up to 4 adults and 2
// children."
std::string capacity_message(const ApartmentCapacity& capacity) {
  return "This apartment allows up to " + std::to_string(capacity.adults) + " adults and " +
         std::to_string(capacity.children) + " children.";
}

std::string overlap_message(std::string_view guest) {
  std::string message = "These dates overlap the reservation for ";
  message += guest;
  message += ".";
  return message;
}

// The checks that need only the record, in their fixed order.
Status check_booking_fields(const Booking& booking) {
  // Snapshot checks run first, so a failing snapshot reports before any date or name error.
  if (booking.pricing_snapshot.has_value()) {
    KF_TRY(check_advance_policy(*booking.pricing_snapshot, booking.deposit_cents));
    KF_TRY(check_pricing_snapshot(*booking.pricing_snapshot, booking.apartment_id, booking.arrival,
                                  booking.departure, booking.total_cents));
  }
  KF_ASSIGN(const CalendarDate arrival, parse_stay_date(booking.arrival));
  KF_ASSIGN(const CalendarDate departure, parse_stay_date(booking.departure));
  // Equal dates fail as well as reversed ones.
  if (!(arrival < departure)) return fail(std::string(departure_order_message));
  // The length counts the text as given, surrounding white space included.
  if (trim_white_space(booking.guest).empty() ||
      count_code_points(booking.guest) > max_guest_characters) {
    return fail(std::string(guest_name_message));
  }
  if (booking.notes.size() > max_notes_bytes || booking.email.size() > max_contact_bytes ||
      booking.phone.size() > max_contact_bytes || booking.country.size() > max_contact_bytes ||
      booking.source.size() > max_contact_bytes) {
    return fail(std::string(text_too_long_message));
  }
  // The deposit may equal the total but not exceed it; a total of 0 forces a deposit of 0.
  if (booking.total_cents < 0 || booking.total_cents > max_cents || booking.deposit_cents < 0 ||
      booking.deposit_cents > booking.total_cents) {
    return fail(std::string(amounts_message));
  }
  if (booking.currency != "EUR") return fail(std::string(currency_message));
  return success();
}

// An archived apartment keeps its existing reservations editable, and lets a live one be
// cancelled, but takes no new, moved or reactivated reservation.
bool archived_apartment_allows(const Booking& booking, const std::optional<BookingState>& stored) {
  // An edit of a live reservation on the same apartment passes, and so does cancelling it; a new
  // booking, a move from another apartment, or un-cancelling a stored cancelled one fails.
  return stored.has_value() && stored->apartment_id == booking.apartment_id &&
         (!stored->cancelled || booking.cancelled);
}

// One binder for the insert and the update, whose parameters are numbered alike.
Status bind_booking_row(Statement& write, const Booking& booking) {
  // Text fields except notes are stored trimmed; arrival and departure go in as checked, already
  // in canonical form.
  return write.bind_all(booking.apartment_id, trim_white_space(booking.guest),
                        trim_white_space(booking.email), trim_white_space(booking.phone),
                        trim_white_space(booking.country), trim_white_space(booking.source),
                        booking.arrival, booking.departure, booking.adults, booking.children,
                        booking.total_cents, booking.deposit_cents, booking.deposit_paid,
                        booking.balance_paid, booking.currency, booking.notes, booking.cancelled,
                        booking.id);
}

}  // namespace

Result<std::int64_t> store_booking(Connection& db, const Booking& booking) {
  KF_TRY(check_booking_fields(booking));

  KF_ASSIGN(Savepoint savepoint, Savepoint::begin(db, "store_booking"));
  // The capacity and archived flag are read inside the savepoint, together with the overlap lookup
  // and the write.
  KF_ASSIGN(const auto capacity, fetch_apartment_capacity(db, booking.apartment_id));
  if (!capacity.has_value()) return fail(std::string(apartment_missing_message));
  std::optional<BookingState> stored;
  if (booking.id.has_value()) {
    KF_ASSIGN(stored, fetch_booking_state(db, *booking.id));
    if (!stored.has_value()) return fail(std::string(booking_missing_message));
  }
  if (capacity->archived && !archived_apartment_allows(booking, stored)) {
    return fail(std::string(archived_apartment_message));
  }
  if (booking.adults < 1 || booking.adults > capacity->adults || booking.children < 0 ||
      booking.children > capacity->children) {
    return fail(capacity_message(*capacity));
  }
  // A cancelled reservation is never checked for overlap, and an edit leaves out its own id so it
  // cannot overlap itself.
  if (!booking.cancelled) {
    KF_ASSIGN(const auto other_guest,
              find_overlapping_guest(db, booking.apartment_id, booking.id.value_or(-1),
                                     booking.departure, booking.arrival));
    if (other_guest.has_value()) return fail(overlap_message(*other_guest));
  }

  std::int64_t booking_id = 0;
  {
    // Both statements number the columns ?1 to ?18 alike; the insert also lists id as ?18 so the
    // one binder fits both.
    KF_ASSIGN(Statement write,
              db.prepare(booking.id.has_value()
                             ? "UPDATE bookings SET apartment_id=?1,guest=?2,email=?3,phone=?4,"
                               "country=?5,source=?6,arrival=?7,departure=?8,adults=?9,children=?10,"
                               "total_cents=?11,deposit_cents=?12,deposit_paid=?13,balance_paid=?14,"
                               "currency=?15,notes=?16,cancelled=?17,updated_at=CURRENT_TIMESTAMP "
                               "WHERE id=?18"
                             : "INSERT INTO bookings(apartment_id,guest,email,phone,country,source,"
                               "arrival,departure,adults,children,total_cents,deposit_cents,"
                               "deposit_paid,balance_paid,currency,notes,cancelled,id) "
                               "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)"));
    KF_TRY(bind_booking_row(write, booking));
    KF_TRY(write.execute());
    // An update keeps the given id; an insert takes the rowid the engine assigned.
    booking_id = booking.id.has_value() ? *booking.id : db.last_insert_rowid();
  }
  {
    // On both paths the column is rewritten from the record's snapshot.
    KF_ASSIGN(Statement snapshot, db.prepare("UPDATE bookings SET pricing_snapshot=?1 WHERE id=?2"));
    KF_TRY(snapshot.bind_all(booking.pricing_snapshot, booking_id));
    KF_TRY(snapshot.execute());
  }
  // Every failure return above comes before this release.
  KF_TRY(savepoint.release());
  return booking_id;
}

}  // namespace keyfold
