/*
 * Checks encode_base64 and decode_base64 against the standard test vectors, a round trip at every
 * length up to 770 bytes, line wrapping in encode_base64_wrapped, and the decoder's refusals with
 * their exact messages. The decoder takes only what the encoder writes: padded, unwrapped text
 * whose spare bits are zero.
 */
#include "common/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace keyfold {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xfb\xff\xbf", 3), "+/+/"},
      {std::string("\0\0\0", 3), "AAAA"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_base64(c.bytes), c.text);
    const auto decoded = decode_base64(c.text);
    ASSERT_TRUE(decoded.ok()) << c.text << ": " << decoded.error();
    EXPECT_EQ(*decoded, c.bytes);
  }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryLengthRemainder) {
  std::string bytes;
  for (int i = 0; i < 256 * 3 + 2; ++i) {
    // 37 is odd, so any 256 consecutive values of i give all 256 byte values, and the lengths 1 to
    // 770 meet each remainder modulo 3 many times.
    bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    const auto decoded = decode_base64(encode_base64(bytes));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    ASSERT_EQ(*decoded, bytes);
  }
}

TEST(Base64, WrapsAt76CharactersWithCrLfBetweenLinesOnly) {
  EXPECT_EQ(encode_base64_wrapped(""), "");
  // 100 bytes give 136 characters: one full line and one of 60.
  const std::string hundred(100, 'x');
  const std::string plain = encode_base64(hundred);
  ASSERT_EQ(plain.size(), 136u);
  EXPECT_EQ(encode_base64_wrapped(hundred), plain.substr(0, 76) + "\r\n" + plain.substr(76));
  // 114 bytes give exactly 152 characters: two full lines and nothing after the second.
  const std::string full_lines(114, 'y');
  const std::string plain2 = encode_base64(full_lines);
  ASSERT_EQ(plain2.size(), 152u);
  EXPECT_EQ(encode_base64_wrapped(full_lines), plain2.substr(0, 76) + "\r\n" + plain2.substr(76));
  // Four characters fit on one line, so no line break is added.
  EXPECT_EQ(encode_base64_wrapped("abc"), "YWJj");
}

TEST(Base64, StrictDecoderRefusesEverythingTheEncoderNeverWrites) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"Zg=", "Invalid Base64: the length 3 is not a multiple of 4."},
      {"Zm9vY", "Invalid Base64: the length 5 is not a multiple of 4."},
      {"Zg==\n", "Invalid Base64: the length 5 is not a multiple of 4."},
      {"Zm 9", "Invalid Base64 character at position 3; expected A-Z, a-z, 0-9, + or /."},
      {"Zm9v\r\nYg", "Invalid Base64 character at position 5; expected A-Z, a-z, 0-9, + or /."},
      {"Zm-_", "Invalid Base64 character at position 3; expected A-Z, a-z, 0-9, + or /."},
      {"Zm9\xc3", "Invalid Base64 character at position 4; expected A-Z, a-z, 0-9, + or /."},
      {"====", "Invalid Base64 padding at position 1; \"=\" may only end the text."},
      {"Z===", "Invalid Base64 padding at position 2; \"=\" may only end the text."},
      {"Zg=A", "Invalid Base64 padding at position 3; \"=\" may only end the text."},
      {"Zg==Zg==", "Invalid Base64 padding at position 3; \"=\" may only end the text."},
      {"Zh==", "Invalid Base64 ending at position 2: the unused bits are not zero."},
      {"Zm9=", "Invalid Base64 ending at position 3: the unused bits are not zero."},
  };
  // Positions count from 1: in "Zm 9" the space is the third character. The length is checked
  // before any character, so "Zg==\n" is refused for its length. In "Zh==" the h has the value 33,
  // whose low four bits are not all zero, while g (32) leaves them zero.
  for (const auto& c : cases) {
    const auto decoded = decode_base64(c.text);
    ASSERT_FALSE(decoded.ok()) << c.text;
    EXPECT_EQ(decoded.error(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace keyfold
