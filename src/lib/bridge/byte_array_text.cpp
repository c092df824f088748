#include "lib/bridge/byte_array_text.h"

#include <utility>

namespace keyfold {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the array that opens at `at` when it holds one or more plain integers 0 to 255;
// answers the position past its closing bracket, or none for any other array.
std::optional<std::size_t> read_plain_bytes(std::string_view text, std::size_t at, std::vector<std::uint8_t>& bytes) {
  const char* p = text.data() + at + 1;
  const char* const end = text.data() + text.size();
  const auto skip_blanks = [&] {
    while (p != end && is_blank(*p)) ++p;
  };
  skip_blanks();
  for (;;) {
    if (p == end || !is_digit(*p)) return std::nullopt;
    unsigned value = static_cast<unsigned>(*p++ - '0');
    if (value != 0) {
      for (int more = 0; more < 2 && p != end && is_digit(*p); ++more) value = value * 10 + static_cast<unsigned>(*p++ - '0');
    }
    // A digit after a leading zero or a fourth digit: not a plain byte.
    if (value > 255 || (p != end && is_digit(*p))) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(value));
    skip_blanks();
    if (p == end) return std::nullopt;
    if (*p == ']') return static_cast<std::size_t>(p + 1 - text.data());
    if (*p != ',') return std::nullopt;
    ++p;
    skip_blanks();
  }
}

// Past the string that opens at `at`; none when it does not end. `escaped` tells whether it
// holds a backslash.
std::optional<std::size_t> skip_string(std::string_view text, std::size_t at, bool& escaped) {
  escaped = false;
  for (++at; at < text.size(); ++at) {
    if (text[at] == '"') return at + 1;
    if (text[at] == '\\') {
      escaped = true;
      ++at;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<TakenByteArrays> take_out_byte_arrays(std::string_view text) {
  TakenByteArrays taken;
  std::vector<char> open;     // the containers around the scan: '{' or '['
  bool expect_key = false;    // in the top-level object, the next string is a key
  bool key_is_args = false;   // the last top-level key was "args"
  bool in_arguments = false;  // the object at the second level is the value of "args"
  bool any = false;
  std::size_t copied = 0;  // the text before this is in `taken.rest`
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      bool escaped = false;
      const std::optional<std::size_t> past = skip_string(text, at, escaped);
      if (!past) return std::nullopt;
      if (open.size() == 1 && open[0] == '{' && expect_key) {
        // The reader compares keys decoded; an escaped "args" is left to it.
        if (escaped) return std::nullopt;
        key_is_args = text.substr(at + 1, *past - at - 2) == "args";
        expect_key = false;
      }
      at = *past;
      continue;
    }
    if (c == '[' && open.size() == 2 && in_arguments) {
      std::vector<std::uint8_t> bytes;
      if (const std::optional<std::size_t> past = read_plain_bytes(text, at, bytes)) {
        taken.rest.append(text.substr(copied, at - copied));
        taken.rest += "[]";
        taken.arrays.emplace_back(std::move(bytes));
        any = true;
        copied = at = *past;
        continue;
      }
      taken.arrays.emplace_back(std::nullopt);
    }
    if (c == '{' || c == '[') {
      if (open.size() == 1) in_arguments = c == '{' && open[0] == '{' && key_is_args;
      open.push_back(c);
      expect_key = open.size() == 1 && c == '{';
    } else if (c == '}' || c == ']') {
      if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return std::nullopt;
      open.pop_back();
      // The top-level value ends here; the reader judges whatever follows.
      if (open.empty()) break;
    } else if (c == ',' && open.size() == 1) {
      expect_key = open[0] == '{';
    }
    ++at;
  }
  if (!any) return std::nullopt;
  taken.rest.append(text.substr(copied));
  return taken;
}

}  // namespace keyfold
