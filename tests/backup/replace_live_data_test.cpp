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
    archive_ = testing::prepare_restore(scratch_.path(), scratch_ / "backup", live_);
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

// The overlap triggers' refusals on the live connection, for a stay and an overlapping one on its
// first apartment, inserted and then moved onto it; nothing stays written.
std::vector<std::string> overlap_refusals(Connection& live) {
  std::vector<std::string> refusals;
  testing::run_sql(live, "SAVEPOINT probe;"
                         "INSERT INTO bookings(id,apartment_id,guest,arrival,departure,adults,children,total_cents,"
                         "deposit_cents) SELECT 100,min(id),'First','2031-01-01','2031-01-03',1,0,0,0 FROM apartments;"
                         "INSERT INTO bookings(id,apartment_id,guest,arrival,departure,adults,children,total_cents,"
                         "deposit_cents) SELECT 101,min(id),'Later','2031-02-01','2031-02-03',1,0,0,0 FROM apartments;");
  for (const char* sql : {"INSERT INTO bookings(apartment_id,guest,arrival,departure,adults,children,total_cents,"
                          "deposit_cents) SELECT min(id),'Second','2031-01-02','2031-01-04',1,0,0,0 FROM apartments",
                          "UPDATE bookings SET arrival='2031-01-02',departure='2031-01-04' WHERE id=101"}) {
    const Status status = live.execute_batch(sql);
    refusals.push_back(status.ok() ? "<written>" : status.error());
  }
  testing::run_sql(live, "ROLLBACK TO probe; RELEASE probe;");
  return refusals;
}

// The replacement leaves the schema's triggers out, and only for itself: whether it succeeds or
// fails before or after it has switched them off, the same connection refuses overlapping stays
// afterwards, through the very triggers that were there before.
TEST_F(ReplaceLiveDataTest, TheTriggersStayInTheSchemaAndRunAgainAfterwards) {
  const std::vector<std::string> refused(2, "These dates overlap another booking.");
  const std::vector<std::string> triggers = dump_query(*live_, "SELECT * FROM sqlite_master WHERE type='trigger'");
  ASSERT_EQ(triggers.size(), 2U);
  ASSERT_EQ(overlap_refusals(*live_), refused);
  Connection other = testing::open_live_database(scratch_ / "keyfold.sqlite");
  const struct {
    const char* name;
    std::function<void()> before;
    std::function<void()> after;
    bool replaces;
  } cases[] = {
      {"replaced", [] {}, [] {}, true},
      {"stale before the triggers are switched off",
       [&] { testing::run_sql(other, "UPDATE pricing_settings SET advance_percent_bps=1000;"); }, [] {}, false},
      {"a row refused while they are off",
       [&] {
         testing::run_sql(*live_, "CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.apartment_rates "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
       },
       [&] { testing::run_sql(*live_, "DROP TRIGGER temp.refuse;"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto watch = CommitWatch::start(*live_);
    ASSERT_TRUE(watch.ok());
    c.before();
    EXPECT_EQ(replace_live_data(*live_, *validated_, *watch, "stale").ok(), c.replaces);
    c.after();
    EXPECT_EQ(dump_query(*live_, "SELECT * FROM sqlite_master WHERE type='trigger'"), triggers);
    EXPECT_EQ(overlap_refusals(*live_), refused);
  }
}

}  // namespace
}  // namespace keyfold
