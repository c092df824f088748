/*
 * Creates a reservation at most once per requestId. create_booking reads and checks the request,
 * fingerprints it and runs create_booking_once inside one immediate transaction.
 * create_booking_once looks the requestId up in the request ledger and replays the stored booking
 * when the fingerprint matches. Otherwise it prices the stay, stores the booking and records the
 * requestId with the new booking id, then reads the booking back. In the answer, created and
 * replayed are always opposites.
 */
#include "assistant/create_booking.h"

#include "assistant_actions/find_booking_value.h"
#include "assistant_actions/request_checks.h"
#include "assistant_actions/request_keys.h"
#include "common/text.h"
#include "db/default_guests.h"
#include "db/request_ledger.h"
#include "db/store_booking.h"
#include "pricing/quote.h"
#include "records/booking.h"
#include "records/pricing_records.h"

namespace keyfold {
namespace {

constexpr std::size_t shortest_request_id = 8;
constexpr std::size_t longest_request_id = 100;
constexpr std::size_t longest_email = 254;

// An empty e-mail passes; any other needs at most 254 bytes, no white space and an at sign, so
// "a@b" passes and "a b@c" fails.
bool is_valid_guest_email(std::string_view email) {
  if (email.empty()) return true;
  return email.size() <= longest_email && !contains_white_space(email) && contains_at_sign(email);
}

Json creation_answer(Json booking, bool created) {
  Json answer = Json::object();
  answer["booking"] = std::move(booking);
  answer["created"] = created;
  answer["replayed"] = !created;
  return answer;
}

}  // namespace

Status check_create_request(const Create& create) {
  // The limits count bytes of UTF-8, although the message says characters.
  if (create.request_id.size() < shortest_request_id || create.request_id.size() > longest_request_id) {
    return fail("Provide a stable requestId (8–100 characters); reuse it for retries.");
  }
  if (!is_valid_guest_email(create.email)) return fail("Invalid guest email.");
  return success();
}

Result<Json> create_booking_once(Connection& connection, const Create& create, const std::string& fingerprint) {
  KF_ASSIGN(const std::optional<RequestRecord> recorded, find_request_record(connection, create.request_id));
  if (recorded) {
    // A reused requestId with different details fails rather than replaying, so an identifier
    // never answers for another booking.
    if (recorded->fingerprint != fingerprint) return fail("requestId was already used with different details.");
    KF_ASSIGN(Json booking, find_booking_value(connection, recorded->booking_id));
    return creation_answer(std::move(booking), false);
  }

  KF_ASSIGN(const Quote quote, quote_stay(connection, create.apartment_id, create.arrival, create.departure));
  KF_ASSIGN(const DefaultGuests defaults, query_default_guests(connection, create.apartment_id));
  // Checked before anything is stored, so a quote without a deposit writes nothing.
  if (!quote.deposit_cents) return fail("Missing deposit calculation");

  Booking booking;
  booking.apartment_id = create.apartment_id;
  booking.guest = create.guest;
  booking.email = create.email;
  booking.phone = "";
  booking.country = "";
  booking.source = "Direct";
  booking.arrival = create.arrival;
  booking.departure = create.departure;
  // Omitted counts take the apartment's defaults: with adults absent and a default of 2, the
  // booking stores 2.
  booking.adults = create.adults.value_or(defaults.adults);
  booking.children = create.children.value_or(defaults.children);
  booking.total_cents = quote.total_cents;
  booking.deposit_cents = *quote.deposit_cents;
  booking.deposit_paid = false;
  booking.balance_paid = false;
  booking.currency = "EUR";
  booking.notes = "";
  booking.cancelled = false;
  booking.pricing_snapshot = write_quote_json(quote);
  KF_ASSIGN(const std::int64_t booking_id, store_booking(connection, booking));

  // Recorded in the same transaction as the store, so a retry finds this record and replays the
  // booking instead of storing a second one.
  KF_TRY(record_request(connection, create.request_id, fingerprint, booking_id));

  // Read back from the database, so a first answer has the same shape as a replayed one.
  KF_ASSIGN(Json stored, find_booking_value(connection, booking_id));
  return creation_answer(std::move(stored), true);
}

Result<Json> create_booking(Connection& connection, const Json& request) {
  const Json* booking_value = find_key(request, "booking");
  // An absent booking key reaches read_create_value as JSON null.
  KF_ASSIGN(const Create create, read_create_value(booking_value != nullptr ? *booking_value : Json(nullptr)));
  KF_TRY(check_create_request(create));
  const std::string fingerprint = fingerprint_create(create);

  // Rolls back on every path but a successful commit; a failed rollback is never reported.
  KF_ASSIGN(Transaction transaction, Transaction::begin_immediate(connection));
  KF_ASSIGN(Json answer, create_booking_once(connection, create, fingerprint));
  KF_TRY(transaction.commit());
  return answer;
}

}  // namespace keyfold
