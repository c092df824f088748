#pragma once

// Everything the window shows, written as one compact JSON text.

#include <string>
#include <vector>

#include "records/apartment.h"
#include "records/booking.h"
#include "records/field_table.h"

namespace keyfold {

struct LoadedData {
  std::vector<Apartment> apartments;  // in use first, archived after, each group by name
  std::vector<Booking> bookings;      // by arrival, then id; cancelled ones included
  std::string database_path;          // the database file's path as display text

  bool operator==(const LoadedData&) const = default;
};

template <>
struct RecordFields<LoadedData> {
  static constexpr std::string_view name = "LoadedData";
  static constexpr auto fields = std::tuple{
      field("apartments", &LoadedData::apartments),
      field("bookings", &LoadedData::bookings),
      field("databasePath", &LoadedData::database_path),
  };
};
static_assert(field_table_is_sound<LoadedData>());

// {"apartments":[...],"bookings":[...],"databasePath":"..."}: written straight into one
// string sized up front, since it carries every reservation on each reload of the window.
std::string write_loaded_data_json(const LoadedData& data);

}  // namespace keyfold
