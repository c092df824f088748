/*
 * Holds a fixed table of 22 assistant actions, each a name, a run mode and a body, and dispatches
 * a request to one of them. Lookup scans the table for an exact name. run_assistant_action
 * branches on the body's kind: a written body's text becomes the answer, while other bodies go
 * through run_once when marked through_ledger and are called directly otherwise. A compile-time
 * check allows through_ledger only with an ActionBody.
 */
#include "assistant/action_table.h"

#include <algorithm>
#include <array>

#include "assistant/create_booking.h"
#include "assistant/read_actions.h"
#include "assistant_actions/backup_actions.h"
#include "assistant_actions/document_mutations.h"
#include "assistant_actions/export_document.h"
#include "assistant_actions/list_bookings.h"
#include "assistant_actions/operation_ledger.h"
#include "assistant_actions/pricing_mutations.h"
#include "assistant_actions/reservation_mutations.h"

namespace keyfold {
namespace {

// Short aliases keep the table rows readable.
constexpr ActionRuns directly = ActionRuns::directly;
constexpr ActionRuns through_ledger = ActionRuns::through_ledger;

// The assistant's actions, in the order describe lists them.
constexpr std::array<AssistantAction, 22> actions = {{
    {"describe", directly, describe_action},
    {"list_apartments", directly, list_apartments_action},
    {"list_pricing", directly, list_pricing_action},
    {"quote", directly, quote_action},
    {"create_booking", directly, create_booking},
    {"get_booking", directly, get_booking_action},
    {"operation_status", directly, operation_status_action},
    {"list_bookings", directly, list_bookings_action},
    {"update_reservation", through_ledger, update_reservation_action},
    {"cancel_reservation", through_ledger, cancel_reservation_action},
    {"reactivate_reservation", through_ledger, reactivate_reservation_action},
    {"set_payment_status", through_ledger, set_payment_status_action},
    {"save_apartment", through_ledger, save_apartment_action},
    {"save_pricing_period", through_ledger, save_pricing_period_action},
    {"delete_pricing_period", through_ledger, delete_pricing_period_action},
    {"set_advance_percentage", through_ledger, set_advance_percentage_action},
    {"prepare_document", through_ledger, prepare_document_action},
    {"complete_document", through_ledger, complete_document_action},
    {"export_document", directly, export_document_action},
    {"export_backup", directly, export_backup_action},
    {"inspect_backup", directly, inspect_backup_action},
    {"restore_backup", directly, restore_backup_action},
}};

// The ledger records an answer value, so an action that writes its answer as text runs directly.
static_assert(std::ranges::all_of(actions, [](const AssistantAction& action) {
  // Compilation fails if any through_ledger row holds a body that is not an ActionBody.
  return action.runs == directly || std::holds_alternative<ActionBody>(action.body);
}));

}  // namespace

// A view over the static array, valid for the program's lifetime.
std::span<const AssistantAction> assistant_actions() { return actions; }

// A linear scan over the 22 names, which are all distinct. An unknown name returns nullptr.
const AssistantAction* find_assistant_action(std::string_view name) {
  for (const AssistantAction& action : actions) {
    if (action.name == name) return &action;
  }
  return nullptr;
}

Result<ActionAnswer> run_assistant_action(const AssistantAction& action, Connection& connection,
                                          const Json& request) {
  // Written bodies are handled first, whatever their run mode. The static_assert guarantees they
  // are all marked directly.
  if (const auto* written = std::get_if<WrittenActionBody>(&action.body)) {
    KF_ASSIGN(TextSpool text, (*written)(connection, request));
    return ActionAnswer(std::move(text));
  }
  // Past the written case, the body is read as an ActionBody and copied out.
  const ActionBody body = std::get<ActionBody>(action.body);
  // A ledger action receives the request through run_once; a direct one is called with it as is.
  if (action.runs == through_ledger) return to_action_answer(run_once(connection, request, body));
  return to_action_answer(body(connection, request));
}

}  // namespace keyfold
