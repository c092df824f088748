// The three savepoint stores meeting another connection to the same file: one that holds the
// write lock (the assistant's change) and one that holds a read transaction.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "db/store_apartment.h"
#include "db/store_booking.h"
#include "pricing/pricing_store.h"
#include "support/database_dump.h"
#include "support/database_unchanged.h"
#include "support/scratch_folder.h"
#include "support/store_fixture.h"
#include "support/write_lock_holder.h"

namespace keyfold {
namespace {

using namespace std::chrono_literals;

struct StoreCase {
  const char* what;
  std::function<Result<std::int64_t>(Connection&, std::int64_t garden)> save;
};

const std::vector<StoreCase>& store_cases() {
  static const std::vector<StoreCase> cases = {
      {"store_booking",
       [](Connection& db, std::int64_t garden) {
         return store_booking(db, testing::make_booking(garden, "Ana", "2024-07-01", "2024-07-05"));
       }},
      {"store_apartment",
       [](Connection& db, std::int64_t) { return store_apartment(db, testing::make_apartment("Sea")); }},
      {"store_pricing_period",
       [](Connection& db, std::int64_t garden) {
         return store_pricing_period(db, testing::make_period("Summer", "06-01", "08-31"),
                                     {Rate{garden, 0, 7500}});
       }},
  };
  return cases;
}

class StoreWriteLockTest : public ::testing::Test {
 protected:
  testing::ScratchFolder dir;
  std::string path = (dir / "keyfold.sqlite").string();
  Connection db = testing::open_live_database(path);
  std::int64_t garden = testing::add_apartment(db, "Garden");
};

// Counts the separate waits of the busy handler (each new lock request starts at 0) and
// gives up on each after a few tries.
int count_waits(void* waits, int tries) {
  if (tries == 0) ++*static_cast<int*>(waits);
  sqlite3_sleep(1);
  return tries < 20 ? 1 : 0;
}

TEST_F(StoreWriteLockTest, ASaveWaitsForAnotherWriterWithinTheBusyTimeout) {
  for (const StoreCase& store : store_cases()) {
    SCOPED_TRACE(store.what);
    const auto started = std::chrono::steady_clock::now();
    Result<std::int64_t> saved = fail("not run");
    {
      testing::WriteLockHolder holder(path, 2s);  // the connection keeps its 5 s busy timeout
      saved = store.save(db, garden);
    }
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2s);  // it did wait for the holder
    EXPECT_TRUE(db.in_autocommit());
  }
}

TEST_F(StoreWriteLockTest, AWriterHoldingLongerThanTheTimeoutGivesTheBusyTextAndWritesNothing) {
  ASSERT_TRUE(db.set_busy_timeout(100).ok());
  for (const StoreCase& store : store_cases()) {
    SCOPED_TRACE(store.what);
    const testing::DatabaseSnapshot before(db);
    testing::WriteLockHolder holder(path, 1h);
    auto saved = store.save(db, garden);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "database is locked");
    holder.release();
    EXPECT_TRUE(db.in_autocommit());
    EXPECT_TRUE(before.unchanged());
  }
}

TEST_F(StoreWriteLockTest, AReaderOfAnotherConnectionCostsOneWaitAndLeavesTheFileUnchanged) {
  Connection reader = testing::open_live_database(path);
  int waits = 0;
  sqlite3_busy_handler(db.handle(), count_waits, &waits);
  for (const StoreCase& store : store_cases()) {
    SCOPED_TRACE(store.what);
    const testing::DatabaseSnapshot before(db);
    waits = 0;
    {
      auto reading = reader.prepare("SELECT id FROM apartments");
      ASSERT_TRUE(reading.ok());
      ASSERT_TRUE(reading->step_row().ok());  // the reader now holds its shared lock
      auto saved = store.save(db, garden);
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(saved.error(), "database is locked");
    }
    EXPECT_EQ(waits, 1);  // the commit's wait; the clean-up after it does not wait again
    EXPECT_TRUE(db.in_autocommit());
    EXPECT_TRUE(before.unchanged());
  }
  // The connection stays usable once the reader has gone.
  for (const StoreCase& store : store_cases()) {
    SCOPED_TRACE(store.what);
    auto saved = store.save(db, garden);
    EXPECT_TRUE(saved.ok()) << saved.error();
  }
}

}  // namespace
}  // namespace keyfold
