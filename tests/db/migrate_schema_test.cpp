#include "db/migrate_schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/schema.h"
#include "support/database_dump.h"
#include "support/database_unchanged.h"

namespace keyfold {
namespace {

using testing::dump_query;

// Throws instead of asserting because gtest's ASSERT macros only work in functions returning void;
// googletest reports an uncaught exception as a test failure.
Connection memory_at_version(int version) {
  auto db = Connection::open_in_memory();
  if (!db.ok()) throw std::runtime_error(db.error());
  for (int step = 1; step <= version; ++step) {
    const Status status = db->execute_batch(schema::steps[static_cast<std::size_t>(step - 1)]);
    if (!status.ok()) throw std::runtime_error(status.error());
    // The apartments are seeded right after step 1 so that later steps, run here or by
    // upgrade_schema, find existing rows to carry forward.
    if (step == 1) {
      const Status seeded = db->execute_batch(
          "INSERT INTO apartments(id,name,adults,children,color) VALUES(1,'Studio',1,0,'sage'),"
          "(2,'Garden',4,2,'blue');");
      if (!seeded.ok()) throw std::runtime_error(seeded.error());
    }
  }
  return std::move(db).value();
}

std::vector<std::string> table_names(Connection& db) {
  // dump_query renders text values in single quotes, which is why the names added in
  // with_document_tables carry quotes too.
  return dump_query(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
}

std::vector<std::string> with_document_tables(std::vector<std::string> tables) {
  for (const char* name : {"'document_settings'", "'issued_documents'", "'sqlite_sequence'",
                           "'voucher_revisions'"}) {
    tables.push_back(name);
  }
  // Sorted to match the ORDER BY name in table_names; the shared leading quote keeps the two
  // orders equal.
  std::sort(tables.begin(), tables.end());
  return tables;
}

TEST(UpgradeSchema, OnACurrentConnectionAddsOnlyTheDocumentTablesOnce) {
  Connection db = memory_at_version(5);
  const std::vector<std::string> before = table_names(db);
  ASSERT_TRUE(upgrade_schema(db).ok());
  EXPECT_EQ(table_names(db), with_document_tables(before));
  const testing::DatabaseSnapshot after_first(db);
  // The second call must be a no-op: the snapshot shows no change at all, not just the same list
  // of tables.
  ASSERT_TRUE(upgrade_schema(db).ok());
  EXPECT_TRUE(after_first.unchanged());
}

TEST(UpgradeSchema, RunsTheMissingStepsThenTheDocumentTables) {
  Connection current = memory_at_version(5);
  const std::vector<std::string> expected_tables = with_document_tables(table_names(current));
  for (int version = 1; version <= 4; ++version) {
    SCOPED_TRACE("from version " + std::to_string(version));
    Connection db = memory_at_version(version);
    ASSERT_TRUE(upgrade_schema(db).ok());
    EXPECT_EQ(dump_query(db, "PRAGMA user_version"), std::vector<std::string>{"5"});
    EXPECT_EQ(dump_query(db, "SELECT version FROM schema_migrations ORDER BY version"),
              (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(table_names(db), expected_tables);
    // From versions up to 3 the upgrade itself runs the step that creates apartment_defaults (step
    // 4, as the failure test shows). It is expected to give Studio (1 adult) the row 1|1|0 and
    // Garden (4 adults) the row 2|2|0.
    if (version <= 3) {
      EXPECT_EQ(dump_query(db, "SELECT * FROM apartment_defaults ORDER BY apartment_id"),
                (std::vector<std::string>{"1|1|0", "2|2|0"}));
    }
  }
}

TEST(UpgradeSchema, NeverCreatesTheBaseSchemaNorRefusesAVersion) {
  struct Case {
    const char* name;
    const char* setup;
    const char* version;
  };
  const Case cases[] = {
      {"empty", "", "0"},
      {"foreign table at version 0", "CREATE TABLE guests(name);", "0"},
      {"version 6", "CREATE TABLE guests(name); PRAGMA user_version=6;", "6"},
      {"version -1", "PRAGMA user_version=-1;", "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = Connection::open_in_memory();
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->execute_batch(c.setup).ok());
    const std::vector<std::string> before = table_names(*db);
    ASSERT_TRUE(upgrade_schema(*db).ok());
    EXPECT_EQ(dump_query(*db, "PRAGMA user_version"), std::vector<std::string>{c.version});
    EXPECT_EQ(table_names(*db), with_document_tables(before));
  }
}

TEST(UpgradeSchema, RunsInsideTheCallersTransactionAndLeavesPragmasAlone) {
  Connection db = memory_at_version(2);
  const testing::DatabaseSnapshot before(db);
  // Foreign keys start off here; the check after the rollback shows the upgrade did not switch
  // them on.
  ASSERT_EQ(dump_query(db, "PRAGMA foreign_keys"), std::vector<std::string>{"0"});
  {
    auto transaction = Transaction::begin_immediate(db);
    ASSERT_TRUE(transaction.ok());
    ASSERT_TRUE(upgrade_schema(db).ok());
    EXPECT_FALSE(db.in_autocommit());
    ASSERT_TRUE(transaction->rollback().ok());
  }
  EXPECT_TRUE(before.unchanged());
  EXPECT_EQ(dump_query(db, "PRAGMA foreign_keys"), std::vector<std::string>{"0"});
}

TEST(UpgradeSchema, TheFirstFailureEndsItAndWhatRanBeforeStays) {
  Connection db = memory_at_version(2);
  // A table that already exists makes step 4 fail. The user_version of 3 shows that step 3 ran and
  // stayed, and the missing document_settings shows that nothing after the failure ran.
  ASSERT_TRUE(db.execute_batch("CREATE TABLE apartment_defaults(x);").ok());
  const Status status = upgrade_schema(db);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "table apartment_defaults already exists");
  EXPECT_EQ(dump_query(db, "PRAGMA user_version"), std::vector<std::string>{"3"});
  EXPECT_EQ(dump_query(db, "SELECT count(*) FROM sqlite_master WHERE name='document_settings'"),
            std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace keyfold
