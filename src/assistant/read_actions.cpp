/*
 * Bodies of the assistant's read-only actions: each loads or computes its data from the connection
 * through store and pricing helpers and turns the result into a JSON value, ignoring request keys
 * it does not use.
 */
#include "assistant/read_actions.h"

#include <string>

#include "assistant/describe.h"
#include "assistant_actions/find_booking_value.h"
#include "assistant_actions/request_keys.h"
#include "assistant_document/pdf_runtime.h"
#include "db/load_all.h"
#include "pricing/pricing_store.h"
#include "pricing/quote.h"
#include "records/apartment.h"
#include "records/pricing_records.h"

namespace keyfold {

Result<Json> describe_action(Connection&, const Json&) {
  // Only whether the runtime is there matters here; why it is not is dropped.
  return describe_answer(locate_pdf_runtime().ok());
}

Result<Json> list_apartments_action(Connection& connection, const Json&) {
  KF_ASSIGN(const std::vector<Apartment> apartments, load_apartments(connection));
  return apartments_to_value(apartments);
}

Result<Json> list_pricing_action(Connection& connection, const Json&) {
  KF_ASSIGN(const PricingData pricing, load_pricing(connection));
  return pricing_to_value(pricing);
}

Result<Json> quote_action(Connection& connection, const Json& request) {
  // Each required key fails the request before the quote is computed, checked in the order
  // apartmentId, arrival, departure.
  KF_ASSIGN(const std::int64_t apartment_id, require_integer(request, "apartmentId"));
  KF_ASSIGN(const std::string arrival, require_text(request, "arrival"));
  KF_ASSIGN(const std::string departure, require_text(request, "departure"));
  KF_ASSIGN(const Quote quote, quote_stay(connection, apartment_id, arrival, departure));
  return quote_to_value(quote);
}

Result<Json> get_booking_action(Connection& connection, const Json& request) {
  // Uses read_integer_key rather than require_integer, so the failure text here is this action's
  // own.
  const auto id = read_integer_key(request, "id");
  if (!id) return fail("Missing booking id");
  return find_booking_value(connection, *id);
}

}  // namespace keyfold
