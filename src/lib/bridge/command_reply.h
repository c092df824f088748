#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// The replies of a command that stopped with an exception, in the words of the command-line
// modes. Prepared as text: when memory has run out, building a reply could fail as well.
inline constexpr std::string_view out_of_memory_envelope =
    R"({"ok":false,"error":"Keyfold ran out of memory before finishing the request."})";
inline constexpr std::string_view stopped_envelope = R"({"ok":false,"error":"The request stopped unexpectedly."})";

// The prepared reply for the exception being handled; only to be called inside a catch block.
std::string_view prepared_failure_envelope() noexcept;

}  // namespace keyfold
