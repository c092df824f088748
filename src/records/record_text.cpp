/*
 * Appends compact JSON pieces to a caller's string: keys, integers, and optional integers or
 * strings that write null when empty.
 */
#include "records/record_text.h"

#include <charconv>

#include "common/json.h"

namespace keyfold {

void append_record_key(std::string& out, std::string_view key, bool first) {
  if (!first) out.push_back(',');
  out.push_back('"');
  out += key;  // the records' own keys need no escaping
  out += "\":";
}

void append_integer_text(std::string& out, std::int64_t value) {
  // 24 bytes hold any int64 in decimal (at most 19 digits and a sign); to_chars writes no
  // terminator, so the append stops at result.ptr.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_optional_integer_text(std::string& out, const std::optional<std::int64_t>& value) {
  if (value) {
    append_integer_text(out, *value);
  } else {
    out += "null";
  }
}

// Strings go through append_json_string for quoting and escaping.
void append_optional_string_text(std::string& out, const std::optional<std::string>& value) {
  if (value) {
    append_json_string(out, *value);
  } else {
    out += "null";
  }
}

}  // namespace keyfold
