/*
 * Tests open_database on SQLite files in every state it can meet: missing or empty, at each
 * earlier schema version, already current, foreign, newer, damaged, unopenable, or failing
 * part-way through a migration. Setup goes through raw_connection and run, which open files
 * directly rather than through open_database, so a file can be left at any version.
 * write_file_at_version replays schema::steps on such a connection and seeds rows right after step
 * 1, so later steps have data to migrate. Results are read back with dump_query, whose rows join
 * columns with '|', quote text and spell NULL out. Each test works in its own ScratchFolder, and
 * refusals are checked byte for byte against the file as written, along with the absence of a
 * leftover journal.
 */
#include "db/open_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "db/schema.h"
#include "support/database_dump.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

using testing::dump_query;
using testing::read_file;

// Read-write, create-if-missing and extended result codes; connections opened this way run no
// migration, which is what lets the tests leave files at old or foreign versions.
constexpr int kRawFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;

Connection raw_connection(const std::string& path) {
  auto db = Connection::open(path, kRawFlags);
  // A throw here fails the current test with the engine's message instead of letting it continue
  // on a file that never opened.
  if (!db.ok()) throw std::runtime_error(db.error());
  return std::move(db).value();
}

void run(Connection& db, std::string_view sql) {
  const Status status = db.execute_batch(sql);
  // The failing SQL is appended so a setup error names the statement that broke.
  if (!status.ok()) throw std::runtime_error(status.error() + " in: " + std::string(sql));
}

// A file as an earlier release left it: the steps up to `version`, with two apartments (adult
// capacities 1 and 4) and one reservation.
void write_file_at_version(const std::string& path, int version) {
  Connection db = raw_connection(path);
  // Versions count from 1 while steps is indexed from 0: version 3 runs steps[0], steps[1] and
  // steps[2], and version 0 would run nothing.
  for (int step = 1; step <= version; ++step) {
    run(db, schema::steps[static_cast<std::size_t>(step - 1)]);
    // Rows go in right after step 1, which must already have created apartments and bookings, so
    // every later step migrates existing data; the migration test checks what those steps make of
    // these rows.
    if (step == 1) {
      run(db,
          "INSERT INTO apartments(id,name,adults,children,color) VALUES(1,'Studio',1,0,'sage'),"
          "(2,'Garden',4,2,'blue');"
          "INSERT INTO bookings(id,apartment_id,guest,arrival,departure,adults,children,"
          "total_cents,deposit_cents) VALUES(1,2,'Ana','2024-07-01','2024-07-05',2,0,40000,12000);");
    }
  }
}

std::vector<std::string> table_names(Connection& db) {
  // dump_query quotes text, so each name comes back as 'name', and kCurrentTables is written the
  // same way.
  return dump_query(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
}

std::vector<std::string> column_names(Connection& db, const std::string& table) {
  // cid is the declaration position, so the result follows column order and back() is the last
  // column.
  return dump_query(db, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid");
}

// Nine tables in the same order ORDER BY name gives, quoted as dump_query returns them;
// schema_migrations is among them.
const std::vector<std::string> kCurrentTables = {
    "'apartment_defaults'", "'apartment_rates'",    "'apartments'",
    "'assistant_operations'", "'assistant_requests'", "'bookings'",
    "'pricing_periods'",    "'pricing_settings'",   "'schema_migrations'"};

// Checks a current file that holds no user data: user_version 5, one schema_migrations row per
// step, the single pricing_settings row, and empty apartments and bookings.
void expect_fresh_current_database(Connection& db) {
  EXPECT_EQ(dump_query(db, "PRAGMA user_version"), std::vector<std::string>{"5"});
  EXPECT_EQ(dump_query(db, "SELECT version FROM schema_migrations ORDER BY version"),
            (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(dump_query(db, "SELECT * FROM pricing_settings"), std::vector<std::string>{"1|3000"});
  EXPECT_EQ(dump_query(db, "SELECT count(*) FROM apartments"), std::vector<std::string>{"0"});
  EXPECT_EQ(dump_query(db, "SELECT count(*) FROM bookings"), std::vector<std::string>{"0"});
  EXPECT_EQ(table_names(db), kCurrentTables);  // no document tables
}

// A path that does not exist and a zero-byte file must both end up as the same fresh current
// database with the connection settings applied.
TEST(OpenDatabase, CreatesAFreshDatabaseForAMissingOrEmptyFile) {
  testing::ScratchFolder dir;
  const std::string missing = (dir / "keyfold.sqlite").string();
  const std::string empty = (dir / "empty.sqlite").string();
  // Constructing and dropping the stream creates the file with no bytes.
  std::ofstream{empty};
  ASSERT_EQ(std::filesystem::file_size(empty), 0u);

  for (const std::string& path : {missing, empty}) {
    SCOPED_TRACE(path);
    auto db = open_database(path);
    ASSERT_TRUE(db.ok()) << db.error();
    expect_fresh_current_database(*db);
    EXPECT_EQ(dump_query(*db, "PRAGMA foreign_keys"), std::vector<std::string>{"1"});
    EXPECT_EQ(dump_query(*db, "PRAGMA synchronous"), std::vector<std::string>{"2"});  // FULL
    // Rollback-journal mode is what makes a '-journal' file the sign of an unfinished write, which
    // the refusal and full-disk tests check for.
    EXPECT_EQ(dump_query(*db, "PRAGMA journal_mode"), std::vector<std::string>{"'delete'"});
    // Milliseconds a connection waits on another connection's lock before reporting busy.
    EXPECT_EQ(dump_query(*db, "PRAGMA busy_timeout"), std::vector<std::string>{"5000"});
  }
}

TEST(OpenDatabase, MigratesEveryEarlierVersionStepByStep) {
  // Every earlier version, including 5, the current one, each in a separate folder so no file is
  // reused across versions.
  for (int version = 1; version <= 5; ++version) {
    SCOPED_TRACE("from version " + std::to_string(version));
    testing::ScratchFolder dir;
    const std::string path = (dir / "keyfold.sqlite").string();
    write_file_at_version(path, version);

    auto db = open_database(path);
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_EQ(dump_query(*db, "PRAGMA user_version"), std::vector<std::string>{"5"});
    EXPECT_EQ(dump_query(*db, "SELECT version FROM schema_migrations ORDER BY version"),
              (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(table_names(*db), kCurrentTables);
    // 21 columns with pricing_snapshot last, whichever version the file started from.
    EXPECT_EQ(column_names(*db, "bookings").back(), "'pricing_snapshot'");
    EXPECT_EQ(column_names(*db, "bookings").size(), 21u);
    // The booking inserted after step 1 comes through the later steps with a NULL saved quote.
    if (version == 1) {
      EXPECT_EQ(dump_query(*db, "SELECT id, pricing_snapshot FROM bookings"),
                std::vector<std::string>{"1|NULL"});
    }
    // Studio has capacity 1, so min(1, 2) gives 1 default adult; Garden has 4, so min(4, 2) gives
    // 2; the columns are apartment_id, adults, children.
    if (version <= 3) {
      // Defaults seeded for the apartments present: min(capacity, 2) adults, no children.
      EXPECT_EQ(dump_query(*db, "SELECT * FROM apartment_defaults ORDER BY apartment_id"),
                (std::vector<std::string>{"1|1|0", "2|2|0"}));
    }
    EXPECT_EQ(dump_query(*db, "SELECT * FROM pricing_settings"),
              std::vector<std::string>{"1|3000"});
    // The seeded reservation survives every path with its guest intact.
    EXPECT_EQ(dump_query(*db, "SELECT id, guest FROM bookings"),
              std::vector<std::string>{"1|'Ana'"});
  }
}

// Each case writes a file that open_database must refuse, then checks the refusal message, the
// file's bytes and that no journal is left behind.
TEST(OpenDatabase, RefusedFilesKeepEveryByte) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"version 6",
       [](const std::string& path) {
         // Version 6 is past the newest step, so the file counts as written by a newer release.
         write_file_at_version(path, 5);
         Connection db = raw_connection(path);
         run(db, "PRAGMA user_version=6;");
       },
       std::string(newer_database_message)},
      {"version -1",
       [](const std::string& path) {
         write_file_at_version(path, 2);
         Connection db = raw_connection(path);
         // A negative user_version is refused with the same message as a newer one.
         run(db, "PRAGMA user_version=-1;");
       },
       std::string(newer_database_message)},
      {"foreign table at version 0",
       [](const std::string& path) {
         Connection db = raw_connection(path);
         // A table the schema does not know, with user_version still 0, keeps the file from being
         // taken as an empty one.
         run(db, "CREATE TABLE guests(name TEXT); INSERT INTO guests VALUES('someone');");
       },
       std::string(unrecognized_schema_message)},
      {"foreign table whose name only looks like SQLite's",
       [](const std::string& path) {
         Connection db = raw_connection(path);
         // Only the engine's own tables may be present for a file to count as empty; a table whose
         // name resembles one still makes the schema unrecognized.
         run(db, "CREATE TABLE SQLiteData(v); INSERT INTO SQLiteData VALUES(1);");
       },
       std::string(unrecognized_schema_message)},
      {"garbage",
       [](const std::string& path) { std::ofstream(path) << std::string(3000, 'k'); },
       "file is not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchFolder dir;
    const std::string path = (dir / "keyfold.sqlite").string();
    c.write(path);
    const std::string before = read_file(path);
    // An empty file would be treated as new, so each case must have written something.
    ASSERT_FALSE(before.empty());

    auto db = open_database(path);
    ASSERT_FALSE(db.ok());
    EXPECT_EQ(db.error(), c.message);
    EXPECT_EQ(read_file(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
  }
}

// The engine creates sqlite_sequence for AUTOINCREMENT and keeps it after the table that needed it
// is dropped; a file holding only that table is treated like an empty one.
TEST(OpenDatabase, AFileWithOnlySqlitesOwnTablesGetsTheBaseSchema) {
  testing::ScratchFolder dir;
  const std::string path = (dir / "keyfold.sqlite").string();
  {
    Connection db = raw_connection(path);
    run(db, "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT); INSERT INTO t VALUES(NULL);"
            "DROP TABLE t;");
    ASSERT_EQ(table_names(db), std::vector<std::string>{"'sqlite_sequence'"});
  }
  auto db = open_database(path);
  ASSERT_TRUE(db.ok()) << db.error();
  EXPECT_EQ(dump_query(*db, "PRAGMA user_version"), std::vector<std::string>{"5"});
}

TEST(OpenDatabase, OpeningACurrentFileAgainChangesNothing) {
  testing::ScratchFolder dir;
  const std::string path = (dir / "keyfold.sqlite").string();
  { ASSERT_TRUE(open_database(path).ok()); }
  const std::string before = read_file(path);
  {
    auto again = open_database(path);
    ASSERT_TRUE(again.ok()) << again.error();
    expect_fresh_current_database(*again);
  }
  // Unchanged bytes show that opening a current file runs no step and writes nothing at all.
  EXPECT_EQ(read_file(path), before);
}

// Steps commit one at a time: step 2 stays applied, step 3 fails on a table that is already there,
// and its work is undone.
TEST(OpenDatabase, AFailedStepIsRolledBackAndEarlierStepsStay) {
  testing::ScratchFolder dir;
  const std::string path = (dir / "keyfold.sqlite").string();
  write_file_at_version(path, 1);
  {
    // A table that step 3 creates is already there, so step 3 cannot run.
    Connection db = raw_connection(path);
    run(db, "CREATE TABLE assistant_requests(x);");
  }
  auto db = open_database(path);
  ASSERT_FALSE(db.ok());
  // The engine's message is returned as is, without the SQL text.
  EXPECT_EQ(db.error(), "table assistant_requests already exists");

  Connection after = raw_connection(path);
  EXPECT_EQ(dump_query(after, "PRAGMA user_version"), std::vector<std::string>{"2"});
  EXPECT_EQ(dump_query(after, "SELECT version FROM schema_migrations ORDER BY version"),
            (std::vector<std::string>{"1", "2"}));
  // pricing_settings is absent, so nothing from step 3 onward is left in the file.
  EXPECT_EQ(dump_query(after, "SELECT count(*) FROM sqlite_master WHERE name='pricing_settings'"),
            std::vector<std::string>{"0"});
}

TEST(OpenDatabase, AFullDiskDuringAStepLeavesTheFileAsItWas) {
  testing::ScratchFolder dir;
  const std::string path = (dir / "keyfold.sqlite").string();
  write_file_at_version(path, 1);
  const std::string before = read_file(path);

  // The file may not grow: step 2 needs new pages for its tables.
  const std::string answer = testing::run_with_file_size_limit(before.size(), [&] {
    auto db = open_database(path);
    // Success becomes a text too, so either outcome can be compared as one string.
    return db.ok() ? std::string("opened") : db.error();
  });
  EXPECT_EQ(answer, "disk I/O error");  // the engine's text for a write past the limit
  // The failed step leaves the file at its old bytes, and no journal remains.
  EXPECT_EQ(read_file(path), before);
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

// A path under a missing folder and a folder itself both fail at open, with the engine's text.
TEST(OpenDatabase, APathTheEngineCannotOpenGivesItsText) {
  testing::ScratchFolder dir;
  auto in_missing_folder = open_database((dir / "absent/keyfold.sqlite").string());
  ASSERT_FALSE(in_missing_folder.ok());
  EXPECT_EQ(in_missing_folder.error(), "unable to open database file");
  auto folder = open_database(dir.path().string());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "unable to open database file");
}

// Cases run in order on one connection, so rows accepted by earlier cases are in place for later
// ones: booking 5 is inserted cancelled before the update that reactivates it, and booking 4
// exists before it is moved.
TEST(OpenDatabase, ForeignKeysAndOverlapTriggersAreInForce) {
  testing::ScratchFolder dir;
  auto opened = open_database((dir / "keyfold.sqlite").string());
  ASSERT_TRUE(opened.ok()) << opened.error();
  Connection& db = *opened;
  // One apartment, a period with a rate for it, and a live four-night booking for the cases to run
  // against.
  run(db,
      "INSERT INTO apartments(id,name,adults,children,color) VALUES(1,'Studio',2,0,'sage');"
      "INSERT INTO pricing_periods(id,name,start_day,end_day) VALUES(1,'Summer','06-01','08-31');"
      "INSERT INTO apartment_rates VALUES(1,1,9000);"
      "INSERT INTO bookings(id,apartment_id,guest,arrival,departure,adults,children,total_cents,"
      "deposit_cents) VALUES(1,1,'Ana','2024-07-01','2024-07-05',2,0,0,0);");

  const std::string insert_booking =
      "INSERT INTO bookings(id,apartment_id,guest,arrival,departure,adults,children,total_cents,"
      "deposit_cents,cancelled) VALUES";
  struct Case {
    const char* what;
    std::string sql;
    const char* message;  // nullptr: accepted
  };
  // Stays are half-open: one that departs on the day another arrives, or arrives on the day it
  // departs, does not overlap, and cancelled rows are ignored until they become live again.
  const Case cases[] = {
      {"rate for a missing apartment", "INSERT INTO apartment_rates VALUES(9,1,100);",
       "FOREIGN KEY constraint failed"},
      {"deleting an apartment that has bookings", "DELETE FROM apartments WHERE id=1;",
       "FOREIGN KEY constraint failed"},
      {"overlapping live booking", insert_booking + "(2,1,'Bo','2024-07-04','2024-07-06',1,0,0,0,0);",
       "These dates overlap another booking."},
      {"departing on the day the other arrives",
       insert_booking + "(3,1,'Cy','2024-06-28','2024-07-01',1,0,0,0,0);", nullptr},
      {"arriving on the day the other departs",
       insert_booking + "(4,1,'Di','2024-07-05','2024-07-07',1,0,0,0,0);", nullptr},
      {"cancelled booking over the same dates",
       insert_booking + "(5,1,'Ed','2024-07-02','2024-07-03',1,0,0,0,1);", nullptr},
      {"cancelled booking made live again", "UPDATE bookings SET cancelled=0 WHERE id=5;",
       "These dates overlap another booking."},
      {"a live booking's own row does not collide with itself",
       "UPDATE bookings SET deposit_paid=1 WHERE id=1;", nullptr},
      {"moving a live booking onto another", "UPDATE bookings SET arrival='2024-07-04', "
                                             "departure='2024-07-06' WHERE id=4;",
       "These dates overlap another booking."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Status status = db.execute_batch(c.sql);
    if (c.message == nullptr) {
      EXPECT_TRUE(status.ok()) << status.error();
    } else {
      // ASSERT ends the loop, so a wrongly accepted change cannot shift the later cases.
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.error(), c.message);
    }
  }

  // Removing the period takes its rate with it, so the apartment_rates count drops from one to
  // zero.
  run(db, "DELETE FROM pricing_periods WHERE id=1;");
  EXPECT_EQ(dump_query(db, "SELECT count(*) FROM apartment_rates"), std::vector<std::string>{"0"});
}

// document_tables_batch must equal the three document-table statements joined by a newline and a
// space, at a fixed total length.
TEST(Schema, TheDocumentTableBatchIsTheThreeStatementsJoined) {
  const std::string_view batch = schema::document_tables_batch();
  EXPECT_EQ(batch.size(), 551u);
  EXPECT_EQ(std::string(batch), std::string(schema::create_document_settings_table) + "\n " +
                                    std::string(schema::create_issued_documents_table) + "\n " +
                                    std::string(schema::create_voucher_revisions_table));
  // Every migration step must end in a newline.
  for (std::string_view step : schema::steps) {
    EXPECT_EQ(step.back(), '\n');
  }
}

}  // namespace
}  // namespace keyfold
