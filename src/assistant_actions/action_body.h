#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The body of an assistant action: the whole request in, the answer value or one message out.
using ActionBody = Result<Json> (*)(Connection& connection, const Json& request);

}  // namespace keyfold
