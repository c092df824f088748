#include "common/sha256.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <new>

namespace keyfold {

Sha256Digest sha256(std::string_view bytes) {
  Sha256Digest digest{};
  // The one-shot function needs no context and so cannot fail on allocation.
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  return digest;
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

// OpenSSL fails here only when it cannot allocate, which is answered like any other failed
// allocation.
Sha256Hasher::Sha256Hasher() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(context_);
    throw std::bad_alloc();
  }
}

Sha256Hasher::Sha256Hasher(Sha256Hasher&& other) noexcept : context_(other.context_) { other.context_ = nullptr; }

Sha256Hasher::~Sha256Hasher() { EVP_MD_CTX_free(context_); }

void Sha256Hasher::update(std::string_view bytes) { EVP_DigestUpdate(context_, bytes.data(), bytes.size()); }

Sha256Digest Sha256Hasher::finish() {
  Sha256Digest digest{};
  EVP_DigestFinal_ex(context_, digest.data(), nullptr);
  EVP_DigestInit_ex(context_, EVP_sha256(), nullptr);
  return digest;
}

}  // namespace keyfold
