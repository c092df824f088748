#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/escaped_exception.h"
#include "lib/bridge/reply_envelope.h"

namespace keyfold {

// A command's successful result, already encoded as one JSON value.
struct ReplyValue {
  std::string json;
};

ReplyValue reply_null();
ReplyValue reply_bool(bool value);
ReplyValue reply_integer(std::int64_t value);
// Text as a JSON string (commands that return JSON text return it this way too; the page
// parses it itself).
ReplyValue reply_text(std::string_view text);
ReplyValue reply_optional_text(const std::optional<std::string>& text);
// Bytes as a JSON array of integers 0 to 255.
ReplyValue reply_bytes(std::span<const std::uint8_t> bytes);
// A JSON value that a record writer produced already.
ReplyValue reply_json(std::string json);

// The envelopes the page receives: {"ok":true,"value":V} and {"ok":false,"error":"message"}; a
// message's bytes that are no UTF-8 are shown as U+FFFD.
std::string encode_success(const ReplyValue& value);
std::string encode_failure(std::string_view message);

// What every failure envelope starts with; the message follows as a JSON string.
inline constexpr std::string_view failure_envelope_head = R"({"ok":false,"error":)";

// encode_failure(Message) written at compile time, with a NUL after it for C APIs.
template <const std::string_view& Message>
inline constexpr auto prepared_failure_text = [] {
  static_assert(needs_no_json_escaping(Message), "a prepared message is copied in as it is");
  // The message's two quotes, the closing brace and the NUL; zeroed, so the NUL is there.
  std::array<char, failure_envelope_head.size() + Message.size() + 4> text{};
  char* out = std::copy(failure_envelope_head.begin(), failure_envelope_head.end(), text.data());
  *out++ = '"';
  out = std::copy(Message.begin(), Message.end(), out);
  *out++ = '"';
  *out = '}';
  return text;
}();

// The replies of a command that stopped with an exception, in the words of the command-line
// modes. Prepared as static text: when memory has run out, building a reply could fail as well.
inline constexpr std::string_view out_of_memory_envelope(prepared_failure_text<out_of_memory_message>.data(),
                                                         prepared_failure_text<out_of_memory_message>.size() - 1);
inline constexpr std::string_view stopped_envelope(prepared_failure_text<stopped_unexpectedly_message>.data(),
                                                   prepared_failure_text<stopped_unexpectedly_message>.size() - 1);

// The prepared reply for the exception being handled; only to be called inside a catch block.
ReplyEnvelope prepared_failure_envelope() noexcept;

}  // namespace keyfold
