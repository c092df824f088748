#pragma once

// The assistant's request to create a reservation. Unlike the other records its reader
// refuses keys it does not define, and its compact text is the request's fingerprint.

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace keyfold {

struct Create {
  std::string request_id;  // the caller's idempotency key
  std::int64_t apartment_id = 0;
  std::string guest;
  std::string email;
  std::string arrival;
  std::string departure;
  std::optional<std::int64_t> adults;    // none: the apartment's default
  std::optional<std::int64_t> children;  // none: the apartment's default

  bool operator==(const Create&) const = default;
};

// From a JSON object (an unknown key fails with the unrecognised-field error naming the eight
// keys) or an array of the 8 values in field order (the two counts may be left off the end).
Result<Create> read_create_value(const Json& value);

// The compact text in field order, null for an absent count: equal requests give byte-equal
// texts.
std::string fingerprint_create(const Create& create);

}  // namespace keyfold
