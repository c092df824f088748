/*
 * Exercises the SQLite wrapper. Connection opens a database, runs batches and single-value
 * queries. Statement binds parameters, steps through rows and reads typed columns. write_blob_cell
 * overwrites a stored blob, and Transaction and Savepoint undo their work unless they are
 * committed or released. Most tests use an in-memory database; those that need two connections to
 * one file use a ScratchFolder. Messages are compared in full, both the wrapper's own and the
 * engine's text passed through.
 */
#include "common/sqlite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

// Read-write with creation, no mutex on the connection, and extended result codes. Every file
// connection in these tests opens with these flags.
constexpr int kFileFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                           SQLITE_OPEN_EXRESCODE;

// Throws instead of asserting so that it can return a value. gtest reports an uncaught exception
// as a failure of the test.
Connection memory_database() {
  auto connection = Connection::open_in_memory();
  if (!connection.ok()) throw std::runtime_error(connection.error());
  return std::move(connection).value();
}

Connection file_database(const std::string& path) {
  auto connection = Connection::open(path, kFileFlags);
  if (!connection.ok()) throw std::runtime_error(connection.error());
  return std::move(connection).value();
}

// The table name is pasted into the SQL, so callers pass only fixed names.
std::int64_t count_rows(Connection& db, const std::string& table) {
  auto count = db.query_single_i64("SELECT count(*) FROM " + table);
  if (!count.ok()) throw std::runtime_error(count.error());
  return *count;
}

TEST(SqliteStatement, TextAndBlobsKeepEveryByte) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t(v);").ok());

  const std::string with_nul("before\0after", 12);
  std::vector<std::uint8_t> all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<std::uint8_t>(b));

  // ?1 sets each rowid explicitly so that the select can read the rows back in insertion order.
  // The same prepared insert is rebound and executed four times.
  auto insert = db.prepare("INSERT INTO t(rowid, v) VALUES(?1, ?2)");
  ASSERT_TRUE(insert.ok());
  ASSERT_TRUE(insert->bind_i64(1, 1).ok());
  ASSERT_TRUE(insert->bind_text(2, with_nul).ok());
  ASSERT_TRUE(insert->execute().ok());
  ASSERT_TRUE(insert->bind_i64(1, 2).ok());
  ASSERT_TRUE(insert->bind_text(2, std::string_view()).ok());
  ASSERT_TRUE(insert->execute().ok());
  ASSERT_TRUE(insert->bind_i64(1, 3).ok());
  ASSERT_TRUE(insert->bind_blob(2, all_bytes).ok());
  ASSERT_TRUE(insert->execute().ok());
  ASSERT_TRUE(insert->bind_i64(1, 4).ok());
  ASSERT_TRUE(insert->bind_blob(2, std::span<const std::uint8_t>()).ok());
  ASSERT_TRUE(insert->execute().ok());
  // The rowid comes from the explicit 4, and changes counts only the single row of the last
  // insert.
  EXPECT_EQ(db.last_insert_rowid(), 4);
  EXPECT_EQ(db.changes(), 1);

  // The length of each value cast to a blob counts bytes, so the text holding a NUL must report
  // all 12 of them.
  auto select = db.prepare("SELECT v, typeof(v), length(CAST(v AS BLOB)) FROM t ORDER BY rowid");
  ASSERT_TRUE(select.ok());
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_EQ(*select->column_text(0), with_nul);
  EXPECT_EQ(*select->column_i64(2), 12);
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_EQ(*select->column_text(1), "text");  // an empty text is no NULL
  EXPECT_EQ(*select->column_text(0), "");
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_EQ(*select->column_blob(0), all_bytes);
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_EQ(*select->column_text(1), "blob");  // an empty blob is no NULL
  EXPECT_TRUE(select->column_blob(0)->empty());
  // step answers false once the rows are used up, instead of failing.
  EXPECT_FALSE(*select->step());
}

// The view points at the row's own bytes, so the test copies it into a vector before the next
// step. NULL gives nullopt, and a text value is an error instead of being converted.
TEST(SqliteStatement, ABlobViewSeesTheBytesInPlace) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t(v); INSERT INTO t VALUES(x'00ff10'), (x''), (NULL), ('text');").ok());
  auto select = db.prepare("SELECT v FROM t ORDER BY rowid");
  ASSERT_TRUE(select.ok());
  ASSERT_TRUE(select->step_row().ok());
  const auto bytes = select->column_optional_blob_view(0);
  ASSERT_TRUE(bytes.ok() && bytes->has_value());
  EXPECT_EQ(std::vector<std::uint8_t>((*bytes)->begin(), (*bytes)->end()), (std::vector<std::uint8_t>{0x00, 0xff, 0x10}));
  ASSERT_TRUE(select->step_row().ok());
  const auto empty = select->column_optional_blob_view(0);
  ASSERT_TRUE(empty.ok() && empty->has_value());
  EXPECT_TRUE((*empty)->empty());  // an empty blob is no NULL
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_EQ(*select->column_optional_blob_view(0), std::nullopt);
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_FALSE(select->column_optional_blob_view(0).ok());  // a text is no blob
}

// The rows start as zeroblobs of the final size because write_blob_cell writes into an existing
// blob without changing its length. A size mismatch, a missing rowid and a missing column each
// fail. The select afterwards shows that the names and the earlier writes were left alone.
TEST(SqliteBlobCell, WritesACellGivenItsSizeAndNothingElse) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, v BLOB);"
                               "INSERT INTO t VALUES(1, 'a', zeroblob(5)), (2, 'b', zeroblob(0));")
                  .ok());
  const std::vector<std::uint8_t> five = {1, 2, 3, 4, 5};
  ASSERT_TRUE(write_blob_cell(db, {"t", "v", 1}, five).ok());
  ASSERT_TRUE(write_blob_cell(db, {"t", "v", 2}, std::span<const std::uint8_t>()).ok());

  // A size other than the cell's, a row or column that is not there: refused, nothing written.
  EXPECT_EQ(write_blob_cell(db, {"t", "v", 1}, std::vector<std::uint8_t>{9, 9}).error(),
            "The stored value does not have the expected size.");
  EXPECT_EQ(write_blob_cell(db, {"t", "v", 3}, five).error(), "no such rowid: 3");
  EXPECT_EQ(write_blob_cell(db, {"t", "missing", 1}, five).error(), "no such column: \"missing\"");

  auto select = db.prepare("SELECT name, v FROM t ORDER BY id");
  ASSERT_TRUE(select.ok());
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_EQ(*select->column_text(0), "a");
  EXPECT_EQ(*select->column_blob(1), five);
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_EQ(*select->column_text(0), "b");
  EXPECT_TRUE(select->column_blob(1)->empty());
}

// bind_all picks the binding from each argument's type. An int64 and a bool bind as integers, a
// string and a string_view as text, nullopt and an empty optional as NULL, a filled optional as
// its value, and a byte vector and a Blob as blobs.
TEST(SqliteStatement, BindAllBindsEachValueByItsType) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t(a, b, c, d, e, f, g, h, i);").ok());
  auto insert = db.prepare("INSERT INTO t VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)");
  ASSERT_TRUE(insert.ok());
  const std::string with_nul("x\0y", 3);
  const std::vector<std::uint8_t> bytes = {0, 255};
  const std::optional<std::int64_t> none;
  const std::optional<std::string> text = "t";
  ASSERT_TRUE(insert->bind_all(std::int64_t{-7}, true, with_nul, std::string_view(), std::nullopt, none,
                               text, bytes, Blob(std::string_view("pdf")))
                  .ok());
  ASSERT_TRUE(insert->execute().ok());

  auto select = db.prepare(
      "SELECT a, b, c, d, typeof(d), typeof(e), typeof(f), g, h, typeof(i), CAST(i AS TEXT) FROM t");
  ASSERT_TRUE(select.ok());
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_EQ(*select->column_i64(0), -7);
  EXPECT_EQ(*select->column_i64(1), 1);  // a flag is stored as 1 or 0
  EXPECT_EQ(*select->column_text(2), with_nul);
  EXPECT_EQ(*select->column_text(4), "text");  // an empty text is no NULL
  EXPECT_EQ(*select->column_text(5), "null");
  EXPECT_EQ(*select->column_text(6), "null");
  EXPECT_EQ(*select->column_text(7), "t");
  EXPECT_EQ(*select->column_blob(8), bytes);
  EXPECT_EQ(*select->column_text(9), "blob");  // Blob keeps text bytes out of the text class
  EXPECT_EQ(*select->column_text(10), "pdf");
}

// The argument count must equal the statement's parameter count; a mismatch fails with both counts
// in the message.
TEST(SqliteStatement, BindAllNeedsOneValuePerParameterAndRebindsMidIteration) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t(v); INSERT INTO t VALUES(1),(2),(3);").ok());
  auto select = db.prepare("SELECT v FROM t WHERE v >= ?1 AND v <= ?2 ORDER BY v");
  ASSERT_TRUE(select.ok());

  auto too_few = select->bind_all(1);
  ASSERT_FALSE(too_few.ok());
  EXPECT_EQ(too_few.error(), "The statement takes 2 parameters but 1 values were given.");
  auto too_many = select->bind_all(1, 3, 5);
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.error(), "The statement takes 2 parameters but 3 values were given.");

  // Under the bounds 1 to 3 the first row is 1. After the rebind to 2 to 2, the statement starts
  // again, yields only 2 and then ends.
  ASSERT_TRUE(select->bind_all(1, 3).ok());
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_EQ(*select->column_i64(0), 1);
  ASSERT_TRUE(select->bind_all(2, 2).ok());  // mid-iteration: resets first
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_EQ(*select->column_i64(0), 2);
  EXPECT_FALSE(*select->step());
}

// Each typed getter checks the stored class and names the column index, its alias and the class it
// found. The optional getters accept NULL but no other wrong class. A column index past the row
// and a read after the last step both get the not-available message.
TEST(SqliteStatement, TypedColumnsCheckTheStorageClass) {
  Connection db = memory_database();
  auto row = db.prepare("SELECT 7 AS n, 'seven' AS t, x'07' AS b, NULL AS z, 7.5 AS r");
  ASSERT_TRUE(row.ok());
  ASSERT_TRUE(row->step_row().ok());

  EXPECT_EQ(*row->column_i64(0), 7);
  EXPECT_EQ(**row->column_optional_i64(0), 7);
  EXPECT_FALSE(row->column_optional_i64(3)->has_value());
  EXPECT_EQ(*row->column_text(1), "seven");
  EXPECT_FALSE(row->column_optional_text(3)->has_value());
  EXPECT_EQ(*row->column_blob(2), std::vector<std::uint8_t>{7});
  EXPECT_FALSE(row->column_optional_blob(3)->has_value());
  EXPECT_EQ(*row->column_f64(4), 7.5);
  EXPECT_EQ(row->column_type(3), SQLITE_NULL);

  // Gives a fixed marker for a success, so a getter that succeeds where it should fail shows up as
  // a mismatch instead of calling error() on it.
  const auto error_of = [](const auto& result) {
    return result.ok() ? std::string("(no error)") : result.error();
  };
  const std::pair<std::string, const char*> cases[] = {
      {error_of(row->column_i64(1)), "Column 1 (t) holds text where an integer was expected."},
      {error_of(row->column_i64(3)), "Column 3 (z) holds null where an integer was expected."},
      {error_of(row->column_optional_i64(4)),
       "Column 4 (r) holds a real number where an integer or null was expected."},
      {error_of(row->column_text(0)), "Column 0 (n) holds an integer where text was expected."},
      {error_of(row->column_optional_text(2)),
       "Column 2 (b) holds a blob where text or null was expected."},
      {error_of(row->column_blob(1)), "Column 1 (t) holds text where a blob was expected."},
      {error_of(row->column_f64(0)), "Column 0 (n) holds an integer where a real number was expected."},
      {error_of(row->column_i64(5)), "Column 5 is not available in the current row."},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);

  EXPECT_FALSE(*row->step());
  auto after_end = row->column_i64(0);
  ASSERT_FALSE(after_end.ok());
  EXPECT_EQ(after_end.error(), "Column 0 is not available in the current row.");
}

// The text getters run check_utf8 on the stored bytes and pass its message on, and the optional
// getter gives the very same message.
TEST(SqliteStatement, StoredTextThatIsNotUtf8FailsWithTheUtf8Check) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t(v TEXT); INSERT INTO t VALUES(CAST(x'41ff42' AS TEXT));").ok());
  auto select = db.prepare("SELECT v FROM t");
  ASSERT_TRUE(select.ok());
  ASSERT_TRUE(select->step_row().ok());
  auto text = select->column_text(0);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), check_utf8(std::string("A\xff" "B")).error());
  auto optional_text = select->column_optional_text(0);
  ASSERT_FALSE(optional_text.ok());
  EXPECT_EQ(optional_text.error(), text.error());
}

// The no-rows message comes from the wrapper. step_row gives it when a query has no row, and
// query_single_i64 gives the same text.
TEST(SqliteStatement, NoRowAnswersQueryReturnedNoRows) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t(v);").ok());
  auto select = db.prepare("SELECT v FROM t WHERE v = ?1");
  ASSERT_TRUE(select.ok());
  ASSERT_TRUE(select->bind_i64(1, 1).ok());
  auto status = select->step_row();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Query returned no rows");
  auto single = db.query_single_i64("SELECT v FROM t");
  ASSERT_FALSE(single.ok());
  EXPECT_EQ(single.error(), "Query returned no rows");
}

// The rebind while a row is pending resets the statement, so the query runs again from the new
// bound. Starting at 3 yields 3 and then the end, not the 2 that would have come next.
TEST(SqliteStatement, RebindingAfterARowStartsOver) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t(v); INSERT INTO t VALUES(1),(2),(3);").ok());
  auto select = db.prepare("SELECT v FROM t WHERE v >= ?1 ORDER BY v");
  ASSERT_TRUE(select.ok());
  ASSERT_TRUE(select->bind_i64(1, 1).ok());
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_EQ(*select->column_i64(0), 1);
  ASSERT_TRUE(select->bind_i64(1, 3).ok());  // mid-iteration: resets first
  ASSERT_TRUE(select->step_row().ok());
  EXPECT_EQ(*select->column_i64(0), 3);
  EXPECT_FALSE(*select->step());
}

// The engine's own message is passed through. A failed execute leaves the statement ready to be
// bound and run again. A parameter index past the statement's count fails when it is bound. A
// batch runs one statement at a time and stops at the first failure, keeping what ran before it:
// the earlier 5 and the batch's 1 make two rows. SQL that holds only a comment is refused by
// prepare.
TEST(SqliteStatement, EngineFailuresCarryTheEngineText) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t(v INTEGER NOT NULL);").ok());

  auto bad_sql = db.prepare("SELEC 1");
  ASSERT_FALSE(bad_sql.ok());
  EXPECT_EQ(bad_sql.error(), "near \"SELEC\": syntax error");

  auto insert = db.prepare("INSERT INTO t VALUES(?1)");
  ASSERT_TRUE(insert.ok());
  ASSERT_TRUE(insert->bind_null(1).ok());
  auto refused = insert->execute();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "NOT NULL constraint failed: t.v");
  // The statement was reset and can be used again.
  ASSERT_TRUE(insert->bind_i64(1, 5).ok());
  EXPECT_TRUE(insert->execute().ok());

  auto out_of_range = insert->bind_i64(2, 1);
  ASSERT_FALSE(out_of_range.ok());
  EXPECT_EQ(out_of_range.error(), "column index out of range");

  auto batch = db.execute_batch("INSERT INTO t VALUES(1);\n-- a comment\nINSERT INTO t VALUES(NULL);\nINSERT INTO t VALUES(3);\n");
  ASSERT_FALSE(batch.ok());
  EXPECT_EQ(batch.error(), "NOT NULL constraint failed: t.v");
  EXPECT_EQ(count_rows(db, "t"), 2);  // the batch stops at the first failure

  auto empty = db.prepare("  -- nothing\n");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "The SQL text holds no statement.");
}

// A missing parent folder is refused by the engine. A path with a NUL byte is refused with the
// wrapper's message and creates no file under the part before the NUL. A file of non-database
// bytes opens without error and fails only at the first read.
TEST(SqliteConnection, OpeningFailuresAreReported) {
  testing::ScratchFolder dir;
  auto missing_folder = Connection::open((dir / "absent/db.sqlite").string(), kFileFlags);
  ASSERT_FALSE(missing_folder.ok());
  EXPECT_EQ(missing_folder.error(), "unable to open database file");

  auto with_nul = Connection::open((dir / "db").string() + std::string("\0x", 2), kFileFlags);
  ASSERT_FALSE(with_nul.ok());
  EXPECT_EQ(with_nul.error(), "The database path contains a NUL byte and cannot be opened.");
  EXPECT_FALSE(std::filesystem::exists((dir / "db").string()));

  const std::string garbage = (dir / "garbage.sqlite").string();
  std::ofstream(garbage) << std::string(4096, 'x');
  Connection opened = file_database(garbage);  // the engine reads the file lazily
  auto read = opened.query_single_i64("PRAGMA user_version");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "file is not a database");
}

// With its busy timeout set, the second connection waits and then gets "database is locked", both
// when it begins an immediate transaction and on a plain insert. Once the first connection
// commits, the second can begin.
TEST(SqliteConnection, ASecondWriterGetsTheBusyTextAfterTheTimeout) {
  testing::ScratchFolder dir;
  const std::string path = (dir / "db.sqlite").string();
  Connection first = file_database(path);
  Connection second = file_database(path);
  ASSERT_TRUE(first.execute_batch("CREATE TABLE t(v);").ok());
  ASSERT_TRUE(second.set_busy_timeout(50).ok());

  auto holding = Transaction::begin_immediate(first);
  ASSERT_TRUE(holding.ok());
  auto waiting = Transaction::begin_immediate(second);
  ASSERT_FALSE(waiting.ok());
  EXPECT_EQ(waiting.error(), "database is locked");
  auto write = second.execute_batch("INSERT INTO t VALUES(1);");
  ASSERT_FALSE(write.ok());
  EXPECT_EQ(write.error(), "database is locked");
  ASSERT_TRUE(holding->commit().ok());
  EXPECT_TRUE(Transaction::begin_immediate(second).ok());
}

// A Transaction dropped without commit rolls back and puts the connection back in autocommit. A
// deferred transaction commits its row the same way.
TEST(SqliteTransaction, RollsBackUnlessCommitted) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t(v);").ok());
  {
    auto transaction = Transaction::begin_immediate(db);
    ASSERT_TRUE(transaction.ok());
    ASSERT_TRUE(db.execute_batch("INSERT INTO t VALUES(1);").ok());
  }
  EXPECT_EQ(count_rows(db, "t"), 0);
  EXPECT_TRUE(db.in_autocommit());
  {
    auto transaction = Transaction::begin_deferred(db);
    ASSERT_TRUE(transaction.ok());
    ASSERT_TRUE(db.execute_batch("INSERT INTO t VALUES(1);").ok());
    ASSERT_TRUE(transaction->commit().ok());
  }
  EXPECT_EQ(count_rows(db, "t"), 1);
}

// The deferred foreign key is checked only at commit. The orphan child row is therefore inserted
// without error, and the commit fails and rolls back, leaving autocommit on and no child row.
TEST(SqliteTransaction, AFailedCommitRollsBackAndAnswersTheCommitText) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch(
                    "PRAGMA foreign_keys=ON;"
                    "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
                    "CREATE TABLE child(parent_id INTEGER REFERENCES parent(id) "
                    "DEFERRABLE INITIALLY DEFERRED);")
                  .ok());
  auto transaction = Transaction::begin_immediate(db);
  ASSERT_TRUE(transaction.ok());
  ASSERT_TRUE(db.execute_batch("INSERT INTO child VALUES(42);").ok());
  auto committed = transaction->commit();
  ASSERT_FALSE(committed.ok());
  EXPECT_EQ(committed.error(), "FOREIGN KEY constraint failed");
  EXPECT_TRUE(db.in_autocommit());
  EXPECT_EQ(count_rows(db, "child"), 0);
}

// An outermost savepoint undoes its work when dropped. Inside a transaction, a dropped savepoint
// undoes only its own insert, and a released one keeps its insert. So 1 and 3 remain: two rows
// that sum to 4. The same name is reused once each savepoint is finished.
TEST(SqliteSavepoint, UndoesItsWorkUnlessReleasedAndNestsInATransaction) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t(v);").ok());
  {
    auto savepoint = Savepoint::begin(db, "store_row");
    ASSERT_TRUE(savepoint.ok());
    ASSERT_TRUE(db.execute_batch("INSERT INTO t VALUES(1);").ok());
  }
  EXPECT_EQ(count_rows(db, "t"), 0);
  EXPECT_TRUE(db.in_autocommit());

  auto transaction = Transaction::begin_immediate(db);
  ASSERT_TRUE(transaction.ok());
  ASSERT_TRUE(db.execute_batch("INSERT INTO t VALUES(1);").ok());
  {
    auto undone = Savepoint::begin(db, "store_row");
    ASSERT_TRUE(undone.ok());
    ASSERT_TRUE(db.execute_batch("INSERT INTO t VALUES(2);").ok());
  }
  {
    auto kept = Savepoint::begin(db, "store_row");
    ASSERT_TRUE(kept.ok());
    ASSERT_TRUE(db.execute_batch("INSERT INTO t VALUES(3);").ok());
    ASSERT_TRUE(kept->release().ok());
  }
  EXPECT_FALSE(db.in_autocommit());  // the caller's transaction is still open
  ASSERT_TRUE(transaction->commit().ok());
  EXPECT_EQ(count_rows(db, "t"), 2);
  EXPECT_EQ(db.query_single_i64("SELECT sum(v) FROM t").value(), 4);

  // A name that is not a plain identifier is refused, and the message quotes it.
  auto bad_name = Savepoint::begin(db, "x; DROP TABLE t");
  ASSERT_FALSE(bad_name.ok());
  EXPECT_EQ(bad_name.error(), "The savepoint name \"x; DROP TABLE t\" is not a plain identifier.");
}

// The reader's pending row holds a shared lock. Releasing the outermost savepoint commits, and
// that commit cannot finish while the lock is held, so it fails after the writer's busy timeout.
// The failed release must still end the transaction: the writer is back in autocommit, neither
// connection sees the 2, and the writer can insert again.
TEST(SqliteSavepoint, AnOutermostSavepointThatCannotCommitLeavesNoTransactionOpen) {
  testing::ScratchFolder dir;
  const std::string path = (dir / "db.sqlite").string();
  Connection writer = file_database(path);
  Connection reader = file_database(path);
  ASSERT_TRUE(writer.execute_batch("CREATE TABLE t(v); INSERT INTO t VALUES(1);").ok());
  ASSERT_TRUE(writer.set_busy_timeout(20).ok());

  auto reading = reader.prepare("SELECT v FROM t");
  ASSERT_TRUE(reading.ok());
  ASSERT_TRUE(reading->step_row().ok());  // the reader now holds its shared lock
  {
    auto savepoint = Savepoint::begin(writer, "store_row");
    ASSERT_TRUE(savepoint.ok());
    ASSERT_TRUE(writer.execute_batch("INSERT INTO t VALUES(2);").ok());
    auto released = savepoint->release();
    ASSERT_FALSE(released.ok());
    EXPECT_EQ(released.error(), "database is locked");
  }
  EXPECT_TRUE(writer.in_autocommit());
  // Resetting ends the reader's statement, which gives up its shared lock before the counts are
  // taken.
  reading->reset();
  EXPECT_EQ(count_rows(reader, "t"), 1);
  EXPECT_EQ(count_rows(writer, "t"), 1);
  EXPECT_TRUE(writer.execute_batch("INSERT INTO t VALUES(3);").ok());
}

// Both move construction and move assignment must carry the open in-memory database, since its
// table is read through the moved-to connection.
TEST(SqliteConnection, MovingKeepsTheConnectionOpen) {
  Connection db = memory_database();
  ASSERT_TRUE(db.execute_batch("CREATE TABLE t(v); INSERT INTO t VALUES(1);").ok());
  Connection moved = std::move(db);
  EXPECT_EQ(count_rows(moved, "t"), 1);
  Connection other = memory_database();
  other = std::move(moved);
  EXPECT_EQ(count_rows(other, "t"), 1);
}

}  // namespace
}  // namespace keyfold
