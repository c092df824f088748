/*
 * Tests how a `Booking` is read from a parsed JSON value and written back out. The object fixture
 * comes from `testing_records::booking_object`, and `booking_array` gives the array form. The
 * tests check which fields may be left out, the exact error texts for wrong kinds and out-of-range
 * integers, and which of several faults is reported. They also pin the two writers' key orders:
 * field order for `write_booking_json`, and byte order for `booking_to_value` and
 * `append_booking_value_text`. Text written by any of them must read back as the same booking.
 */
#include "records/booking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/record_json.h"
#include "records/records_support.h"

namespace keyfold {
namespace {

using testing_records::booking_object;
using testing_records::json;

// The booking fixture as an array of its values in field order, with `count` elements.
Json booking_array(std::size_t count) {
  // 19 field values end with the null saved quote. The 20th element is only there so that a
  // too-long array can be built.
  Json full = json(R"([7,1,"Ana","a@b.c","","HR","direct","2025-07-01","2025-07-03",2,0,15000,4500,)"
                   R"(false,false,"EUR","",false,null,"extra"])");
  Json array = Json::array();
  // Copies the first `count` values, so 18 drops only the saved quote and 20 adds the extra
  // element.
  for (std::size_t i = 0; i < count; ++i) array.push_back(full[i]);
  return array;
}

TEST(ReadBookingValue, ReadsTheObjectFormWithAbsentOrNullOptionals) {
  // The fixture has no `id` and no `pricingSnapshot` key, so both read as empty optionals.
  const auto without = read_booking_value(booking_object());
  ASSERT_TRUE(without.ok()) << without.error();
  EXPECT_EQ(without->id, std::nullopt);
  EXPECT_EQ(without->pricing_snapshot, std::nullopt);
  EXPECT_EQ(without->guest, "Ana Kovač");
  EXPECT_EQ(without->total_cents, 15000);

  Json with_nulls = booking_object();
  with_nulls["id"] = nullptr;
  with_nulls["pricingSnapshot"] = nullptr;
  with_nulls["foo"] = Json::array({1, 2});  // keys a booking does not define are ignored
  const auto same = read_booking_value(with_nulls);
  ASSERT_TRUE(same.ok()) << same.error();
  EXPECT_EQ(*same, *without);

  Json with_values = booking_object();
  with_values["id"] = 12;
  // The saved quote is kept as a JSON string holding text, not as a nested object.
  with_values["pricingSnapshot"] = "{}";
  const auto full = read_booking_value(with_values);
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full->id, 12);
  EXPECT_EQ(full->pricing_snapshot, "{}");
}

TEST(ReadBookingValue, ArrayFormMayLeaveOffOnlyTheSavedQuote) {
  struct Case {
    std::size_t length;
    std::string error;  // empty: reads
  };
  // Only the saved quote may be left off the end, so 18 and 19 elements read. The error always
  // names 19, whatever length was given.
  const std::vector<Case> cases = {
      {19, ""},
      {18, ""},
      {17, "invalid length 17, expected struct Booking with 19 elements"},
      {1, "invalid length 1, expected struct Booking with 19 elements"},
      {0, "invalid length 0, expected struct Booking with 19 elements"},
      {20, "invalid length 20, expected struct Booking with 19 elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const auto read = read_booking_value(booking_array(c.length));
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(read->id, 7);
      EXPECT_EQ(read->notes, "");
      EXPECT_EQ(read->pricing_snapshot, std::nullopt);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

TEST(ReadBookingValue, RefusesWrongKindsWithTheReadersText) {
  struct Case {
    std::string key;
    std::string value;  // JSON text put under the key
    std::string error;  // empty: reads
  };
  // Every value in the signed 64-bit range reads, including both ends. Integral floats such as
  // 2.0, and 1e2 shown as 100.0, are still refused as floats. Integers beyond the range are named
  // with their full digits. A string field given such an integer reports a type error, not a value
  // error.
  const std::vector<Case> cases = {
      {"adults", "-1", ""},
      {"adults", "9223372036854775807", ""},
      {"adults", "-9223372036854775808", ""},
      {"adults", "2.0", "invalid type: floating point `2.0`, expected i64"},
      {"adults", "1e2", "invalid type: floating point `100.0`, expected i64"},
      {"adults", "\"2\"", "invalid type: string \"2\", expected i64"},
      {"adults", "null", "invalid type: null, expected i64"},
      {"adults", "true", "invalid type: boolean `true`, expected i64"},
      {"adults", "9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
      {"adults", "18446744073709551615", "invalid value: integer `18446744073709551615`, expected i64"},
      {"adults", "-9223372036854775809", "invalid value: integer `-9223372036854775809`, expected i64"},
      {"adults", "18446744073709551616", "invalid value: integer `18446744073709551616`, expected i64"},
      {"depositCents", "-123456789012345678901234567890",
       "invalid value: integer `-123456789012345678901234567890`, expected i64"},
      {"id", "\"7\"", "invalid type: string \"7\", expected i64"},
      {"guest", "null", "invalid type: null, expected a string"},
      {"guest", "5", "invalid type: integer `5`, expected a string"},
      {"guest", "-9223372036854775809", "invalid type: integer `-9223372036854775809`, expected a string"},
      {"notes", "[]", "invalid type: sequence, expected a string"},
      {"cancelled", "0", "invalid type: integer `0`, expected a boolean"},
      {"cancelled", "\"false\"", "invalid type: string \"false\", expected a boolean"},
      {"pricingSnapshot", "{}", "invalid type: map, expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + ": " + c.value);
    Json object = booking_object();
    object[c.key] = json(c.value);
    const auto read = read_booking_value(object);
    if (c.error.empty()) {
      EXPECT_TRUE(read.ok()) << read.error();
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

// The reader of a parsed value (the bridge's) and the reader of JSON text (the saved quote's, the
// assistant's) name an integer beyond the 64-bit range alike; the text reader adds its position.
TEST(ReadBookingValue, BothReadersNameAnIntegerBeyondTheRangeWithItsDigits) {
  struct Case {
    std::string key;
    std::string value;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"adults", "-9223372036854775809", "invalid value: integer `-9223372036854775809`, expected i64"},
      {"adults", "9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
      {"id", "18446744073709551616", "invalid value: integer `18446744073709551616`, expected i64"},
      {"totalCents", "99999999999999999999999999", "invalid value: integer `99999999999999999999999999`, expected i64"},
      {"guest", "-9223372036854775809", "invalid type: integer `-9223372036854775809`, expected a string"},
      {"cancelled", "18446744073709551616", "invalid type: integer `18446744073709551616`, expected a boolean"},
      {"adults", "-9223372036854775809.0", "invalid type: floating point `-9.223372036854776e+18`, expected i64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + ": " + c.value);
    // The text is `{"key":value}`. For "adults" the opening `{"adults":` is 10 characters, so the
    // text reader reports column 11, which is `key.size() + 5`.
    const std::string text = R"({")" + c.key + R"(":)" + c.value + "}";
    const auto from_value = read_booking_value(json(text));
    ASSERT_FALSE(from_value.ok());
    EXPECT_EQ(from_value.error(), c.error);
    const auto from_text = read_record_from_text<Booking>(text);
    ASSERT_FALSE(from_text.ok());
    EXPECT_EQ(from_text.error(), c.error + " at line 1 column " + std::to_string(c.key.size() + 5));
  }
}

// Each case needs an exact first error, so these cases fix how the reader chooses between several
// faults.
TEST(ReadBookingValue, ReportsTheFirstProblemInKeyOrder) {
  struct Case {
    std::vector<std::string> removed;
    std::vector<std::pair<std::string, std::string>> changed;
    std::string error;
  };
  const std::vector<Case> cases = {
      // Missing fields are named in field order.
      {{"guest", "email"}, {}, "missing field `guest`"},
      {{"cancelled", "apartmentId"}, {}, "missing field `apartmentId`"},
      // A wrong present key wins over a missing one.
      {{"apartmentId"}, {{"totalCents", "\"x\""}}, "invalid type: string \"x\", expected i64"},
      // Present keys are met in byte order: "adults" before "guest".
      {{}, {{"guest", "1"}, {"adults", "\"1\""}}, "invalid type: string \"1\", expected i64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Json object = booking_object();
    // Removing keys turns on the missing-field errors, and the changes on the next line add
    // wrong-kind values beside them.
    for (const std::string& key : c.removed) object.erase(key);
    for (const auto& [key, value] : c.changed) object[key] = json(value);
    const auto read = read_booking_value(object);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), c.error);
  }
}

// Any top-level value that is neither object nor array is refused, and the message names its JSON
// type.
TEST(ReadBookingValue, RefusesEveryOtherJsonTypeAsTheRecord) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"null", "invalid type: null, expected struct Booking"},
      {"\"x\"", "invalid type: string \"x\", expected struct Booking"},
      {"3", "invalid type: integer `3`, expected struct Booking"},
      {"false", "invalid type: boolean `false`, expected struct Booking"},
  };
  for (const Case& c : cases) {
    const auto read = read_booking_value(json(c.text));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST(WriteBookingJson, WritesEveryFieldInFieldOrder) {
  Booking booking = read_booking_value(booking_object()).value();
  // The fixture's absent id and saved quote are written as null, not left out, so all 19 keys
  // appear.
  EXPECT_EQ(write_booking_json(booking),
            R"({"id":null,"apartmentId":1,"guest":"Ana Kovač","email":"ana@example.com","phone":"",)"
            R"("country":"HR","source":"direct","arrival":"2025-07-01","departure":"2025-07-03",)"
            R"("adults":2,"children":0,"totalCents":15000,"depositCents":4500,"depositPaid":false,)"
            R"("balancePaid":false,"currency":"EUR","notes":"","cancelled":false,"pricingSnapshot":null})");

  booking.id = -3;
  booking.deposit_paid = true;
  booking.notes = "Late \"check-in\"\tafter 22:00\n\x01";
  // The saved quote is text, so its own quotes and backslash are escaped again inside the outer
  // string.
  booking.pricing_snapshot = R"({"a":"b\\c"})";
  const std::string text = write_booking_json(booking);
  EXPECT_EQ(text.substr(0, 32), R"({"id":-3,"apartmentId":1,"guest")");
  EXPECT_NE(text.find(R"("depositPaid":true,)"), std::string::npos);
  EXPECT_NE(text.find(R"("notes":"Late \"check-in\"\tafter 22:00\n\u0001")"), std::string::npos);
  EXPECT_NE(text.find(R"("pricingSnapshot":"{\"a\":\"b\\\\c\"}"})"), std::string::npos);

  // The text reads back as the same booking.
  EXPECT_EQ(read_booking_value(json(text)).value(), booking);
}

TEST(BookingToValue, HoldsTheSameKeysWrittenInByteOrder) {
  Booking booking = read_booking_value(booking_object()).value();
  booking.pricing_snapshot = "{\"x\":1}";
  const Json value = booking_to_value(booking);
  // The value also holds all 19 keys, with null for the absent id.
  EXPECT_EQ(value.size(), 19u);
  const std::string text = write_json(value);
  EXPECT_EQ(text.substr(0, 44), R"({"adults":2,"apartmentId":1,"arrival":"2025-)");
  EXPECT_EQ(text.substr(text.size() - 37), R"("source":"direct","totalCents":15000})");
  EXPECT_EQ(value["id"], nullptr);
  EXPECT_EQ(value["pricingSnapshot"], "{\"x\":1}");  // the text itself, not parsed
  EXPECT_EQ(read_booking_value(value).value(), booking);

  const Json list = bookings_to_value({booking, booking});
  ASSERT_EQ(list.size(), 2u);
  // `json_deep_equal` compares each element of the list with the single value built above.
  EXPECT_TRUE(json_deep_equal(list[1], value));
  // An empty list gives an empty JSON array, not null.
  EXPECT_EQ(bookings_to_value({}), Json::array());
}

TEST(AppendBookingValueText, WritesTheBytesOfTheWrittenValue) {
  const Booking fixture = read_booking_value(booking_object()).value();
  std::vector<Booking> cases(4, fixture);
  // The largest signed 64-bit id, together with a lone backslash in the saved quote, must still
  // match the value writer byte for byte.
  cases[1].id = 9223372036854775807;
  cases[1].pricing_snapshot = R"({"a":"b\c"})";
  cases[2].id = -1;
  // The explicit length keeps the embedded NUL and every byte after it, which the plain literal
  // would cut short.
  cases[2].notes = std::string("NUL \0 inside, \"quoted\"\t\x01 and \u00e9", 31);
  cases[2].deposit_paid = true;
  cases[2].cancelled = true;
  cases[3].guest = "Σοφία ΟΔΥΣΣΕΥΣ";
  // An empty saved quote is a present empty string, not an absent one.
  cases[3].pricing_snapshot = "";
  for (const Booking& booking : cases) {
    // Starting from "[" shows the text is appended after what is already there, not written over
    // it.
    std::string text = "[";  // appended to what is there
    append_booking_value_text(text, booking);
    EXPECT_EQ(text, "[" + write_json(booking_to_value(booking)));
  }
}

}  // namespace
}  // namespace keyfold
