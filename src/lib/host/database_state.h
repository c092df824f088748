#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

class DatabaseLock;

inline constexpr std::string_view database_poisoned_message = "Database is unavailable. Restart Keyfold.";

// The desktop program's one shared state: where the database file is, why it could not be
// opened, and the one connection behind the program's one lock. Built once by the setup step
// and never replaced; the path and the open error never change, so they are read without the
// lock. Exactly one of the connection and the open error is present.
class DatabaseState {
 public:
  static std::shared_ptr<DatabaseState> connected(std::filesystem::path raw_path, Connection connection);
  static std::shared_ptr<DatabaseState> failed(std::filesystem::path raw_path, std::string open_error);

  DatabaseState(const DatabaseState&) = delete;
  DatabaseState& operator=(const DatabaseState&) = delete;

  // The database file's path as display text (for replies; invalid UTF-8 shown as U+FFFD).
  const std::string& database_path() const { return database_path_; }
  // The same path as the file system knows it (for file operations).
  const std::filesystem::path& raw_database_path() const { return raw_path_; }
  const std::optional<std::string>& open_error() const { return open_error_; }

  // True once a command ended abnormally while holding the lock and its transaction could not
  // be rolled back; final.
  bool poisoned() const;

 private:
  friend class DatabaseLock;
  friend Result<DatabaseLock> lock_database(DatabaseState& state);

  DatabaseState(std::filesystem::path raw_path, std::optional<Connection> connection,
                std::optional<std::string> open_error);

  const std::filesystem::path raw_path_;
  const std::string database_path_;
  const std::optional<std::string> open_error_;

  mutable std::mutex mutex_;
  std::optional<Connection> connection_;  // guarded by mutex_
  bool poisoned_ = false;                 // guarded by mutex_
};

// The held lock of a DatabaseState: the connection for the rest of the calling command's body.
// Released when it goes out of scope. An exception that leaves the scope while the lock is held
// rolls back any transaction still open; when that fails the state is marked poisoned, so no
// later command works on a connection left half-way.
class DatabaseLock {
 public:
  DatabaseLock(DatabaseLock&& other) noexcept;
  DatabaseLock& operator=(DatabaseLock&&) = delete;
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;
  ~DatabaseLock();

  Connection& connection() { return *state_->connection_; }

 private:
  friend Result<DatabaseLock> lock_database(DatabaseState& state);
  DatabaseLock(DatabaseState& state, std::unique_lock<std::mutex> lock);

  DatabaseState* state_;
  std::unique_lock<std::mutex> lock_;
  int uncaught_at_start_;
};

// Waits for the lock (no time-out). A poisoned state answers database_poisoned_message; a state
// without a connection answers its open error. Otherwise the caller holds the connection until
// the returned object is destroyed.
Result<DatabaseLock> lock_database(DatabaseState& state);

// Runs `work` with the locked connection and releases the lock before returning its result, so
// that the caller encodes its reply without holding the lock.
template <class Work>
auto with_database(DatabaseState& state, Work&& work) -> decltype(work(std::declval<Connection&>())) {
  KF_ASSIGN(DatabaseLock lock, lock_database(state));
  return work(lock.connection());
}

}  // namespace keyfold
