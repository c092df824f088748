#pragma once

// A record from a database row whose columns stand in the record's field order, driven by the
// same field table as its JSON forms: integer columns must hold integers (a flag: anything but
// 0 is true), text columns valid UTF-8 text, and only an optional member takes NULL.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "common/result.h"
#include "common/sqlite.h"
#include "records/field_table.h"

namespace keyfold {

namespace record_row_detail {

template <class Member>
Status read_column(const Statement& row, int column, Member& member) {
  if constexpr (std::is_same_v<Member, std::int64_t>) {
    KF_ASSIGN(member, row.column_i64(column));
  } else if constexpr (std::is_same_v<Member, std::optional<std::int64_t>>) {
    KF_ASSIGN(member, row.column_optional_i64(column));
  } else if constexpr (std::is_same_v<Member, std::string>) {
    KF_ASSIGN(member, row.column_text(column));
  } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
    KF_ASSIGN(member, row.column_optional_text(column));
  } else if constexpr (std::is_same_v<Member, bool>) {
    KF_ASSIGN(member, row.column_flag(column));
  } else {
    static_assert(!field_table_detail::is_list<Member>, "a list is no column");
  }
  return success();
}

}  // namespace record_row_detail

// Fills `record` in place from columns 0, 1, ...; the first failing column ends the reading.
template <class Record>
Status read_record_row(const Statement& row, Record& record) {
  Status status = success();
  for_each_field<Record>([&](const auto& field_row, std::size_t index) {
    if (status.ok()) {
      status = record_row_detail::read_column(row, static_cast<int>(index), record.*field_row.member);
    }
  });
  return status;
}

template <class Record>
Result<Record> map_record_row(const Statement& row) {
  Record record;
  KF_TRY(read_record_row(row, record));
  return record;
}

}  // namespace keyfold
