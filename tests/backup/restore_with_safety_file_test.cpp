/*
 * Drives restore_with_safety_file through the callbacks of a RestoreSteps: first the checks that
 * yield a validated backup, then the writer of the safety file, with a stale message to answer if
 * the live data changed. Each callback records its step and checks that it was given the live
 * database's current export. That lets each case see both the order of the steps and that a
 * failure stops every step after it. The cases share one live database and run in order, ending
 * with the restore that succeeds.
 */
#include "backup/restore_with_safety_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/build_backup_zip.h"
#include "backup/load_backup_folder.h"
#include "support/backup_fixtures.h"
#include "support/database_dump.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

using testing::ScratchFolder;

// A live database of its own data, and the sample data's archive extracted into a folder.
class RestoreWithSafetyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // prepare_restore fills live_ and answers the sample archive, which a successful restore must
    // reproduce byte for byte.
    backup_archive_ = testing::prepare_restore(scratch_.path(), scratch_ / "backup", live_);
  }

  ScratchFolder scratch_;
  std::string backup_archive_;
  std::optional<Connection> live_;
};

// Each case changes one step; the steps record what they were given, in order.
TEST_F(RestoreWithSafetyFileTest, ChecksThenWritesTheSafetyFileThenReplacesAndStopsAtTheFirstFailure) {
  // A second connection to the same database file, whose commit stands for a change made elsewhere
  // while the checks run.
  Connection other = testing::open_live_database(scratch_ / "keyfold.sqlite");
  const struct {
    const char* name;
    // Run inside the caller's checks; a failure's text, or nothing.
    std::function<std::optional<std::string>()> checks;
    std::optional<std::string> write_failure;
    std::vector<std::string> steps;
    std::optional<std::string> message;
    // The live apartments afterwards, when the restore fails.
    std::vector<std::string> apartments;
  } cases[] = {
      {"a refused check", [] { return std::optional<std::string>("refused"); }, std::nullopt, {"checks"}, "refused",
       {"7|'Current'"}},
      {"a failed safety file", [] { return std::optional<std::string>(); }, "disk full", {"checks", "safety file"},
       "disk full", {"7|'Current'"}},
      // Written by another connection after the archive was built: kept, and not overwritten.
      {"a commit of another connection after the archive",
       [&] {
         // This commit lands after `before` was exported and before the replacement, so the
         // restore must answer the stale message and keep this row.
         testing::run_sql(other, "UPDATE apartments SET name='Elsewhere' WHERE id=7;");
         return std::optional<std::string>();
       },
       std::nullopt, {"checks", "safety file"}, "stale", {"7|'Elsewhere'"}},
      {"restored", [] { return std::optional<std::string>(); }, std::nullopt, {"checks", "safety file"},
       std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Exported afresh for each case, because an earlier case may have changed the live data; the
    // last case sees apartment 7 as the stale case left it.
    const std::string before = *build_backup_zip(*live_);
    std::vector<std::string> steps;
    RestoreSteps restore;
    restore.validated_backup = [&](const std::string& archive) -> Result<Connection> {
      steps.push_back("checks");
      EXPECT_TRUE(testing::same_bytes(archive, before));
      // A refusal returns before the folder is loaded, so no validated database exists and the
      // restore must end after this single step.
      if (const std::optional<std::string> refusal = c.checks()) return fail(*refusal);
      return load_backup_folder(*live_, scratch_ / "backup");
    };
    restore.write_safety_file = [&](const std::string& archive) -> Status {
      steps.push_back("safety file");
      EXPECT_TRUE(testing::same_bytes(archive, before));
      if (c.write_failure) return fail(*c.write_failure);
      return success();
    };
    restore.stale_message = "stale";
    const Status restored = restore_with_safety_file(*live_, restore);
    EXPECT_EQ(steps, c.steps);
    if (c.message) {
      ASSERT_FALSE(restored.ok());
      EXPECT_EQ(restored.error(), *c.message);
      EXPECT_EQ(testing::dump_query(*live_, "SELECT id,name FROM apartments"), c.apartments);
      EXPECT_EQ(testing::dump_query(*live_, "SELECT count(*) FROM bookings"), std::vector<std::string>{"0"});
    } else {
      ASSERT_TRUE(restored.ok()) << restored.error();
      // A success replaces the live data entirely: its export equals the sample archive, whatever
      // the live data held before.
      EXPECT_TRUE(testing::same_bytes(*build_backup_zip(*live_), backup_archive_));
    }
  }
}

}  // namespace
}  // namespace keyfold
