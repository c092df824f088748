#pragma once

// The assistant's request to create a reservation. Unlike the other records its reader
// refuses keys it does not define, and its compact text is the request's fingerprint.

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "records/field_table.h"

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

template <>
struct RecordFields<Create> {
  static constexpr std::string_view name = "Create";
  static constexpr bool refuses_unknown_keys = true;
  static constexpr auto fields = std::tuple{
      field("requestId", &Create::request_id),
      field("apartmentId", &Create::apartment_id),
      field("guest", &Create::guest),
      field("email", &Create::email),
      field("arrival", &Create::arrival),
      field("departure", &Create::departure),
      field("adults", &Create::adults, WhenAbsent::none_at_end),
      field("children", &Create::children, WhenAbsent::none_at_end),
  };
};
static_assert(field_table_is_sound<Create>());

// From a JSON object (an unknown key fails with the unrecognised-field error naming the eight
// keys) or an array of the 8 values in field order (the two counts may be left off the end).
Result<Create> read_create_value(const Json& value);

// The compact text in field order, null for an absent count: equal requests give byte-equal
// texts.
std::string fingerprint_create(const Create& create);

}  // namespace keyfold
