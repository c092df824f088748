/*
 * Checks copy_database, which overwrites a destination connection's database with the source's
 * content. A successful copy leaves the destination identical to the source, including
 * user_version, and leaves the source unchanged. A source locked by another connection is retried
 * until a time budget runs out, then reported with SQLite's own text, and the destination is left
 * as it was. A destination with a statement still reading is refused outright.
 */
#include "backup/copy_database.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/backup_fixtures.h"
#include "support/database_dump.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

using testing::ScratchFolder;

TEST(CopyDatabase, ReplacesTheWholeDestinationWithTheSource) {
  ScratchFolder folder;
  Connection source = testing::open_live_database(folder / "source.sqlite");
  testing::seed_sample_data(source);
  // Many pages, so that the copy takes many steps.
  testing::run_sql(source, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                           "INSERT INTO assistant_operations SELECT 'op-'||i, hex(randomblob(300)), '{}' FROM n;");
  auto destination = Connection::open_in_memory();
  ASSERT_TRUE(destination.ok());
  // The leftover table and user_version 77 must both disappear, which shows the copy replaces the
  // destination rather than merging into it.
  testing::run_sql(*destination, "CREATE TABLE leftover(x); PRAGMA user_version=77;");

  const std::string before = testing::dump_database(source);
  ASSERT_TRUE(copy_database(source, *destination).ok());
  EXPECT_EQ(testing::dump_database(*destination), before);
  EXPECT_EQ(testing::dump_database(source), before);
  // The destination takes the source's user_version of 5.
  EXPECT_EQ(*destination->query_single_i64("PRAGMA user_version"), 5);
}

TEST(CopyDatabase, GivesUpOnALockedSourceAfterItsBudgetWithSqlitesText) {
  ScratchFolder folder;
  Connection source = testing::open_live_database(folder / "keyfold.sqlite");
  // The connection's 20 ms busy timeout is far below the 300 ms budget, yet the copy still waits
  // the full budget. The budget passed in governs how long the copy keeps trying.
  ASSERT_TRUE(source.set_busy_timeout(20).ok());
  Connection holder = testing::open_live_database(folder / "keyfold.sqlite");
  // The exclusive transaction stops any other connection from reading the file until COMMIT.
  testing::run_sql(holder, "BEGIN EXCLUSIVE");
  auto destination = Connection::open_in_memory();
  ASSERT_TRUE(destination.ok());
  testing::run_sql(*destination, "CREATE TABLE kept(x); INSERT INTO kept VALUES(1);");

  const auto start = std::chrono::steady_clock::now();
  const Status copied = copy_database(source, *destination, std::chrono::milliseconds(300));
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error(), "database is locked");
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  // The failed copy must not have touched the destination's existing table.
  EXPECT_EQ(*destination->query_single_i64("SELECT count(*) FROM kept"), 1);
  // When no budget is given, copy_database uses copy_busy_budget, which is 5000 ms.
  EXPECT_EQ(copy_busy_budget, std::chrono::milliseconds(5000));

  // Once the other connection lets go, the copy goes through.
  testing::run_sql(holder, "COMMIT");
  EXPECT_TRUE(copy_database(source, *destination).ok());
}

TEST(CopyDatabase, RefusesADestinationInUseWithItsMessage) {
  ScratchFolder folder;
  Connection source = testing::open_live_database(folder / "source.sqlite");
  auto destination = Connection::open_in_memory();
  ASSERT_TRUE(destination.ok());
  testing::run_sql(*destination, "CREATE TABLE t(x); INSERT INTO t VALUES(1),(2);");
  auto reading = destination->prepare("SELECT x FROM t");
  ASSERT_TRUE(reading.ok());
  // The stepped statement is left open, which keeps a read active on the destination during the
  // copy.
  ASSERT_TRUE(*reading->step());
  const Status copied = copy_database(source, *destination);
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error(), "destination database is in use");
}

}  // namespace
}  // namespace keyfold
