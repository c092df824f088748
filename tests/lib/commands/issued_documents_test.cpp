/*
 * Tests the document_prepare, voucher_complete and document_complete commands against a real
 * SQLite file that a second connection also reads and writes, playing the assistant process.
 * document_prepare creates the issued_documents table when needed, keeps one row per booking and
 * kind, and answers the stored row as JSON text. voucher_complete replaces a voucher's snapshot
 * and PDF and archives the replaced version in voucher_revisions, while document_complete stores a
 * PDF only once. The tests fix the order of the checks (kind, snapshot, PDF, lock) and the error
 * texts passed through from SQLite and the JSON reader. They also check that a failed lock, commit
 * or write leaves the database exactly as it was.
 */
#include "lib/commands/issued_documents.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>
#include <string>
#include <vector>

#include "common/json.h"
#include "db/open_database.h"
#include "lib/host/database_state.h"
#include "lib/bridge/invoke_handler.h"
#include "lib/lib_support.h"
#include "support/database_dump.h"
#include "support/database_unchanged.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"
#include "support/store_fixture.h"

namespace keyfold {
namespace {

using testing::bytes_json;
using testing::dump_query;
using testing::error_of;
using testing::open_live_database;
using testing::ScratchFolder;
using testing::TestHost;
using testing::value_of;

// This is the error text of a DatabaseState::failed host, so an answer equal to it shows that the
// command got as far as taking the lock.
const std::string open_error =
    "Could not open local data: This database needs a newer version of Keyfold. No changes were made. Your "
    "existing files have been preserved.";

// Byte fields in replies are JSON arrays of numbers; each number is turned back into a char, so
// [37,80,68,70] becomes "%PDF" and can be compared with a string literal.
std::string bytes_text(const Json& array) {
  std::string text;
  for (const Json& value : array) text.push_back(static_cast<char>(value.get<int>()));
  return text;
}

// The desktop's state on a database file with six reservations, and a second connection to the
// same file, which plays the assistant process writing the same rows.
class IssuedDocuments : public ::testing::Test {
 protected:
  // Seeds one apartment and six bookings with ids 1 to 6 through a connection of its own, which is
  // released at the end of the constructor.
  IssuedDocuments() {
    Connection seed = open_live_database(path_);
    const Status seeded = seed.execute_batch(
        "INSERT INTO apartments(id,name,adults,children,color) VALUES(1,'Sea',4,2,'blue');"
        "INSERT INTO bookings(id,apartment_id,guest,arrival,departure,adults,children,total_cents,deposit_cents) "
        "VALUES(1,1,'Ana','2025-07-01','2025-07-03',2,0,10000,3000),(2,1,'Ben','2025-07-03','2025-07-05',2,0,10000,0),"
        "(3,1,'Cai','2025-07-05','2025-07-07',2,0,10000,0),(4,1,'Dan','2025-07-07','2025-07-09',2,0,10000,0),"
        "(5,1,'Eva','2025-07-09','2025-07-11',2,0,10000,0),(6,1,'Fay','2025-07-11','2025-07-13',2,0,10000,0);");
    // A failed seed throws, so the test stops before working on a half-filled database.
    if (!seeded) throw std::runtime_error(seeded.error());
  }

  Json prepare(std::int64_t booking, const std::string& kind, const std::string& snapshot) {
    return host_.call("document_prepare", {{"bookingId", booking}, {"kind", kind}, {"snapshot", snapshot}});
  }
  Json complete_voucher(std::int64_t id, const std::string& snapshot, std::string_view bytes) {
    return host_.call("voucher_complete", {{"id", id}, {"snapshot", snapshot}, {"bytes", bytes_json(bytes)}});
  }
  Json complete_document(std::int64_t id, std::string_view bytes) {
    return host_.call("document_complete", {{"id", id}, {"bytes", bytes_json(bytes)}});
  }
  // The prepared document as the page parses it.
  Json prepared(std::int64_t booking, const std::string& kind, const std::string& snapshot) {
    // document_prepare answers a JSON string whose text is itself JSON; an error reply is not a
    // string, and then an empty Json is returned.
    const Json text = value_of(prepare(booking, kind, snapshot));
    if (!text.is_string()) return Json();
    return parse_json(text.get<std::string>()).value();
  }
  // The rows are read through other_, a separate connection, so they show only what the desktop's
  // connection has committed.
  std::vector<std::string> rows(const std::string& sql) { return dump_query(other_, sql); }
  bool has_table(const std::string& name) {
    return !rows("SELECT name FROM sqlite_master WHERE type='table' AND name='" + name + "'").empty();
  }
  void shorten_busy_timeout() {
    // Taking the desktop's lock is the only way to reach its connection; the shorter busy timeout
    // makes the locked-database cases fail quickly.
    Result<DatabaseLock> lock = lock_database(*state_);
    ASSERT_TRUE(lock.ok());
    ASSERT_TRUE(lock->connection().set_busy_timeout(200).ok());
  }

  ScratchFolder scratch_;
  // Members are built in declaration order: path_ needs scratch_, state_ and other_ need path_,
  // and host_ needs state_.
  std::filesystem::path path_ = scratch_ / "keyfold.sqlite";
  std::shared_ptr<DatabaseState> state_ = DatabaseState::connected(path_, open_live_database(path_));
  Connection other_ = open_live_database(path_);
  TestHost host_{state_};
};

TEST_F(IssuedDocuments, PrepareKeepsTheFirstSnapshotAndAnswersItInByteOrder) {
  EXPECT_EQ(value_of(prepare(1, "voucher", R"({"issueDate":"2025-06-01"})")),
            R"({"bytes":null,"id":1,"snapshot":"{\"issueDate\":\"2025-06-01\"}"})");
  // A second call with another snapshot answers the same row, first snapshot included.
  EXPECT_EQ(value_of(prepare(1, "voucher", R"({"issueDate":"2025-06-02"})")),
            R"({"bytes":null,"id":1,"snapshot":"{\"issueDate\":\"2025-06-01\"}"})");
  // The other kind is a row of its own. (An ignored insert may still use up an id: ids are only
  // ever new, not consecutive.)
  const std::int64_t invoice = prepared(1, "invoice", "{}")["id"];
  EXPECT_GT(invoice, 1);
  // The dump quotes text in single quotes and shows a missing PDF as NULL.
  EXPECT_EQ(rows("SELECT id,booking_id,kind,snapshot,bytes FROM issued_documents ORDER BY id"),
            (std::vector<std::string>{R"(1|1|'voucher'|'{"issueDate":"2025-06-01"}'|NULL)",
                                      std::to_string(invoice) + "|1|'invoice'|'{}'|NULL"}));

  // The assistant process stored its row first: the desktop answers that one.
  ASSERT_TRUE(other_.execute_batch("INSERT INTO issued_documents(id,booking_id,kind,snapshot,bytes) "
                                   "VALUES(40,2,'invoice','\"assistant\"',X'25504446AA')").ok());
  // The stored row for booking 2 and invoice wins: the desktop's own snapshot "desktop" is
  // dropped, and the answer carries id 40, the assistant's snapshot and its bytes.
  const Json theirs = prepared(2, "invoice", R"("desktop")");
  EXPECT_EQ(theirs["id"], 40);
  EXPECT_EQ(theirs["snapshot"], R"("assistant")");
  EXPECT_EQ(bytes_text(theirs["bytes"]), "%PDF\xAA");
}

TEST_F(IssuedDocuments, SnapshotIsAnyOneJsonValueStoredAsReceived) {
  const std::string accepted[] = {"null", "42", R"([1,"a"])", " \t{\"a\" : 1}\r\n", R"("just text")"};
  // Each accepted snapshot goes to a fresh booking (1 to 5), because a second prepare on the same
  // booking and kind would answer the first snapshot.
  std::int64_t booking = 1;
  for (const std::string& snapshot : accepted) {
    EXPECT_EQ(prepared(booking, "invoice", snapshot)["snapshot"], snapshot);
    ++booking;
  }
  // One voucher, on booking 6, is then completed once with each accepted snapshot in turn.
  const std::string voucher_id = std::to_string(prepared(6, "voucher", "{}")["id"].get<std::int64_t>());
  for (const std::string& snapshot : accepted) {
    EXPECT_EQ(bytes_text(value_of(complete_voucher(std::stoll(voucher_id), snapshot, "%PDF-1.7"))), "%PDF-1.7");
    // The stored snapshot is the received text, whitespace included, not a reformatted value.
    EXPECT_EQ(rows("SELECT snapshot FROM issued_documents WHERE id=" + voucher_id),
              std::vector<std::string>{"'" + snapshot + "'"});
  }

  const testing::DatabaseSnapshot before(other_);
  // Refused: empty text, trailing commas, trailing text, a byte-order mark and an unclosed array;
  // each error is the JSON reader's own text.
  const std::string refused[] = {"", "{},", R"({"a":1,})", "{} x", "\xEF\xBB\xBF{}", "[1"};
  for (const std::string& snapshot : refused) {
    const std::string reader_text = parse_json(snapshot).error();
    EXPECT_EQ(error_of(prepare(1, "voucher", snapshot)), reader_text) << snapshot;
    EXPECT_EQ(error_of(complete_voucher(std::stoll(voucher_id), snapshot, "%PDF")), reader_text) << snapshot;
  }
  EXPECT_TRUE(before.unchanged());
}

TEST_F(IssuedDocuments, PrepareChecksKindAndSnapshotBeforeTheLock) {
  TestHost unavailable(DatabaseState::failed(scratch_ / "missing.sqlite", open_error));
  // Kinds are matched exactly: case, a trailing space and unknown words are all refused, and
  // refused before the lock, since the unavailable host answers the kind error rather than
  // open_error.
  for (const char* kind : {"Invoice", "VOUCHER", "", "voucher ", "receipt"}) {
    const Json envelope =
        unavailable.call("document_prepare", {{"bookingId", 1}, {"kind", kind}, {"snapshot", "{}"}});
    EXPECT_EQ(error_of(envelope), "Invalid document kind") << kind;
    EXPECT_EQ(error_of(prepare(1, kind, "{}")), "Invalid document kind") << kind;
  }
  // A bad snapshot is also refused before the lock.
  EXPECT_EQ(error_of(unavailable.call("document_prepare", {{"bookingId", 1}, {"kind", "invoice"}, {"snapshot", "{"}})),
            parse_json("{").error());
  // Only a valid kind and snapshot reach the lock and get the open failure.
  EXPECT_EQ(error_of(unavailable.call("document_prepare", {{"bookingId", 1}, {"kind", "invoice"}, {"snapshot", "{}"}})),
            open_error);
  // Nothing was written, not even the table.
  EXPECT_FALSE(has_table("issued_documents"));
}

TEST_F(IssuedDocuments, PrepareForAMissingReservationStoresNothing) {
  // Booking 99 does not exist, so the insert breaks the foreign key and SQLite's text is answered.
  EXPECT_EQ(error_of(prepare(99, "voucher", "{}")), "FOREIGN KEY constraint failed");
  EXPECT_TRUE(has_table("issued_documents"));  // created before the transaction, and kept
  EXPECT_TRUE(rows("SELECT * FROM issued_documents").empty());
  // The failed insert used up no id.
  EXPECT_EQ(prepared(1, "voucher", "{}")["id"], 1);
}

TEST_F(IssuedDocuments, InvoicePdfNeverChangesOnceStored) {
  const std::int64_t id = prepared(3, "invoice", R"({"n":1})")["id"];
  EXPECT_EQ(bytes_text(value_of(complete_document(id, "%PDF-A"))), "%PDF-A");
  // A later prepare answers the stored bytes, and its own new snapshot is ignored.
  EXPECT_EQ(bytes_text(prepared(3, "invoice", R"({"n":2})")["bytes"]), "%PDF-A");
  // A second completion is not an error: it answers the bytes stored first.
  EXPECT_EQ(bytes_text(value_of(complete_document(id, "%PDF-B"))), "%PDF-A");

  // refused_unchanged checks both the error text and that the database did not change;
  // voucher_complete refuses an invoice before voucher_revisions is ever created.
  EXPECT_TRUE(testing::refused_unchanged(other_, "Issued invoices cannot be replaced.",
                                         [&] { return error_of(complete_voucher(id, R"({"n":3})", "%PDF-C")); }));
  EXPECT_FALSE(has_table("voucher_revisions"));

  // Whichever process stores the PDF first wins; the desktop then answers the stored bytes.
  const std::int64_t other_id = prepared(4, "invoice", "{}")["id"];
  // The second connection stores bytes straight into the row, standing for the assistant finishing
  // first.
  ASSERT_TRUE(other_.execute_batch("UPDATE issued_documents SET bytes=X'255044462D41535349' WHERE id=" +
                                   std::to_string(other_id)).ok());
  EXPECT_EQ(bytes_text(value_of(complete_document(other_id, "%PDF-DESKTOP"))), "%PDF-ASSI");

  // The kind is not examined: a voucher without a PDF can be completed here too.
  const std::int64_t voucher = prepared(4, "voucher", "{}")["id"];
  // document_complete stores the voucher's first PDF, because the row still had none.
  EXPECT_EQ(bytes_text(value_of(complete_document(voucher, "%PDF-V"))), "%PDF-V");
}

TEST_F(IssuedDocuments, EachVoucherReplacementArchivesTheReplacedVersionOldestFirst) {
  const std::int64_t id = prepared(5, "voucher", R"({"v":0})")["id"];
  // The snapshot {"v":0} from prepare is replaced by {"v":1} on the first completion, but since
  // the row had no PDF yet, nothing is archived.
  EXPECT_EQ(bytes_text(value_of(complete_voucher(id, R"({"v":1})", "%PDF-1"))), "%PDF-1");
  // A first completion archives nothing (the table exists from now on).
  EXPECT_TRUE(rows("SELECT * FROM voucher_revisions").empty());
  EXPECT_EQ(bytes_text(value_of(complete_voucher(id, R"({"v":2})", "%PDF-2"))), "%PDF-2");
  // Identical content is still a replacement, and is archived.
  EXPECT_EQ(bytes_text(value_of(complete_voucher(id, R"({"v":2})", "%PDF-2"))), "%PDF-2");

  const std::string document = std::to_string(id);
  // Each revision holds the snapshot and bytes that were replaced ({"v":1} with %PDF-1, then
  // {"v":2} with %PDF-2), with ids rising in archive order.
  EXPECT_EQ(rows("SELECT id,document_id,snapshot,bytes FROM voucher_revisions ORDER BY id"),
            (std::vector<std::string>{"1|" + document + R"(|'{"v":1}'|x'255044462d31')",
                                      "2|" + document + R"(|'{"v":2}'|x'255044462d32')"}));
  for (const std::string& stamp : rows("SELECT archived_at FROM voucher_revisions")) {
    // archived_at is stored as text in the form YYYY-MM-DD HH:MM:SS.
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"('\d{4}-\d\d-\d\d \d\d:\d\d:\d\d')"))) << stamp;
  }
  // Prepare answers the current version, not the newest archived one or the snapshot passed here.
  const Json latest = prepared(5, "voucher", R"({"v":9})");
  EXPECT_EQ(latest["snapshot"], R"({"v":2})");
  EXPECT_EQ(bytes_text(latest["bytes"]), "%PDF-2");
}

TEST_F(IssuedDocuments, PdfTestAndItsPlaceBeforeOrAfterTheLock) {
  const std::int64_t voucher = prepared(1, "voucher", "{}")["id"];
  const std::int64_t invoice = prepared(1, "invoice", "{}")["id"];
  const testing::DatabaseSnapshot before(other_);
  // The first four bytes must be exactly "%PDF": shorter input, lowercase and a leading space all
  // fail.
  for (const std::string& bytes : {std::string(), std::string("%"), std::string("%PD"), std::string("%PDx"),
                                  std::string("xPDF"), std::string(" %PDF"), std::string("%pdf-1.7")}) {
    EXPECT_EQ(error_of(complete_voucher(voucher, "{}", bytes)), "Invalid PDF") << bytes;
    EXPECT_EQ(error_of(complete_document(invoice, bytes)), "Invalid PDF") << bytes;
  }
  // The PDF comes before the snapshot and before the row is looked for.
  EXPECT_EQ(error_of(complete_voucher(voucher, "{", "%PD")), "Invalid PDF");
  // Id 999 has no row, yet the PDF error comes first, so the PDF is checked before any query.
  EXPECT_EQ(error_of(complete_voucher(999, "{}", "%PD")), "Invalid PDF");
  // None of the refused calls changed the database.
  EXPECT_TRUE(before.unchanged());
  // Exactly the four header bytes pass.
  EXPECT_EQ(bytes_text(value_of(complete_document(invoice, "%PDF"))), "%PDF");

  // Without a database, voucher_complete answers the lock first; document_complete the PDF.
  TestHost unavailable(DatabaseState::failed(scratch_ / "missing.sqlite", open_error));
  // With no database, voucher_complete answers the open failure even for bad bytes, so its lock
  // comes before the PDF check; document_complete checks the PDF first.
  EXPECT_EQ(error_of(unavailable.call("voucher_complete", {{"id", 1}, {"snapshot", "{}"}, {"bytes", bytes_json("%PD")}})),
            open_error);
  EXPECT_EQ(error_of(unavailable.call("document_complete", {{"id", 1}, {"bytes", bytes_json("%PD")}})),
            "Invalid PDF");
  EXPECT_EQ(error_of(unavailable.call("document_complete", {{"id", 1}, {"bytes", bytes_json("%PDF")}})),
            open_error);
}

TEST_F(IssuedDocuments, MissingRowsAndMissingTables) {
  // Before any document_prepare the table does not exist; neither command creates a table.
  EXPECT_EQ(error_of(complete_voucher(1, "{}", "%PDF")), "no such table: issued_documents");
  EXPECT_EQ(error_of(complete_document(1, "%PDF")), "no such table: issued_documents");
  EXPECT_FALSE(has_table("issued_documents"));
  EXPECT_FALSE(has_table("voucher_revisions"));

  (void)prepared(1, "voucher", "{}");
  // "Query returned no rows" is the answer for an id with no row, and still no revisions table is
  // created.
  EXPECT_EQ(error_of(complete_voucher(999, "{}", "%PDF")), "Query returned no rows");
  EXPECT_EQ(error_of(complete_document(999, "%PDF")), "Query returned no rows");
  EXPECT_FALSE(has_table("voucher_revisions"));
}

TEST_F(IssuedDocuments, AnotherProcessHoldingTheWriteLockPastTheTimeoutChangesNothing) {
  const std::int64_t voucher = prepared(1, "voucher", "{}")["id"];
  const std::int64_t invoice = prepared(1, "invoice", "{}")["id"];
  // A first completion is made so that the blocked replacement below would have needed to archive
  // a revision.
  ASSERT_TRUE(value_of(complete_voucher(voucher, "{}", "%PDF-1")).is_array());
  shorten_busy_timeout();
  const testing::DatabaseSnapshot before(other_);

  // BEGIN IMMEDIATE takes the write lock on the second connection and holds it until the ROLLBACK.
  ASSERT_TRUE(other_.execute_batch("BEGIN IMMEDIATE").ok());
  EXPECT_EQ(error_of(prepare(2, "voucher", "{}")), "database is locked");
  EXPECT_EQ(error_of(complete_voucher(voucher, R"({"v":2})", "%PDF-2")), "database is locked");
  EXPECT_EQ(error_of(complete_document(invoice, "%PDF-3")), "database is locked");
  ASSERT_TRUE(other_.execute_batch("ROLLBACK").ok());

  // All three commands gave up without writing anything.
  EXPECT_TRUE(before.unchanged());
  // No transaction was left open: the next command works.
  EXPECT_EQ(bytes_text(value_of(complete_voucher(voucher, R"({"v":2})", "%PDF-2"))), "%PDF-2");
}

TEST_F(IssuedDocuments, FailedCommitStoresNothingAndAnswersCommitsText) {
  const std::int64_t voucher = prepared(1, "voucher", "{}")["id"];
  ASSERT_TRUE(value_of(complete_voucher(voucher, "{}", "%PDF-1")).is_array());
  const testing::DatabaseSnapshot before(other_);
  {
    Result<DatabaseLock> lock = lock_database(*state_);
    ASSERT_TRUE(lock.ok());
    // A commit hook that returns nonzero turns every COMMIT into a rollback, which SQLite reports
    // as a constraint error; the lock is held only inside this block, so it is released before the
    // commands run.
    sqlite3_commit_hook(lock->connection().handle(), [](void*) { return 1; }, nullptr);
  }
  const std::string commit_text = error_of(complete_voucher(voucher, R"({"v":2})", "%PDF-2"));
  EXPECT_EQ(commit_text, "constraint failed");
  // document_prepare commits through the same connection and so fails with the same text.
  EXPECT_EQ(error_of(prepare(2, "invoice", "{}")), commit_text);
  EXPECT_TRUE(before.unchanged());
  {
    Result<DatabaseLock> lock = lock_database(*state_);
    ASSERT_TRUE(lock.ok());
    // The connection is back in autocommit, so the failed commit left no transaction open.
    EXPECT_TRUE(lock->connection().in_autocommit());
    // Removing the hook lets the replacement below succeed.
    sqlite3_commit_hook(lock->connection().handle(), nullptr, nullptr);
  }
  EXPECT_EQ(bytes_text(value_of(complete_voucher(voucher, R"({"v":2})", "%PDF-2"))), "%PDF-2");
}

TEST_F(IssuedDocuments, FullDiskLeavesTheDatabaseAsItWas) {
  const std::int64_t voucher = prepared(1, "voucher", "{}")["id"];
  ASSERT_TRUE(value_of(complete_voucher(voucher, "{}", "%PDF-1")).is_array());
  const testing::DatabaseSnapshot before(other_);
  // The database's current size is used as the limit, so any growth of the file is refused.
  const auto size = std::filesystem::file_size(path_);

  // One MiB of payload after the header makes the file grow for sure.
  const std::string big = "%PDF" + std::string(1 << 20, 'x');
  // The file may not grow: the database's own size is the limit, as on a full disk.
  const std::string answer = testing::run_with_file_size_limit(size, [&] {
    // A connection of the child's own: the parent's is not shared across fork.
    CommandContext context;
    context.database = DatabaseState::connected(path_, open_live_database(path_));
    const Json arguments = {{"id", voucher}, {"snapshot", R"({"v":2})"}, {"bytes", bytes_json(big)}};
    return run_command(context, "voucher_complete", arguments);
  });
  // The refused write is SQLite's I/O error (a full disk would be "database or disk is full").
  EXPECT_EQ(answer, R"({"ok":false,"error":"disk I/O error"})");
  EXPECT_TRUE(before.unchanged());
}

}  // namespace
}  // namespace keyfold
