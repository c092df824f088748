/*
 * Reads apartments and reservations for display. load_all runs the apartment query, then drains a
 * BookingReader row by row into its list; load_booking uses the same column list for a single id.
 * All booking queries share one column text, so rows always reach read_booking_row in one column
 * order.
 */
#include "db/load_all.h"

#include <optional>
#include <string>
#include <utility>

#include "db/row_mappers.h"

namespace keyfold {

namespace {

// Nineteen columns in the order read_booking_row reads them; each query appends only its WHERE or
// ORDER BY clause.
constexpr std::string_view booking_columns =
    "SELECT id,apartment_id,guest,email,phone,country,source,arrival,departure,"
    "adults,children,total_cents,deposit_cents,deposit_paid,balance_paid,"
    "currency,notes,cancelled,pricing_snapshot FROM bookings";

}  // namespace

Result<std::vector<Apartment>> load_apartments(Connection& db) {
  // Default guest counts fall back when an apartment has no defaults row: an apartment of 5 adults
  // gets 2 adults and 0 children, one of 1 adult gets 1.
  KF_ASSIGN(Statement apartments,
            db.prepare("SELECT a.id,a.name,a.adults,a.children,a.color,a.archived,"
                       "coalesce(d.adults,min(a.adults,2)),coalesce(d.children,0) "
                       "FROM apartments a LEFT JOIN apartment_defaults d ON d.apartment_id=a.id "
                       "ORDER BY a.archived,a.name COLLATE NOCASE"));
  return collect_rows(apartments, map_apartment_row);
}

Result<std::optional<Booking>> load_booking(Connection& db, std::int64_t id) {
  KF_ASSIGN(Statement select, db.prepare(std::string(booking_columns) + " WHERE id=?1"));
  KF_TRY(select.bind_all(id));
  KF_ASSIGN(const bool has_row, select.step());
  if (!has_row) return std::optional<Booking>();
  std::optional<Booking> booking(std::in_place);
  KF_TRY(read_booking_row(select, *booking));
  // Resetting ends the statement once its single row is read.
  select.reset();
  return booking;
}

Result<BookingReader> BookingReader::open(Connection& db) {
  KF_ASSIGN(Statement rows, db.prepare(std::string(booking_columns) + " ORDER BY arrival,id"));
  return BookingReader(std::move(rows));
}

Result<bool> BookingReader::next(Booking& booking) {
  KF_ASSIGN(const bool has_row, rows_.step());
  if (!has_row) return false;
  const Status read = read_booking_row(rows_, booking);
  // A reader that stops at a bad row lets go of its read lock at once.
  if (!read.ok()) rows_.reset();
  KF_TRY(read);
  return true;
}

Result<LoadedData> load_all(Connection& db, std::string_view database_path) {
  LoadedData data;
  KF_ASSIGN(data.apartments, load_apartments(db));
  {
    // Sized up front: growing a vector of ten thousand reservations step by step costs more
    // than counting them.
    KF_ASSIGN(const std::int64_t count, db.query_single_i64("SELECT count(*) FROM bookings"));
    // The count only sizes the buffer; rows beyond it or short of it are still pushed as they
    // come.
    data.bookings.reserve(static_cast<std::size_t>(count));
    KF_ASSIGN(BookingReader bookings, BookingReader::open(db));
    Booking booking;
    while (true) {
      KF_ASSIGN(const bool has_row, bookings.next(booking));
      if (!has_row) break;
      data.bookings.push_back(std::move(booking));
    }
  }
  data.database_path = std::string(database_path);
  return data;
}

}  // namespace keyfold
