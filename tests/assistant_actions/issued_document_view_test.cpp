#include "assistant_actions/issued_document_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/sha256.h"

namespace keyfold {
namespace {

// The token's text written out whole, as a reference for the streamed digest.
std::string token_text(std::string_view snapshot, const std::vector<std::uint8_t>* pdf) {
  std::string text = "[";
  append_json_string(text, snapshot);
  text += ',';
  if (pdf == nullptr) {
    text += "null";
  } else {
    text += '[';
    for (std::size_t i = 0; i < pdf->size(); ++i) {
      if (i != 0) text += ',';
      text += std::to_string((*pdf)[i]);
    }
    text += ']';
  }
  return text + "]";
}

TEST(IssuedDocumentToken, EqualsTheDigestOfTheWholeText) {
  const std::string snapshot = "{\"a\":\"\\\"q\\\" / \xC5\xA1\",\"b\":\"\x01\t\"}";
  EXPECT_EQ(issued_document_token(snapshot, std::nullopt), sha256_hex(token_text(snapshot, nullptr)));
  EXPECT_EQ(sha256_hex("[\"{}\",null]"), issued_document_token("{}", std::nullopt));
  EXPECT_EQ(sha256_hex("[\"{}\",[]]"), issued_document_token("{}", std::span<const std::uint8_t>()));
  // Sizes around the pieces the digest is fed in, with one-, two- and three-digit values.
  for (const std::size_t size : {1u, 16383u, 16384u, 16385u, 40000u, 100000u}) {
    std::vector<std::uint8_t> pdf(size);
    for (std::size_t i = 0; i < size; ++i) pdf[i] = static_cast<std::uint8_t>(i * 37 % 256);
    SCOPED_TRACE(size);
    EXPECT_EQ(issued_document_token(snapshot, std::span<const std::uint8_t>(pdf)),
              sha256_hex(token_text(snapshot, &pdf)));
  }
}

}  // namespace
}  // namespace keyfold
