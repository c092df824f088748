#include "common/json.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/facility_texts.h"

namespace keyfold {
namespace {

namespace texts = facility_texts;

bool is_json_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ---- token positions --------------------------------------------------------------------
// nlohmann reports how many bytes it had read when it failed, and nothing for the events it
// delivered. The positions our messages name are recovered by walking the text's tokens
// again; the walk is exact over the part of the text the parser accepted, which is all it is
// asked about.

struct Token {
  std::size_t start;
  std::size_t end;
  bool separator;  // "," or ":", which deliver no event
};

class TokenWalker {
 public:
  explicit TokenWalker(std::string_view text) : text_(text) {}

  // The next token, or none at the end of the text.
  std::optional<Token> next() {
    while (at_ < text_.size() && is_json_white_space(text_[at_])) ++at_;
    if (at_ >= text_.size()) return std::nullopt;
    const std::size_t start = at_;
    const char c = text_[at_];
    if (c == '"') {
      ++at_;
      while (at_ < text_.size() && text_[at_] != '"') at_ += text_[at_] == '\\' ? 2 : 1;
      at_ = std::min(at_ + 1, text_.size());
    } else if (c == '-' || is_digit(c)) {
      skip_number();
    } else if (text_.substr(at_, 4) == "true" || text_.substr(at_, 4) == "null") {
      at_ += 4;
    } else if (text_.substr(at_, 5) == "false") {
      at_ += 5;
    } else if (is_letter(c)) {
      while (at_ < text_.size() && is_letter(text_[at_])) ++at_;  // a misspelt literal
    } else {
      ++at_;
    }
    return Token{start, at_, c == ',' || c == ':'};
  }

 private:
  void skip_digits() {
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
  }
  void skip_number() {
    if (text_[at_] == '-') ++at_;
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else {
      skip_digits();
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      skip_digits();
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      skip_digits();
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The token that delivered the n-th event (1-based); events are every token but separators.
Token token_of_event(std::string_view text, std::size_t event) {
  TokenWalker walker(text);
  std::size_t seen = 0;
  Token last{text.size(), text.size(), false};
  while (const auto token = walker.next()) {
    if (token->separator) continue;
    last = *token;
    if (++seen == event) break;
  }
  return last;
}

// The start of the token that holds the byte at `offset`.
std::size_t start_of_token_at(std::string_view text, std::size_t offset) {
  TokenWalker walker(text);
  std::size_t start = offset;
  while (const auto token = walker.next()) {
    if (token->start > offset) break;
    start = token->start;
    if (token->end > offset) break;
  }
  return start;
}

// Line and column of the byte at `offset`; at the end of the text, the column of the line's
// last byte (0 on an empty line).
std::string at_position(std::string_view message, std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  const std::size_t column = offset < text.size() ? offset - line_start + 1 : offset - line_start;
  return texts::json_at_position(message, line, column);
}

// ---- syntax failures --------------------------------------------------------------------

struct SyntaxFailure {
  std::size_t bytes_read;  // nlohmann's count, one past the byte it stopped at
  std::string description;
  int id;
};

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}
bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Turns nlohmann's failure into our message. Its description has the form
// "... syntax error while parsing <context> - <detail>[; expected <token>]", where <detail>
// is the lexer's complaint ("invalid ...") or "unexpected <token>".
std::string describe_syntax_failure(std::string_view text, const SyntaxFailure& failure) {
  const std::string_view what = failure.description;
  std::string_view context;
  std::string_view detail;
  static constexpr std::string_view marker = "syntax error while parsing ";
  if (const auto at = what.find(marker); at != std::string_view::npos) {
    const std::string_view rest = what.substr(at + marker.size());
    const auto dash = rest.find(" - ");
    context = rest.substr(0, dash);
    if (dash != std::string_view::npos) detail = rest.substr(dash + 3);
  }
  const bool lexer_error = starts_with(detail, "invalid");
  const bool string_error = starts_with(detail, "invalid string");
  const std::size_t offending = failure.bytes_read == 0 ? 0 : failure.bytes_read - 1;

  if (failure.bytes_read > text.size()) {
    if (string_error && (context == "value" || context == "object key")) {
      return at_position(texts::json_eof_string, text, text.size());
    }
    std::string_view message = texts::json_eof_value;
    if (context == "array") message = texts::json_eof_list;
    if (starts_with(context, "object")) message = texts::json_eof_object;
    return at_position(message, text, text.size());
  }

  std::size_t token_start = start_of_token_at(text, offending);
  if (starts_with(detail, "invalid number")) {
    // The lexer stopped inside the number, at the byte that cannot continue it.
    token_start = offending;
    const auto in_number = [](char c) {
      return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    while (token_start > 0 && in_number(text[token_start - 1])) --token_start;
  } else if (starts_with(detail, "invalid literal")) {
    // Likewise inside a misspelt true, false or null.
    token_start = offending;
    while (token_start > 0 && is_letter(text[token_start - 1])) --token_start;
  }
  if (failure.id == 406) return at_position(texts::json_number_out_of_range, text, token_start);
  if (ends_with(what, "; expected end of input")) {
    return at_position(texts::json_trailing_characters, text, token_start);
  }

  if (string_error && (context == "value" || context == "object key")) {
    std::string_view message = texts::json_invalid_code_point;
    if (detail.find("control character") != std::string_view::npos) {
      message = texts::json_control_character;
    } else if (detail.find("backslash") != std::string_view::npos ||
               detail.find("hex digits") != std::string_view::npos) {
      message = texts::json_invalid_escape;
    }
    return at_position(message, text, offending);
  }

  // A closing bracket right after a comma.
  const auto after_comma = [&] {
    std::size_t i = token_start;
    while (i > 0 && is_json_white_space(text[i - 1])) --i;
    return i > 0 && text[i - 1] == ',';
  };
  const char first = text[token_start];

  std::string_view message = texts::json_expected_value;
  if (context == "value") {
    if (!lexer_error && first == ']' && after_comma()) {
      message = texts::json_trailing_comma;
    } else if (starts_with(detail, "invalid number")) {
      message = texts::json_invalid_number;
    } else if (lexer_error && (first == 't' || first == 'f' || first == 'n')) {
      message = texts::json_expected_ident;
    }
  } else if (context == "object key") {
    message = first == '}' && after_comma() ? texts::json_trailing_comma
                                            : texts::json_key_must_be_string;
  } else if (context == "object separator") {
    message = texts::json_expected_colon;
  } else if (context == "array") {
    message = texts::json_expected_list_comma_or_end;
  } else if (context == "object") {
    message = texts::json_expected_object_comma_or_end;
  }
  return at_position(message, text, token_start);
}

// ---- the SAX adapter --------------------------------------------------------------------

class SaxAdapter final : public nlohmann::json_sax<Json> {
 public:
  SaxAdapter(JsonEventHandler& handler, std::size_t max_depth) : handler_(handler), max_depth_(max_depth) {}

  bool null() override { return deliver(handler_.on_null()); }
  bool boolean(bool value) override { return deliver(handler_.on_boolean(value)); }
  bool number_integer(number_integer_t value) override { return deliver(handler_.on_integer(value)); }
  bool number_unsigned(number_unsigned_t value) override { return deliver(handler_.on_unsigned(value)); }
  bool number_float(number_float_t value, const string_t& literal) override {
    return deliver(handler_.on_float(value, literal));
  }
  bool string(string_t& value) override { return deliver(handler_.on_string(value)); }
  bool binary(binary_t& /*value*/) override { return true; }  // never produced by JSON text
  bool start_object(std::size_t /*elements*/) override {
    if (!enter()) return false;
    return deliver(handler_.on_start_object());
  }
  bool key(string_t& value) override { return deliver(handler_.on_key(value)); }
  bool end_object() override {
    --depth_;
    return deliver(handler_.on_end_object());
  }
  bool start_array(std::size_t /*elements*/) override {
    if (!enter()) return false;
    return deliver(handler_.on_start_array());
  }
  bool end_array() override {
    --depth_;
    return deliver(handler_.on_end_array());
  }
  bool parse_error(std::size_t position, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& error) override {
    syntax_ = SyntaxFailure{position, error.what(), error.id};
    return false;
  }

  // The message of the failure that stopped the parse.
  std::string failure_message(std::string_view text) const {
    if (syntax_) return describe_syntax_failure(text, *syntax_);
    if (handler_failure_) {
      const Token token = token_of_event(text, events_);
      return at_position(*handler_failure_, text, token.start);
    }
    return at_position(texts::json_expected_value, text, 0);
  }

 private:
  bool enter() {
    if (++depth_ <= max_depth_) return true;
    ++events_;
    handler_failure_ = std::string(texts::json_recursion_limit);
    return false;
  }
  bool deliver(Status status) {
    ++events_;
    if (status.ok()) return true;
    handler_failure_ = status.error();
    return false;
  }

  JsonEventHandler& handler_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
  std::size_t events_ = 0;
  std::optional<std::string> handler_failure_;
  std::optional<SyntaxFailure> syntax_;
};

}  // namespace

Status read_json_events(std::string_view text, JsonEventHandler& handler, std::size_t max_depth) {
  if (starts_with(text, "\xEF\xBB\xBF")) {
    return fail(at_position(texts::json_byte_order_mark, text, 0));
  }
  // nlohmann would read on into a partial byte order mark; no value starts with this byte.
  if (starts_with(text, "\xEF")) return fail(at_position(texts::json_expected_value, text, 0));
  SaxAdapter adapter(handler, max_depth);
  try {
    if (Json::sax_parse(text.begin(), text.end(), &adapter)) {
      // nlohmann takes a NUL byte for the end of the input: anything from there on is left over.
      if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        return fail(at_position(texts::json_trailing_characters, text, nul));
      }
      return success();
    }
  } catch (const nlohmann::json::exception&) {
    // The SAX parser reports its failures through parse_error and never throws them; should a
    // future version throw, the caller still gets one of our texts, never the library's.
    return fail(at_position(texts::json_expected_value, text, 0));
  }
  return fail(adapter.failure_message(text));
}

// ---- the value builder --------------------------------------------------------------------

Status JsonValueBuilder::on_null() { return put(Json(nullptr)); }
Status JsonValueBuilder::on_boolean(bool value) { return put(Json(value)); }
Status JsonValueBuilder::on_integer(std::int64_t value) { return put(Json(value)); }
Status JsonValueBuilder::on_unsigned(std::uint64_t value) { return put(Json(value)); }
Status JsonValueBuilder::on_float(double value, std::string_view literal) {
  return put(json_float_or_wide_integer(value, literal));
}
Status JsonValueBuilder::on_string(std::string& value) { return put(Json(std::move(value))); }
Status JsonValueBuilder::on_start_object() { return open(Json::object()); }
Status JsonValueBuilder::on_key(std::string& key) {
  key_ = std::move(key);
  return success();
}
Status JsonValueBuilder::on_end_object() { return close(); }
Status JsonValueBuilder::on_start_array() { return open(Json::array()); }
Status JsonValueBuilder::on_end_array() { return close(); }

Json* JsonValueBuilder::place(Json&& value) {
  if (open_.empty()) {
    root_ = std::move(value);
    return &root_;
  }
  Json& parent = *open_.back();
  if (parent.is_array()) {
    parent.push_back(std::move(value));
    return &parent.back();
  }
  Json& slot = parent[key_];
  slot = std::move(value);
  return &slot;
}

Status JsonValueBuilder::put(Json&& value) {
  place(std::move(value));
  return success();
}

Status JsonValueBuilder::open(Json&& container) {
  open_.push_back(place(std::move(container)));
  return success();
}

Status JsonValueBuilder::close() {
  open_.pop_back();
  return success();
}

Result<Json> parse_json(std::string_view text) { return parse_json_nested_up_to(text, max_json_depth); }

Result<Json> parse_json_nested_up_to(std::string_view text, std::size_t max_depth) {
  JsonValueBuilder builder;
  KF_TRY(read_json_events(text, builder, max_depth));
  return builder.take();
}

}  // namespace keyfold
