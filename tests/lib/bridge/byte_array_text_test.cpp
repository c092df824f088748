/*
 * Tests take_out_byte_arrays, which scans raw JSON text for plain byte arrays directly under the
 * top-level "args" object. It returns the text with those arrays emptied, and one optional entry
 * per array under "args" in text order. When no array can be taken or the text has a shape it does
 * not handle, it returns nullopt and leaves the text to the full JSON reader.
 */
#include "lib/bridge/byte_array_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace keyfold {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TakeOutByteArrays, ReadsThePlainByteArraysOfTheArgumentsOutOfTheText) {
  const std::optional<TakenByteArrays> taken = take_out_byte_arrays(
      R"({"cmd":"x","args":{"a":[0, 9 ,10,99,100,255],"e":[],"f":[1,1.5],"s":"[1]","n":{"b":[2]},"z":[ 7 ]},"t":[3]})");
  ASSERT_TRUE(taken.has_value());
  // Only "a" and "z" are emptied, "z" losing its inner spaces; "e", "f", the string, the nested
  // object and "t" outside "args" are copied unchanged.
  EXPECT_EQ(taken->rest, R"({"cmd":"x","args":{"a":[],"e":[],"f":[1,1.5],"s":"[1]","n":{"b":[2]},"z":[]},"t":[3]})");
  // One entry per array under "args": a, e, f, z. "e" has nothing to take and "f" holds 1.5, so
  // both are nullopt.
  const std::vector<std::optional<Bytes>> arrays = {Bytes{0, 9, 10, 99, 100, 255}, std::nullopt, std::nullopt, Bytes{7}};
  EXPECT_EQ(taken->arrays, arrays);
}

TEST(TakeOutByteArrays, LeavesEveryOtherShapeToTheReader) {
  for (const char* text : {
           R"({"args":{"b":[]}})",             // nothing to gain
           R"({"args":{"b":[256]}})",          // not a byte
           R"({"args":{"b":[01]}})",           // a leading zero
           R"({"args":{"b":[1000]}})",
           R"({"args":{"b":[-1]}})",
           R"({"args":{"b":[1e2]}})",
           R"({"args":{"b":[1,]}})",
           R"({"args":{"b":[1 2]}})",
           R"({"args":{"b":[1)",
           R"({"args":{"b":"x"}})",
           R"({"x":{"args":{"b":[1]}}})",      // not the top-level "args"
           R"([{"args":{"b":[1]}}])",
           R"({"args":[[1]]})",
           R"({"\u0061rgs":{"b":[1]}})",       // an escaped key: the reader decodes it
           R"({"args":{"b":[1]},"s":"x)",      // an unterminated string
           R"({"args":{"b":[1]}]})",           // brackets that do not match
           R"({"args":{"s":"\"b\":[1]"}})",
           "",
       }) {
    // Whenever nothing can be taken or the text falls outside what the scanner handles, it gives
    // up entirely rather than taking part of the text.
    EXPECT_EQ(take_out_byte_arrays(text), std::nullopt) << text;
  }
}

TEST(TakeOutByteArrays, StopsAtTheEndOfTheTopLevelValue) {
  const std::optional<TakenByteArrays> taken = take_out_byte_arrays(R"({"args":{"b":[1]}} {"args":{"b":[2]}})");
  ASSERT_TRUE(taken.has_value());
  // Scanning stops after the first top-level value; the second value is copied verbatim and adds
  // no entry.
  EXPECT_EQ(taken->rest, R"({"args":{"b":[]}} {"args":{"b":[2]}})");
  EXPECT_EQ(taken->arrays.size(), 1u);
}

}  // namespace
}  // namespace keyfold
