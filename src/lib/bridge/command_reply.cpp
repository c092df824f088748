#include "lib/bridge/command_reply.h"

#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "common/json.h"
#include "common/text.h"

namespace keyfold {

ReplyValue reply_null() { return ReplyValue{"null"}; }

ReplyValue reply_bool(bool value) { return ReplyValue{value ? "true" : "false"}; }

ReplyValue reply_integer(std::int64_t value) { return ReplyValue{std::to_string(value)}; }

ReplyValue reply_text(std::string_view text) {
  ReplyValue reply;
  append_json_string(reply.json, text);
  return reply;
}

ReplyValue reply_optional_text(const std::optional<std::string>& text) {
  return text ? reply_text(*text) : reply_null();
}

namespace {

// Each byte's decimal digits followed by a comma, and how many of those characters it takes:
// a PDF reply is a million bytes or more, written by table into a buffer sized once.
struct ByteText {
  char text[4];
  std::uint8_t size;
};
constexpr std::array<ByteText, 256> byte_texts = [] {
  std::array<ByteText, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    ByteText& entry = table[value];
    std::uint8_t size = 0;
    if (value >= 100) entry.text[size++] = static_cast<char>('0' + value / 100);
    if (value >= 10) entry.text[size++] = static_cast<char>('0' + value / 10 % 10);
    entry.text[size++] = static_cast<char>('0' + value % 10);
    entry.text[size++] = ',';
    entry.size = size;
  }
  return table;
}();

}  // namespace

ReplyValue reply_bytes(std::span<const std::uint8_t> bytes) {
  ReplyValue reply;
  reply.json.resize(bytes.size() * 4 + 2);
  char* out = reply.json.data();
  *out++ = '[';
  for (const std::uint8_t byte : bytes) {
    const ByteText& entry = byte_texts[byte];
    std::memcpy(out, entry.text, 4);  // all four: the buffer has room, the size says what counts
    out += entry.size;
  }
  if (!bytes.empty()) --out;  // the last comma
  *out++ = ']';
  reply.json.resize(static_cast<std::size_t>(out - reply.json.data()));
  return reply;
}

ReplyValue reply_json(std::string json) { return ReplyValue{std::move(json)}; }

std::string encode_success(const ReplyValue& value) {
  std::string envelope;
  envelope.reserve(value.json.size() + 20);
  envelope += "{\"ok\":true,\"value\":";
  envelope += value.json;
  envelope += '}';
  return envelope;
}

std::string encode_failure(std::string_view message) {
  std::string envelope(failure_envelope_head);
  // A facility's text may quote bytes that are no UTF-8 (SQLite naming a damaged schema's
  // column): the answer stays readable JSON.
  append_json_string(envelope, to_display_text(message));
  envelope += '}';
  return envelope;
}

ReplyEnvelope prepared_failure_envelope() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return ReplyEnvelope::prepared(out_of_memory_envelope);
  } catch (...) {
    return ReplyEnvelope::prepared(stopped_envelope);
  }
}

}  // namespace keyfold
