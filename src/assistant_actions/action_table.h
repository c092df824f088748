#pragma once

#include <span>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The body of an assistant action: the whole request in, the answer value or one message out.
using ActionBody = Result<Json> (*)(Connection& connection, const Json& request);

// One row of an action table.
struct NamedAction {
  std::string_view name;
  ActionBody body;
};

// The body of the row whose name equals `name` exactly (bytes, case and white space included);
// null when there is none.
inline ActionBody find_action(std::span<const NamedAction> actions, std::string_view name) {
  for (const NamedAction& action : actions) {
    if (action.name == name) return action.body;
  }
  return nullptr;
}

}  // namespace keyfold
