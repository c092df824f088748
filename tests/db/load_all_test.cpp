/*
 * Tests the loaders that read a whole store into memory, using databases built by the test-support
 * helpers. The first two tests check the order and every stored field that load_all returns. The
 * third checks that load_apartments, load_booking and BookingReader give exactly what load_all
 * gives for the same rows. The last one stores values of the wrong kind through raw SQL and
 * expects load_all to refuse with a precise message while leaving the database as it was.
 */
#include "db/load_all.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "common/text.h"
#include "support/database_dump.h"
#include "support/database_unchanged.h"
#include "support/store_fixture.h"

namespace keyfold {
namespace {

using testing::add_apartment;
using testing::add_booking;
using testing::make_apartment;
using testing::make_booking;

// Flattens an apartment into one comparable line so that a single vector comparison checks order
// and fields together; a missing id or default prints as -1.
std::string describe(const Apartment& a) {
  return std::to_string(a.id.value_or(-1)) + " " + a.name + " " + std::to_string(a.adults) + "/" +
         std::to_string(a.children) + " " + a.color + (a.archived ? " archived" : "") + " defaults " +
         std::to_string(a.default_adults.value_or(-1)) + "/" +
         std::to_string(a.default_children.value_or(-1));
}

// Expected order: apartments in use first (alpha, Bravo, Charlie), then archived ones (Aardvark,
// zulu), each group by name with ASCII case ignored, so "alpha" sorts before "Bravo". Colors not
// set here are expected to read back as sage.
TEST(LoadAll, ListsApartmentsInUseFirstEachGroupByNameIgnoringAsciiCase) {
  Connection db = testing::open_test_database();
  Apartment archived = make_apartment("Aardvark", 3, 1);
  archived.archived = true;
  archived.color = "blue";
  const std::int64_t aardvark = add_apartment(db, archived);
  const std::int64_t bravo = add_apartment(db, "Bravo", 1, 0);
  const std::int64_t alpha = add_apartment(db, "alpha", 5, 2);
  Apartment zulu_archived = make_apartment("zulu", 2, 0);
  zulu_archived.archived = true;
  const std::int64_t zulu = add_apartment(db, zulu_archived);
  Apartment chosen = make_apartment("Charlie", 6, 4);
  chosen.default_adults = 4;
  chosen.default_children = 3;
  const std::int64_t charlie = add_apartment(db, chosen);
  // An apartment written before defaults existed has no row of its own.
  ASSERT_TRUE(db.execute_batch("DELETE FROM apartment_defaults WHERE apartment_id=" +
                               std::to_string(alpha)).ok());

  // The path is only carried through to the result and is checked on the last line; the second
  // test passes an empty one.
  auto data = load_all(db, "/home/owner/.local/share/keyfold.sqlite");
  ASSERT_TRUE(data.ok()) << data.error();
  std::vector<std::string> apartments;
  for (const Apartment& a : data->apartments) apartments.push_back(describe(a));
  // alpha lost its defaults row above, yet it is expected to read back with defaults 2/0, the same
  // as apartments added without chosen defaults. Bravo, with one adult, is expected to read 1/0.
  EXPECT_EQ(apartments, (std::vector<std::string>{
                            std::to_string(alpha) + " alpha 5/2 sage defaults 2/0",
                            std::to_string(bravo) + " Bravo 1/0 sage defaults 1/0",
                            std::to_string(charlie) + " Charlie 6/4 sage defaults 4/3",
                            std::to_string(aardvark) + " Aardvark 3/1 blue archived defaults 2/0",
                            std::to_string(zulu) + " zulu 2/0 sage archived defaults 2/0"}));
  EXPECT_EQ(data->database_path, "/home/owner/.local/share/keyfold.sqlite");
}

TEST(LoadAll, ListsEveryReservationByArrivalThenIdWithEveryField) {
  Connection db = testing::open_test_database();
  const std::int64_t garden = add_apartment(db, "Garden");
  const std::int64_t lake = add_apartment(db, "Lake");
  // Late is inserted first but arrives last. Full and Cancelled share an arrival date, so the
  // order between them comes from their ids: first before second.
  const std::int64_t late = add_booking(db, make_booking(garden, "Late", "2024-09-01", "2024-09-03"));
  Booking full = make_booking(lake, "Full", "2024-07-01", "2024-07-04");
  full.phone = "+385";
  full.country = "HR";
  full.source = "Phone";
  full.children = 1;
  full.deposit_paid = true;
  full.balance_paid = true;
  // An explicit length of 11 keeps the embedded NUL and both outer spaces, so the check on notes
  // also shows that text is neither cut short nor trimmed on the way through the database.
  full.notes = std::string(" gate\0code ", 11);
  full.pricing_snapshot = std::nullopt;
  const std::int64_t first = add_booking(db, full);
  Booking cancelled = make_booking(garden, "Cancelled", "2024-07-01", "2024-07-02");
  cancelled.cancelled = true;
  const std::int64_t second = add_booking(db, cancelled);

  auto data = load_all(db, "");
  ASSERT_TRUE(data.ok()) << data.error();
  ASSERT_EQ(data->bookings.size(), 3u);
  EXPECT_EQ(data->bookings[0].id, std::optional<std::int64_t>(first));
  EXPECT_EQ(data->bookings[1].id, std::optional<std::int64_t>(second));
  EXPECT_EQ(data->bookings[2].id, std::optional<std::int64_t>(late));
  EXPECT_TRUE(data->bookings[1].cancelled);
  const Booking& b = data->bookings[0];
  EXPECT_EQ(b.apartment_id, lake);
  EXPECT_EQ(b.guest, "Full");
  // The email, guest count and amounts checked below were never set here; they are the values the
  // test expects make_booking to fill in.
  EXPECT_EQ(b.email, "guest@example.com");
  EXPECT_EQ(b.phone, "+385");
  EXPECT_EQ(b.country, "HR");
  EXPECT_EQ(b.source, "Phone");
  EXPECT_EQ(b.arrival, "2024-07-01");
  EXPECT_EQ(b.departure, "2024-07-04");
  EXPECT_EQ(b.adults, 2);
  EXPECT_EQ(b.children, 1);
  EXPECT_EQ(b.total_cents, 40000);
  EXPECT_EQ(b.deposit_cents, 12000);
  EXPECT_TRUE(b.deposit_paid);
  EXPECT_TRUE(b.balance_paid);
  EXPECT_EQ(b.currency, "EUR");
  EXPECT_EQ(b.notes, full.notes);
  EXPECT_FALSE(b.cancelled);
  EXPECT_FALSE(b.pricing_snapshot.has_value());
  EXPECT_EQ(data->database_path, "");
}

// The targeted reads answer exactly what the whole load holds for the same rows.
TEST(LoadAll, TargetedReadsAgreeWithTheWholeLoad) {
  Connection db = testing::open_test_database();
  const std::int64_t garden = add_apartment(db, "garden");
  Apartment archived = make_apartment("Attic", 3, 1);
  archived.archived = true;
  add_apartment(db, archived);
  add_apartment(db, "Bay");
  // Later, although inserted last, arrives first, so the order walked below differs from insertion
  // order.
  Booking noted = make_booking(garden, "Noted", "2024-07-01", "2024-07-04");
  noted.notes = std::string(" gate\0code ", 11);
  noted.pricing_snapshot = std::nullopt;
  add_booking(db, noted);
  Booking cancelled = make_booking(garden, "Cancelled", "2024-07-01", "2024-07-02");
  cancelled.cancelled = true;
  add_booking(db, cancelled);
  add_booking(db, make_booking(garden, "Later", "2024-06-01", "2024-06-03"));

  auto data = load_all(db, "");
  ASSERT_TRUE(data.ok()) << data.error();
  auto apartments = load_apartments(db);
  ASSERT_TRUE(apartments.ok()) << apartments.error();
  // The comparison goes through JSON, so every field the serializer writes must match, not only
  // the ids.
  EXPECT_EQ(write_json(apartments_to_value(*apartments)), write_json(apartments_to_value(data->apartments)));
  for (const Booking& expected : data->bookings) {
    auto one = load_booking(db, *expected.id);
    ASSERT_TRUE(one.ok()) << one.error();
    ASSERT_TRUE(one->has_value());
    EXPECT_EQ(write_json(booking_to_value(**one)), write_json(booking_to_value(expected)));
  }
  // No row has id 999 in this database; a missing reservation is a success holding an empty
  // optional, not an error.
  auto missing = load_booking(db, 999);
  ASSERT_TRUE(missing.ok()) << missing.error();
  EXPECT_FALSE(missing->has_value());

  // The reader walks the same reservations in the same order, each filled into one record.
  auto reader = BookingReader::open(db);
  ASSERT_TRUE(reader.ok()) << reader.error();
  // One record is reused for every call to next, so each call must overwrite every field; a value
  // left over from the previous row would make the comparison fail.
  Booking read;
  for (const Booking& expected : data->bookings) {
    auto next = reader->next(read);
    ASSERT_TRUE(next.ok()) << next.error();
    ASSERT_TRUE(*next);
    EXPECT_EQ(read, expected);
  }
  // After the last row, next still succeeds but returns false.
  auto end = reader->next(read);
  ASSERT_TRUE(end.ok()) << end.error();
  EXPECT_FALSE(*end);
}

TEST(LoadAll, FailsOnStoredValuesOfAnotherKindAndWritesNothing) {
  struct Case {
    const char* what;
    const char* sql;
    std::string message;
  };
  // Each SQL statement stores a value that SQLite accepts but the loader must not. CAST to TEXT
  // stores the raw bytes as text unchecked, and the x'..' literals store blobs. The UTF-8 messages
  // are built with check_utf8 on the same bytes, so their wording follows it.
  const Case cases[] = {
      {"notes that are not UTF-8", "UPDATE bookings SET notes=CAST(x'6e6f74ff' AS TEXT);",
       check_utf8("not\xff").error()},
      {"an e-mail stored as a blob", "UPDATE bookings SET email=x'41';",
       "Column 3 (email) holds a blob where text was expected."},
      {"a total with a fraction", "UPDATE bookings SET total_cents=1.5, deposit_cents=0;",
       "Column 11 (total_cents) holds a real number where an integer was expected."},
      {"a saved quote stored as a blob", "UPDATE bookings SET pricing_snapshot=x'37';",
       "Column 18 (pricing_snapshot) holds a blob where text or null was expected."},
      {"an apartment name that is not UTF-8",
       "UPDATE apartments SET name=CAST(x'c328' AS TEXT);", check_utf8("\xc3(").error()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh database for each case keeps one corruption from hiding or triggering another.
    Connection db = testing::open_test_database();
    const std::int64_t garden = add_apartment(db, "Garden");
    add_booking(db, make_booking(garden, "Ana", "2024-07-01", "2024-07-05"));
    ASSERT_TRUE(db.execute_batch(c.sql).ok());
    // The snapshot is taken after the corruption, so refused_unchanged compares against the
    // corrupted state and checks that the failed load wrote nothing.
    const testing::DatabaseSnapshot before(db);
    EXPECT_TRUE(testing::refused_unchanged(before, c.message, [&] { return load_all(db, ""); }));
  }
}

}  // namespace
}  // namespace keyfold
