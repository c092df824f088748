/*
 * Stores issued vouchers and invoices as rows keyed by reservation and kind, each with its
 * snapshot text and an optional PDF blob; replaced voucher versions are copied into
 * voucher_revisions. prepare_issued_document inserts-or-ignores, then reads back inside one
 * immediate transaction. replace_voucher checks the kind, then store_document_version archives,
 * sizes the blob cell and writes into it under a savepoint. store_first_document_pdf relies on its
 * `bytes IS NULL` condition alone.
 */
#include "db/issued_documents_store.h"

#include "db/schema.h"

namespace keyfold {
namespace {

// OR IGNORE turns a repeated insert for the same reservation and kind into a no-op, so the first
// snapshot stays.
constexpr std::string_view insert_document_sql =
    "INSERT OR IGNORE INTO issued_documents(booking_id,kind,snapshot) VALUES(?1,?2,?3)";
constexpr std::string_view select_document_sql =
    "SELECT id,snapshot,bytes FROM issued_documents WHERE booking_id=?1 AND kind=?2";
constexpr std::string_view select_kind_sql = "SELECT kind FROM issued_documents WHERE id=?1";
// Runs before the replace statement, so the copied snapshot and bytes are the version about to be
// overwritten.
constexpr std::string_view archive_voucher_sql =
    "INSERT INTO voucher_revisions(document_id,snapshot,bytes) SELECT id,snapshot,bytes FROM issued_documents "
    "WHERE id=?1 AND bytes IS NOT NULL";
// A PDF of megabytes would go through the statement's record whole, as much again in memory:
// the statement gives the cell its size only (zeros at the record's end are never built), and
// the bytes follow in pieces.
constexpr std::string_view replace_voucher_sql = "UPDATE issued_documents SET snapshot=?1,bytes=zeroblob(?2) WHERE id=?3";
// Once any PDF is stored this update changes nothing, so a second caller's bytes are dropped.
constexpr std::string_view store_first_bytes_sql = "UPDATE issued_documents SET bytes=?1 WHERE id=?2 AND bytes IS NULL";
constexpr std::string_view select_bytes_sql = "SELECT bytes FROM issued_documents WHERE id=?1";
constexpr std::string_view select_row_sql = "SELECT kind,snapshot,bytes FROM issued_documents WHERE id=?1";
constexpr std::string_view select_id_sql = "SELECT id FROM issued_documents WHERE booking_id=?1 AND kind=?2";
// Plain INSERT, unlike insert_document_sql: a duplicate fails instead of being ignored.
constexpr std::string_view insert_new_document_sql =
    "INSERT INTO issued_documents(booking_id,kind,snapshot) VALUES(?1,?2,?3)";

Status insert_first_version(Connection& db, std::int64_t booking_id, std::string_view kind,
                            std::string_view snapshot) {
  KF_ASSIGN(Statement insert, db.prepare(insert_document_sql));
  KF_TRY(insert.bind_all(booking_id, kind, snapshot));
  return insert.execute();
}

// step_row fails when no row matches; the columns are taken as owned values before reset.
Result<PreparedDocument> read_stored_version(Connection& db, std::int64_t booking_id, std::string_view kind) {
  KF_ASSIGN(Statement select, db.prepare(select_document_sql));
  KF_TRY(select.bind_all(booking_id, kind));
  KF_TRY(select.step_row());
  PreparedDocument document;
  KF_ASSIGN(document.id, select.column_i64(0));
  KF_ASSIGN(document.snapshot, select.column_text(1));
  KF_ASSIGN(document.bytes, select.column_optional_blob(2));
  select.reset();
  return document;
}

Result<std::string> read_kind(Connection& db, std::int64_t id) {
  KF_ASSIGN(Statement select, db.prepare(select_kind_sql));
  KF_TRY(select.bind_all(id));
  KF_TRY(select.step_row());
  KF_ASSIGN(std::string kind, select.column_text(0));
  select.reset();
  return kind;
}

}  // namespace

Status store_document_version(Connection& db, std::int64_t id, std::string_view snapshot,
                              std::span<const std::uint8_t> bytes) {
  KF_TRY(db.execute_batch(schema::create_voucher_revisions_table));
  // The cell holds zeros until the PDF is written into it: never the one without the other.
  KF_ASSIGN(Savepoint savepoint, Savepoint::begin(db, "store_document_version"));
  {
    // Only a version that has a PDF is worth keeping; a first completion archives nothing.
    KF_ASSIGN(Statement archive, db.prepare(archive_voucher_sql));
    KF_TRY(archive.bind_all(id));
    KF_TRY(archive.execute());
  }
  KF_ASSIGN(Statement replace, db.prepare(replace_voucher_sql));
  // The size is bound as the zeroblob length, so the cell matches the PDF exactly, e.g. 3 MB of
  // bytes gives a 3 MB zero-filled cell.
  KF_TRY(replace.bind_all(snapshot, static_cast<std::int64_t>(bytes.size()), id));
  KF_TRY(replace.execute());
  // changes() is zero when no row has this id; then nothing is written and the savepoint is still
  // released, so a missing id is not a failure here.
  if (db.changes() != 0) KF_TRY(write_blob_cell(db, {"issued_documents", "bytes", id}, bytes));
  return savepoint.release();
}

// step rather than step_row, so that no match answers an empty optional instead of failing.
Result<std::optional<std::int64_t>> find_issued_document_id(Connection& db, std::int64_t booking_id,
                                                            std::string_view kind) {
  KF_ASSIGN(Statement select, db.prepare(select_id_sql));
  KF_TRY(select.bind_all(booking_id, kind));
  KF_ASSIGN(const bool found, select.step());
  if (!found) return std::optional<std::int64_t>();
  KF_ASSIGN(const std::int64_t id, select.column_i64(0));
  return std::optional<std::int64_t>(id);
}

Result<std::int64_t> insert_issued_document(Connection& db, std::int64_t booking_id, std::string_view kind,
                                            std::string_view snapshot) {
  KF_ASSIGN(Statement insert, db.prepare(insert_new_document_sql));
  KF_TRY(insert.bind_all(booking_id, kind, snapshot));
  KF_TRY(insert.execute());
  // Read right after execute on the same connection, so it is this insert's id.
  return db.last_insert_rowid();
}

// `see` runs before reset, while the statement still holds the row that the PDF view points into;
// the view must not outlive that call.
Result<IssuedDocumentRow> read_issued_document_row(Connection& db, std::int64_t id, const IssuedDocumentReader& see) {
  KF_ASSIGN(Statement select, db.prepare(select_row_sql));
  KF_TRY(select.bind_all(id));
  KF_TRY(select.step_row());
  IssuedDocumentRow row;
  KF_ASSIGN(row.kind, select.column_text(0));
  KF_ASSIGN(row.snapshot, select.column_text(1));
  KF_ASSIGN(const std::optional<std::span<const std::uint8_t>> pdf, select.column_optional_blob_view(2));
  row.has_pdf = pdf.has_value();
  see(row, pdf);
  select.reset();
  return row;
}

Result<std::optional<std::vector<std::uint8_t>>> read_document_pdf(Connection& db, std::int64_t id) {
  KF_ASSIGN(Statement select, db.prepare(select_bytes_sql));
  KF_TRY(select.bind_all(id));
  KF_TRY(select.step_row());
  KF_ASSIGN(std::optional<std::vector<std::uint8_t>> bytes, select.column_optional_blob(0));
  select.reset();
  return bytes;
}

Result<PreparedDocument> prepare_issued_document(Connection& db, std::int64_t booking_id, std::string_view kind,
                                                 std::string_view snapshot) {
  KF_TRY(db.execute_batch(schema::create_issued_documents_table));
  // Insert-then-read in one write transaction: the other process cannot slip its own row in
  // between, so both answer the same, first stored, version.
  KF_ASSIGN(Transaction transaction, Transaction::begin_immediate(db));
  // When a row already existed, the document read back carries the earlier snapshot, not this
  // `snapshot`.
  KF_TRY(insert_first_version(db, booking_id, kind, snapshot));
  KF_ASSIGN(PreparedDocument document, read_stored_version(db, booking_id, kind));
  KF_TRY(transaction.commit());
  return document;
}

Status replace_voucher(Connection& db, std::int64_t id, std::string_view snapshot, std::span<const std::uint8_t> bytes) {
  KF_ASSIGN(Transaction transaction, Transaction::begin_immediate(db));
  // A missing id fails here, before anything is written.
  KF_ASSIGN(const std::string kind, read_kind(db, id));
  // Only the kind "voucher" may be replaced; any other kind gets the invoice message.
  if (kind != "voucher") return fail(std::string(invoice_cannot_be_replaced_message));
  KF_TRY(store_document_version(db, id, snapshot, bytes));
  return transaction.commit();
}

Result<std::vector<std::uint8_t>> store_first_document_pdf(Connection& db, std::int64_t id,
                                                           std::span<const std::uint8_t> bytes) {
  {
    // No transaction: "bytes IS NULL" alone decides which process stores the PDF first; the
    // other one reads back what is stored.
    KF_ASSIGN(Statement store, db.prepare(store_first_bytes_sql));
    KF_TRY(store.bind_all(bytes, id));
    KF_TRY(store.execute());
  }
  // Reads back what is stored now: these bytes when the update applied, otherwise the earlier PDF.
  KF_ASSIGN(Statement select, db.prepare(select_bytes_sql));
  KF_TRY(select.bind_all(id));
  KF_TRY(select.step_row());
  KF_ASSIGN(std::vector<std::uint8_t> stored, select.column_blob(0));
  select.reset();
  return stored;
}

}  // namespace keyfold
