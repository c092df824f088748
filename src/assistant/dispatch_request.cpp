/*
 * Routes one parsed request by its action text to the matching action-table row, failing before
 * any body runs when the name is missing or unknown.
 */
#include "assistant/dispatch_request.h"

#include <string>

#include "assistant/action_table.h"
#include "assistant_actions/request_keys.h"

namespace keyfold {

Result<ActionAnswer> dispatch_request(Connection& connection, Json request) {
  const auto action = read_text_key(request, "action");
  if (!action) return fail("Missing action");
  const AssistantAction* found = find_assistant_action(*action);
  if (found == nullptr) return fail(std::string(unsupported_action_message));
  return run_assistant_action(*found, connection, request);
}

}  // namespace keyfold
