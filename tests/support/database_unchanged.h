#pragma once

// "Refused, and the database unchanged": a snapshot of a whole database (see database_dump.h)
// that later says whether anything changed, naming the first line that differs, and a check that
// runs a change, expects its refusal with an exact message and then the database as it was.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "common/result.h"
#include "common/sqlite.h"
#include "support/database_dump.h"

namespace keyfold::testing {

class DatabaseSnapshot {
 public:
  // Dumps `db` now, and again through the same connection on each check.
  explicit DatabaseSnapshot(Connection& db) : DatabaseSnapshot([&db] { return dump_database(db); }) {}
  // For a file looked at through a fresh connection each time.
  explicit DatabaseSnapshot(std::function<std::string()> dump) : dump_(std::move(dump)), before_(dump_()) {}

  // The dump as it was taken.
  const std::string& text() const { return before_; }

  ::testing::AssertionResult unchanged() const {
    const std::string now = dump_();
    if (now == before_) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the database changed: " << first_difference(before_, now);
  }

 private:
  static std::string first_difference(const std::string& before, const std::string& now) {
    std::istringstream a(before);
    std::istringstream b(now);
    std::string was;
    std::string is;
    for (int line = 1;; ++line) {
      const bool more_before = static_cast<bool>(std::getline(a, was));
      const bool more_now = static_cast<bool>(std::getline(b, is));
      if (!more_before && !more_now) return "(same lines, other bytes)";
      if (!more_before) return "line " + std::to_string(line) + " added: " + is;
      if (!more_now) return "line " + std::to_string(line) + " removed: " + was;
      if (was != is) return "line " + std::to_string(line) + " was\n  " + was + "\nand is now\n  " + is;
    }
  }

  std::function<std::string()> dump_;
  std::string before_;
};

// The message a change was refused with: a failed Result or Status gives its error, a text is
// the refusal itself (as tests read it from a command's reply); success gives nothing.
template <typename T>
std::optional<std::string> refusal_of(const Result<T>& result) {
  if (result.ok()) return std::nullopt;
  return result.error();
}
inline std::optional<std::string> refusal_of(const std::string& message) { return message; }

// Runs `change` and answers success when it was refused with exactly `message` and left the
// database as `before` holds it.
template <typename Change>
::testing::AssertionResult refused_unchanged(const DatabaseSnapshot& before, const std::string& message,
                                             Change&& change) {
  const std::optional<std::string> refusal = refusal_of(std::forward<Change>(change)());
  ::testing::AssertionResult unchanged = before.unchanged();
  if (!refusal) return ::testing::AssertionFailure() << "succeeded instead of refusing with: " << message;
  if (*refusal != message) {
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "refused with: " << *refusal << "\ninstead of:   " << message;
    if (!unchanged) failure << "\nand " << unchanged.message();
    return failure;
  }
  return unchanged;
}

// The same on a database whose snapshot is taken through `db` just before the change.
template <typename Change>
::testing::AssertionResult refused_unchanged(Connection& db, const std::string& message, Change&& change) {
  return refused_unchanged(DatabaseSnapshot(db), message, std::forward<Change>(change));
}

}  // namespace keyfold::testing
