#include "assistant_actions/reservation_mutations.h"

#include <array>
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "assistant_actions/find_booking_value.h"
#include "assistant_actions/request_checks.h"
#include "assistant_actions/request_keys.h"
#include "common/text.h"
#include "db/store_booking.h"
#include "db/store_queries.h"
#include "pricing/quote.h"
#include "records/booking.h"
#include "records/pricing_records.h"

namespace keyfold {
namespace {

constexpr std::array<std::string_view, 13> editable_members = {
    "guest", "email",    "phone",     "country", "source",   "notes",       "apartmentId",
    "arrival", "departure", "adults", "children", "totalCents", "depositCents"};

// Members whose change, without repricing, makes the saved quote no longer describe the stay.
constexpr std::array<std::string_view, 4> stay_members = {"apartmentId", "arrival", "departure", "totalCents"};

constexpr std::string_view invoice_warning =
    "An issued invoice exists and remains unchanged. Review whether an invoice correction is needed.";

// A member missing from an object counts as null.
bool member_differs(std::string_view key, const Json& a, const Json& b) {
  return !json_deep_equal(key_or_null(a, key), key_or_null(b, key));
}

bool any_key_differs(std::span<const std::string_view> keys, const Json& a, const Json& b) {
  return std::any_of(keys.begin(), keys.end(), [&](std::string_view key) { return member_differs(key, a, b); });
}

// The mutations' e-mail rule (creation has a stricter one of its own): empty, or holding "@"
// and no white space, on the text before trimming; the length limit is the store's.
bool is_valid_email(std::string_view email) {
  return email.empty() || (contains_at_sign(email) && !contains_white_space(email));
}

// The stored reservation and the working copy that a mutation edits.
struct ReservationEdit {
  std::int64_t id = 0;
  Json stored;
  Json copy;
};

Result<ReservationEdit> begin_reservation_edit(Connection& connection, const Json& request) {
  ReservationEdit edit;
  KF_ASSIGN(edit.id, require_id(request));
  KF_ASSIGN(edit.stored, find_booking_value(connection, edit.id));
  KF_TRY(require_unchanged(key_or_null(request, "expected"), edit.stored));
  edit.copy = edit.stored;
  return edit;
}

Result<Json> store_reservation_edit(Connection& connection, const ReservationEdit& edit) {
  KF_ASSIGN(const Booking booking, read_booking_value(edit.copy));
  if (!is_valid_email(booking.email)) return fail("Invalid email");
  KF_TRY(store_booking(connection, booking));
  KF_ASSIGN(const bool invoiced, invoice_exists(connection, edit.id));
  KF_ASSIGN(Json stored, find_booking_value(connection, edit.id));
  Json answer = Json::object();
  answer["booking"] = std::move(stored);
  answer["warnings"] = invoiced ? Json::array({invoice_warning}) : Json::array();
  return answer;
}

// Prices the copy's stay afresh: amounts and saved quote from the price list of today.
Status reprice_stay(Connection& connection, Json& copy) {
  const auto apartment_id = json_as_i64(key_or_null(copy, "apartmentId"));
  if (!apartment_id) return fail("Invalid apartment");
  KF_ASSIGN(const std::string arrival, require_text(copy, "arrival"));
  KF_ASSIGN(const std::string departure, require_text(copy, "departure"));
  KF_ASSIGN(const Quote quote, quote_stay(connection, *apartment_id, arrival, departure));
  copy["totalCents"] = quote.total_cents;
  copy["depositCents"] = optional_to_json(quote.deposit_cents);
  copy["pricingSnapshot"] = write_quote_json(quote);
  return success();
}

// Amounts set by hand: a changed stay drops the saved quote; a changed deposit keeps the quote's
// nights and total but drops its advance policy, so the deposit becomes a manual one.
Status keep_or_drop_saved_quote(Json& copy, const Json& stored) {
  if (any_key_differs(stay_members, copy, stored)) {
    copy["pricingSnapshot"] = nullptr;
    return success();
  }
  const Json& snapshot_text = key_or_null(copy, "pricingSnapshot");
  if (!member_differs("depositCents", copy, stored) || !snapshot_text.is_string()) return success();
  KF_ASSIGN(Json snapshot, parse_json(snapshot_text.get_ref<const std::string&>()));
  if (!snapshot.is_object()) return fail("Invalid pricing snapshot");
  snapshot.erase("advancePercentBps");
  snapshot.erase("depositCents");
  copy["pricingSnapshot"] = write_json(snapshot);
  return success();
}

Result<Json> set_cancelled(Connection& connection, const Json& request, bool cancelled) {
  KF_ASSIGN(ReservationEdit edit, begin_reservation_edit(connection, request));
  edit.copy["cancelled"] = cancelled;
  return store_reservation_edit(connection, edit);
}

}  // namespace

Result<Json> update_reservation_action(Connection& connection, const Json& request) {
  KF_ASSIGN(ReservationEdit edit, begin_reservation_edit(connection, request));
  const Json* changes = find_key(request, "changes");
  if (changes == nullptr || !changes->is_object()) return fail("Missing changes");
  // Keys in byte order, so the first unsupported key in that order is the one named.
  for (const auto& [key, value] : changes->items()) {
    if (std::find(editable_members.begin(), editable_members.end(), key) == editable_members.end()) {
      return fail("Unsupported booking field: " + key);
    }
    edit.copy[key] = value;
  }

  if (key_is_true(request, "recalculate")) {
    if (changes->contains("totalCents") || changes->contains("depositCents")) {
      return fail("Choose recalculation or explicit amounts, not both");
    }
    KF_TRY(reprice_stay(connection, edit.copy));
  } else {
    KF_TRY(keep_or_drop_saved_quote(edit.copy, edit.stored));
  }

  const bool paid = key_is_true(edit.stored, "depositPaid") || key_is_true(edit.stored, "balancePaid");
  const bool amounts_changed =
      member_differs("totalCents", edit.copy, edit.stored) || member_differs("depositCents", edit.copy, edit.stored);
  if (paid && amounts_changed && !key_is_true(request, "acknowledgePaidAmountChange")) {
    return fail(
        "Changing amounts also changes the amounts represented by paid flags. Review payments and explicitly "
        "acknowledge this change.");
  }
  return store_reservation_edit(connection, edit);
}

Result<Json> cancel_reservation_action(Connection& connection, const Json& request) {
  return set_cancelled(connection, request, true);
}

Result<Json> reactivate_reservation_action(Connection& connection, const Json& request) {
  return set_cancelled(connection, request, false);
}

Result<Json> set_payment_status_action(Connection& connection, const Json& request) {
  KF_ASSIGN(ReservationEdit edit, begin_reservation_edit(connection, request));
  const Json* changes = find_key(request, "changes");
  if (changes == nullptr || !changes->is_object()) return fail("Missing changes");
  if (changes->empty()) return fail("Supply depositPaid and/or balancePaid");
  for (const auto& [key, value] : changes->items()) {
    if ((key != "depositPaid" && key != "balancePaid") || !value.is_boolean()) {
      return fail("Payment changes must be depositPaid/balancePaid booleans");
    }
    edit.copy[key] = value;
  }
  return store_reservation_edit(connection, edit);
}

}  // namespace keyfold
