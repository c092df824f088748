#pragma once

// Pieces of the records' text writer: compact JSON, keys in field order, every key written
// (none as null), strings by the one escaping rule of `append_json_string`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keyfold {

// Writes `"key":` preceded by "," unless it is the record's first key.
void append_record_key(std::string& out, std::string_view key, bool first = false);

void append_integer_text(std::string& out, std::int64_t value);
void append_optional_integer_text(std::string& out, const std::optional<std::int64_t>& value);
void append_optional_string_text(std::string& out, const std::optional<std::string>& value);
inline void append_boolean_text(std::string& out, bool value) { out += value ? "true" : "false"; }

}  // namespace keyfold
