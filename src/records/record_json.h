#pragma once

// The records' JSON operations, driven by each record's field table (field_table.h): reading
// from a parsed value or from JSON text, writing compact text in field order, and building a
// JSON value. Every record's own reader and writers are one line over these.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "records/field_table.h"
#include "records/record_reader.h"
#include "records/record_text.h"

namespace keyfold {

template <class Record>
const RecordSchema& record_schema();

namespace record_json_detail {

template <class Member>
FieldSchema field_schema(std::string_view key, WhenAbsent absent) {
  using field_table_detail::is_list;
  if constexpr (std::is_same_v<Member, std::int64_t>) {
    return {key, FieldKind::integer, absent};
  } else if constexpr (std::is_same_v<Member, std::optional<std::int64_t>>) {
    return {key, FieldKind::optional_integer, absent};
  } else if constexpr (std::is_same_v<Member, std::string>) {
    return {key, FieldKind::text, absent};
  } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
    return {key, FieldKind::optional_text, absent};
  } else if constexpr (std::is_same_v<Member, bool>) {
    return {key, FieldKind::boolean, absent};
  } else {
    static_assert(is_list<Member>);
    return {key, FieldKind::record_list, absent, &record_schema<typename Member::value_type>()};
  }
}

template <class Record>
Record record_from(RecordValues& values);

// Moves one value, as read by the schema of its field, into its member.
template <class Member>
void take_field(FieldValue& value, Member& member) {
  const bool none = value.kind == FieldValue::Kind::none;
  if constexpr (std::is_same_v<Member, std::int64_t>) {
    member = value.integer;
  } else if constexpr (std::is_same_v<Member, std::optional<std::int64_t>>) {
    if (!none) member = value.integer;
  } else if constexpr (std::is_same_v<Member, std::string>) {
    member = std::move(value.text);
  } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
    if (!none) member = std::move(value.text);
  } else if constexpr (std::is_same_v<Member, bool>) {
    member = value.boolean;
  } else {
    member.reserve(value.records.size());
    for (RecordValues& element : value.records) {
      member.push_back(record_from<typename Member::value_type>(element));
    }
  }
}

// A record from its values in field order; the reader has checked each value's kind.
template <class Record>
Record record_from(RecordValues& values) {
  Record record;
  for_each_field<Record>([&](const auto& row, std::size_t index) { take_field(values[index], record.*row.member); });
  return record;
}

template <class Member>
void append_field_text(std::string& out, const Member& member);

template <class Member>
Json field_to_value(const Member& member);

}  // namespace record_json_detail

// The reader's description of the record, made once from its table: "struct Name" and
// "struct Name with N elements" as its expectation texts.
template <class Record>
const RecordSchema& record_schema() {
  using Table = RecordFields<Record>;
  static const std::string short_expectation = "struct " + std::string(Table::name);
  static const std::string long_expectation =
      short_expectation + " with " + std::to_string(field_count<Record>) + " elements";
  static const std::array<FieldSchema, field_count<Record>> fields = std::apply(
      [](const auto&... row) {
        return std::array<FieldSchema, field_count<Record>>{
            record_json_detail::field_schema<typename std::remove_cvref_t<decltype(row)>::member_type>(
                row.key, row.absent)...};
      },
      Table::fields);
  static const RecordSchema schema{short_expectation, long_expectation, fields, refuses_unknown_keys<Record>()};
  return schema;
}

// From a JSON object or array, by the reading rules of record_reader.h.
template <class Record>
Result<Record> read_record(const Json& value) {
  KF_ASSIGN(RecordValues values, read_record_value(value, record_schema<Record>()));
  return record_json_detail::record_from<Record>(values);
}

// A JSON array whose elements each read as the record.
template <class Record>
Result<std::vector<Record>> read_record_list(const Json& value) {
  KF_ASSIGN(std::vector<RecordValues> list, read_record_list_value(value, record_schema<Record>()));
  std::vector<Record> records;
  records.reserve(list.size());
  for (RecordValues& values : list) records.push_back(record_json_detail::record_from<Record>(values));
  return records;
}

// From JSON text, meeting keys in the order of the text.
template <class Record>
Result<Record> read_record_from_text(std::string_view text) {
  KF_ASSIGN(RecordValues values, read_record_text(text, record_schema<Record>()));
  return record_json_detail::record_from<Record>(values);
}

// Compact text: every key in field order, none as null.
template <class Record>
void append_record_json(std::string& out, const Record& record) {
  out.push_back('{');
  for_each_field<Record>([&](const auto& row, std::size_t index) {
    append_record_key(out, row.key, index == 0);
    record_json_detail::append_field_text(out, record.*row.member);
  });
  out.push_back('}');
}

// The same as one string, with room for `expected_size` bytes made up front.
template <class Record>
std::string write_record_json(const Record& record, std::size_t expected_size = 0) {
  std::string out;
  out.reserve(expected_size);
  append_record_json(out, record);
  return out;
}

namespace record_json_detail {

template <class Record>
using FieldWriter = void (*)(std::string& out, const Record& record);

template <class Member>
void append_field_text_in_key_order(std::string& out, const Member& member);

template <class Record, std::size_t Index>
void append_indexed_field(std::string& out, const Record& record) {
  append_field_text_in_key_order(out, record.*std::get<Index>(RecordFields<Record>::fields).member);
}

// The record's keys in byte order, each with the writer of its value.
template <class Record, std::size_t... Index>
std::array<std::pair<std::string_view, FieldWriter<Record>>, sizeof...(Index)> writers_in_key_order(
    std::index_sequence<Index...>) {
  std::array<std::pair<std::string_view, FieldWriter<Record>>, sizeof...(Index)> writers = {
      {{std::get<Index>(RecordFields<Record>::fields).key, &append_indexed_field<Record, Index>}...}};
  std::sort(writers.begin(), writers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return writers;
}

}  // namespace record_json_detail

// Compact text with the keys in byte order: the bytes the canonical writer gives for
// record_to_value(record), written without building the value (a list of ten thousand records
// as values costs more than reading them).
template <class Record>
void append_record_json_in_key_order(std::string& out, const Record& record) {
  static const auto writers =
      record_json_detail::writers_in_key_order<Record>(std::make_index_sequence<field_count<Record>>());
  out.push_back('{');
  bool first = true;
  for (const auto& [key, write] : writers) {
    append_record_key(out, key, first);
    first = false;
    write(out, record);
  }
  out.push_back('}');
}

// The same keys and values as a JSON object.
template <class Record>
Json record_to_value(const Record& record) {
  Json value = Json::object();
  for_each_field<Record>([&](const auto& row, std::size_t) {
    value[std::string(row.key)] = record_json_detail::field_to_value(record.*row.member);
  });
  return value;
}

// A JSON array of the records' values, in their order.
template <class Record>
Json record_list_to_value(const std::vector<Record>& records) {
  Json list = Json::array();
  for (const Record& record : records) list.push_back(record_to_value(record));
  return list;
}

namespace record_json_detail {

template <class Member>
void append_field_text(std::string& out, const Member& member) {
  if constexpr (std::is_same_v<Member, std::int64_t>) {
    append_integer_text(out, member);
  } else if constexpr (std::is_same_v<Member, std::optional<std::int64_t>>) {
    append_optional_integer_text(out, member);
  } else if constexpr (std::is_same_v<Member, std::string>) {
    append_json_string(out, member);
  } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
    append_optional_string_text(out, member);
  } else if constexpr (std::is_same_v<Member, bool>) {
    append_boolean_text(out, member);
  } else {
    out.push_back('[');
    for (std::size_t i = 0; i < member.size(); ++i) {
      if (i > 0) out.push_back(',');
      append_record_json(out, member[i]);
    }
    out.push_back(']');
  }
}

template <class Member>
void append_field_text_in_key_order(std::string& out, const Member& member) {
  if constexpr (field_table_detail::is_list<Member>) {
    out.push_back('[');
    for (std::size_t i = 0; i < member.size(); ++i) {
      if (i > 0) out.push_back(',');
      append_record_json_in_key_order(out, member[i]);
    }
    out.push_back(']');
  } else {
    append_field_text(out, member);
  }
}

template <class Member>
Json field_to_value(const Member& member) {
  if constexpr (field_table_detail::is_optional<Member>) {
    return optional_to_json(member);
  } else if constexpr (field_table_detail::is_list<Member>) {
    return record_list_to_value(member);
  } else {
    return Json(member);
  }
}

}  // namespace record_json_detail

}  // namespace keyfold
