#pragma once

// SHA-256 (FIPS 180-4) over OpenSSL's libcrypto: backup digests, request fingerprints, tokens.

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

}  // namespace keyfold
