/*
 * Tests reading an `Apartment` from a parsed JSON value, in either object or array form, and
 * writing it back. Field-order text comes from `write_apartment_json`, and byte-ordered keys come
 * from `apartment_to_value` with `write_json`. A round trip through the writer and reader must
 * give the same record.
 */
#include "records/apartment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/records_support.h"

namespace keyfold {
namespace {

using testing_records::json;

TEST(ReadApartmentValue, ReadsBothFormsWithTheDefaultsLeftOff) {
  struct Case {
    std::string text;
    std::string error;  // empty: reads
    Apartment expected;
  };
  // In the object form the two default counts may be absent or null, but `archived` is required.
  // The array form takes 6 to 8 elements, leaving off the trailing defaults. The five-element
  // array holding 2.5 is refused for the float type rather than its length, so element types are
  // met before the length is judged.
  const std::vector<Case> cases = {
      {R"({"name":"Sea View","adults":4,"children":2,"color":"sage","archived":false})", "",
       {std::nullopt, "Sea View", 4, 2, "sage", false, std::nullopt, std::nullopt}},
      {R"({"id":3,"name":"Loft","adults":2,"children":0,"color":"blue","archived":true,)"
       R"("defaultAdults":1,"defaultChildren":null})",
       "", {3, "Loft", 2, 0, "blue", true, 1, std::nullopt}},
      {R"([null,"Loft",2,0,"blue",false])", "", {std::nullopt, "Loft", 2, 0, "blue", false, std::nullopt, std::nullopt}},
      {R"([5,"Loft",2,0,"blue",false,2])", "", {5, "Loft", 2, 0, "blue", false, 2, std::nullopt}},
      {R"([5,"Loft",2,0,"blue",false,2,1])", "", {5, "Loft", 2, 0, "blue", false, 2, 1}},
      {R"([5,"Loft",2,0,"blue"])", "invalid length 5, expected struct Apartment with 8 elements", {}},
      {R"([5,"Loft",2,0,"blue",false,2,1,0])", "invalid length 9, expected struct Apartment with 8 elements", {}},
      {R"([5,"Loft",2.5,0,"blue"])", "invalid type: floating point `2.5`, expected i64", {}},
      {R"({"name":"Loft","adults":2,"children":0,"color":"blue"})", "missing field `archived`", {}},
      {R"({"name":"Loft","adults":2,"children":0,"color":"blue","archived":false,"defaultAdults":"2"})",
       "invalid type: string \"2\", expected i64", {}},
      {"[]", "invalid length 0, expected struct Apartment with 8 elements", {}},
      {"\"Loft\"", "invalid type: string \"Loft\", expected struct Apartment", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = read_apartment_value(json(c.text));
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(*read, c.expected);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

TEST(WriteApartmentJson, WritesFieldOrderAndValueBuilderByteOrder) {
  // The name holds a non-ASCII letter and quotes, so the writers must escape the quotes and keep
  // the UTF-8 bytes as they are.
  const Apartment apartment{9, "Kuća \"Mala\"", 4, 2, "terracotta", false, 2, std::nullopt};
  EXPECT_EQ(write_apartment_json(apartment),
            R"({"id":9,"name":"Kuća \"Mala\"","adults":4,"children":2,"color":"terracotta",)"
            R"("archived":false,"defaultAdults":2,"defaultChildren":null})");
  // The value builder orders keys by bytes, so "adults" comes first and "name" last.
  // `write_apartment_json` instead keeps the declaration order.
  EXPECT_EQ(write_json(apartment_to_value(apartment)),
            R"({"adults":4,"archived":false,"children":2,"color":"terracotta","defaultAdults":2,)"
            R"("defaultChildren":null,"id":9,"name":"Kuća \"Mala\""})");
  EXPECT_EQ(read_apartment_value(json(write_apartment_json(apartment))).value(), apartment);
  // A list is written as a JSON array of each apartment's byte-ordered value.
  EXPECT_EQ(write_json(apartments_to_value({apartment})), "[" + write_json(apartment_to_value(apartment)) + "]");
}

}  // namespace
}  // namespace keyfold
