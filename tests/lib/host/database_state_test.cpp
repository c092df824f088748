/*
 * Checks the database state and lock_database, which hands out the connection one caller at a
 * time. A connected state yields a lock, and a failed state answers its stored open error each
 * time. An exception leaving a held lock rolls back the open transaction, and only a connection
 * that cannot be rolled back poisons the state for good. memory_state is a test helper giving a
 * connected state.
 */
#include "lib/host/database_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <stdexcept>
#include <thread>

#include "lib/lib_support.h"

namespace keyfold {
namespace {

using testing::memory_state;

TEST(LockDatabase, ConnectedStateYieldsTheConnection) {
  auto state = memory_state();
  Result<DatabaseLock> lock = lock_database(*state);
  ASSERT_TRUE(lock.ok());
  EXPECT_TRUE(lock->connection().execute_batch("CREATE TABLE t(x); INSERT INTO t VALUES(1);").ok());
  EXPECT_EQ(state->database_path(), "/data/keyfold.sqlite");
  EXPECT_FALSE(state->open_error().has_value());
}

TEST(LockDatabase, FailedStateAnswersItsOpenErrorOnEveryCall) {
  const std::string message = "Could not open local data: File exists Your existing files have been preserved.";
  auto state = DatabaseState::failed("/data/keyfold.sqlite", message);
  // Three calls in a row each give the same stored text.
  for (int call = 0; call < 3; ++call) {
    Result<DatabaseLock> lock = lock_database(*state);
    ASSERT_FALSE(lock.ok());
    EXPECT_EQ(lock.error(), message);
  }
  EXPECT_EQ(state->open_error(), message);
}

TEST(LockDatabase, DisplayPathReplacesInvalidUtf8ButRawPathKeepsTheBytes) {
  const std::filesystem::path raw = std::string("/data/\xff\xfe/keyfold.sqlite");
  auto state = DatabaseState::failed(raw, "x");
  // The display path replaces each of the two bad bytes with its own replacement sequence, while
  // raw_database_path keeps the original bytes.
  EXPECT_EQ(state->database_path(), "/data/\xEF\xBF\xBD\xEF\xBF\xBD/keyfold.sqlite");
  EXPECT_EQ(state->raw_database_path(), raw);
}

TEST(LockDatabase, AnExceptionLeavingAHeldLockRollsBackAndTheNextCommandWorks) {
  auto state = memory_state();
  ASSERT_TRUE(with_database(*state, [](Connection& db) { return db.execute_batch("CREATE TABLE t(x)"); }).ok());
  // The lock is still held when bad_alloc leaves the block with a transaction begun. Releasing it
  // rolls the insert back without poisoning, so the next lock sees autocommit and an empty table.
  EXPECT_THROW(
      {
        Result<DatabaseLock> lock = lock_database(*state);
        ASSERT_TRUE(lock.ok());
        ASSERT_TRUE(lock->connection().execute_batch("BEGIN; INSERT INTO t VALUES(1);").ok());
        throw std::bad_alloc();
      },
      std::bad_alloc);
  EXPECT_FALSE(state->poisoned());
  Result<DatabaseLock> next = lock_database(*state);
  ASSERT_TRUE(next.ok());
  EXPECT_TRUE(next->connection().in_autocommit());
  EXPECT_EQ(next->connection().query_single_i64("SELECT count(*) FROM t").value(), 0);
}

TEST(LockDatabase, AConnectionLeftInATransactionItCannotRollBackPoisonsTheStateForGood) {
  auto state = memory_state();
  // The helper leaves the connection in a transaction it cannot roll back. From then on every lock
  // answers the restart notice instead of the connection.
  testing::stop_a_command_beyond_rollback(*state);
  EXPECT_TRUE(state->poisoned());
  for (int call = 0; call < 2; ++call) {
    Result<DatabaseLock> lock = lock_database(*state);
    ASSERT_FALSE(lock.ok());
    EXPECT_EQ(lock.error(), "Database is unavailable. Restart Keyfold.");
  }
}

TEST(LockDatabase, OrdinaryFailuresAndExceptionsOutsideTheLockDoNotPoison) {
  auto state = memory_state();
  // A failed Result from the callback is an ordinary answer and does not poison the state.
  Result<int> failed = with_database(*state, [](Connection&) -> Result<int> { return fail("no such table: x"); });
  EXPECT_FALSE(failed.ok());
  // An exception thrown after the lock was released (say, while encoding a reply).
  EXPECT_THROW(
      {
        { Result<DatabaseLock> lock = lock_database(*state); }
        throw std::runtime_error("after release");
      },
      std::runtime_error);
  // Inside a handler the exception is caught already: a lock taken and released there is ordinary.
  try {
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
    // This lock is taken inside a catch block while an exception is being handled; releasing it
    // here must not count as a failure.
    Result<DatabaseLock> lock = lock_database(*state);
    EXPECT_TRUE(lock.ok());
  }
  EXPECT_FALSE(state->poisoned());
  EXPECT_TRUE(lock_database(*state).ok());
}

TEST(LockDatabase, SecondCallerWaitsUntilTheFirstReleases) {
  auto state = memory_state();
  std::atomic<bool> released{false};
  // released is set before the first lock goes, so the waiter can return true only if it got its
  // lock after that release.
  auto first = lock_database(*state);
  ASSERT_TRUE(first.ok());
  auto waiter = std::async(std::launch::async, [&] {
    Result<DatabaseLock> second = lock_database(*state);
    return second.ok() && released.load();
  });
  // The 50 ms wait timing out shows the second caller is still blocked.
  EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  released = true;
  { DatabaseLock done = std::move(first).value(); }
  EXPECT_TRUE(waiter.get());
}

}  // namespace
}  // namespace keyfold
