#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace keyfold {

// The one message a failed operation hands back: a whole sentence for the user, or the text of
// the facility that failed (SQLite, the operating system, the JSON reader, ...), unchanged.
struct Error {
  std::string message;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

// A value or one message string. Errors are values: every operation that can fail returns one.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(state_).message; }
  // The failure, to hand on to a caller whose Result holds another type.
  Error take_error() && { return std::get<1>(std::move(state_)); }
  Error error_value() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_->message; }
  Error take_error() && { return std::move(*error_); }
  Error error_value() const { return *error_; }

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

inline Status success() { return Status{}; }

}  // namespace keyfold

// Hands a failure on to the caller: `KF_TRY(status_expr);`
#define KF_TRY(expr)                                             \
  do {                                                           \
    auto kf_try_result_ = (expr);                                \
    if (!kf_try_result_.ok()) return kf_try_result_.error_value(); \
  } while (false)

// Binds the value of a Result or hands its failure on: `KF_ASSIGN(auto x, expr);`
#define KF_CONCAT_INNER(a, b) a##b
#define KF_CONCAT(a, b) KF_CONCAT_INNER(a, b)
#define KF_ASSIGN(decl, expr) KF_ASSIGN_IMPL(KF_CONCAT(kf_assign_, __LINE__), decl, expr)
#define KF_ASSIGN_IMPL(tmp, decl, expr)                   \
  auto tmp = (expr);                                      \
  if (!tmp.ok()) return tmp.error_value();                \
  decl = std::move(tmp).value()
