#include "assistant_actions/list_bookings.h"

#include <optional>
#include <string>

#include "assistant_actions/request_keys.h"
#include "common/unicode_case.h"
#include "db/load_all.h"
#include "records/booking.h"

namespace keyfold {
namespace {

// The filters as they count: a key of the wrong type is none.
struct BookingFilter {
  bool include_cancelled = false;
  std::optional<std::int64_t> apartment_id;
  std::optional<std::string> lowered_guest;
  std::optional<std::string> arrival_from;
  std::optional<std::string> arrival_before;

  // Dates compare as texts, byte by byte; a bound need not be a date.
  bool keeps(const Booking& booking) const {
    if (booking.cancelled && !include_cancelled) return false;
    if (apartment_id && booking.apartment_id != *apartment_id) return false;
    if (lowered_guest && !guest_matches(booking.guest)) return false;
    if (arrival_from && booking.arrival < *arrival_from) return false;
    if (arrival_before && !(booking.arrival < *arrival_before)) return false;
    return true;
  }

  // ICU was loaded when the filter was read, so the mapping cannot fail here.
  bool guest_matches(const std::string& guest) const {
    const Result<std::string> lowered = to_lower_case(guest);
    return lowered.ok() && lowered->find(*lowered_guest) != std::string::npos;
  }
};

Result<BookingFilter> read_booking_filter(const Json& request) {
  BookingFilter filter;
  filter.include_cancelled = key_is_true(request, "includeCancelled");
  filter.apartment_id = read_integer_key(request, "apartmentId");
  if (const auto guest = read_text_key(request, "guest")) {
    KF_ASSIGN(filter.lowered_guest, to_lower_case(*guest));
  }
  filter.arrival_from = read_text_key(request, "arrivalFrom");
  filter.arrival_before = read_text_key(request, "arrivalBefore");
  return filter;
}

}  // namespace

Result<TextSpool> list_bookings_action(Connection& connection, const Json& request) {
  KF_ASSIGN(const BookingFilter filter, read_booking_filter(request));
  // The apartments are read as every full load reads them, so that a damaged apartment fails
  // the listing as it fails every other read.
  KF_TRY(load_apartments(connection));
  KF_ASSIGN(BookingReader reader, BookingReader::open(connection));
  // One reservation at a time, from the row straight into the answer text: ten thousand held
  // as records, values or one growing string would cost more than all the rest of the request.
  TextSpool listed = TextSpool::create();
  listed.tail().push_back('[');
  bool first = true;
  Booking booking;
  while (true) {
    KF_ASSIGN(const bool has_row, reader.next(booking));
    if (!has_row) break;
    if (!filter.keeps(booking)) continue;
    if (!first) listed.tail().push_back(',');
    first = false;
    append_booking_value_text(listed.tail(), booking);
    KF_TRY(listed.spill_if_full());
  }
  listed.tail().push_back(']');
  return listed;
}

}  // namespace keyfold
