#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace keyfold {

// A request's arguments as the bridge reads them. PDF bytes travel as JSON arrays of integers
// (a megabyte of PDF is a million elements): an array directly under the arguments whose
// elements are all integers 0 to 255 is read straight into bytes, without a JSON value per
// element, and stands in `object` as an empty array. Every other value is plain JSON.
struct BridgeArguments {
  Json object = Json::object();
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> byte_arrays;

  // The value under `key` (for a byte array, its empty stand-in); null when absent.
  const Json* find(std::string_view key) const;
  // The bytes read under `key`; null when that value was not a byte array.
  const std::vector<std::uint8_t>* bytes(std::string_view key) const;
  // The same bytes moved out (a megabyte is not copied); afterwards `bytes(key)` is null.
  std::optional<std::vector<std::uint8_t>> take_bytes(std::string_view key);
};

// Bytes as the JSON array they were sent as.
Json bytes_as_json(const std::vector<std::uint8_t>& bytes);

// One bridge message, {"cmd": NAME, "args": {...}, ...}: the whole message as JSON (its "args"
// with the byte arrays taken out) and the arguments. Parsed under `parse_json`'s rules and
// with its messages.
struct BridgeMessage {
  Json message;
  BridgeArguments arguments;
};

Result<BridgeMessage> read_bridge_message(std::string_view text);

}  // namespace keyfold
