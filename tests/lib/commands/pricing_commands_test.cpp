/*
 * Drives the pricing commands through a test host the way the page calls them, then checks both
 * the JSON reply and the stored rows, read through a second connection to the same database. Each
 * test builds its own host with a fresh database. The broken host wraps a database state that
 * failed to open, so it separates argument checks that run before the database lock from work that
 * needs the connection. Database snapshots taken before a refused call show that nothing was
 * written.
 */
#include "lib/commands/pricing_commands.h"

#include <gtest/gtest.h>

#include "lib/lib_support.h"
#include "pricing/pricing_store.h"
#include "pricing/quote.h"

namespace keyfold {
namespace {

using testing::error_of;
using testing::parse;
using testing::TestHost;

// Renders every row as its columns, joined by "|" and closed by ";". Two rows (1,2,5000) and
// (3,4,6000) give "1|2|5000;3|4|6000;", and no rows give an empty string. Each column is read with
// column_i64, so the queries passed here select integer columns only.
std::string query_text(Connection& connection, const std::string& sql) {
  Result<Statement> statement = connection.prepare(sql);
  EXPECT_TRUE(statement.ok());
  std::string rows;
  // step() answers true while a row is ready and false once the rows run out.
  while (statement->step().value()) {
    for (int column = 0; column < statement->column_count(); ++column) {
      rows += column == 0 ? "" : "|";
      rows += std::to_string(statement->column_i64(column).value());
    }
    rows += ";";
  }
  return rows;
}

TEST(AdvanceSave, StoresTheRangeAndRefusesOutsideItBeforeTheLock) {
  TestHost host(TestHost::Setup::database);
  TestHost broken(DatabaseState::failed("/nowhere/keyfold.sqlite", "Could not open local data: x"));
  Connection other = host.second_connection();
  // Both ends of the range are stored. percentBps is in basis points, so 10000 is 100% and 2500 is
  // 25%. The last value written, 2500, is what the later check expects to survive the refusals.
  for (std::int64_t stored : {10000, 0, 2500}) {
    EXPECT_EQ(host.call_text("advance_save", Json{{"percentBps", stored}}), R"({"ok":true,"value":null})");
    EXPECT_EQ(query_text(other, "SELECT advance_percent_bps FROM pricing_settings"), std::to_string(stored) + ";");
  }
  // Values one step past each end, and the extreme 64-bit values, are all refused with the range
  // message. The broken host gives that same message instead of its open error, which shows the
  // range check runs before the database is locked.
  for (std::int64_t refused : {std::int64_t{-1}, std::int64_t{10001}, INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(error_of(host.call("advance_save", Json{{"percentBps", refused}})), "Advance percentage must be 0–100%.");
    EXPECT_EQ(error_of(broken.call("advance_save", Json{{"percentBps", refused}})), "Advance percentage must be 0–100%.");
  }
  EXPECT_EQ(query_text(other, "SELECT advance_percent_bps FROM pricing_settings"), "2500;");
  // The message is counted in bytes: it is 36 only when the dash between 0 and 100 is a three-byte
  // UTF-8 character, so this pins the constant's exact bytes.
  EXPECT_EQ(std::string(advance_out_of_range_message).size(), 36u);
  // An in-range value gets past the check on the broken host and so meets the stored open error.
  EXPECT_EQ(error_of(broken.call("advance_save", Json{{"percentBps", 100}})), "Could not open local data: x");

  // A database that lost its settings row stores nothing, and says so.
  ASSERT_TRUE(other.execute_batch("DELETE FROM pricing_settings;").ok());
  // No row is inserted in place of the missing one: the count below stays at zero.
  EXPECT_EQ(error_of(host.call("advance_save", Json{{"percentBps", 100}})), pricing_settings_missing_message);
  EXPECT_EQ(query_text(other, "SELECT count(*) FROM pricing_settings"), "0;");
}

TEST(PricingDelete, RemovesThePeriodWithItsRatesAndLeavesSavedQuotesAlone) {
  TestHost host(TestHost::Setup::database);
  // A quote saved with a booking. It names the Summer period by its text, and it must be kept byte
  // for byte after Summer is deleted.
  const std::string snapshot =
      R"({"advancePercentBps":null,"depositCents":null,"apartmentId":1,"arrival":"2025-07-01","departure":"2025-07-02","totalCents":7500,"nights":[{"date":"2025-07-01","period":"Summer","cents":7500}]})";
  {
    // The extra connection lives only in this block, so it is closed before the host runs the
    // command.
    Connection other = host.second_connection();
    ASSERT_TRUE(other
                    .execute_batch(
                        "INSERT INTO apartments(id,name,adults,children,color) VALUES(1,'Sea',2,1,'blue');"
                        "INSERT INTO pricing_periods VALUES(1,'Summer','06-01','08-31'),(2,'Winter','12-01','02-28');"
                        "INSERT INTO apartment_rates VALUES(1,1,7500),(1,2,5000);"
                        "INSERT INTO bookings(apartment_id,guest,arrival,departure,adults,children,total_cents,"
                        "deposit_cents,pricing_snapshot) VALUES(1,'Ana','2025-07-01','2025-07-02',2,0,7500,0,'" +
                        snapshot + "');")
                    .ok());
  }
  EXPECT_EQ(host.call_text("pricing_delete", Json{{"id", 1}}), R"({"ok":true,"value":null})");
  Connection other = host.second_connection();
  EXPECT_EQ(query_text(other, "SELECT id FROM pricing_periods"), "2;");
  // Deleting period 1 also removes apartment 1's rate for it, while the Winter period and its rate
  // stay.
  EXPECT_EQ(query_text(other, "SELECT apartment_id, period_id, cents FROM apartment_rates"), "1|2|5000;");
  Result<Statement> saved = other.prepare("SELECT pricing_snapshot FROM bookings");
  ASSERT_TRUE(saved.ok() && saved->step().value());
  EXPECT_EQ(saved->column_text(0).value(), snapshot);
  // Resetting ends this statement's read of bookings so it is not left open while the host makes
  // the calls below.
  saved->reset();

  // An id that names no period is no error and changes nothing.
  const testing::DatabaseSnapshot before = host.snapshot();
  // Id 1 is already gone by now, and 99, -5 and INT64_MAX never existed; each still answers ok
  // with null.
  for (std::int64_t id : {std::int64_t{1}, std::int64_t{99}, std::int64_t{-5}, INT64_MAX}) {
    EXPECT_EQ(host.call_text("pricing_delete", Json{{"id", id}}), R"({"ok":true,"value":null})");
  }
  EXPECT_TRUE(before.unchanged());
}

TEST(PricingDelete, IdMustBeAJsonIntegerBeforeTheBodyRuns) {
  TestHost host(TestHost::Setup::database);
  {
    Connection other = host.second_connection();
    ASSERT_TRUE(other.execute_batch("INSERT INTO pricing_periods VALUES(3,'Summer','06-01','08-31');").ok());
  }
  const testing::DatabaseSnapshot before = host.snapshot();
  // "3.0" and "3e0" are numbers with an integer value but are not JSON integers, and the string
  // and null are other types. Each is refused while the arguments are decoded, with the id named
  // in the message.
  for (const char* id : {"3.0", "\"3\"", "3e0", "null"}) {
    Result<Json> arguments = parse_json(std::string(R"({"id":)") + id + "}");
    ASSERT_TRUE(arguments.ok());
    EXPECT_TRUE(error_of(host.call("pricing_delete", arguments.value())).starts_with(
        "Invalid argument `id` of command `pricing_delete`: "))
        << id;
  }
  EXPECT_TRUE(before.unchanged());
  EXPECT_EQ(host.call_text("pricing_delete", Json{{"id", 3}}), R"({"ok":true,"value":null})");
  // The same snapshot now differs after a real delete, which shows it would have caught a write by
  // the refused calls.
  EXPECT_FALSE(before.unchanged());
}

TEST(PricingSave, StoresEveryRateUnderTheSavedPeriodAndLoadAnswersThePriceList) {
  TestHost host(TestHost::Setup::database);
  ASSERT_EQ(host.call_text("save_apartment", parse(R"({"apartment":{"name":"Sea","adults":2,"children":0,
            "color":"sage","archived":false}})")),
            R"({"ok":true,"value":1})");
  // Before any save, the load answers the default advance of 3000 basis points and empty lists.
  EXPECT_EQ(host.call_text("pricing_load"), R"({"ok":true,"value":{"advance_percent_bps":3000,"periods":[],"rates":[]}})");
  // The rate names period 77, yet the later load shows it stored under period 1, the id this save
  // answers.
  EXPECT_EQ(host.call_text("pricing_save", parse(R"({"period":{"id":null,"name":"Summer","startDay":"06-01",
            "endDay":"08-31"},"rates":[{"apartmentId":1,"periodId":77,"cents":7500}]})")),
            R"({"ok":true,"value":1})");
  // A period may also be sent as a positional array of id, name, start day and end day; the null
  // id creates period 2.
  EXPECT_EQ(host.call_text("pricing_save", parse(R"({"period":[null,"Winter","12-01","02-28"],"rates":[]})")),
            R"({"ok":true,"value":2})");
  ASSERT_EQ(host.call_text("advance_save", Json{{"percentBps", 2500}}), R"({"ok":true,"value":null})");
  EXPECT_EQ(host.call_text("pricing_load"),
            R"({"ok":true,"value":{"advance_percent_bps":2500,"periods":[{"id":1,"name":"Summer","startDay":"06-01","endDay":"08-31"},)"
            R"({"id":2,"name":"Winter","startDay":"12-01","endDay":"02-28"}],"rates":[{"apartmentId":1,"periodId":1,"cents":7500}]}})");

  // A period sharing days with another is refused by the pricing engine; nothing changes.
  const testing::DatabaseSnapshot before = host.snapshot();
  // Late summer overlaps Summer from 08-15 to 08-31. The refusal text comes from the engine, so
  // only its presence is checked.
  const std::string refused = error_of(host.call("pricing_save", parse(R"({"period":[null,"Late summer","08-15","09-15"],"rates":[]})")));
  EXPECT_FALSE(refused.empty());
  EXPECT_TRUE(before.unchanged());
  // A rate given as an array needs all three fields (apartment id, period id and cents), so two
  // fields are refused while the arguments are decoded.
  EXPECT_EQ(error_of(host.call("pricing_save", parse(R"({"period":[null,"X","01-01","01-02"],"rates":[[1,2]]})"))),
            "Invalid argument `rates` of command `pricing_save`: invalid length 2, expected struct Rate with 3 elements");
}

TEST(PricingQuote, AnswersTheQuoteTextAndPassesTheEnginesMessagesOn) {
  TestHost host(TestHost::Setup::database);
  ASSERT_EQ(host.call_text("save_apartment", parse(R"({"apartment":{"name":"Sea","adults":2,"children":0,
            "color":"sage","archived":false}})")),
            R"({"ok":true,"value":1})");
  ASSERT_EQ(host.call_text("pricing_save", parse(R"({"period":[null,"Summer","06-01","08-31"],"rates":[[1,0,7500]]})")),
            R"({"ok":true,"value":1})");
  // Arrival 07-01 and departure 07-03 give two nights at 7500 cents, a total of 15000. The default
  // advance then yields a deposit of 15000 × 3000 / 10000 = 4500 cents.
  EXPECT_EQ(host.call_text("pricing_quote", parse(R"({"apartmentId":1,"arrival":"2025-07-01","departure":"2025-07-03"})")),
            R"({"ok":true,"value":{"advancePercentBps":3000,"depositCents":4500,"apartmentId":1,"arrival":"2025-07-01",)"
            R"("departure":"2025-07-03","totalCents":15000,"nights":[{"date":"2025-07-01","period":"Summer","cents":7500},)"
            R"({"date":"2025-07-02","period":"Summer","cents":7500}]}})");
  // The bridge does not look at the date texts; the engine answers them.
  Connection other = host.second_connection();
  // The dates are a malformed one, a September stay outside the only period, and empty ones. Each
  // pair is first quoted directly through quote_stay on the second connection, and the command
  // must answer that same error text.
  for (const char* dates : {R"("arrival":"2025-7-1x","departure":"2025-07-03")", R"("arrival":"2025-09-01","departure":"2025-09-02")",
                            R"("arrival":"","departure":"")"}) {
    const Json arguments = parse(std::string(R"({"apartmentId":1,)") + dates + "}");
    Result<Quote> direct = quote_stay(other, 1, arguments["arrival"].get<std::string>(), arguments["departure"].get<std::string>());
    ASSERT_FALSE(direct.ok()) << dates;
    EXPECT_EQ(error_of(host.call("pricing_quote", arguments)), direct.error());
  }
  // A number where a date string belongs is refused while decoding, before the engine sees it.
  EXPECT_EQ(error_of(host.call("pricing_quote", parse(R"({"apartmentId":1,"arrival":20250701,"departure":"x"})"))),
            "Invalid argument `arrival` of command `pricing_quote`: invalid type: integer `20250701`, expected a string");
}

}  // namespace
}  // namespace keyfold
