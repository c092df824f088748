#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "records/apartment.h"
#include "records/booking.h"
#include "records/pricing_records.h"

namespace keyfold {

// The kinds of argument a command reads from its request.
enum class ArgumentKind {
  integer,     // a JSON integer in the signed 64-bit range
  text,        // a JSON string
  byte_array,  // a JSON array of integers 0 to 255
  booking,     // a Booking in one of its JSON forms
  apartment,   // an Apartment
  period,      // a Period
  rates,       // a JSON array of Rate records
};

struct ArgumentSpec {
  std::string_view key;
  ArgumentKind kind;
};

using ArgumentValue =
    std::variant<std::int64_t, std::string, std::vector<std::uint8_t>, Booking, Apartment, Period, std::vector<Rate>>;

// Decodes one argument value by its kind; the failure is the reader's description of the fault.
Result<ArgumentValue> read_argument(ArgumentKind kind, const Json& value);

// The arguments of one call, read and checked, by key.
class CommandArguments {
 public:
  void add(std::string_view key, ArgumentValue value);

  // Asking for a key that the command's row does not list is a programming error (it throws,
  // and the dispatcher answers it as a command that stopped unexpectedly).
  std::int64_t integer(std::string_view key) const;
  const std::string& text(std::string_view key) const;
  const std::vector<std::uint8_t>& bytes(std::string_view key) const;
  const Booking& booking(std::string_view key) const;
  const Apartment& apartment(std::string_view key) const;
  const Period& period(std::string_view key) const;
  const std::vector<Rate>& rates(std::string_view key) const;

 private:
  template <class T>
  const T& get(std::string_view key) const;

  std::map<std::string, ArgumentValue, std::less<>> values_;
};

}  // namespace keyfold
