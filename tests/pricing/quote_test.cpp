/*
 * Tests quote_stay, which prices each night from arrival up to but not including departure. Each
 * night is priced by the period that covers its month and day and by the apartment's rate in that
 * period. The nights are then summed, and a deposit is worked out from the stored advance
 * percentage. Checks run in this order: arrival date, departure date, a night count of 1 to 3660,
 * then each night's period and rate in date order, then the total limit. advance_of_total's
 * rounding is tested separately.
 */
#include "pricing/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/calendar_date.h"
#include "pricing/advance.h"
#include "support/database_dump.h"
#include "support/database_unchanged.h"
#include "support/store_fixture.h"

namespace keyfold {
namespace {

using testing::add_apartment;
using testing::add_period;

// Formats each night as "date period cents" so a whole quote compares as one vector.
std::vector<std::string> night_texts(const Quote& quote) {
  std::vector<std::string> texts;
  for (const Night& night : quote.nights) {
    texts.push_back(night.date + " " + night.period + " " + std::to_string(night.cents));
  }
  return texts;
}

TEST(QuoteStay, PricesEachNightAcrossTheYearEnd) {
  Connection db = testing::open_test_database();
  const std::int64_t studio = add_apartment(db, "Studio");
  const std::int64_t garden = add_apartment(db, "Garden");
  add_period(db, "Late", "11-01", "12-31", {{studio, 8000}, {garden, 1}});
  add_period(db, "Early", "01-01", "03-31", {{studio, 6000}});

  // The nights are 12-30 and 12-31 in Late at 8000 and 01-01 in Early at 6000, making 22000, and
  // 30 percent of that is a 6600 deposit. Garden's rate of 1 plays no part.
  auto quote = quote_stay(db, studio, "2024-12-30", "2025-01-02");
  ASSERT_TRUE(quote.ok()) << quote.error();
  EXPECT_EQ(night_texts(*quote), (std::vector<std::string>{"2024-12-30 Late 8000",
                                                           "2024-12-31 Late 8000",
                                                           "2025-01-01 Early 6000"}));
  EXPECT_EQ(quote->total_cents, 22000);
  EXPECT_EQ(quote->advance_percent_bps, std::optional<std::int64_t>(3000));
  EXPECT_EQ(quote->deposit_cents, std::optional<std::int64_t>(6600));
  EXPECT_EQ(quote->apartment_id, studio);
  EXPECT_EQ(quote->arrival, "2024-12-30");
  EXPECT_EQ(quote->departure, "2025-01-02");

  // The departure day is not charged, so 12-31 to 01-01 is one night.
  auto one_night = quote_stay(db, studio, "2024-12-31", "2025-01-01");
  ASSERT_TRUE(one_night.ok()) << one_night.error();
  EXPECT_EQ(night_texts(*one_night), std::vector<std::string>{"2024-12-31 Late 8000"});
}

TEST(QuoteStay, EchoesTheGivenTextsAndWritesNothing) {
  Connection db = testing::open_test_database();
  const std::int64_t studio = add_apartment(db, "Studio");
  add_period(db, "Year", "01-01", "12-31", {{studio, 100}});
  const testing::DatabaseSnapshot before(db);
  // The unpadded "2024-2-28" is accepted and echoed as given, while the night dates come out
  // zero-padded; 2024 is a leap year, so 02-29 is charged.
  auto quote = quote_stay(db, studio, "2024-2-28", "2024-03-01");
  ASSERT_TRUE(quote.ok()) << quote.error();
  EXPECT_EQ(quote->arrival, "2024-2-28");
  EXPECT_EQ(night_texts(*quote),
            (std::vector<std::string>{"2024-02-28 Year 100", "2024-02-29 Year 100"}));
  EXPECT_TRUE(before.unchanged());
}

TEST(QuoteStay, RefusesWithTheFirstFailureInOrder) {
  Connection db = testing::open_test_database();
  const std::int64_t studio = add_apartment(db, "Studio");
  const std::int64_t garden = add_apartment(db, "Garden");
  add_period(db, "Summer", "06-01", "08-31", {{studio, 9000}, {garden, 10000000000}});
  add_period(db, "Autumn", "09-01", "10-31", {{garden, 5000}});

  struct Case {
    std::int64_t apartment;
    const char* arrival;
    const char* departure;
    std::string message;
  };
  // For the studio, 2024-08-30..09-02 fails on 09-01, the first night in Autumn, where it has no
  // rate. For the garden, 10-31 is priced and 11-01 has no period. An unknown apartment id is
  // reported as a missing rate. One garden night at 10000000000 is the largest total allowed, and
  // two such nights are refused.
  const Case cases[] = {
      {studio, "2024-02-30", "2024-13-01", parse_calendar_date("2024-02-30").error()},
      {studio, "2024-07-01", "July", parse_calendar_date("July").error()},
      {studio, "2024-07-01", "2024-07-01", "Choose a stay of 1–3660 nights."},
      {studio, "2024-07-02", "2024-07-01", "Choose a stay of 1–3660 nights."},
      {studio, "2014-07-01", "2024-07-09", "Choose a stay of 1–3660 nights."},
      {studio, "2024-08-30", "2024-09-02", "No apartment rate for Autumn (2024-09-01)."},
      {studio, "2024-10-31", "2024-11-02", "No apartment rate for Autumn (2024-10-31)."},
      {garden, "2024-10-31", "2024-11-02", "No pricing period for 2024-11-01. Enter a manual total or define rates."},
      {studio + garden + 7, "2024-07-01", "2024-07-02", "No apartment rate for Summer (2024-07-01)."},
      {garden, "2024-08-31", "2024-09-01", ""},  // exactly the largest total
      {garden, "2024-08-30", "2024-09-01", "Total is too large."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arrival) + " " + c.departure);
    auto quote = quote_stay(db, c.apartment, c.arrival, c.departure);
    if (c.message.empty()) {
      EXPECT_TRUE(quote.ok()) << quote.error();
    } else {
      ASSERT_FALSE(quote.ok());
      EXPECT_EQ(quote.error(), c.message);
    }
  }
}

TEST(QuoteStay, AcceptsUpTo3660Nights) {
  Connection db = testing::open_test_database();
  const std::int64_t studio = add_apartment(db, "Studio");
  add_period(db, "Year", "01-01", "12-31", {{studio, 100}});
  // 2020-01-01 to 2030-01-01 is 3650 days plus the leap days of 2020, 2024 and 2028, which makes
  // 3653; seven more days give 3660 nights at 100 cents each, 366000 in all.
  auto longest = quote_stay(db, studio, "2020-01-01", "2030-01-08");
  ASSERT_TRUE(longest.ok()) << longest.error();
  EXPECT_EQ(longest->nights.size(), 3660u);
  EXPECT_EQ(longest->total_cents, 366000);
  EXPECT_EQ(longest->nights.back().date, "2030-01-07");
  // One more day makes 3661 nights, one over the limit.
  auto too_long = quote_stay(db, studio, "2020-01-01", "2030-01-09");
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error(), "Choose a stay of 1–3660 nights.");
}

TEST(QuoteStay, TakesTheFirstPeriodByStartDayThenNameWhereTwoShareADay) {
  Connection db = testing::open_test_database();
  const std::int64_t studio = add_apartment(db, "Studio");
  // Shared days cannot come through the store; another writer could leave them.
  ASSERT_TRUE(db.execute_batch(
                    "INSERT INTO pricing_periods(id,name,start_day,end_day) VALUES"
                    "(1,'b-late','07-01','07-31'),(2,'a-long','06-01','07-31'),(3,'Z','07-01','07-02');"
                    "INSERT INTO apartment_rates VALUES(" + std::to_string(studio) + ",1,100),(" +
                    std::to_string(studio) + ",2,200),(" + std::to_string(studio) + ",3,300);")
                  .ok());
  // All three rows cover 07-01, and a-long wins because its 06-01 start sorts before the two
  // periods that start on 07-01.
  auto quote = quote_stay(db, studio, "2024-07-01", "2024-07-02");
  ASSERT_TRUE(quote.ok()) << quote.error();
  EXPECT_EQ(night_texts(*quote), std::vector<std::string>{"2024-07-01 a-long 200"});
}

TEST(AdvanceOfTotal, RoundsHalfACentUp) {
  struct Case {
    std::int64_t total;
    std::int64_t basis_points;
    std::int64_t advance;
  };
  // The advance is total × basis points / 10000, with a half cent rounded up: 2 at 3000 gives 0.6,
  // so 1; 5 at 1000 gives exactly 0.5, so 1; 4 at 1000 gives 0.4, so 0; 9999999999 at 1 gives
  // 999999.9999, so 1000000.
  const Case cases[] = {
      {1, 3000, 0},          {2, 3000, 1},          {5, 1000, 1},
      {4, 1000, 0},          {0, 3000, 0},          {15000, 3000, 4500},
      {10000000000, 10000, 10000000000},            {10000000000, 0, 0},
      {9999999999, 1, 1000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(advance_of_total(c.total, c.basis_points), c.advance)
        << c.total << " at " << c.basis_points;
  }
}

TEST(QuoteStay, UsesTheStoredAdvancePercentage) {
  Connection db = testing::open_test_database();
  const std::int64_t studio = add_apartment(db, "Studio");
  add_period(db, "Year", "01-01", "12-31", {{studio, 5}});
  ASSERT_TRUE(db.execute_batch("UPDATE pricing_settings SET advance_percent_bps=1000;").ok());
  // One night at 5 cents with the advance set to 1000 basis points gives 0.5 cents, which rounds
  // up to a 1-cent deposit.
  auto quote = quote_stay(db, studio, "2024-01-01", "2024-01-02");
  ASSERT_TRUE(quote.ok()) << quote.error();
  EXPECT_EQ(quote->advance_percent_bps, std::optional<std::int64_t>(1000));
  EXPECT_EQ(quote->deposit_cents, std::optional<std::int64_t>(1));
}

}  // namespace
}  // namespace keyfold
