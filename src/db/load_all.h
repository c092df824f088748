#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/sqlite.h"
#include "records/loaded_data.h"

namespace keyfold {

// Everything the window shows: apartments in use first, archived ones after, each group by name
// ignoring the case of ASCII letters, each with its effective default guest counts; every
// reservation, cancelled ones included, by arrival and then id. `database_path` is only copied
// into the answer. Reads only.
Result<LoadedData> load_all(Connection& db, std::string_view database_path);

// The apartments alone, in load_all's order and form.
Result<std::vector<Apartment>> load_apartments(Connection& db);

// One reservation, cancelled or not, in load_all's form; none when there is no such id.
Result<std::optional<Booking>> load_booking(Connection& db, std::int64_t id);

}  // namespace keyfold
