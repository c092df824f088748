#include "lib/bridge/command_reply.h"

#include <charconv>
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

ReplyValue reply_bytes(std::span<const std::uint8_t> bytes) {
  ReplyValue reply;
  reply.json.reserve(bytes.size() * 4 + 2);
  reply.json.push_back('[');
  char digits[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) reply.json.push_back(',');
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(bytes[i]));
    (void)ec;
    reply.json.append(digits, end);
  }
  reply.json.push_back(']');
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
  std::string envelope = "{\"ok\":false,\"error\":";
  // A facility's text may quote bytes that are no UTF-8 (SQLite naming a damaged schema's
  // column): the answer stays readable JSON.
  append_json_string(envelope, to_display_text(message));
  envelope += '}';
  return envelope;
}

}  // namespace keyfold
