#include "assistant_actions/dispatch_operation.h"

#include <string>

namespace keyfold {

// The operation ledger's actions are not built yet; until they are, every name that reaches
// this level is answered as unknown.
Result<Json> dispatch_operation(Connection&, Json) { return fail(std::string(unsupported_action_message)); }

}  // namespace keyfold
