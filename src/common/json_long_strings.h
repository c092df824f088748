#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace keyfold {

// A string of at least this many bytes, all printable ASCII and none a backslash, is taken out
// of the text before the JSON reader sees it. Base64 is such a string.
inline constexpr std::size_t long_json_string_bytes = 64 * 1024;

// A JSON text with its long plain strings taken out: each is "" in `rest`.
struct TakenLongStrings {
  struct Taken {
    std::size_t ordinal;  // among all strings of the text, keys included, counted from 0
    std::string text;
  };
  std::string rest;
  std::vector<Taken> strings;
};

// Takes out every long plain string; none when the text holds none. The scan follows strings
// only (a quotation mark outside a string opens one, a backslash inside one escapes the next
// byte), which is how the JSON reader sees every valid text. A string with a byte the reader
// might refuse (a control character, a byte above 0x7E) or an escape stays in the text, so a
// taken string is one the reader accepts as it is: a valid text reads to the same value from
// `rest` with the strings put back, and an invalid text makes `rest` invalid too.
std::optional<TakenLongStrings> take_out_long_strings(std::string_view text);

// Reads `rest`, each taken string going back into the value by move. Fails when `rest` is
// invalid (its message names positions in `rest`, not in the text) or a string is out of place.
Result<Json> parse_json_putting_back(TakenLongStrings& taken);

// Reads a request of megabytes, as parse_json does: the same value, or the same message and
// position. The JSON reader's lexer would hold a long string twice more while building it (its
// token buffer and the token text it keeps for messages), and the value builder a third time;
// here the reader sees the text without its long strings, which move into the value whole.
// A failure is read again from the whole text, for its own message and position.
Result<Json> parse_json_moving_long_strings(std::string_view text);

}  // namespace keyfold
