/*
 * Tests the pricing store against a test database. load_pricing reads periods sorted by start day
 * and then by name in byte order, along with their rates and the advance setting.
 * store_pricing_period checks the dates, then the name, then looks for the first day shared with
 * another period, and then checks that an edited id still exists. It then replaces all rates of
 * the saved period, and any refused rate undoes the whole save. Row dumps are compared as
 * pipe-separated text.
 */
#include "pricing/pricing_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/calendar_date.h"
#include "support/database_dump.h"
#include "support/database_unchanged.h"
#include "support/store_fixture.h"

namespace keyfold {
namespace {

using testing::add_apartment;
using testing::add_period;
using testing::dump_query;
using testing::make_period;

// Throwing on a failed statement stops the test with the SQLite message instead of going on with a
// half-built fixture.
void run(Connection& db, const std::string& sql) {
  const Status status = db.execute_batch(sql);
  if (!status.ok()) throw std::runtime_error(status.error());
}

std::vector<std::string> period_rows(Connection& db) {
  return dump_query(db, "SELECT id, name, start_day, end_day FROM pricing_periods ORDER BY id");
}

std::vector<std::string> rate_rows(Connection& db) {
  return dump_query(db, "SELECT * FROM apartment_rates ORDER BY period_id, apartment_id");
}

TEST(LoadPricing, OrdersPeriodsByStartDayThenNameInByteOrder) {
  Connection db = testing::open_test_database();
  const std::int64_t studio = add_apartment(db, "Studio");
  // Stored directly: the store itself would refuse the shared start day.
  run(db,
      "INSERT INTO pricing_periods(id,name,start_day,end_day) VALUES"
      "(1,'summer','06-01','08-31'),(2,'Summer','06-01','06-02'),(3,'Spring','03-01','05-31');"
      "INSERT INTO apartment_rates VALUES(" + std::to_string(studio) + ",1,9000);");
  auto pricing = load_pricing(db);
  ASSERT_TRUE(pricing.ok()) << pricing.error();
  ASSERT_EQ(pricing->periods.size(), 3u);
  EXPECT_EQ(pricing->periods[0].name, "Spring");
  // Byte order puts 'S' before 's', so "Summer" comes before "summer" even though "summer" has the
  // lower id.
  EXPECT_EQ(pricing->periods[1].name, "Summer");  // "S" sorts before "s"
  EXPECT_EQ(pricing->periods[2].name, "summer");
  EXPECT_EQ(pricing->periods[2].id, std::optional<std::int64_t>(1));
  EXPECT_EQ(pricing->periods[2].start_day, "06-01");
  EXPECT_EQ(pricing->periods[2].end_day, "08-31");
  ASSERT_EQ(pricing->rates.size(), 1u);
  EXPECT_EQ(pricing->rates[0].apartment_id, studio);
  EXPECT_EQ(pricing->rates[0].period_id, 1);
  EXPECT_EQ(pricing->rates[0].cents, 9000);
  // The test database's settings row answers 3000 basis points, that is 30 percent.
  EXPECT_EQ(pricing->advance_percent_bps, 3000);
}

TEST(LoadPricing, FailsOnAMissingSettingsRowOrAColumnOfAnotherClass) {
  Connection db = testing::open_test_database();
  // With no settings row, load_pricing and read_advance_bps both fail with the query's no-rows
  // message instead of falling back to a default.
  run(db, "DELETE FROM pricing_settings;");
  auto missing = load_pricing(db);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Query returned no rows");
  EXPECT_EQ(read_advance_bps(db).error(), "Query returned no rows");

  // The settings row is restored, and the new period's start_day is stored as a blob literal, so
  // the load fails on the column's storage class and names its index and column.
  run(db, "INSERT INTO pricing_settings VALUES(1,2500);"
          "INSERT INTO pricing_periods(name,start_day,end_day) VALUES('Odd',x'30362d3031','06-30');");
  auto wrong_class = load_pricing(db);
  ASSERT_FALSE(wrong_class.ok());
  EXPECT_EQ(wrong_class.error(), "Column 2 (start_day) holds a blob where text was expected.");
}

TEST(StorePricingPeriod, ChecksTheArgumentsInOrder) {
  Connection db = testing::open_test_database();
  const std::string hundred(100, 'x');
  struct Case {
    Period period;
    std::string message;
  };
  // The first case has both days malformed but yields one message, so checking stops at the first
  // failure; names are only checked once both days are valid.
  const Case cases[] = {
      {make_period("", "2-29", "13-01"), "Use MM-DD dates."},
      {make_period("", "02-29", "2-5"), "Use MM-DD dates."},
      {make_period("", "02-29", "02-30"), parse_calendar_date("2000-02-30").error()},
      {make_period("", "01-01", "01-31"), "Enter a period name (1–100 characters)."},
      {make_period(" \t\u3000 ", "01-01", "01-31"), "Enter a period name (1–100 characters)."},
      {make_period(" " + hundred, "01-01", "01-31"), "Enter a period name (1–100 characters)."},
      {make_period(hundred + "x", "01-01", "01-31"), "Enter a period name (1–100 characters)."},
  };
  // One snapshot serves all cases because each refusal must leave the file exactly as it was.
  const testing::DatabaseSnapshot before(db);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period.name + " " + c.period.start_day + ".." + c.period.end_day);
    EXPECT_TRUE(testing::refused_unchanged(before, c.message, [&] { return store_pricing_period(db, c.period, {}); }));
  }

  // A name of exactly 100 characters, here two-byte ones, is stored trimmed of nothing.
  std::string long_name;
  // 100 copies of U+00E9 make 200 UTF-8 bytes yet are accepted, so the limit counts characters,
  // not bytes.
  for (int i = 0; i < 100; ++i) long_name += "\u00e9";
  auto stored = store_pricing_period(db, make_period(long_name, "01-01", "01-31"), {});
  ASSERT_TRUE(stored.ok()) << stored.error();
  // Leading spaces and a trailing no-break space U+00A0 are trimmed, and the row stores 'Summer'.
  auto trimmed = store_pricing_period(db, make_period("  Summer\u00a0", "06-01", "08-31"), {});
  ASSERT_TRUE(trimmed.ok()) << trimmed.error();
  EXPECT_EQ(period_rows(db), (std::vector<std::string>{
                                 "1|'" + long_name + "'|'01-01'|'01-31'",
                                 "2|'Summer'|'06-01'|'08-31'"}));
}

TEST(StorePricingPeriod, RefusesTheFirstSharedDayOfTheFirstOverlappingPeriod) {
  struct Case {
    const char* what;
    std::vector<Period> stored;
    Period candidate;
    std::string message;  // empty: stored
  };
  // Each refusal names the first stored period in load order that shares a day, and the first such
  // day counted from January 1. For Winter 12-20..01-10 against Holidays 12-25..01-05, the shared
  // days are 12-25..12-31 and 01-01..01-05, so 01-01 is reported, not 12-25. "Long" overlaps both
  // Early and Late, and Early is named because its 06-01 start sorts first, though it was stored
  // second.
  const std::vector<Case> cases = {
      {"inside a period over the year end",
       {make_period("Winter", "12-20", "01-10")},
       make_period("January", "01-05", "01-31"),
       "Period overlaps Winter on 01-05."},
      {"the shared days counted from January 1",
       {make_period("Winter", "12-20", "01-10")},
       make_period("Holidays", "12-25", "01-05"),
       "Period overlaps Winter on 01-01."},
      {"adjacent months",
       {make_period("June", "06-01", "06-30")},
       make_period("July", "07-01", "07-31"),
       ""},
      {"one shared day",
       {make_period("June", "06-01", "06-30")},
       make_period("Turn", "06-30", "07-01"),
       "Period overlaps June on 06-30."},
      {"leap day against February",
       {make_period("February", "02-01", "02-29")},
       make_period("Leap", "02-29", "02-29"),
       "Period overlaps February on 02-29."},
      {"the first in load order (by start day) is named",
       {make_period("Late", "07-01", "07-31"), make_period("Early", "06-01", "06-30")},
       make_period("Long", "06-15", "07-15"),
       "Period overlaps Early on 06-15."},
      {"a whole year against anything",
       {make_period("Easter", "04-01", "04-07")},
       make_period("Year", "01-01", "12-31"),
       "Period overlaps Easter on 04-01."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh database, so the periods stored for one case cannot overlap the
    // candidate of another.
    Connection db = testing::open_test_database();
    for (const Period& period : c.stored) {
      ASSERT_TRUE(store_pricing_period(db, period, {}).ok());
    }
    const testing::DatabaseSnapshot before(db);
    auto result = store_pricing_period(db, c.candidate, {});
    if (c.message.empty()) {
      EXPECT_TRUE(result.ok()) << result.error();
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.message);
      // A refused overlap writes nothing.
      EXPECT_TRUE(before.unchanged());
    }
  }
}

// The widened June keeps its id, so it is not compared with its own stored row; it ends on 07-31,
// before August's 08-01.
TEST(StorePricingPeriod, AChangedPeriodIsNotComparedWithItselfAndMustStillExist) {
  Connection db = testing::open_test_database();
  const std::int64_t june = add_period(db, "June", "06-01", "06-30");
  add_period(db, "August", "08-01", "08-31");

  Period widened = make_period("June and July", "06-01", "07-31");
  widened.id = june;
  auto changed = store_pricing_period(db, widened, {});
  ASSERT_TRUE(changed.ok()) << changed.error();
  EXPECT_EQ(*changed, june);
  EXPECT_EQ(period_rows(db)[0], std::to_string(june) + "|'June and July'|'06-01'|'07-31'");

  Period gone = make_period("Gone", "10-01", "10-31");
  gone.id = 99;
  auto missing = store_pricing_period(db, gone, {});
  ASSERT_FALSE(missing.ok());
  // The id 99 was never stored, and with no overlap the existence check refuses the save.
  EXPECT_EQ(missing.error(), "Period no longer exists.");
  // The overlap walk comes first, even for a period that no longer exists.
  gone.start_day = "08-15";
  auto overlapping = store_pricing_period(db, gone, {});
  ASSERT_FALSE(overlapping.ok());
  EXPECT_EQ(overlapping.error(), "Period overlaps August on 08-15.");
}

TEST(StorePricingPeriod, ReplacesAllRatesUnderTheSavedPeriodsId) {
  Connection db = testing::open_test_database();
  const std::int64_t studio = add_apartment(db, "Studio");
  const std::int64_t garden = add_apartment(db, "Garden");
  const std::int64_t other = add_period(db, "Winter", "12-01", "02-28", {{studio, 5000}});

  // The rates' own period ids are ignored.
  const std::vector<Rate> rates = {Rate{studio, 777, 9000}, Rate{garden, other, 12000}};
  auto summer = store_pricing_period(db, make_period("Summer", "06-01", "08-31"), rates);
  ASSERT_TRUE(summer.ok()) << summer.error();
  const std::string s = std::to_string(*summer);
  const std::string w = std::to_string(other);
  // Rows are sorted by period id, so Winter's older rate comes first and is untouched by the
  // Summer save.
  EXPECT_EQ(rate_rows(db), (std::vector<std::string>{
                               std::to_string(studio) + "|" + w + "|5000",
                               std::to_string(studio) + "|" + s + "|9000",
                               std::to_string(garden) + "|" + s + "|12000"}));

  Period again = make_period("Summer", "06-01", "08-31");
  again.id = *summer;
  // Saving again with one rate replaces the period's whole rate set, so the studio's Summer rate
  // is deleted.
  ASSERT_TRUE(store_pricing_period(db, again, {Rate{garden, 0, 13000}}).ok());
  EXPECT_EQ(rate_rows(db), (std::vector<std::string>{
                               std::to_string(studio) + "|" + w + "|5000",
                               std::to_string(garden) + "|" + s + "|13000"}));
  // An empty rate list deletes every rate of the period and leaves other periods' rates in place.
  ASSERT_TRUE(store_pricing_period(db, again, {}).ok());
  EXPECT_EQ(rate_rows(db), (std::vector<std::string>{std::to_string(studio) + "|" + w + "|5000"}));
}

TEST(StorePricingPeriod, ARefusedRateUndoesTheWholeSave) {
  Connection db = testing::open_test_database();
  const std::int64_t studio = add_apartment(db, "Studio");
  const std::int64_t summer = add_period(db, "Summer", "06-01", "08-31", {{studio, 9000}});
  Period changed = make_period("High summer", "07-01", "08-31");
  changed.id = summer;

  struct Case {
    const char* what;
    Period period;
    std::vector<Rate> rates;
    const char* message;
  };
  // Each refusal comes from a constraint in the schema, and its SQLite message is passed through
  // unchanged. In the last case the new period's own insert is undone along with its rate.
  const Case cases[] = {
      {"two rates for one apartment", changed, {Rate{studio, 0, 1}, Rate{studio, 0, 2}},
       "UNIQUE constraint failed: apartment_rates.apartment_id, apartment_rates.period_id"},
      {"an apartment that does not exist", changed, {Rate{studio + 50, 0, 1}},
       "FOREIGN KEY constraint failed"},
      {"cents above the limit", changed, {Rate{studio, 0, 10000000001}},
       "CHECK constraint failed: cents BETWEEN 0 AND 10000000000"},
      {"negative cents on a new period", make_period("Autumn", "09-01", "10-31"),
       {Rate{studio, 0, -1}}, "CHECK constraint failed: cents BETWEEN 0 AND 10000000000"},
  };
  // The snapshot is taken before the loop, so each refused save must also undo the name and date
  // change of the edited period.
  const testing::DatabaseSnapshot before(db);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(testing::refused_unchanged(before, c.message,
                                           [&] { return store_pricing_period(db, c.period, c.rates); }));
    // Back in autocommit mode means no transaction was left open after the refusal.
    EXPECT_TRUE(db.in_autocommit());
  }
  // The limits themselves are accepted.
  EXPECT_TRUE(store_pricing_period(db, changed, {Rate{studio, 0, 10000000000}}).ok());
  EXPECT_TRUE(store_pricing_period(db, changed, {Rate{studio, 0, 0}}).ok());
}

}  // namespace
}  // namespace keyfold
