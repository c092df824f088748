#pragma once

// An apartment and its JSON forms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "records/field_table.h"

namespace keyfold {

struct Apartment {
  std::optional<std::int64_t> id;  // none until stored
  std::string name;
  std::int64_t adults = 0;    // capacity
  std::int64_t children = 0;  // capacity
  std::string color;          // "sage", "blue", "terracotta" or "lavender"
  bool archived = false;
  std::optional<std::int64_t> default_adults;    // none: the smaller of `adults` and 2
  std::optional<std::int64_t> default_children;  // none: 0

  bool operator==(const Apartment&) const = default;
};

template <>
struct RecordFields<Apartment> {
  static constexpr std::string_view name = "Apartment";
  static constexpr auto fields = std::tuple{
      field("id", &Apartment::id, WhenAbsent::none),
      field("name", &Apartment::name),
      field("adults", &Apartment::adults),
      field("children", &Apartment::children),
      field("color", &Apartment::color),
      field("archived", &Apartment::archived),
      field("defaultAdults", &Apartment::default_adults, WhenAbsent::none_at_end),
      field("defaultChildren", &Apartment::default_children, WhenAbsent::none_at_end),
  };
};
static_assert(field_table_is_sound<Apartment>());

// From a JSON object or an array of the 8 values in field order (the two defaults may be
// left off the end).
Result<Apartment> read_apartment_value(const Json& value);

std::string write_apartment_json(const Apartment& apartment);

Json apartment_to_value(const Apartment& apartment);
Json apartments_to_value(const std::vector<Apartment>& apartments);

}  // namespace keyfold
