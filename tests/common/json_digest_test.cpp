#include "common/json_digest.h"

#include <gtest/gtest.h>

#include <string>

#include "common/sha256.h"

namespace keyfold {
namespace {

TEST(JsonSha256Hex, EqualsTheDigestOfTheCanonicalText) {
  // Texts longer than the pieces the digest is fed in, with escapes across their borders.
  std::string long_text(200'000, 'a');
  for (std::size_t i = 0; i < long_text.size(); i += 997) long_text[i] = i % 2 ? '"' : '\x01';
  const Json cases[] = {
      Json(nullptr),
      Json::parse(R"({"b":[1,-2,2.0,true,null,"x\n"],"a":{"z":"\u00e9","":{}},"c":[]})"),
      Json(long_text),
      Json{{"action", "complete_document"}, {"pdfBase64", long_text}, {long_text, Json::array({long_text, 5})}},
      json_text_value(R"({"written":"already"})"),
  };
  for (const Json& value : cases) {
    EXPECT_EQ(json_sha256_hex(value), sha256_hex(write_json(value))) << write_json(value).substr(0, 60);
  }
}

}  // namespace
}  // namespace keyfold
