/*
 * Turns each JSON argument into the variant alternative that its ArgumentKind names, and keeps the
 * decoded values by key for the command body. The dispatcher's run_row calls read_argument once
 * for each spec of a row and adds each success to a CommandArguments under the spec's key, so a
 * body's typed getters only see values that were already checked. Record kinds go to the record
 * readers, and their failure texts pass through unchanged. A getter throws std::logic_error when
 * the key is absent or holds another alternative.
 */
#include "lib/bridge/command_arguments.h"

#include <stdexcept>
#include <utility>

#include "common/facility_texts.h"

namespace keyfold {
namespace {

// Integers follow the record readers: a JSON integer beyond the signed range is a wrong value,
// anything else a wrong type.
Error integer_fault(const Json& value, std::string_view expected) {
  if (is_json_integer_beyond_i64(value)) {
    return fail(facility_texts::json_invalid_value(describe_json_value(value), expected));
  }
  return fail(facility_texts::json_invalid_type(describe_json_value(value), expected));
}

Result<ArgumentValue> read_integer(const Json& value) {
  // json_as_i64 gives none both for non-integers and for integers past the i64 range;
  // integer_fault then tells those two cases apart.
  if (std::optional<std::int64_t> number = json_as_i64(value)) return ArgumentValue{*number};
  return integer_fault(value, "i64");
}

Result<ArgumentValue> read_text(const Json& value) {
  if (!value.is_string()) return fail(facility_texts::json_invalid_type(describe_json_value(value), "a string"));
  return ArgumentValue{value.get<std::string>()};
}

Result<ArgumentValue> read_byte_array(const Json& value) {
  if (!value.is_array()) return fail(facility_texts::json_invalid_type(describe_json_value(value), "a sequence"));
  std::vector<std::uint8_t> bytes;
  // Each element yields exactly one byte on success, so the element count is the final size.
  bytes.reserve(value.size());
  for (const Json& element : value) {
    std::optional<std::int64_t> number = json_as_i64(element);
    // For example, 255 is taken, while 256 or -1 is an i64 but no u8 and gets an invalid-value
    // text; 3.5 or "7" falls to integer_fault as a wrong type. The first bad element decides, and
    // no partial bytes are returned.
    if (number && *number >= 0 && *number <= 255) {
      bytes.push_back(static_cast<std::uint8_t>(*number));
      continue;
    }
    if (number) return fail(facility_texts::json_invalid_value(describe_json_value(element), "u8"));
    return integer_fault(element, "u8");
  }
  return ArgumentValue{std::move(bytes)};
}

// A record reader's result as an argument; its failure text passes through unchanged.
template <class Record>
Result<ArgumentValue> as_argument(Result<Record> record) {
  // Moves the error out so the record reader's text is not copied or rewritten.
  if (!record) return std::move(record).take_error();
  return ArgumentValue{std::move(record).value()};
}

}  // namespace

Result<ArgumentValue> read_argument(ArgumentKind kind, const Json& value) {
  switch (kind) {
    case ArgumentKind::integer: return read_integer(value);
    case ArgumentKind::text: return read_text(value);
    case ArgumentKind::byte_array: return read_byte_array(value);
    case ArgumentKind::booking: return as_argument(read_booking_value(value));
    case ArgumentKind::apartment: return as_argument(read_apartment_value(value));
    case ArgumentKind::period: return as_argument(read_period_value(value));
    case ArgumentKind::rates: return as_argument(read_rates_value(value));
  }
  // Reached only if `kind` holds a value outside the listed enumerators, since each enumerator
  // returns inside the switch.
  return fail("Unknown argument kind.");
}

void CommandArguments::add(std::string_view key, ArgumentValue value) {
  // Adding a key that is already there replaces its value, so the last add wins.
  values_.insert_or_assign(std::string(key), std::move(value));
}

template <class T>
const T& CommandArguments::get(std::string_view key) const {
  // The transparent comparator lets the string_view key be looked up without building a
  // std::string.
  auto found = values_.find(key);
  if (found == values_.end()) throw std::logic_error("no argument " + std::string(key));
  // Null when the stored alternative differs, e.g. integer() asked for a key that holds text.
  const T* value = std::get_if<T>(&found->second);
  if (value == nullptr) throw std::logic_error("argument " + std::string(key) + " has another kind");
  return *value;
}

std::int64_t CommandArguments::integer(std::string_view key) const { return get<std::int64_t>(key); }
const std::string& CommandArguments::text(std::string_view key) const { return get<std::string>(key); }
const std::vector<std::uint8_t>& CommandArguments::bytes(std::string_view key) const {
  return get<std::vector<std::uint8_t>>(key);
}
const Booking& CommandArguments::booking(std::string_view key) const { return get<Booking>(key); }
const Apartment& CommandArguments::apartment(std::string_view key) const { return get<Apartment>(key); }
const Period& CommandArguments::period(std::string_view key) const { return get<Period>(key); }
const std::vector<Rate>& CommandArguments::rates(std::string_view key) const { return get<std::vector<Rate>>(key); }

}  // namespace keyfold
