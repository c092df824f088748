/*
 * Reads records described by a RecordSchema in two ways: from a parsed Json value through
 * read_record_value, and from JSON text through RecordTextReader, an event handler driven by
 * read_json_events. A parsed value may be an object keyed by field or an array in field order.
 * Both paths share the scalar conversion in read_scalar_field and the end checks
 * check_missing_fields and check_array_end, so kind, absence and length failures read alike. The
 * text reader keeps a stack of frames, one per open record, record list or skipped value; each
 * event asks current_slot where its value goes, and a closed record passes to the enclosing list
 * or to the result.
 */
#include "records/record_reader.h"

#include <optional>
#include <utility>

#include "common/facility_texts.h"

namespace keyfold {
namespace {

namespace texts = facility_texts;

// The word that type errors use for a field; record_list leaves the switch and gets "a sequence",
// the same word read_record_list_value uses.
std::string_view expectation_of(const FieldSchema& field) {
  switch (field.kind) {
    case FieldKind::integer:
    case FieldKind::optional_integer:
      return "i64";
    case FieldKind::text:
    case FieldKind::optional_text:
      return "a string";
    case FieldKind::boolean:
      return "a boolean";
    case FieldKind::record_list:
      break;
  }
  return "a sequence";
}

// Only these two kinds take JSON null; a null for any other kind reaches the type error in
// read_scalar_field.
bool is_optional(FieldKind kind) {
  return kind == FieldKind::optional_integer || kind == FieldKind::optional_text;
}

Error invalid_type(const Json& found, std::string_view expected) {
  return fail(texts::json_invalid_type(describe_json_value(found), expected));
}

// A scalar (or null) for a field of any kind but a list.
Result<FieldValue> read_scalar_field(const Json& value, const FieldSchema& field) {
  // Starts as Kind::none, so a null for an optional field returns a none value with no other
  // member set.
  FieldValue out;
  if (value.is_null() && is_optional(field.kind)) return out;
  switch (field.kind) {
    case FieldKind::integer:
    case FieldKind::optional_integer:
      // An integer that fits i64 is taken; one that is an integer but too large, such as 2^63,
      // fails as an invalid value rather than a wrong type, while 1.5 or "7" falls through to the
      // type error.
      if (const auto integer = json_as_i64(value)) {
        out.kind = FieldValue::Kind::integer;
        out.integer = *integer;
        return out;
      }
      if (is_json_integer_beyond_i64(value)) {
        return fail(texts::json_invalid_value(describe_json_value(value), expectation_of(field)));
      }
      break;
    case FieldKind::text:
    case FieldKind::optional_text:
      if (value.is_string()) {
        out.kind = FieldValue::Kind::text;
        out.text = value.get<std::string>();
        return out;
      }
      break;
    case FieldKind::boolean:
      if (value.is_boolean()) {
        out.kind = FieldValue::Kind::boolean;
        out.boolean = value.get<bool>();
        return out;
      }
      break;
    // read_field_value never sends a record_list here, so this only leads to the type error.
    case FieldKind::record_list:
      break;
  }
  return invalid_type(value, expectation_of(field));
}

Result<FieldValue> read_field_value(const Json& value, const FieldSchema& field) {
  if (field.kind != FieldKind::record_list) return read_scalar_field(value, field);
  // A record_list field needs an array; each element is read against the field's element schema,
  // so `element` must be set for such fields.
  if (!value.is_array()) return invalid_type(value, expectation_of(field));
  KF_ASSIGN(auto records, read_record_list_value(value, *field.element));
  FieldValue out;
  out.kind = FieldValue::Kind::records;
  out.records = std::move(records);
  return out;
}

// Linear search by exact key, first match wins.
std::optional<std::size_t> find_field(const RecordSchema& schema, std::string_view key) {
  for (std::size_t i = 0; i < schema.fields.size(); ++i) {
    if (schema.fields[i].key == key) return i;
  }
  return std::nullopt;
}

// The error names the refused key and every key of the schema in field order.
Error unknown_field(const RecordSchema& schema, std::string_view key) {
  std::vector<std::string_view> keys;
  keys.reserve(schema.fields.size());
  for (const FieldSchema& field : schema.fields) keys.push_back(field.key);
  return fail(texts::json_unknown_field(key, keys));
}

// After every present key was read: the first required field not seen fails the read.
Status check_missing_fields(const RecordSchema& schema, const std::vector<bool>& seen) {
  // Reports the first missing field in field order, not in the order the input gave its keys.
  for (std::size_t i = 0; i < schema.fields.size(); ++i) {
    if (!seen[i] && schema.fields[i].absent == WhenAbsent::required) {
      return fail(texts::json_missing_field(schema.fields[i].key));
    }
  }
  return success();
}

// The array form ended after `length` elements: fields marked none-at-end may stay none,
// any other field lacking its element makes the array too short.
Status check_array_end(const RecordSchema& schema, std::size_t length) {
  // Only fields past the array's end are checked; e.g. five fields and three elements pass if
  // fields 3 and 4 are both none_at_end, and those two stay none.
  for (std::size_t i = length; i < schema.fields.size(); ++i) {
    if (schema.fields[i].absent != WhenAbsent::none_at_end) {
      return fail(texts::json_invalid_length(length, schema.long_expectation));
    }
  }
  return success();
}

Result<RecordValues> read_object_value(const Json& object, const RecordSchema& schema) {
  // Every slot starts as none, so an absent optional field stays none after the loop.
  RecordValues values(schema.fields.size());
  std::vector<bool> seen(schema.fields.size(), false);
  // nlohmann's objects hold their keys in byte order, which is the order they are met in.
  for (auto it = object.begin(); it != object.end(); ++it) {
    const auto index = find_field(schema, it.key());
    if (!index) {
      // Unknown keys are dropped unless the schema refuses them, in which case the first one ends
      // the read.
      if (schema.refuses_unknown_keys) return unknown_field(schema, it.key());
      continue;
    }
    // A failing field value returns its error at once; seen is marked only after a successful
    // read.
    KF_ASSIGN(values[*index], read_field_value(it.value(), schema.fields[*index]));
    seen[*index] = true;
  }
  KF_TRY(check_missing_fields(schema, seen));
  return values;
}

Result<RecordValues> read_array_value(const Json& array, const RecordSchema& schema) {
  RecordValues values(schema.fields.size());
  // Elements up to the field count are read first, so a bad element among them fails before the
  // length errors; e.g. three fields and five elements read three values, then fail on length 5.
  const std::size_t length = array.size();
  for (std::size_t i = 0; i < schema.fields.size() && i < length; ++i) {
    KF_ASSIGN(values[i], read_field_value(array[i], schema.fields[i]));
  }
  KF_TRY(check_array_end(schema, length));
  if (length > schema.fields.size()) return fail(texts::json_invalid_length(length, schema.long_expectation));
  return values;
}

// ---- reading from text ------------------------------------------------------------------

class RecordTextReader final : public JsonEventHandler {
 public:
  // The schema is held by reference and must outlive the reader.
  explicit RecordTextReader(const RecordSchema& root) : root_(root) {}

  // Filled only when the outermost record closes in on_close; moved out, so it is meant to be
  // taken once.
  RecordValues take_result() { return std::move(result_); }

  // Every scalar event is wrapped as Json so one path, on_scalar, places and converts it.
  Status on_null() override { return on_scalar(Json(nullptr)); }
  Status on_boolean(bool value) override { return on_scalar(Json(value)); }
  Status on_integer(std::int64_t value) override { return on_scalar(Json(value)); }
  Status on_unsigned(std::uint64_t value) override { return on_scalar(Json(value)); }
  // The number's literal text is handed on with the double to build the Json value.
  Status on_float(double value, std::string_view literal) override {
    return on_scalar(json_float_or_wide_integer(value, literal));
  }
  // The parser's string is moved into the Json, leaving the caller's buffer moved-from.
  Status on_string(std::string& value) override { return on_scalar(Json(std::move(value))); }
  Status on_start_object() override { return on_open(false); }
  Status on_start_array() override { return on_open(true); }

  // Keys inside a skipped value are ignored; an unknown key sets skip_next so its value is
  // dropped; a known key given twice fails; otherwise pending names the field the next value
  // fills.
  Status on_key(std::string& key) override {
    // A key event comes only inside an open object, so the stack has a top here.
    Frame& top = stack_.back();
    if (top.kind == FrameKind::skip) return success();
    const auto index = find_field(*top.schema, key);
    if (!index) {
      if (top.schema->refuses_unknown_keys) return unknown_field(*top.schema, key);
      top.skip_next = true;
      return success();
    }
    if (top.seen[*index]) return fail(texts::json_duplicate_field(key));
    top.seen[*index] = true;
    top.pending = *index;
    return success();
  }

  Status on_end_object() override { return on_close(); }
  Status on_end_array() override { return on_close(); }

 private:
  // object_record and array_record build one record; record_list gathers element records; skip
  // swallows a value under an unknown key.
  enum class FrameKind : std::uint8_t { object_record, array_record, record_list, skip };
  struct Frame {
    FrameKind kind = FrameKind::skip;
    const RecordSchema* schema = nullptr;  // the record, or the list's element record
    RecordValues values;
    std::vector<bool> seen;
    std::size_t pending = 0;  // object: the field whose value comes next
    bool skip_next = false;   // object: the next value belongs to an unknown key
    std::size_t next = 0;     // array: index of the next element
    std::vector<RecordValues> list;
    // Number of containers still open inside the skipped value; the frame is popped when it
    // returns to zero.
    std::size_t skip_depth = 0;
  };

  // record means a whole record is expected (the root or a list element), field a member's value,
  // skip a discarded value, and beyond_record an array record given more elements than it has
  // fields.
  enum class SlotType : std::uint8_t { record, field, skip, beyond_record };
  struct Slot {
    SlotType type;
    const RecordSchema* schema = nullptr;
    const FieldSchema* field = nullptr;
  };

  // Where the next value goes.
  Slot current_slot() const {
    // With nothing open, the first value must be the root record.
    if (stack_.empty()) return {SlotType::record, &root_};
    const Frame& top = stack_.back();
    switch (top.kind) {
      case FrameKind::skip:
        return {SlotType::skip};
      case FrameKind::record_list:
        return {SlotType::record, top.schema};
      case FrameKind::object_record:
        if (top.skip_next) return {SlotType::skip};
        return {SlotType::field, top.schema, &top.schema->fields[top.pending]};
      case FrameKind::array_record:
        break;
    }
    // An array record's extra elements fail as trailing characters rather than as a length error.
    if (top.next >= top.schema->fields.size()) return {SlotType::beyond_record};
    return {SlotType::field, top.schema, &top.schema->fields[top.next]};
  }

  Status on_scalar(const Json& value) {
    const Slot slot = current_slot();
    switch (slot.type) {
      case SlotType::skip:
        // A scalar under an unknown key ends that key's skip; inside a skip frame nothing changes.
        if (stack_.back().kind != FrameKind::skip) stack_.back().skip_next = false;
        return success();
      case SlotType::beyond_record:
        return fail(std::string(texts::json_trailing_characters));
      case SlotType::record:
        // A scalar where a record is expected, such as a bare number at the top, fails with the
        // schema's short expectation.
        return invalid_type(value, slot.schema->short_expectation);
      case SlotType::field:
        break;
    }
    KF_ASSIGN(FieldValue field, read_scalar_field(value, *slot.field));
    store(std::move(field));
    return success();
  }

  Status on_open(bool is_array) {
    const Slot slot = current_slot();
    switch (slot.type) {
      case SlotType::skip:
        // Nested containers in a skipped value only deepen the count; the first one opened under
        // an unknown key clears skip_next and pushes a skip frame at depth 1.
        if (stack_.back().kind == FrameKind::skip) {
          ++stack_.back().skip_depth;
        } else {
          stack_.back().skip_next = false;
          push_frame(FrameKind::skip, nullptr).skip_depth = 1;
        }
        return success();
      case SlotType::beyond_record:
        return fail(std::string(texts::json_trailing_characters));
      case SlotType::record: {
        // Object records track which fields were seen; array records use `next` instead.
        Frame& frame = push_frame(is_array ? FrameKind::array_record : FrameKind::object_record, slot.schema);
        frame.values.resize(slot.schema->fields.size());
        if (!is_array) frame.seen.assign(slot.schema->fields.size(), false);
        return success();
      }
      case SlotType::field:
        break;
    }
    // Only an array opened for a record_list field starts a list; any other container for a field
    // fails with the type error, described from an empty array or object.
    if (is_array && slot.field->kind == FieldKind::record_list) {
      push_frame(FrameKind::record_list, slot.field->element);
      return success();
    }
    return invalid_type(is_array ? Json::array() : Json::object(), expectation_of(*slot.field));
  }

  Status on_close() {
    Frame& top = stack_.back();
    switch (top.kind) {
      case FrameKind::skip:
        // E.g. an unknown key's value [[1]] pushes depth 1, rises to 2, and the two closes bring
        // it to 0 and pop the frame.
        if (--top.skip_depth == 0) stack_.pop_back();
        return success();
      case FrameKind::object_record:
        KF_TRY(check_missing_fields(*top.schema, top.seen));
        break;
      case FrameKind::array_record:
        // `next` counts the elements read, which is the array's length at its close.
        KF_TRY(check_array_end(*top.schema, top.next));
        break;
      case FrameKind::record_list: {
        FieldValue list;
        list.kind = FieldValue::Kind::records;
        list.records = std::move(top.list);
        // The list frame is popped before storing, so store fills the field of the record frame
        // beneath it.
        stack_.pop_back();
        store(std::move(list));
        return success();
      }
    }
    // After this pop the frame below is either absent, making this the root, or a record list.
    RecordValues record = std::move(top.values);
    stack_.pop_back();
    if (stack_.empty()) {
      result_ = std::move(record);
    } else {
      stack_.back().list.push_back(std::move(record));  // records nest only inside lists
    }
    return success();
  }

  // emplace_back may reallocate, so references to earlier frames are not used after a push.
  Frame& push_frame(FrameKind kind, const RecordSchema* schema) {
    Frame& frame = stack_.emplace_back();
    frame.kind = kind;
    frame.schema = schema;
    return frame;
  }

  // Fills the current field of the record on top.
  void store(FieldValue value) {
    // Array records fill the slot at `next` and advance it; object records fill the slot on_key
    // chose in `pending`.
    Frame& top = stack_.back();
    if (top.kind == FrameKind::array_record) {
      top.values[top.next++] = std::move(value);
    } else {
      top.values[top.pending] = std::move(value);
    }
  }

  const RecordSchema& root_;
  std::vector<Frame> stack_;
  RecordValues result_;
};

}  // namespace

// An object is read by keys, an array by position; any other value fails with the short
// expectation.
Result<RecordValues> read_record_value(const Json& value, const RecordSchema& schema) {
  if (value.is_object()) return read_object_value(value, schema);
  if (value.is_array()) return read_array_value(value, schema);
  return invalid_type(value, schema.short_expectation);
}

Result<std::vector<RecordValues>> read_record_list_value(const Json& value, const RecordSchema& element) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<RecordValues> records;
  records.reserve(value.size());
  // Elements are read in order and the first failing one ends the whole list.
  for (const Json& item : value) {
    KF_ASSIGN(RecordValues record, read_record_value(item, element));
    records.push_back(std::move(record));
  }
  return records;
}

Result<RecordValues> read_record_text(std::string_view text, const RecordSchema& schema) {
  RecordTextReader reader(schema);
  // A failing event or parse ends the read with that error; otherwise the result was set when the
  // root closed.
  KF_TRY(read_json_events(text, reader));
  return reader.take_result();
}

}  // namespace keyfold
