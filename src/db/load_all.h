#pragma once

#include <string_view>

#include "common/result.h"
#include "common/sqlite.h"
#include "records/loaded_data.h"

namespace keyfold {

// Everything the window shows: apartments in use first, archived ones after, each group by name
// ignoring the case of ASCII letters, each with its effective default guest counts; every
// reservation, cancelled ones included, by arrival and then id. `database_path` is only copied
// into the answer. Reads only.
Result<LoadedData> load_all(Connection& db, std::string_view database_path);

}  // namespace keyfold
