#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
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

// Every reservation in load_all's order and form, read one at a time into a record the caller
// keeps: a listing of thousands writes each one out and never holds them all.
class BookingReader {
 public:
  static Result<BookingReader> open(Connection& db);
  // Fills `booking` with the next reservation; false after the last one. A row that is no
  // reservation (a column of the wrong type, a text that is no UTF-8) fails.
  Result<bool> next(Booking& booking);

 private:
  explicit BookingReader(Statement rows) : rows_(std::move(rows)) {}
  Statement rows_;
};

// One reservation, cancelled or not, in load_all's form; none when there is no such id.
Result<std::optional<Booking>> load_booking(Connection& db, std::int64_t id);

}  // namespace keyfold
