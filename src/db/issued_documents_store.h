#pragma once

// Issued vouchers and invoices: at most one per reservation and kind, kept with the snapshot
// they were rendered from and, once completed, their PDF. An invoice's PDF never changes once
// stored; a voucher may be replaced, and every replaced version that has a PDF is archived
// first. The desktop and the assistant process write these rows through connections of their
// own, so each read-then-write step runs in one BEGIN IMMEDIATE transaction.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

inline constexpr std::string_view invoice_cannot_be_replaced_message = "Issued invoices cannot be replaced.";

// The stored version of one issued document.
struct PreparedDocument {
  std::int64_t id = 0;
  std::string snapshot;                              // the snapshot's JSON text, as stored
  std::optional<std::vector<std::uint8_t>> bytes;  // none until the document is completed
};

// One row as stored, read by its id.
struct IssuedDocumentRow {
  std::string kind;
  std::string snapshot;  // the snapshot's JSON text, as stored
  bool has_pdf = false;  // none until the document is completed
};

// Sees a row and its PDF (none until the document is completed) in place, while it is read.
using IssuedDocumentReader = std::function<void(const IssuedDocumentRow& row, std::optional<std::span<const std::uint8_t>> pdf)>;

// The row with this id, handed to `see` with its PDF, so a PDF of megabytes is not copied to be
// hashed; the query's own text when there is none.
Result<IssuedDocumentRow> read_issued_document_row(Connection& db, std::int64_t id, const IssuedDocumentReader& see);

// The stored PDF of the document with this id, none while it has none; the query's own text
// when there is no such row.
Result<std::optional<std::vector<std::uint8_t>>> read_document_pdf(Connection& db, std::int64_t id);

// The id of the reservation's document of that kind; none when it has none.
Result<std::optional<std::int64_t>> find_issued_document_id(Connection& db, std::int64_t booking_id,
                                                            std::string_view kind);

// Inserts a document without a PDF and answers its new id; a second one of the same
// reservation and kind fails with the engine's uniqueness text. No transaction of its own.
Result<std::int64_t> insert_issued_document(Connection& db, std::int64_t booking_id, std::string_view kind,
                                            std::string_view snapshot);

// Stores a new snapshot and PDF for the document, first archiving the version it replaces when
// that one has a PDF, all or nothing. Checks nothing about the kind: the caller reads it in the
// same transaction.
Status store_document_version(Connection& db, std::int64_t id, std::string_view snapshot,
                              std::span<const std::uint8_t> bytes);

// Creates the row for the reservation and kind unless there is one (the first snapshot stays)
// and answers the stored version. Creates the document tables when missing, outside the
// transaction, so a later failure does not undo that.
Result<PreparedDocument> prepare_issued_document(Connection& db, std::int64_t booking_id, std::string_view kind,
                                                 std::string_view snapshot);

// Replaces a voucher's snapshot and PDF, archiving the version it replaces when that one has a
// PDF; refuses an invoice, and a document that does not exist with the query's text.
Status replace_voucher(Connection& db, std::int64_t id, std::string_view snapshot, std::span<const std::uint8_t> bytes);

// Stores the PDF of a document that has none yet and answers the PDF now stored, which is the
// first one ever stored for the row: a later call keeps it and discards its own bytes.
Result<std::vector<std::uint8_t>> store_first_document_pdf(Connection& db, std::int64_t id,
                                                           std::span<const std::uint8_t> bytes);

}  // namespace keyfold
