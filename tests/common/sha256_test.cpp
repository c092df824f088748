/*
 * Checks sha256, sha256_hex and the incremental Sha256Hasher against fixed lower-case hex digests.
 * The inputs include the empty input, a single NUL byte and a million-byte input, and the hasher
 * is also fed in pieces of changing sizes.
 */
#include "common/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace keyfold {
namespace {

TEST(Sha256, GivesTheStandardDigestsInLowerCaseHex) {
  const struct {
    std::string bytes;
    std::string hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string("\0", 1), "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256_hex(c.bytes), c.hex);
    EXPECT_EQ(to_lower_hex(sha256(c.bytes)), c.hex);
  }
}

TEST(Sha256, HashesPiecesLikeTheWhole) {
  std::string bytes;
  // The product is cast to char and wraps, which gives a repeating pattern of bytes across all
  // 100000 positions.
  for (int i = 0; i < 100000; ++i) bytes.push_back(static_cast<char>(i * 31));
  Sha256Hasher hasher;
  // Each piece size doubles modulo 997 and then adds one, giving 1, 3, 7, 15 and so on, so the
  // updates cross block boundaries at many different offsets. The last substr is clipped to what
  // remains.
  for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 2 % 997 + 1) {
    hasher.update(std::string_view(bytes).substr(at, piece));
  }
  EXPECT_EQ(to_lower_hex(hasher.finish()), sha256_hex(bytes));
  // It starts over after finishing.
  EXPECT_EQ(to_lower_hex(hasher.finish()), sha256_hex(""));
  hasher.update("abc");
  EXPECT_EQ(to_lower_hex(hasher.finish()), sha256_hex("abc"));
}

}  // namespace
}  // namespace keyfold
