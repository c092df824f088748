#pragma once

// SHA-256 (FIPS 180-4) over OpenSSL's libcrypto: backup digests, request fingerprints, tokens.

#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace keyfold {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);

// The 32 digest bytes in order as 64 lower-case hexadecimal characters, high nibble first.
std::string sha256_hex(std::string_view bytes);

std::string to_lower_hex(const Sha256Digest& digest);

// SHA-256 of bytes that arrive in pieces.
class Sha256Hasher {
 public:
  Sha256Hasher();

  void update(std::string_view bytes);
  // The digest of everything given; the hasher starts over afterwards.
  Sha256Digest finish();

 private:
  SHA256_CTX context_;
};

}  // namespace keyfold
