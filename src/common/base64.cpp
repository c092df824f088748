/*
 * Encodes bytes as standard Base64 and decodes it strictly. A 256-entry table, built at compile
 * time, maps each character to its 6-bit value or to kInvalid. The three encoders share one
 * routine that turns each group of three bytes into four symbols and pads a short last group with
 * "="; the wrapped form cuts that single line afterwards. Decoding checks the length, counts the
 * final padding, then gathers 6 bits per symbol, emits a byte whenever 8 are held, and refuses
 * nonzero leftover bits.
 */
#include "common/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/facility_texts.h"

// Our own coder: OpenSSL's decoder is lax (it skips white space and accepts non-canonical
// endings), while a backup cell must be refused unless it is exactly what the export writes.

namespace keyfold {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Every byte starts as kInvalid, so "=" and anything outside the alphabet read as invalid; only
// the 64 alphabet characters get their index.
constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = make_decode_table();

void append_encoded(std::string& out, const unsigned char* in, std::size_t size) {
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    // Three bytes become one 24-bit number, first byte highest, and each 6-bit slice from the top
    // picks a symbol: "Man" is 0x4D616E, indices 19, 22, 5, 46, giving "TWFu".
    const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    const char quad[4] = {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63],
                          kAlphabet[n & 63]};
    out.append(quad, 4);
  }
  // One byte left gives two symbols (the second ending in 4 zero bits) and "=="; two bytes give
  // three symbols and "=".
  const std::size_t rest = size - i;
  if (rest == 1) {
    const std::uint32_t n = std::uint32_t{in[i]} << 16;
    const char quad[4] = {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], '=', '='};
    out.append(quad, 4);
  } else if (rest == 2) {
    const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8);
    const char quad[4] = {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
    out.append(quad, 4);
  }
}

// Each started group of three takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
std::size_t encoded_size(std::size_t size) { return (size + 2) / 3 * 4; }

}  // namespace

std::string encode_base64(std::string_view bytes) {
  std::string out;
  out.reserve(encoded_size(bytes.size()));
  append_encoded(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return out;
}

void append_base64(std::string& out, std::string_view bytes) {
  const std::size_t needed = out.size() + encoded_size(bytes.size());
  // Growing to at least double the capacity keeps repeated appends into one string from
  // reallocating on every call.
  if (out.capacity() < needed) out.reserve(std::max(needed, out.capacity() * 2));
  append_encoded(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string encode_base64_wrapped(std::string_view bytes) {
  const std::string plain = encode_base64(bytes);
  constexpr std::size_t kLine = 76;
  std::string out;
  // One CRLF per full line; this is two bytes more than needed when the length is an exact
  // multiple of 76.
  out.reserve(plain.size() + plain.size() / kLine * 2);
  for (std::size_t at = 0; at < plain.size(); at += kLine) {
    if (at != 0) out += "\r\n";
    out.append(plain, at, kLine);
  }
  return out;
}

Result<std::string> decode_base64(std::string_view text) {
  // Every later step can rely on whole quads; the empty text passes here and decodes to the empty
  // string.
  if (text.size() % 4 != 0) return fail(facility_texts::base64_invalid_length(text.size()));
  std::size_t padding = 0;
  // Only the last one or two characters count as padding, so an "=" anywhere earlier stays among
  // the symbols and is reported as misplaced.
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t symbols = text.size() - padding;

  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    const std::uint8_t value = kDecode[static_cast<unsigned char>(text[i])];
    if (value == kInvalid) {
      if (text[i] == '=') return fail(facility_texts::base64_misplaced_padding(i + 1));
      return fail(facility_texts::base64_invalid_character(i + 1));
    }
    // Older bits shift out of the 32-bit value, which does no harm since at most 14 low bits are
    // ever read.
    bits = (bits << 6) | value;
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
    }
  }
  // Two padding characters leave 4 spare bits, one leaves 2: they must be zero, or another
  // text would decode to the same bytes.
  if (bit_count > 0 && (bits & ((1u << bit_count) - 1)) != 0) {
    return fail(facility_texts::base64_nonzero_trailing_bits(symbols));
  }
  return out;
}

}  // namespace keyfold
