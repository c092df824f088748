#include "assistant_actions/list_bookings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/load_all.h"
#include "support/store_fixture.h"

namespace keyfold {
namespace {

// Thousands of reservations over three apartments, with texts that need escaping (quotation
// marks, backslashes, control characters, a NUL byte), letters outside ASCII, saved quotes
// and manual prices, live and cancelled ones, arriving in the opposite order of their ids (two
// nights each, none overlapping): the listing runs over many blocks of its spool.
constexpr int reservation_count = 4000;

Connection open_large_database() {
  Connection db = testing::open_test_database();
  for (const char* name : {"Garden", "Lake", "Attic"}) testing::add_apartment(db, name);
  const Status seeded = db.execute_batch(
      "INSERT INTO bookings(apartment_id,guest,email,phone,country,source,arrival,departure,adults,"
      "children,total_cents,deposit_cents,deposit_paid,balance_paid,currency,notes,cancelled,"
      "pricing_snapshot) "
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(reservation_count - 1) +
      ") SELECT i % 3 + 1, 'Gäst \"' || i || '\" \\ Σ😀' || char(9) || char(1), 'g' || i || '@example.com',"
      " '+385 ' || i, 'HR', 'Direct', date('2020-01-01', '+' || ((" + std::to_string(reservation_count) +
      " - i) / 3 * 3) || ' days'), date('2020-01-01', '+' || ((" + std::to_string(reservation_count) +
      " - i) / 3 * 3 + 2) || ' days'), 2, i % 2, 24000 + i, 7200, i % 2,"
      " i % 3 = 0, 'EUR', 'Line one' || char(10) || 'two' || char(0) || 'end', i % 7 = 0,"
      " CASE WHEN i % 5 = 0 THEN NULL ELSE '{\"depositCents\":7200,\"note\":\"' || i || '\"}' END"
      " FROM n;");
  if (!seeded.ok()) throw std::runtime_error(seeded.error());
  return db;
}

std::string read_whole(const TextSpool& spool) {
  std::string text;
  const Status read = spool.read_blocks([&](std::string_view piece) { text.append(piece); });
  EXPECT_TRUE(read.ok()) << read.error();
  return text;
}

// The listing as the value writer writes it: every reservation `keeps` accepts, in load order.
template <class Keeps>
std::string written_as_values(Connection& db, Keeps keeps) {
  auto data = load_all(db, "");
  if (!data.ok()) throw std::runtime_error(data.error());
  std::vector<Booking> kept;
  for (const Booking& booking : data->bookings) {
    if (keeps(booking)) kept.push_back(booking);
  }
  return write_json(bookings_to_value(kept));
}

TEST(ListBookings, WritesEveryReservationByteForByteAsTheValueWriterDoes) {
  Connection db = open_large_database();
  struct Case {
    Json request;
    bool (*keeps)(const Booking&);
  };
  const Case cases[] = {
      {{{"action", "list_bookings"}, {"includeCancelled", true}}, [](const Booking&) { return true; }},
      {{{"action", "list_bookings"}}, [](const Booking& b) { return !b.cancelled; }},
      {{{"action", "list_bookings"}, {"apartmentId", 2}, {"arrivalFrom", "2021"}},
       [](const Booking& b) { return !b.cancelled && b.apartment_id == 2 && b.arrival >= "2021"; }},
      {{{"action", "list_bookings"}, {"apartmentId", 9}}, [](const Booking&) { return false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(write_json(c.request));
    auto listed = list_bookings_action(db, c.request);
    ASSERT_TRUE(listed.ok()) << listed.error();
    const std::string expected = written_as_values(db, c.keeps);
    EXPECT_EQ(listed->size(), expected.size());
    // Compared whole, but without printing megabytes on a mismatch.
    EXPECT_TRUE(read_whole(*listed) == expected);
  }
}

TEST(ListBookings, ABadRowFarIntoTheListFailsTheWholeListingWithTheLoadingMessage) {
  Connection db = open_large_database();
  // Reservation 10 arrives among the last: thousands of others are written before it.
  ASSERT_TRUE(db.execute_batch("UPDATE bookings SET notes=CAST(x'6e6f74ff' AS TEXT) WHERE id=10").ok());
  const auto loaded = load_all(db, "");
  ASSERT_FALSE(loaded.ok());
  for (const bool include_cancelled : {false, true}) {
    const auto listed = list_bookings_action(
        db, Json{{"action", "list_bookings"}, {"includeCancelled", include_cancelled}, {"apartmentId", 1}});
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error(), loaded.error());
  }
}

}  // namespace
}  // namespace keyfold
