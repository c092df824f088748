/*
 * Holds the table of eight changes that run through the operation ledger. find_mutation lets the
 * dispatcher test a name against it, and apply_mutation, run by the ledger for a new requestId,
 * looks the name up again and calls its body.
 */
#include "assistant_actions/apply_mutation.h"

#include <array>

#include "assistant_actions/action_table.h"
#include "assistant_actions/pricing_mutations.h"
#include "assistant_actions/request_keys.h"
#include "assistant_actions/reservation_mutations.h"

namespace keyfold {
namespace {

// The changes that run through the operation ledger, matched by exact name.
constexpr std::array<NamedAction, 8> mutations = {{
    {"update_reservation", update_reservation_action},
    {"cancel_reservation", cancel_reservation_action},
    {"reactivate_reservation", reactivate_reservation_action},
    {"set_payment_status", set_payment_status_action},
    {"save_apartment", save_apartment_action},
    {"save_pricing_period", save_pricing_period_action},
    {"delete_pricing_period", delete_pricing_period_action},
    {"set_advance_percentage", set_advance_percentage_action},
}};

}  // namespace

ActionBody find_mutation(std::string_view action) { return find_action(mutations, action); }

Result<Json> apply_mutation(Connection& connection, const Json& request) {
  KF_ASSIGN(const std::string action, require_text(request, "action"));
  const ActionBody body = find_mutation(action);
  // Reached only for a name outside the table; dispatch_operation tests the same table before it
  // hands a request to the ledger.
  if (body == nullptr) return fail("Unsupported mutation");
  return body(connection, request);
}

}  // namespace keyfold
