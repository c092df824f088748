#pragma once

// The one set of reading rules behind every record reader: a record is described by its
// fields (key, kind, what an absent key means; record_json.h makes this from its field table)
// and read either from a parsed JSON value or, for a saved quote, straight from JSON text, so
// that the text's own key order and duplicate keys are seen. The first failure ends the read
// with the JSON reader's text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "records/field_table.h"

namespace keyfold {

enum class FieldKind : std::uint8_t { integer, optional_integer, text, optional_text, boolean, record_list };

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

}  // namespace keyfold
