#pragma once

#include <cstdint>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

struct DefaultGuests {
  std::int64_t adults = 0;
  std::int64_t children = 0;
};

// The apartment's default guest counts (stored ones, else the smaller of its capacity and 2
// adults, and no children); an apartment that does not exist is a failure.
Result<DefaultGuests> query_default_guests(Connection& connection, std::int64_t apartment_id);

}  // namespace keyfold
