#include "records/field_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "records/apartment.h"
#include "records/booking.h"
#include "records/create.h"
#include "records/loaded_data.h"
#include "records/pricing_records.h"

namespace keyfold {
namespace {

constexpr std::size_t align_up(std::size_t offset, std::size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

// Empty when the table lists every member of the record in declaration order; otherwise the
// first key out of place. Each member must start where the one before it ends (after padding),
// so two swapped rows or a member left out of the table both show.
template <class Record>
std::string first_row_out_of_order() {
  const Record record{};
  const auto* base = reinterpret_cast<const char*>(&record);
  std::size_t expected = 0;
  std::string misplaced;
  for_each_field<Record>([&](const auto& row, std::size_t) {
    using Member = typename std::remove_cvref_t<decltype(row)>::member_type;
    const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(record.*row.member)) - base);
    if (misplaced.empty() && offset != align_up(expected, alignof(Member))) misplaced = row.key;
    expected = offset + sizeof(Member);
  });
  if (misplaced.empty() && align_up(expected, alignof(Record)) != sizeof(Record)) misplaced = "(end)";
  return misplaced;
}

TEST(FieldTables, ListEveryMemberInDeclarationOrder) {
  EXPECT_EQ(first_row_out_of_order<Apartment>(), "");
  EXPECT_EQ(first_row_out_of_order<Booking>(), "");
  EXPECT_EQ(first_row_out_of_order<Create>(), "");
  EXPECT_EQ(first_row_out_of_order<LoadedData>(), "");
  EXPECT_EQ(first_row_out_of_order<Period>(), "");
  EXPECT_EQ(first_row_out_of_order<Rate>(), "");
  EXPECT_EQ(first_row_out_of_order<Night>(), "");
  EXPECT_EQ(first_row_out_of_order<Quote>(), "");
  EXPECT_EQ(first_row_out_of_order<PricingData>(), "");
}

// The check itself: a table with two rows swapped, and one that leaves a member out.
struct Pair {
  std::int64_t first = 0;
  std::string second;
  bool third = false;
};
struct SwappedPair : Pair {};
struct ShortPair : Pair {};

}  // namespace

template <>
struct RecordFields<SwappedPair> {
  static constexpr std::string_view name = "SwappedPair";
  static constexpr auto fields = std::tuple{
      field("second", &Pair::second),
      field("first", &Pair::first),
      field("third", &Pair::third),
  };
};

template <>
struct RecordFields<ShortPair> {
  static constexpr std::string_view name = "ShortPair";
  static constexpr auto fields = std::tuple{field("first", &Pair::first), field("second", &Pair::second)};
};

namespace {

TEST(FieldTables, TheOrderCheckSeesASwapAndAMissingMember) {
  EXPECT_EQ(first_row_out_of_order<SwappedPair>(), "second");
  EXPECT_EQ(first_row_out_of_order<ShortPair>(), "(end)");
}

}  // namespace
}  // namespace keyfold
