#include "common/json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/facility_texts.h"

namespace keyfold {
namespace {

// Marks a binary value as JSON text written already (json_text_value).
constexpr std::uint64_t json_text_subtype = 0x4A53;
// Marks a binary value as an integer beyond the 64-bit range, kept as written (json_wide_integer).
constexpr std::uint64_t wide_integer_subtype = 0x7769;

template <class Integer>
void append_integer(std::string& out, Integer value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_float(std::string& out, double value) {
  // nlohmann's own number formatter: shortest round-trip digits, "2.0" for integral values,
  // and null for the non-finite values that JSON cannot hold. It never throws for a number.
  out += Json(value).dump();
}

// How many bytes the escaped form of each byte adds: 1 for the two-character escapes, 5 for
// \u00xx, 0 for a byte written as itself.
constexpr std::array<std::uint8_t, 256> escape_growth = [] {
  std::array<std::uint8_t, 256> growth{};
  for (int c = 0; c < 0x20; ++c) growth[c] = 5;
  for (const unsigned char c : {'"', '\\', '\b', '\t', '\n', '\f', '\r'}) growth[c] = 1;
  return growth;
}();


// The float nlohmann reads for a wide integer's digits (both round to nearest).
double wide_integer_as_float(std::string_view digits) {
  double value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

}  // namespace

Json json_wide_integer(std::string_view digits) {
  return Json::binary(Json::binary_t::container_type(digits.begin(), digits.end()), wide_integer_subtype);
}

std::optional<std::string_view> json_wide_integer_digits(const Json& value) {
  if (!value.is_binary()) return std::nullopt;
  const Json::binary_t& bytes = value.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != wide_integer_subtype) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Json json_float_or_wide_integer(double value, std::string_view literal) {
  if (literal.find_first_of(".eE") == std::string_view::npos) return json_wide_integer(literal);
  return Json(value);
}

// Two passes: the first measures the escaped text, the second writes it straight into the
// output. The window's whole data set is written on every reload, saved quotes (JSON text full
// of quotation marks) included, so appending escape by escape would dominate the writing.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::size_t growth = 0;
  for (const char c : text) growth += escape_growth[static_cast<unsigned char>(c)];

  const std::size_t start = out.size();
  out.resize(start + text.size() + growth + 2);
  char* to = out.data() + start;
  *to++ = '"';
  if (growth == 0) {
    std::memcpy(to, text.data(), text.size());
    to += text.size();
  } else {
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if (escape_growth[c] == 0) {
        *to++ = ch;
        continue;
      }
      *to++ = '\\';
      switch (c) {
        case '"': *to++ = '"'; break;
        case '\\': *to++ = '\\'; break;
        case '\b': *to++ = 'b'; break;
        case '\t': *to++ = 't'; break;
        case '\n': *to++ = 'n'; break;
        case '\f': *to++ = 'f'; break;
        case '\r': *to++ = 'r'; break;
        default:
          *to++ = 'u';
          *to++ = '0';
          *to++ = '0';
          *to++ = hex[c >> 4];
          *to++ = hex[c & 0x0F];
      }
    }
  }
  *to = '"';
}

void append_json(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      append_integer(out, value.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      append_integer(out, value.get<std::uint64_t>());
      return;
    case Json::value_t::number_float:
      append_float(out, value.get<double>());
      return;
    case Json::value_t::string:
      append_json_string(out, value.get_ref<const std::string&>());
      return;
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const Json& element : value) {
        if (!first) out.push_back(',');
        first = false;
        append_json(out, element);
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        append_json_string(out, it.key());
        out.push_back(':');
        append_json(out, it.value());
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::binary: {
      if (const auto digits = json_wide_integer_digits(value)) {
        append_float(out, wide_integer_as_float(*digits));
        return;
      }
      const auto& bytes = value.get_binary();
      if (bytes.has_subtype() && bytes.subtype() == json_text_subtype) {
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return;
      }
      // Parsed JSON never holds binary values; should one be built, its bytes are written as
      // an array of integers, the form the system uses for bytes everywhere.
      out.push_back('[');
      bool first = true;
      for (const std::uint8_t byte : value.get_binary()) {
        if (!first) out.push_back(',');
        first = false;
        append_integer(out, byte);
      }
      out.push_back(']');
      return;
    }
  }
}

Json json_text_value(std::string text) {
  return Json::binary(Json::binary_t::container_type(text.begin(), text.end()), json_text_subtype);
}

std::string write_json(const Json& value) {
  std::string out;
  append_json(out, value);
  return out;
}

bool json_deep_equal(const Json& a, const Json& b) {
  // A wide integer compares as the float it was read as before it kept its digits.
  if (const auto digits = json_wide_integer_digits(a)) return json_deep_equal(Json(wide_integer_as_float(*digits)), b);
  if (const auto digits = json_wide_integer_digits(b)) return json_deep_equal(a, Json(wide_integer_as_float(*digits)));
  const bool a_integer = a.is_number_integer();  // signed or unsigned
  const bool b_integer = b.is_number_integer();
  if (a_integer || b_integer) {
    if (!a_integer || !b_integer) return false;
    if (a.is_number_unsigned() == b.is_number_unsigned()) return a == b;
    const Json& signed_value = a.is_number_unsigned() ? b : a;
    const Json& unsigned_value = a.is_number_unsigned() ? a : b;
    const auto s = signed_value.get<std::int64_t>();
    return s >= 0 && static_cast<std::uint64_t>(s) == unsigned_value.get<std::uint64_t>();
  }
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!json_deep_equal(a[i], b[i])) return false;
      }
      return true;
    }
    case Json::value_t::object: {
      if (a.size() != b.size()) return false;
      auto left = a.begin();
      auto right = b.begin();
      for (; left != a.end(); ++left, ++right) {
        if (left.key() != right.key() || !json_deep_equal(left.value(), right.value())) return false;
      }
      return true;
    }
    default:
      return a == b;
  }
}

std::size_t json_nesting_depth(const Json& value) {
  if (!value.is_array() && !value.is_object()) return 0;
  std::size_t deepest = 0;
  for (const Json& element : value) deepest = std::max(deepest, json_nesting_depth(element));
  return deepest + 1;
}

std::optional<std::int64_t> json_as_i64(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::string describe_json_value(const Json& value) {
  namespace texts = facility_texts;
  std::string text;
  switch (value.type()) {
    case Json::value_t::boolean:
      return texts::json_found_boolean(value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      append_json(text, value);
      return texts::json_found_integer(text);
    case Json::value_t::number_float:
      append_json(text, value);
      return texts::json_found_float(text);
    case Json::value_t::string:
      append_json_string(text, value.get_ref<const std::string&>());
      return texts::json_found_string(text);
    case Json::value_t::binary:
      if (const auto digits = json_wide_integer_digits(value)) return texts::json_found_integer(*digits);
      return std::string(texts::json_found_sequence);
    case Json::value_t::array:
      return std::string(texts::json_found_sequence);
    case Json::value_t::object:
      return std::string(texts::json_found_map);
    case Json::value_t::null:
    case Json::value_t::discarded:
      break;
  }
  return std::string(texts::json_found_null);
}

bool is_json_integer_beyond_i64(const Json& value) {
  if (value.is_number_unsigned()) return !json_as_i64(value).has_value();
  return json_wide_integer_digits(value).has_value();
}

}  // namespace keyfold
