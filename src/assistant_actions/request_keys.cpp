/*
 * Reads typed values out of request JSON objects. find_key is the one lookup the others build on,
 * so a value that is not an object, or that lacks the key, gives the same result everywhere. The
 * read_ functions answer an empty optional for a missing or mistyped value, and the require_
 * functions turn that into a failure worded by missing_key_message.
 */
#include "assistant_actions/request_keys.h"

namespace keyfold {

const Json* find_key(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

const Json& key_or_null(const Json& value, std::string_view key) {
  // A function-local static, so the returned reference stays valid after the call; it is built
  // once, on first use.
  static const Json null_value = nullptr;
  const Json* found = find_key(value, key);
  return found != nullptr ? *found : null_value;
}

bool key_is_true(const Json& value, std::string_view key) {
  const Json& found = key_or_null(value, key);
  return found.is_boolean() && found.get<bool>();
}

// Whether a present value counts as an integer is decided by json_as_i64.
std::optional<std::int64_t> read_integer_key(const Json& value, std::string_view key) {
  const Json* found = find_key(value, key);
  if (found == nullptr) return std::nullopt;
  return json_as_i64(*found);
}

std::optional<std::string> read_text_key(const Json& value, std::string_view key) {
  const Json* found = find_key(value, key);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::string missing_key_message(std::string_view key) {
  std::string message = "Missing ";
  message += key;
  return message;
}

Result<std::int64_t> require_integer(const Json& value, std::string_view key) {
  const auto number = read_integer_key(value, key);
  if (!number) return fail(missing_key_message(key));
  return *number;
}

Result<std::int64_t> require_id(const Json& request) { return require_integer(request, "id"); }

Result<std::string> require_text(const Json& value, std::string_view key) {
  auto text = read_text_key(value, key);
  if (!text) return fail(missing_key_message(key));
  return std::move(*text);
}

Result<std::string_view> require_text_view(const Json& value, std::string_view key) {
  const Json* found = find_key(value, key);
  if (found == nullptr || !found->is_string()) return fail(missing_key_message(key));
  // get_ref borrows the string held inside `value`, so the view dangles once that JSON is changed
  // or destroyed.
  return std::string_view(found->get_ref<const std::string&>());
}

bool is_absolute_path_text(std::string_view text) { return text.starts_with('/'); }

Result<std::filesystem::path> require_absolute_path(const Json& request, std::string_view key) {
  auto text = read_text_key(request, key);
  if (!text) return fail(missing_key_message(key));
  // Example: "tmp/a.pdf" fails here and "/tmp/a.pdf" passes; an empty text also fails, since it
  // has no leading "/".
  if (!is_absolute_path_text(*text)) return fail("Use an absolute path");
  return std::filesystem::path(std::move(*text));
}

}  // namespace keyfold
