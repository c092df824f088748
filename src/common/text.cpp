#include "common/text.h"

#include <cstdint>
#include <cstring>

#include "common/facility_texts.h"

namespace keyfold {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;  // bytes taken; for an invalid sequence, its maximal invalid subpart
  bool valid;
};

// Decodes the sequence starting at `at` by the table of well-formed UTF-8 byte sequences. An
// invalid sequence reports the length of its longest valid prefix (at least one byte), so that
// a replacement covers exactly the bytes that cannot start anything well-formed.
Decoded decode_at(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t needed = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1, false};
  }

  std::size_t length = 1;
  for (std::size_t k = 0; k < needed; ++k) {
    const std::size_t i = at + length;
    if (i >= bytes.size()) return {0, length, false};
    const std::uint8_t next = byte(i);
    const std::uint8_t min = k == 0 ? low : 0x80;
    const std::uint8_t max = k == 0 ? high : 0xBF;
    if (next < min || next > max) return {0, length, false};
    value = (value << 6) | (next & 0x3F);
    ++length;
  }
  return {value, length, true};
}

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_continuation(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

std::size_t first_invalid_offset(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Most text is ASCII: step over it eight bytes at a time without decoding (loading every
    // stored reservation checks megabytes of it).
    std::uint64_t word = 0;
    while (at + sizeof word <= bytes.size() &&
           (std::memcpy(&word, bytes.data() + at, sizeof word), (word & 0x8080808080808080u) == 0)) {
      at += sizeof word;
    }
    while (at < bytes.size() && static_cast<std::uint8_t>(bytes[at]) < 0x80) ++at;
    if (at == bytes.size()) break;
    const Decoded d = decode_at(bytes, at);
    if (!d.valid) return at;
    at += d.length;
  }
  return bytes.size();
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) { return first_invalid_offset(bytes) == bytes.size(); }

Status check_utf8(std::string_view bytes) {
  const std::size_t offset = first_invalid_offset(bytes);
  if (offset == bytes.size()) return success();
  return fail(facility_texts::invalid_utf8(offset));
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decode_at(text, begin);
    if (!d.valid || !is_white_space(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the lead byte of the last character (at most three continuation bytes).
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && is_continuation(text[start])) --start;
    const Decoded d = decode_at(text, start);
    if (!d.valid || start + d.length != end || !is_white_space(d.code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool contains_white_space(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const Decoded d = decode_at(text, at);
    if (d.valid && is_white_space(d.code_point)) return true;
    at += d.valid ? d.length : 1;
  }
  return false;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if (!is_continuation(c)) ++count;
  }
  return count;
}

std::string to_display_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Decoded d = decode_at(bytes, at);
    if (d.valid) {
      out.append(bytes.substr(at, d.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    at += d.length;
  }
  return out;
}

}  // namespace keyfold
