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

Result<Json> list_bookings_action(Connection& connection, const Json& request) {
  KF_ASSIGN(const BookingFilter filter, read_booking_filter(request));
  KF_ASSIGN(const LoadedData data, load_all(connection, ""));
  // Written one reservation at a time, straight from the record: ten thousand of them held as
  // values would cost more than all the rest of the request.
  std::string listed = "[";
  for (const Booking& booking : data.bookings) {
    if (!filter.keeps(booking)) continue;
    if (listed.size() > 1) listed.push_back(',');
    append_booking_value_text(listed, booking);
  }
  listed.push_back(']');
  return json_text_value(std::move(listed));
}

}  // namespace keyfold
