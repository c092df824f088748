#include "backup/commit_watch.h"

#include <gtest/gtest.h>

#include "support/backup_fixtures.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

using testing::ScratchFolder;

TEST(CommitWatch, NoticesOnlyTheCommitsOfOtherConnections) {
  ScratchFolder folder;
  Connection live = testing::open_live_database(folder / "keyfold.sqlite");
  Connection other = testing::open_live_database(folder / "keyfold.sqlite");

  auto watch = CommitWatch::start(live);
  ASSERT_TRUE(watch.ok()) << watch.error();
  // Reads and the connection's own writes are no one else's commit.
  testing::run_sql(other, "SELECT count(*) FROM apartments");
  testing::run_sql(live, "UPDATE pricing_settings SET advance_percent_bps=2000 WHERE id=1");
  EXPECT_TRUE(watch->require_no_commit(live, "stale").ok());

  // An open transaction of another connection that has not committed is not seen either.
  testing::run_sql(other, "BEGIN IMMEDIATE; UPDATE pricing_settings SET advance_percent_bps=1000 WHERE id=1");
  EXPECT_TRUE(watch->require_no_commit(live, "stale").ok());
  testing::run_sql(other, "COMMIT");
  const Status stale = watch->require_no_commit(live, "stale");
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error(), "stale");
}

}  // namespace
}  // namespace keyfold
