/*
 * Tests store_apartment on fresh test databases: the order in which it refuses bad records, what
 * it stores as name and default guest counts, ASCII-only case-insensitive names, and the capacity
 * floor set by live reservations. Refusals go through refused_unchanged against a
 * DatabaseSnapshot, so a refused store must return the expected message and leave every row as it
 * was. apartment_rows reads each apartment together with its defaults for whole-row comparisons.
 */
#include "db/store_apartment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/database_dump.h"
#include "support/database_unchanged.h"
#include "support/store_fixture.h"

namespace keyfold {
namespace {

using testing::add_apartment;
using testing::add_booking;
using testing::dump_query;
using testing::make_apartment;
using testing::make_booking;

// LEFT JOIN keeps an apartment without defaults, whose two default columns would then show NULL.
std::vector<std::string> apartment_rows(Connection& db) {
  return dump_query(db,
                    "SELECT a.id,a.name,a.adults,a.children,a.color,a.archived,d.adults,d.children "
                    "FROM apartments a LEFT JOIN apartment_defaults d ON d.apartment_id=a.id ORDER BY a.id");
}

// Each case breaks two rules where it can, so the message shows which check runs first: defaults,
// then name, then capacity, then colour, then the database checks for a taken name and a missing
// row.
TEST(StoreApartment, ChecksTheRecordThenTheDatabaseInOrder) {
  Connection db = testing::open_test_database();
  const std::int64_t garden = add_apartment(db, "Garden", 4, 2);
  add_apartment(db, "Studio", 2, 0);
  add_booking(db, make_booking(garden, "Ana", "2024-07-01", "2024-07-05"));  // 2 adults

  const std::string defaults = "Default guest counts must fit apartment capacity.";
  const std::string name = "Enter an apartment name between 1 and 100 characters.";
  const std::string capacity = "Capacity must be 1–100 adults and 0–100 children.";
  struct Case {
    const char* what;
    std::function<void(Apartment&)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no adults and no defaults, and no name",
       [](Apartment& a) {
         a.adults = 0;
         a.name = "";
       },
       defaults},
      {"negative children without defaults", [](Apartment& a) { a.children = -1; }, defaults},
      {"default adults above capacity", [](Apartment& a) { a.default_adults = 5; }, defaults},
      {"no default adults", [](Apartment& a) { a.default_adults = 0; }, defaults},
      {"default children above capacity", [](Apartment& a) { a.default_children = 3; }, defaults},
      {"negative default children", [](Apartment& a) { a.default_children = -1; }, defaults},
      {"150 adults without defaults, and a bad colour",
       [](Apartment& a) {
         a.adults = 150;
         a.color = "green";
       },
       capacity},
      {"blank name, and too many children",
       [](Apartment& a) {
         a.name = " \t ";
         a.children = 101;
       },
       name},
      {"101 characters", [](Apartment& a) { a.name = std::string(101, 'n'); }, name},
      {"101 adults with matching defaults",
       [](Apartment& a) {
         a.adults = 101;
         a.default_adults = 101;
       },
       capacity},
      {"101 children", [](Apartment& a) { a.children = 101; }, capacity},
      {"colour with a capital", [](Apartment& a) { a.color = "Sage"; },
       "Choose one of the available apartment colors."},
      {"unknown colour, and a taken name",
       [](Apartment& a) {
         a.color = "green";
         a.name = "Studio";
       },
       "Choose one of the available apartment colors."},
      {"a name taken in another case", [](Apartment& a) { a.name = " sTUDIO "; },
       "An apartment with this name already exists."},
      {"an apartment that no longer exists", [](Apartment& a) { a.id = 999; },
       "This apartment no longer exists."},
  };
  // One snapshot serves all cases because none of them may change anything.
  const testing::DatabaseSnapshot before(db);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh valid record each time, so only the case's own changes are wrong.
    Apartment apartment = make_apartment("Lake", 4, 2);
    c.change(apartment);
    EXPECT_TRUE(testing::refused_unchanged(before, c.message, [&] { return store_apartment(db, apartment); }));
    // No transaction may be left open after a refusal.
    EXPECT_TRUE(db.in_autocommit());
  }
}

// Without explicit defaults the stored ones are min(adults, 2) adults and 0 children: Family with
// 5 adults gets 2|0 and Single with 1 gets 1|0. Names are trimmed of ASCII and Unicode spaces, and
// 100 characters, 100 adults and 100 children are all accepted.
TEST(StoreApartment, StoresTheTrimmedNameAndTheEffectiveDefaults) {
  Connection db = testing::open_test_database();
  struct Case {
    std::string name;
    std::int64_t adults;
    std::int64_t children;
    std::optional<std::int64_t> default_adults;
    std::optional<std::int64_t> default_children;
    bool archived;
    std::string stored;  // name|adults|children|color|archived|default adults|default children
  };
  const std::string hundred(100, 'h');
  const std::vector<Case> cases = {
      {"Single", 1, 0, std::nullopt, std::nullopt, false, "'Single'|1|0|'sage'|0|1|0"},
      {"Family", 5, 3, std::nullopt, std::nullopt, false, "'Family'|5|3|'sage'|0|2|0"},
      {"Chosen", 6, 4, 3, 1, false, "'Chosen'|6|4|'sage'|0|3|1"},
      {"  " + hundred + "\u2003", 100, 100, 100, 100, false, "'" + hundred + "'|100|100|'sage'|0|100|100"},
      {"Old barn", 2, 0, std::nullopt, std::nullopt, true, "'Old barn'|2|0|'sage'|1|2|0"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Apartment apartment = make_apartment(c.name, c.adults, c.children);
    apartment.default_adults = c.default_adults;
    apartment.default_children = c.default_children;
    apartment.archived = c.archived;
    auto id = store_apartment(db, apartment);
    ASSERT_TRUE(id.ok()) << id.error();
    // Ids are assigned on insert, so each expected row is built from the returned id.
    expected.push_back(std::to_string(*id) + "|" + c.stored);
  }
  EXPECT_EQ(apartment_rows(db), expected);
}

// Updating with capacities only replaces the earlier explicit defaults 3|2 with the effective
// ones, min(3, 2) = 2 adults and 0 children, and a rename that changes only case does not clash
// with the row's own name.
TEST(StoreApartment, AChangeReplacesTheDefaultsAndMayChangeTheCaseOfItsName) {
  Connection db = testing::open_test_database();
  Apartment garden = make_apartment("Garden", 4, 2);
  garden.default_adults = 3;
  garden.default_children = 2;
  garden.id = add_apartment(db, garden);

  Apartment renamed = make_apartment("GARDEN", 3, 1);
  renamed.id = garden.id;
  renamed.color = "lavender";
  auto id = store_apartment(db, renamed);
  ASSERT_TRUE(id.ok()) << id.error();
  // The existing record's id comes back rather than a new one.
  EXPECT_EQ(*id, *garden.id);
  EXPECT_EQ(apartment_rows(db),
            std::vector<std::string>{std::to_string(*id) + "|'GARDEN'|3|1|'lavender'|0|2|0"});
}

TEST(StoreApartment, CaseInsensitiveNamesIgnoreOnlyAsciiCase) {
  Connection db = testing::open_test_database();
  add_apartment(db, "Šipan");
  // šipan differs from Šipan in a letter outside ASCII, which is compared exactly, so it is stored
  // as a separate name.
  EXPECT_TRUE(store_apartment(db, make_apartment("šipan")).ok());
  auto same = store_apartment(db, make_apartment("ŠIPAN"));
  ASSERT_FALSE(same.ok());  // only the ASCII letters differ in case
  EXPECT_EQ(same.error(), "An apartment with this name already exists.");
}

// Only live bookings count: the cancelled stay with 4 adults and 2 children would refuse every
// smaller capacity, yet 3|1 is stored.
TEST(StoreApartment, LiveReservationsBoundTheNewCapacity) {
  Connection db = testing::open_test_database();
  const std::int64_t garden = add_apartment(db, "Garden", 4, 2);
  Booking family = make_booking(garden, "Ana", "2024-07-01", "2024-07-05");
  family.adults = 3;
  family.children = 1;
  add_booking(db, family);
  Booking cancelled = make_booking(garden, "Bo", "2024-08-01", "2024-08-05");
  cancelled.adults = 4;
  cancelled.children = 2;
  cancelled.cancelled = true;
  add_booking(db, cancelled);

  const std::string refused =
      "Existing reservations exceed this capacity. Keep the current capacity or review those bookings first.";
  struct Case {
    std::int64_t adults;
    std::int64_t children;
    std::string message;  // empty: stored
  };
  const Case cases[] = {
      {2, 2, refused},  // below the live reservation's adults
      {4, 0, refused},  // below its children
      {3, 1, ""},       // exactly the live reservation; the cancelled one does not count
      {4, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.adults) + " adults, " + std::to_string(c.children) + " children");
    Apartment changed = make_apartment("Garden", c.adults, c.children);
    changed.id = garden;
    // A snapshot per case, because accepted cases do change the row.
    const testing::DatabaseSnapshot before(db);
    auto result = store_apartment(db, changed);
    if (c.message.empty()) {
      EXPECT_TRUE(result.ok()) << result.error();
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.message);
      EXPECT_TRUE(before.unchanged());
    }
  }
}

}  // namespace
}  // namespace keyfold
