/*
 * Carries out the apartment and price-list changes, each checking the caller's `expected` copy
 * against what is stored before it writes. The price-list actions compare the whole loaded list,
 * while the apartment save compares only the one stored apartment.
 */
#include "assistant_actions/pricing_mutations.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "assistant_actions/request_checks.h"
#include "assistant_actions/request_keys.h"
#include "db/load_all.h"
#include "db/store_apartment.h"
#include "pricing/pricing_store.h"
#include "records/apartment.h"
#include "records/pricing_records.h"

namespace keyfold {
namespace {

// Every price-list change needs the caller's copy of the whole list, as it is now.
Status require_unchanged_pricing(Connection& connection, const Json& request) {
  KF_ASSIGN(const PricingData pricing, load_pricing(connection));
  // Compared with pricing_to_value's form, so `expected` must match that form exactly, number
  // types included.
  return require_unchanged(key_or_null(request, "expected"), pricing_to_value(pricing));
}

Json id_answer(std::int64_t id) {
  Json answer = Json::object();
  answer["id"] = id;
  return answer;
}

}  // namespace

Result<Json> save_apartment_action(Connection& connection, const Json& request) {
  KF_ASSIGN(const Apartment apartment, read_apartment_value(key_or_null(request, "apartment")));
  // Only a change of an existing apartment is guarded; a new one has no earlier read.
  if (apartment.id) {
    // Everything is loaded just to find the one apartment, and a failing load fails the save.
    KF_ASSIGN(const LoadedData data, load_all(connection, ""));
    const auto stored = std::find_if(data.apartments.begin(), data.apartments.end(),
                                     [&](const Apartment& candidate) { return candidate.id == apartment.id; });
    // An id with no stored apartment is refused instead of being stored as given.
    if (stored == data.apartments.end()) return fail("Apartment not found");
    KF_TRY(require_unchanged(key_or_null(request, "expected"), apartment_to_value(*stored)));
  }
  KF_ASSIGN(const std::int64_t id, store_apartment(connection, apartment));
  return id_answer(id);
}

Result<Json> save_pricing_period_action(Connection& connection, const Json& request) {
  // The guard runs before the period and rates are read, so a stale copy is reported before any
  // fault in them.
  KF_TRY(require_unchanged_pricing(connection, request));
  KF_ASSIGN(const Period period, read_period_value(key_or_null(request, "period")));
  KF_ASSIGN(const std::vector<Rate> rates, read_rates_value(key_or_null(request, "rates")));
  KF_ASSIGN(const std::int64_t id, store_pricing_period(connection, period, rates));
  return id_answer(id);
}

Result<Json> delete_pricing_period_action(Connection& connection, const Json& request) {
  KF_TRY(require_unchanged_pricing(connection, request));
  KF_ASSIGN(const std::int64_t id, require_id(request));
  KF_ASSIGN(const bool deleted, delete_pricing_period(connection, id));
  // A period already gone fails, so a repeat under a new requestId does not answer success.
  if (!deleted) return fail("Period not found");
  Json answer = Json::object();
  answer["deleted"] = true;
  answer["historicalPricesPreserved"] = true;
  return answer;
}

Result<Json> set_advance_percentage_action(Connection& connection, const Json& request) {
  KF_TRY(require_unchanged_pricing(connection, request));
  const auto percent_bps = read_integer_key(request, "percentBps");
  // In basis points, 10000 is 100 percent and 2500 is 25. A missing or non-integer key fails the
  // same way as one out of range.
  if (!percent_bps || *percent_bps < 0 || *percent_bps > 10000) return fail("percentBps must be 0–10000");
  KF_TRY(store_advance_bps(connection, *percent_bps));
  Json answer = Json::object();
  answer["percentBps"] = *percent_bps;
  return answer;
}

}  // namespace keyfold
