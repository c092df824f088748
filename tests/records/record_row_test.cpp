/*
 * Checks that map_record_row fills a record from the current row of a stepped statement, reading
 * columns in field order by each member's kind and stopping at the first column whose storage
 * class that member cannot take.
 */
#include "records/record_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/apartment.h"
#include "records/pricing_records.h"

namespace keyfold {
namespace {

// An in-memory database needs no file; a failure to open throws, which fails the test.
Connection memory_database() {
  auto connection = Connection::open_in_memory();
  if (!connection.ok()) throw std::runtime_error(connection.error());
  return std::move(connection).value();
}

TEST(ReadRecordRow, ReadsTheColumnsInFieldOrderByEachMembersKind) {
  Connection db = memory_database();
  auto select = db.prepare("SELECT 3, 'Loft', 4, 1, 'sage', 2, NULL, 0");
  ASSERT_TRUE(select.ok());
  ASSERT_TRUE(select->step_row().ok());
  const auto apartment = map_record_row<Apartment>(*select);
  ASSERT_TRUE(apartment.ok()) << apartment.error();
  // A bool member takes a nonzero integer as true, so column 5's value 2 reads as true, and NULL
  // in column 6 leaves the optional empty.
  EXPECT_EQ(*apartment, (Apartment{3, "Loft", 4, 1, "sage", true, std::nullopt, 0}));
}

TEST(ReadRecordRow, TheFirstColumnOfTheWrongClassEndsTheReading) {
  struct Case {
    std::string select;
    std::string error;
  };
  // In the third case columns 0 and 3 are both wrong, yet only column 0 is reported; columns are
  // counted from zero and named by their alias.
  const std::vector<Case> cases = {
      {"SELECT NULL AS a, 'x' AS b, '01-01' AS c, '01-31' AS d", ""},  // an optional id takes NULL
      {"SELECT 1 AS a, NULL AS b, '01-01' AS c, '01-31' AS d", "Column 1 (b) holds null where text was expected."},
      {"SELECT 'x' AS a, 5 AS b, '01-01' AS c, 7 AS d",
       "Column 0 (a) holds text where an integer or null was expected."},
      {"SELECT 1 AS a, 'x' AS b, '01-01' AS c, 7 AS d", "Column 3 (d) holds an integer where text was expected."},
  };
  Connection db = memory_database();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    auto select = db.prepare(c.select);
    ASSERT_TRUE(select.ok());
    ASSERT_TRUE(select->step_row().ok());
    const auto period = map_record_row<Period>(*select);
    if (c.error.empty()) {
      ASSERT_TRUE(period.ok()) << period.error();
      EXPECT_EQ(period->id, std::nullopt);
    } else {
      ASSERT_FALSE(period.ok());
      EXPECT_EQ(period.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace keyfold
