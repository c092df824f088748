/*
 * Checks that write_loaded_data_json wraps the per-record JSON texts in one object under
 * apartments, bookings and databasePath, keeping each list in its given order and writing an empty
 * LoadedData as empty arrays and an empty path.
 */
#include "records/loaded_data.h"

#include <gtest/gtest.h>

#include <string>

#include "records/records_support.h"

namespace keyfold {
namespace {

TEST(WriteLoadedDataJson, HoldsTheRecordTextsInOrder) {
  EXPECT_EQ(write_loaded_data_json({}), R"({"apartments":[],"bookings":[],"databasePath":""})");

  LoadedData data;
  data.apartments = {{1, "A", 2, 0, "sage", false, 2, 0}, {2, "B", 4, 2, "blue", true, 2, 1}};
  Booking booking = read_booking_value(testing_records::booking_object()).value();
  booking.id = 5;
  booking.pricing_snapshot = testing_records::summer_quote_text;
  data.bookings = {booking, booking};
  data.database_path = "/home/ana/.local/share/app/keyfold.sqlite";
  // The expected text is built from the record writers themselves, so only the wrapper and the
  // order are pinned here; the same booking listed twice must appear twice.
  const std::string expected = R"({"apartments":[)" + write_apartment_json(data.apartments[0]) + "," +
                               write_apartment_json(data.apartments[1]) + R"(],"bookings":[)" +
                               write_booking_json(booking) + "," + write_booking_json(booking) +
                               R"(],"databasePath":"/home/ana/.local/share/app/keyfold.sqlite"})";
  const std::string text = write_loaded_data_json(data);
  EXPECT_EQ(text, expected);
  // The saved quote travels as a string holding the quote's own text.
  const Json parsed = testing_records::json(text);
  EXPECT_EQ(parsed["bookings"][0]["pricingSnapshot"], testing_records::summer_quote_text);
}

}  // namespace
}  // namespace keyfold
