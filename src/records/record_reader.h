#pragma once

// The one set of reading rules behind every record reader: a record is described by its
// fields (key, kind, what an absent key means) and read either from a parsed JSON value or,
// for a saved quote, straight from JSON text, so that the text's own key order and duplicate
// keys are seen. The first failure ends the read with the JSON reader's text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace keyfold {

enum class FieldKind : std::uint8_t { integer, optional_integer, text, optional_text, boolean, record_list };

enum class WhenAbsent : std::uint8_t {
  required,     // a missing key fails the read; the array form needs the element
  none,         // a missing key reads as none; the array form still needs the element
  none_at_end,  // reads as none, and may also be left off the end of the array form
};

struct RecordSchema;

struct FieldSchema {
  std::string_view key;
  FieldKind kind;
  WhenAbsent absent;
  const RecordSchema* element = nullptr;  // the list's element record, for record_list
};

struct RecordSchema {
  std::string_view short_expectation;  // "struct Booking"
  std::string_view long_expectation;   // "struct Booking with 19 elements"
  std::span<const FieldSchema> fields;
  bool refuses_unknown_keys = false;
};

// One field as read: none, or a value of the field's kind.
struct FieldValue {
  enum class Kind : std::uint8_t { none, integer, text, boolean, records };
  Kind kind = Kind::none;
  std::int64_t integer = 0;
  bool boolean = false;
  std::string text;
  std::vector<std::vector<FieldValue>> records;
};

// A record's fields in field order.
using RecordValues = std::vector<FieldValue>;

Result<RecordValues> read_record_value(const Json& value, const RecordSchema& schema);

// A JSON array whose elements each read as the element record.
Result<std::vector<RecordValues>> read_record_list_value(const Json& value, const RecordSchema& element);

// Reads one record from JSON text by the same rules, meeting keys in the order of the text: a
// key given twice fails with the duplicate-field error, an array form longer than the record
// with the trailing-characters error. Failures carry their line and column.
Result<RecordValues> read_record_text(std::string_view text, const RecordSchema& schema);

// Taking the values out of a read record.
inline std::int64_t take_integer(const FieldValue& v) { return v.integer; }
inline std::optional<std::int64_t> take_optional_integer(const FieldValue& v) {
  if (v.kind == FieldValue::Kind::none) return std::nullopt;
  return v.integer;
}
inline std::string take_text(FieldValue& v) { return std::move(v.text); }
inline std::optional<std::string> take_optional_text(FieldValue& v) {
  if (v.kind == FieldValue::Kind::none) return std::nullopt;
  return std::move(v.text);
}
inline bool take_boolean(const FieldValue& v) { return v.boolean; }

}  // namespace keyfold
