#pragma once

// JSON for the whole system, over nlohmann-json: the reader with the system's rules (no byte
// order mark, at most 128 levels of nesting, our own error texts with line and column), a
// streaming form of the same reader for the record readers that must see the text's own key
// order and duplicate keys, the canonical writer, and deep equality that tells 5 from 5.0.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace keyfold {

// Objects keep their keys in byte order (nlohmann's std::map); numbers keep the kind the
// parser gave them: integer (negative), unsigned (non-negative), float (a fraction or an
// exponent), and an integer beyond the 64-bit range as written (`json_wide_integer`).
using Json = nlohmann::json;

// The deepest nesting of arrays and objects any parse accepts.
inline constexpr std::size_t max_json_depth = 128;

// An integer written beyond the 64-bit range. nlohmann reads one as a float and loses its
// digits, so a reader would name 9223372036854775809 a "floating point" and misquote it. The
// parse keeps such a number as written, in a binary value of its own subtype (a type JSON text
// never yields otherwise); the writer and the equality treat it as the float nlohmann read, so
// written texts and fingerprints stay as they were, and only the readers' messages name it as
// the integer it is.
Json json_wide_integer(std::string_view digits);
// The digits of such an integer; none for any other value.
std::optional<std::string_view> json_wide_integer_digits(const Json& value);
// The value nlohmann's parse reports for a number with the given literal: a float, or a wide
// integer when the literal has neither a fraction nor an exponent.
Json json_float_or_wide_integer(double value, std::string_view literal);

// Parses exactly one JSON value, with blanks, tabs, line feeds and carriage returns allowed
// around it. A key that occurs twice in one object keeps its last value; the record readers
// that must refuse duplicates read the text through `read_json_events` instead.
Result<Json> parse_json(std::string_view text);

// The same with another limit of nesting, for text this system wrote itself from values it had
// read under the usual one (the operation ledger's recorded answers).
Result<Json> parse_json_nested_up_to(std::string_view text, std::size_t max_depth);

// Receives one JSON text as events, in the order of the text. A handler returns success to go
// on, or a message that ends the reading there; `read_json_events` then adds the position of
// the offending token ("... at line 1 column 12").
class JsonEventHandler {
 public:
  virtual ~JsonEventHandler() = default;
  virtual Status on_null() = 0;
  virtual Status on_boolean(bool value) = 0;
  virtual Status on_integer(std::int64_t value) = 0;
  virtual Status on_unsigned(std::uint64_t value) = 0;
  // `literal` is the number as written, so an integer beyond the 64-bit range can be told
  // from a number with a fraction or an exponent.
  virtual Status on_float(double value, std::string_view literal) = 0;
  virtual Status on_string(std::string& value) = 0;
  virtual Status on_start_object() = 0;
  virtual Status on_key(std::string& key) = 0;
  virtual Status on_end_object() = 0;
  virtual Status on_start_array() = 0;
  virtual Status on_end_array() = 0;
};

// Builds the parsed value from the events, as `parse_json` does: a key that occurs twice in one
// object keeps its last value. Readers that handle some values themselves hand the rest on.
class JsonValueBuilder final : public JsonEventHandler {
 public:
  Status on_null() override;
  Status on_boolean(bool value) override;
  Status on_integer(std::int64_t value) override;
  Status on_unsigned(std::uint64_t value) override;
  Status on_float(double value, std::string_view literal) override;
  Status on_string(std::string& value) override;
  Status on_start_object() override;
  Status on_key(std::string& key) override;
  Status on_end_object() override;
  Status on_start_array() override;
  Status on_end_array() override;

  Json take() { return std::move(root_); }

 private:
  Json* place(Json&& value);
  Status put(Json&& value);
  Status open(Json&& container);
  Status close();

  Json root_;
  std::vector<Json*> open_;
  std::string key_;
};

// Reads one JSON value from the text into the handler under the same rules and with the same
// messages as `parse_json`: the first failure, syntax or the handler's own, ends the reading.
Status read_json_events(std::string_view text, JsonEventHandler& handler, std::size_t max_depth = max_json_depth);

// The canonical writer: compact, object keys in byte order, strings by `append_json_string`,
// floats in nlohmann's shortest round-trip form (always with a point or an exponent).
// Never throws.
std::string write_json(const Json& value);
void append_json(std::string& out, const Json& value);

// Appends the text as a quoted JSON string: the quotation mark and the backslash escaped;
// \b \t \n \f \r; other characters below U+0020 as \u00xx in lower-case hexadecimal; every
// other byte, "/" and non-ASCII included, as itself. Both JSON writers of the system use it.
void append_json_string(std::string& out, std::string_view text);

// A value that stands for JSON text written already, in the canonical form: the canonical
// writer copies its bytes unchanged. A large answer (a list of thousands of records) is written
// straight into one buffer this way instead of being held as a tree of values. Built values
// only: the reader never produces one, and it is no value to compare.
Json json_text_value(std::string text);

// Equality for optimistic checks: an integer never equals a float (5 != 5.0), but a signed and
// an unsigned representation of one integer are equal; objects compare key by key, arrays
// element by element.
bool json_deep_equal(const Json& a, const Json& b);

// How many levels of arrays and objects the value nests: 0 for a scalar, 1 for [] or [5].
std::size_t json_nesting_depth(const Json& value);

// The value as a signed 64-bit integer when it is a JSON integer in that range; none for a
// float of any value, an integer beyond the range, a string, a boolean or null.
std::optional<std::int64_t> json_as_i64(const Json& value);

// An optional value as JSON: the value, or null when there is none.
template <class T>
Json optional_to_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// How the record readers name a value they did not expect: "null", "boolean `true`",
// "integer `5`" (a wide integer with its own digits), "floating point `2.0`", "string \"2\"",
// "map", "sequence".
std::string describe_json_value(const Json& value);

// Whether the value is an integer beyond the signed 64-bit range (an unsigned above INT64_MAX,
// or a wide integer): the readers refuse it as a wrong value rather than a wrong type.
bool is_json_integer_beyond_i64(const Json& value);

}  // namespace keyfold
