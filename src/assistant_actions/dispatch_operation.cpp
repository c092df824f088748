/*
 * Second-level dispatch by action name, in a fixed order. list_bookings answers from a spool, the
 * five unledgered actions run their bodies directly, and any name in the mutation table runs once
 * through the operation ledger with apply_mutation as its executor. Value answers are wrapped into
 * an ActionAnswer; any other name fails with the unsupported-action text.
 */
#include "assistant_actions/dispatch_operation.h"

#include <array>
#include <string>
#include <utility>

#include "assistant_actions/action_table.h"
#include "assistant_actions/apply_mutation.h"
#include "assistant_actions/backup_actions.h"
#include "assistant_actions/export_document.h"
#include "assistant_actions/list_bookings.h"
#include "assistant_actions/operation_ledger.h"
#include "assistant_actions/request_keys.h"

namespace keyfold {
namespace {

// The actions of this level that run outside the operation ledger.
constexpr std::array<NamedAction, 5> unledgered_actions = {{
    {"export_document", export_document_action},
    {"operation_status", operation_status_action},
    {"export_backup", export_backup_action},
    {"inspect_backup", inspect_backup_action},
    {"restore_backup", restore_backup_action},
}};

}  // namespace

Result<ActionAnswer> dispatch_operation(Connection& connection, Json request) {
  KF_ASSIGN(const std::string action, require_text(request, "action"));
  // The one action that answers with text written already rather than a value.
  if (action == "list_bookings") {
    KF_ASSIGN(TextSpool listed, list_bookings_action(connection, request));
    return ActionAnswer(std::move(listed));
  }
  // Tested before the mutation table, so a name in both tables would run here, outside the ledger.
  if (const ActionBody body = find_action(unledgered_actions, action)) {
    return to_action_answer(body(connection, request));
  }
  if (find_mutation(action) != nullptr) return to_action_answer(run_once(connection, request, apply_mutation));
  return fail(std::string(unsupported_action_message));
}

}  // namespace keyfold
