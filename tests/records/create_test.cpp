/*
 * Tests reading a `Create` request and the text used to fingerprint it. Unlike a booking, a create
 * request refuses keys it does not define. `fingerprint_create` writes the read record in field
 * order, with absent optionals as null. Two requests with the same values therefore give the same
 * text, whatever their key order or form.
 */
#include "records/create.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/records_support.h"

namespace keyfold {
namespace {

using testing_records::json;

// The eight keys in field order, as the unknown-field error lists them.
constexpr const char* create_keys =
    "`requestId`, `apartmentId`, `guest`, `email`, `arrival`, `departure`, `adults`, `children`";

TEST(ReadCreateValue, RefusesKeysItDoesNotDefine) {
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  };
  // `adults` and `children` may be absent or null, so 6 to 8 array elements read. An unknown key
  // is reported as soon as it is met, and keys are met in byte order, so uppercase "Guest" comes
  // before the mistyped "apartmentId".
  const std::vector<Case> cases = {
      {R"({"requestId":"req-0001","apartmentId":1,"guest":"Ana","email":"a@b.c",)"
       R"("arrival":"2025-07-01","departure":"2025-07-03"})", ""},
      {R"({"requestId":"req-0001","apartmentId":1,"guest":"Ana","email":"a@b.c",)"
       R"("arrival":"2025-07-01","departure":"2025-07-03","adults":null,"children":1})", ""},
      {R"({"requestId":"req-0001","apartmentId":1,"guest":"Ana","email":"a@b.c",)"
       R"("arrival":"2025-07-01","departure":"2025-07-03","phone":"123"})",
       std::string("unknown field `phone`, expected one of ") + create_keys},
      // An unknown key ends the read before a missing one is looked for.
      {R"({"zzz":1})", std::string("unknown field `zzz`, expected one of ") + create_keys},
      // Keys are met in byte order: "Guest" sorts before "apartmentId".
      {R"({"apartmentId":"1","Guest":"Ana"})", std::string("unknown field `Guest`, expected one of ") + create_keys},
      {R"({"requestId":"req-0001","apartmentId":1})", "missing field `guest`"},
      {R"({"requestId":7})", "invalid type: integer `7`, expected a string"},
      {R"(["req-0001",1,"Ana","a@b.c","2025-07-01","2025-07-03"])", ""},
      {R"(["req-0001",1,"Ana","a@b.c","2025-07-01","2025-07-03",2])", ""},
      {R"(["req-0001",1,"Ana","a@b.c","2025-07-01"])", "invalid length 5, expected struct Create with 8 elements"},
      {R"(["req-0001",1,"Ana","a@b.c","2025-07-01","2025-07-03",2,0,"x"])",
       "invalid length 9, expected struct Create with 8 elements"},
      {"null", "invalid type: null, expected struct Create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = read_create_value(json(c.text));
    if (c.error.empty()) {
      EXPECT_TRUE(read.ok()) << read.error();
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

TEST(FingerprintCreate, IsTheRecordTextWhateverTheRequestsKeyOrder) {
  const auto first = read_create_value(json(
      R"({"departure":"2025-07-03","requestId":"req-0001","guest":"Ana \"A\"","apartmentId":1,)"
      R"("email":"a@b.c","arrival":"2025-07-01","children":0})"));
  // The array form with a null `adults` must give the same fingerprint as the object whose
  // `adults` key is absent.
  const auto second = read_create_value(json(R"(["req-0001",1,"Ana \"A\"","a@b.c","2025-07-01","2025-07-03",null,0])"));
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  // `adults` is written as null because neither request gives it. Quotes inside the guest name are
  // escaped as in the written JSON.
  const std::string expected =
      R"({"requestId":"req-0001","apartmentId":1,"guest":"Ana \"A\"","email":"a@b.c",)"
      R"("arrival":"2025-07-01","departure":"2025-07-03","adults":null,"children":0})";
  EXPECT_EQ(fingerprint_create(*first), expected);
  EXPECT_EQ(fingerprint_create(*second), expected);
}

}  // namespace
}  // namespace keyfold
