#pragma once

// A record's fields written once: each row of its table names the JSON key, the member and
// what a reader does when the key is absent; the member's type gives the field's kind. The
// table's order is the field order (the text writer's keys, the reader's array form), and the
// record's reader, text writer and value builder are all driven by it (record_json.h).
//
// A record declares its table right under its structure:
//   template <>
//   struct RecordFields<Rate> {
//     static constexpr std::string_view name = "Rate";  // its expectation texts name "struct Rate"
//     static constexpr auto fields = std::tuple{field("apartmentId", &Rate::apartment_id), ...};
//   };
// and may set `static constexpr bool refuses_unknown_keys = true;`.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace keyfold {

enum class WhenAbsent : std::uint8_t {
  required,     // a missing key fails the read; the array form needs the element
  none,         // a missing key reads as none; the array form still needs the element
  none_at_end,  // reads as none, and may also be left off the end of the array form
};

// Specialised by each record (see above).
template <class Record>
struct RecordFields;

namespace field_table_detail {

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <class T>
inline constexpr bool is_list = false;
template <class T>
inline constexpr bool is_list<std::vector<T>> = true;

// The member types a field may have: the kinds of the records' JSON forms.
template <class T>
inline constexpr bool is_field_type =
    std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::optional<std::int64_t>> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>> ||
    std::is_same_v<T, bool> || is_list<T>;

template <class A, class B>
constexpr bool same_member(const A& a, const B& b) {
  if constexpr (std::is_same_v<A, B>) {
    return a.member == b.member;
  } else {
    return false;
  }
}

}  // namespace field_table_detail

template <class Record, class Member>
struct Field {
  static_assert(field_table_detail::is_field_type<Member>, "a field's member must be of a field kind");
  using member_type = Member;

  std::string_view key;
  Member Record::*member;
  WhenAbsent absent;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member,
                                      WhenAbsent absent = WhenAbsent::required) {
  return {key, member, absent};
}

// Every key and every member appears once, and only optional members read as none. Checked by
// a static_assert under each table, so a pasted row that repeats a key or a member fails to
// compile.
template <class Record>
constexpr bool field_table_is_sound() {
  constexpr auto& fields = RecordFields<Record>::fields;
  bool sound = true;
  std::apply(
      [&](const auto&... a) {
        const auto count_key = [&](std::string_view key) { return ((a.key == key ? 1 : 0) + ...); };
        const auto count_member = [&](const auto& row) {
          return (field_table_detail::same_member(a, row) + ...);
        };
        ((sound = sound && count_key(a.key) == 1 && count_member(a) == 1), ...);
        ((sound = sound && (a.absent == WhenAbsent::required ||
                            field_table_detail::is_optional<
                                typename std::remove_cvref_t<decltype(a)>::member_type>)),
         ...);
      },
      fields);
  return sound;
}

template <class Record>
constexpr bool refuses_unknown_keys() {
  if constexpr (requires { RecordFields<Record>::refuses_unknown_keys; }) {
    return RecordFields<Record>::refuses_unknown_keys;
  } else {
    return false;
  }
}

// Calls `visit(row, index)` for each row of the record's table, in field order.
template <class Record, class Visit>
constexpr void for_each_field(Visit&& visit) {
  std::apply(
      [&](const auto&... row) {
        std::size_t index = 0;
        (visit(row, index++), ...);
      },
      RecordFields<Record>::fields);
}

template <class Record>
inline constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(RecordFields<Record>::fields)>>;

}  // namespace keyfold
