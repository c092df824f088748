/*
 * Drives the load_data, save_apartment and save_booking commands through a TestHost, comparing the
 * reply envelopes as exact JSON text. Records go in as objects or as arrays in field order, and
 * load_data returns them with defaults filled in. When the store refuses a record, the expected
 * message comes from calling store_booking directly on a separate reference database, so the test
 * does not hard-code that text. A database snapshot taken before each refusal is used to check
 * that refused or mistyped calls leave the data as it was.
 */
#include "lib/commands/data_commands.h"

#include <gtest/gtest.h>

#include "db/store_booking.h"
#include "lib/lib_support.h"
#include "support/store_fixture.h"

namespace keyfold {
namespace {

using testing::error_of;
using testing::parse;
using testing::TestHost;
using testing::value_of;

// The name carries surrounding spaces on purpose: load_data later returns it as "Sea view", so
// saving trims it.
const char* apartment_sea = R"({"name":" Sea view ","adults":4,"children":2,"color":"blue","archived":false})";

// Fixed template in which only the apartment and the two dates vary, so each refused case differs
// from the stored booking in nothing else.
Json booking_for(std::int64_t apartment_id, const char* arrival, const char* departure) {
  Json booking = parse(R"({"apartmentId":0,"guest":"Ana Horvat","email":"ana@example.com","phone":"","country":"HR",
    "source":"Direct","arrival":"","departure":"","adults":2,"children":0,"totalCents":40000,"depositCents":12000,
    "depositPaid":false,"balancePaid":false,"currency":"EUR","notes":"","cancelled":false})");
  booking["apartmentId"] = apartment_id;
  booking["arrival"] = arrival;
  booking["departure"] = departure;
  return booking;
}

TEST(LoadData, FreshDatabaseAnswersEmptyListsAndTheDisplayPath) {
  TestHost host(TestHost::Setup::database);
  Json path = host.state().database_path();
  // The unknown "extra" key and the "database" argument are ignored. The path is inserted through
  // dump() so its quoting and escaping match the reply.
  EXPECT_EQ(host.call_text("load_data", parse(R"({"extra":1,"database":"ignored"})")),
            R"({"ok":true,"value":{"apartments":[],"bookings":[],"databasePath":)" + path.dump() + "}}");
}

TEST(SaveCommands, SaveAndReloadThroughTheBridgeWithRecordsInFieldOrder) {
  TestHost host(TestHost::Setup::database);
  // Ids start at 1 on a fresh database.
  EXPECT_EQ(host.call_text("save_apartment", Json{{"apartment", parse(apartment_sea)}}), R"({"ok":true,"value":1})");
  EXPECT_EQ(host.call_text("save_booking", Json{{"booking", booking_for(1, "2025-07-01", "2025-07-05")}}),
            R"({"ok":true,"value":1})");
  // The array form of a record reads too.
  Json cancelled = booking_for(1, "2025-07-02", "2025-07-03");
  cancelled["cancelled"] = true;
  // The array form starts with a null in the id slot, followed by the fields in the order listed
  // below. The reply of 2 shows it was stored as a new booking.
  Json as_array = Json::array({nullptr});
  for (const char* key : {"apartmentId", "guest", "email", "phone", "country", "source", "arrival", "departure", "adults",
                          "children", "totalCents", "depositCents", "depositPaid", "balancePaid", "currency", "notes",
                          "cancelled"}) {
    as_array.push_back(cancelled[key]);
  }
  EXPECT_EQ(host.call_text("save_booking", Json{{"booking", as_array}}), R"({"ok":true,"value":2})");

  const std::string loaded = host.call_text("load_data");
  // Only the start is compared: the apartment's defaultAdults 2 and defaultChildren 0 appear
  // although they were not sent, and the booking's remaining fields follow.
  EXPECT_TRUE(loaded.starts_with(
      R"({"ok":true,"value":{"apartments":[{"id":1,"name":"Sea view","adults":4,"children":2,"color":"blue","archived":false,"defaultAdults":2,"defaultChildren":0}],"bookings":[{"id":1,"apartmentId":1,"guest":"Ana Horvat",)"))
      << loaded;
  const Json value = value_of(parse(loaded));
  ASSERT_EQ(value["bookings"].size(), 2u);
  EXPECT_EQ(value["bookings"][1]["cancelled"], true);
  // A pricingSnapshot absent from the saved record reads back as null.
  EXPECT_EQ(value["bookings"][0]["pricingSnapshot"], nullptr);
}

TEST(SaveCommands, TheStoresMessagesPassThroughUnchangedAndChangeNothing) {
  TestHost host(TestHost::Setup::database);
  ASSERT_EQ(host.call_text("save_apartment", Json{{"apartment", parse(apartment_sea)}}), R"({"ok":true,"value":1})");
  ASSERT_EQ(host.call_text("save_booking", Json{{"booking", booking_for(1, "2025-07-01", "2025-07-05")}}),
            R"({"ok":true,"value":1})");
  // Taken after the two successful saves, so every refusal below is measured against this state.
  const testing::DatabaseSnapshot before = host.snapshot();

  // What the store itself answers for the same records on a database like this one.
  Connection reference = testing::open_test_database();
  testing::add_apartment(reference, testing::make_apartment("Sea view"));
  // The reference holds the same 1 to 5 July stay, so the overlap case fails there for the same
  // reason.
  ASSERT_TRUE(store_booking(reference, read_booking_value(booking_for(1, "2025-07-01", "2025-07-05")).value()).ok());
  const Json refused[] = {
      booking_for(1, "2025-07-03", "2025-07-08"),  // overlaps the stay of 1 to 5 July
      booking_for(1, "2025-07-05", "2025-07-01"),  // departure before arrival
      booking_for(7, "2025-08-01", "2025-08-02"),  // no such apartment
      booking_for(1, "2025-02-30", "2025-03-02"),  // no such date
  };
  for (const Json& booking : refused) {
    Result<std::int64_t> direct = store_booking(reference, read_booking_value(booking).value());
    ASSERT_FALSE(direct.ok()) << booking.dump();
    // Is given the snapshot, the store's own text and a call that returns the bridge's error for
    // the same booking.
    EXPECT_TRUE(testing::refused_unchanged(before, direct.error(), [&] {
      return error_of(host.call("save_booking", Json{{"booking", booking}}));
    }));
  }
  Json duplicate = parse(apartment_sea);
  // Differs from the stored name only in case. Only a non-empty error is required here, together
  // with unchanged data.
  duplicate["name"] = "SEA VIEW";
  EXPECT_FALSE(error_of(host.call("save_apartment", Json{{"apartment", duplicate}})).empty());
  EXPECT_TRUE(before.unchanged());
}

TEST(SaveCommands, MistypedRecordsAreRejectedByTheBridgeWithTheReadersText) {
  TestHost host(TestHost::Setup::database);
  Json without_guest = booking_for(1, "2025-07-01", "2025-07-05");
  without_guest.erase("guest");
  without_guest.erase("email");
  Json string_adults = parse(apartment_sea);
  string_adults["adults"] = "4";
  // Each case pairs a command and its arguments with the exact text the argument reader produces,
  // including the last one, where the argument is absent altogether.
  const std::pair<std::pair<const char*, Json>, const char*> cases[] = {
      {{"save_booking", Json{{"booking", without_guest}}},
       "Invalid argument `booking` of command `save_booking`: missing field `guest`"},
      {{"save_booking", Json{{"booking", "Ana"}}},
       "Invalid argument `booking` of command `save_booking`: invalid type: string \"Ana\", expected struct Booking"},
      {{"save_apartment", Json{{"apartment", string_adults}}},
       "Invalid argument `apartment` of command `save_apartment`: invalid type: string \"4\", expected i64"},
      {{"save_apartment", Json{{"apartment", Json::array({nullptr, "Sea", 4, 2, "blue"})}}},
       "Invalid argument `apartment` of command `save_apartment`: invalid length 5, expected struct Apartment with 8 elements"},
      {{"save_apartment", Json::object()}, "Command `save_apartment` is missing the argument `apartment`."},
  };
  // One snapshot serves every case, since none of these calls may reach the database.
  const testing::DatabaseSnapshot before = host.snapshot();
  for (const auto& [request, message] : cases) {
    EXPECT_TRUE(testing::refused_unchanged(before, message,
                                           [&] { return error_of(host.call(request.first, request.second)); }));
  }
}

}  // namespace
}  // namespace keyfold
