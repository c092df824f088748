#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace keyfold {

// Reading the keys of an assistant request. One rule everywhere: an integer key counts only as
// a JSON integer within the signed 64-bit range, a text key only as a JSON string; anything
// else (another kind, null, an absent key, a value that is not an object) counts as missing.

// The value under `key`, or null when `value` is no object or lacks the key.
const Json* find_key(const Json& value, std::string_view key);

// The value under `key`, or null when it is missing: how a missing `expected` or record counts.
const Json& key_or_null(const Json& value, std::string_view key);

// Whether the key holds the JSON value true; the text "true", 1, null and an absent key do not.
bool key_is_true(const Json& value, std::string_view key);

std::optional<std::int64_t> read_integer_key(const Json& value, std::string_view key);
std::optional<std::string> read_text_key(const Json& value, std::string_view key);

// "Missing " followed by the key, as every action words a missing key.
std::string missing_key_message(std::string_view key);

// The key's integer, or "Missing {key}".
Result<std::int64_t> require_integer(const Json& value, std::string_view key);

// The request's `id`, or "Missing id".
Result<std::int64_t> require_id(const Json& request);

// The key's text, unchanged (the empty string counts as present), or "Missing {key}".
Result<std::string> require_text(const Json& value, std::string_view key);

// The same without a copy, for texts of megabytes; it lives as long as `value`.
Result<std::string_view> require_text_view(const Json& value, std::string_view key);

// Whether a path text is absolute: on this system, a path that starts with "/".
bool is_absolute_path_text(std::string_view text);

// The key's text as a path, unchanged and unchecked for existence; "Missing {key}", or
// "Use an absolute path".
Result<std::filesystem::path> require_absolute_path(const Json& request, std::string_view key);

}  // namespace keyfold
