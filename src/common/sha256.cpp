// The direct SHA-256 functions (deprecated in OpenSSL 3 in favour of EVP) are used on purpose:
// libcrypto is linked statically, and the EVP layer would pull its whole provider machinery
// and thousands of start-up relocations into every run of the command-line modes.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "common/sha256.h"

#include <openssl/sha.h>

namespace keyfold {

Sha256Digest sha256(std::string_view bytes) {
  Sha256Hasher hasher;
  hasher.update(bytes);
  return hasher.finish();
}

std::string to_lower_hex(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(digest.size() * 2, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) { return to_lower_hex(sha256(bytes)); }

Sha256Hasher::Sha256Hasher() { SHA256_Init(&context_); }

void Sha256Hasher::update(std::string_view bytes) { SHA256_Update(&context_, bytes.data(), bytes.size()); }

Sha256Digest Sha256Hasher::finish() {
  Sha256Digest digest{};
  SHA256_Final(digest.data(), &context_);
  SHA256_Init(&context_);
  return digest;
}

}  // namespace keyfold
