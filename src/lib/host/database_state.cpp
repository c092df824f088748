#include "lib/host/database_state.h"

#include <exception>
#include <utility>

#include "common/text.h"

namespace keyfold {

DatabaseState::DatabaseState(std::filesystem::path raw_path, std::optional<Connection> connection,
                             std::optional<std::string> open_error)
    : raw_path_(std::move(raw_path)),
      database_path_(to_display_text(raw_path_.native())),
      open_error_(std::move(open_error)),
      connection_(std::move(connection)) {}

std::shared_ptr<DatabaseState> DatabaseState::connected(std::filesystem::path raw_path, Connection connection) {
  return std::shared_ptr<DatabaseState>(
      new DatabaseState(std::move(raw_path), std::optional<Connection>(std::move(connection)), std::nullopt));
}

std::shared_ptr<DatabaseState> DatabaseState::failed(std::filesystem::path raw_path, std::string open_error) {
  return std::shared_ptr<DatabaseState>(
      new DatabaseState(std::move(raw_path), std::nullopt, std::move(open_error)));
}

bool DatabaseState::poisoned() const {
  std::lock_guard lock(mutex_);
  return poisoned_;
}

DatabaseLock::DatabaseLock(DatabaseState& state, std::unique_lock<std::mutex> lock)
    : state_(&state), lock_(std::move(lock)), uncaught_at_start_(std::uncaught_exceptions()) {}

DatabaseLock::DatabaseLock(DatabaseLock&& other) noexcept
    : state_(other.state_), lock_(std::move(other.lock_)), uncaught_at_start_(other.uncaught_at_start_) {}

DatabaseLock::~DatabaseLock() {
  if (!lock_.owns_lock() || std::uncaught_exceptions() <= uncaught_at_start_) return;
  // The body stopped part-way (out of memory, say). Its transactions and savepoints have rolled
  // back while unwinding; whatever is still open is rolled back here, so the next command finds
  // the data as the last completed command left it. Only a connection that cannot be brought
  // back poisons the state for good.
  if (!state_->connection_->roll_back_open_transaction()) state_->poisoned_ = true;
}

Result<DatabaseLock> lock_database(DatabaseState& state) {
  std::unique_lock lock(state.mutex_);
  if (state.poisoned_) return fail(std::string(database_poisoned_message));
  if (!state.connection_) return fail(state.open_error_.value_or(std::string(database_poisoned_message)));
  return DatabaseLock(state, std::move(lock));
}

}  // namespace keyfold
