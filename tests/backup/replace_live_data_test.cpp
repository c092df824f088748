#include "backup/replace_live_data.h"

#include <gtest/gtest.h>

#include <functional>

#include "backup/build_backup_zip.h"
#include "backup/load_backup_folder.h"
#include "support/backup_fixtures.h"
#include "support/database_dump.h"
#include "support/database_unchanged.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;
using testing::dump_query;
using testing::ScratchFolder;

// A live database of its own data that has never had the document tables, and the sample data
// validated into an attachable in-memory database from its extracted archive.
class ReplaceLiveDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Connection source = testing::open_live_database(scratch_ / "source.sqlite");
    testing::seed_sample_data(source);
    archive_ = *build_backup_zip(source);
    testing::extract_with_python(archive_, scratch_ / "backup");
    live_.emplace(testing::open_live_database(scratch_ / "keyfold.sqlite"));
    testing::run_sql(*live_, "INSERT INTO apartments VALUES(7,'Current',2,0,'blue',0);"
                             "INSERT INTO apartment_defaults VALUES(7,2,0);");
    auto validated = load_backup_folder(*live_, scratch_ / "backup");
    ASSERT_TRUE(validated.ok()) << validated.error();
    validated_.emplace(std::move(validated).value());
  }

  Status replace() {
    auto watch = CommitWatch::start(*live_);
    if (!watch.ok()) return watch.error_value();
    return replace_live_data(*live_, *validated_, *watch, "stale");
  }

  ScratchFolder scratch_;
  std::string archive_;
  std::optional<Connection> live_;
  std::optional<Connection> validated_;
};

TEST_F(ReplaceLiveDataTest, GivesTheLiveDatabaseExactlyTheValidatedRows) {
  ASSERT_EQ(dump_query(*live_, "SELECT count(*) FROM sqlite_master WHERE name='issued_documents'"),
            std::vector<std::string>{"0"});
  const std::vector<std::string> migrations = dump_query(*live_, "SELECT * FROM schema_migrations");
  ASSERT_TRUE(replace().ok());
  // Row order, row ids and the sequence counter as the backup holds them: the export is the
  // backup's archive byte for byte.
  EXPECT_TRUE(testing::same_bytes(*build_backup_zip(*live_), archive_));
  EXPECT_EQ(testing::dump_backup_tables(*live_), testing::dump_backup_tables(*validated_));
  EXPECT_EQ(dump_query(*live_, "SELECT * FROM sqlite_sequence"), std::vector<std::string>{"'issued_documents'|3"});
  // The live database keeps its own migration rows, and nothing stays attached.
  EXPECT_EQ(dump_query(*live_, "SELECT * FROM schema_migrations"), migrations);
  EXPECT_EQ(dump_query(*live_, "SELECT name FROM pragma_database_list"), std::vector<std::string>{"'main'"});
  // The next write goes through on the same connection, and a second replacement as well.
  testing::run_sql(*live_, "UPDATE apartments SET name='After' WHERE id=1;");
  ASSERT_TRUE(replace().ok());
  EXPECT_TRUE(testing::same_bytes(*build_backup_zip(*live_), archive_));
}

TEST_F(ReplaceLiveDataTest, AnyFailureLeavesTheLiveDataAsItWas) {
  Connection other = testing::open_live_database(scratch_ / "keyfold.sqlite");
  const struct {
    const char* name;
    // Runs between the watch's start and the replacement; undone by `after`.
    std::function<void()> before;
    std::function<void()> after;
    std::string message;
  } cases[] = {
      {"another connection committed",
       [&] { testing::run_sql(other, "UPDATE apartments SET name='Elsewhere' WHERE id=7;"); }, [] {}, "stale"},
      {"another connection holds the write lock",
       [&] {
         ASSERT_TRUE(live_->set_busy_timeout(100).ok());
         testing::run_sql(other, "BEGIN IMMEDIATE");
       },
       [&] {
         testing::run_sql(other, "ROLLBACK");
         ASSERT_TRUE(live_->set_busy_timeout(5000).ok());
       },
       "database is locked"},
      // A refusal halfway: the emptied tables and the new document tables go back.
      {"a row is refused",
       [&] {
         testing::run_sql(*live_, "CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.bookings "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
       },
       [&] { testing::run_sql(*live_, "DROP TRIGGER temp.refuse;"); }, "refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto watch = CommitWatch::start(*live_);
    ASSERT_TRUE(watch.ok());
    c.before();
    const testing::DatabaseSnapshot before(*live_);
    const Status replaced = replace_live_data(*live_, *validated_, *watch, "stale");
    ASSERT_FALSE(replaced.ok());
    EXPECT_EQ(replaced.error(), c.message);
    EXPECT_TRUE(before.unchanged());
    EXPECT_EQ(dump_query(*live_, "SELECT name FROM pragma_database_list WHERE name!='temp'"),
              std::vector<std::string>{"'main'"});
    c.after();
  }
  ASSERT_TRUE(replace().ok());
  EXPECT_TRUE(testing::same_bytes(*build_backup_zip(*live_), archive_));
}

}  // namespace
}  // namespace keyfold
