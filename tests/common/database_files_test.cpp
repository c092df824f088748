#include "common/database_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;
using testing::put_file;
using testing::ScratchFolder;

// A data folder holding the database, reached also through a linked folder, beside a folder of
// links and files that lead to it in every way a chosen path can.
class DatabaseFileTarget : public ::testing::Test {
 protected:
  DatabaseFileTarget() {
    fs::create_directories(data_);
    fs::create_directories(other_);
    put_file(database_, "SQLite format 3");
    put_file(data_ / "keyfold.sqlite-wal", "wal");
    fs::create_directory_symlink(data_, scratch_ / "data-link");
    fs::create_symlink(database_, other_ / "to-database");
    fs::create_symlink(data_ / "keyfold.sqlite-journal", other_ / "to-missing-journal");  // dangles
    fs::create_symlink(other_ / "to-database", other_ / "chain");
    fs::create_hard_link(database_, other_ / "hard-link");
    fs::create_hard_link(data_ / "keyfold.sqlite-wal", other_ / "wal-hard-link");
  }

  ScratchFolder scratch_;
  fs::path data_ = scratch_ / "data";
  fs::path other_ = scratch_ / "other";
  fs::path database_ = data_ / "keyfold.sqlite";
};

TEST_F(DatabaseFileTarget, EverySpellingOfTheDatabaseAndItsCompanionsIsRefused) {
  const fs::path refused[] = {
      database_,
      data_ / "keyfold.sqlite-journal",
      data_ / "keyfold.sqlite-wal",
      data_ / "keyfold.sqlite-shm",
      other_ / ".." / "data" / "keyfold.sqlite-journal",
      data_ / "." / "keyfold.sqlite",
      scratch_ / "data-link" / "keyfold.sqlite-shm",
      other_ / "to-database",
      other_ / "to-missing-journal",
      other_ / "chain",
      other_ / "hard-link",
      other_ / "wal-hard-link",
  };
  for (const fs::path& target : refused) {
    SCOPED_TRACE(target);
    const Status checked = refuse_database_file_target(target, database_);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), database_file_target_message);
    // Reached through the linked folder, the database names the same files.
    EXPECT_FALSE(refuse_database_file_target(target, scratch_ / "data-link" / "keyfold.sqlite").ok());
  }
}

TEST_F(DatabaseFileTarget, OtherFilesBesideItAreWritable) {
  const fs::path allowed[] = {
      data_ / "before-restore-1.zip",
      data_ / "keyfold.sqlite-journal.zip",
      data_ / "keyfold.sqlite2",
      other_ / "keyfold.sqlite",
      other_ / "keyfold.sqlite-journal",
      scratch_ / "missing" / ".." / "keyfold.sqlite",
  };
  for (const fs::path& target : allowed) {
    SCOPED_TRACE(target);
    const Status checked = refuse_database_file_target(target, database_);
    EXPECT_TRUE(checked.ok()) << checked.error();
  }
  // An in-memory database has no files to guard.
  EXPECT_TRUE(refuse_database_file_target(database_, fs::path()).ok());
}

}  // namespace
}  // namespace keyfold
