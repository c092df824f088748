#pragma once

#include <span>
#include <string_view>
#include <variant>

#include "assistant_actions/action_answer.h"
#include "assistant_actions/action_body.h"
#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"
#include "common/text_spool.h"

namespace keyfold {

inline constexpr std::string_view unsupported_action_message =
    "Unsupported action. Run describe for available actions.";

// How a row's body runs.
enum class ActionRuns {
  directly,        // on its own; create_booking keeps its own ledger of requests
  through_ledger,  // once per requestId, inside the operation ledger's transaction
};

// The body of an action that writes its answer's JSON text into a spool instead of building it.
using WrittenActionBody = Result<TextSpool> (*)(Connection& connection, const Json& request);

// One row of the assistant's action table: the name a request gives in `action`, how the body
// runs, and the body.
struct AssistantAction {
  std::string_view name;
  ActionRuns runs;
  std::variant<ActionBody, WrittenActionBody> body;
};

// Every action of the assistant, in the order `describe` lists them.
std::span<const AssistantAction> assistant_actions();

// The row whose name equals `name` exactly (bytes, case and white space included), or null.
const AssistantAction* find_assistant_action(std::string_view name);

// Runs the row's body on the request: through the operation ledger when the row says so.
Result<ActionAnswer> run_assistant_action(const AssistantAction& action, Connection& connection,
                                          const Json& request);

}  // namespace keyfold
