/*
 * Checks what the page sends for issued vouchers and invoices, then hands the data to the
 * issued-documents store while the database lock is held. prepare_document checks the kind and
 * that the snapshot parses as JSON before it locks. complete_voucher and complete_document check
 * the PDF header and store the bytes. The command bodies read their arguments by name and turn
 * each result into a reply, with write_prepared_document_json writing a prepared row by hand.
 */
#include "lib/commands/issued_documents.h"

#include <utility>

#include "common/json.h"
#include "db/issued_documents_store.h"
#include "lib/host/database_state.h"

namespace keyfold {
namespace {

// A snapshot must be one JSON value of any kind; the text as received is what gets stored.
Status check_snapshot_text(std::string_view snapshot) {
  KF_TRY(parse_json(snapshot));
  return success();
}

}  // namespace

std::string write_prepared_document_json(const PreparedDocument& document) {
  std::string json = "{\"bytes\":";
  // A row without a PDF gives null; otherwise the bytes appear as the JSON array that reply_bytes
  // writes, for example [37,80,...].
  json += document.bytes ? reply_bytes(*document.bytes).json : std::string("null");
  json += ",\"id\":";
  json += std::to_string(document.id);
  json += ",\"snapshot\":";
  // The snapshot is stored text, written here as a JSON string rather than as a nested value.
  append_json_string(json, document.snapshot);
  json += '}';
  return json;
}

Result<PreparedDocument> prepare_document(DatabaseState& state, std::int64_t booking_id, std::string_view kind,
                                          std::string_view snapshot) {
  // Only these two kinds pass; any other text, the empty one included, is refused before the lock
  // is taken.
  if (kind != "voucher" && kind != "invoice") return fail(std::string(invalid_document_kind_message));
  KF_TRY(check_snapshot_text(snapshot));
  KF_ASSIGN(DatabaseLock lock, lock_database(state));
  return prepare_issued_document(lock.connection(), booking_id, kind, snapshot);
}

Result<std::vector<std::uint8_t>> complete_voucher(DatabaseState& state, std::int64_t id, std::string_view snapshot,
                                                   std::span<const std::uint8_t> bytes) {
  // Here the lock is taken before the checks, unlike complete_document; a failed check still
  // returns before replace_voucher is called.
  KF_ASSIGN(DatabaseLock lock, lock_database(state));
  if (!has_pdf_header(bytes)) return fail(std::string(invalid_pdf_message));
  KF_TRY(check_snapshot_text(snapshot));
  KF_TRY(replace_voucher(lock.connection(), id, snapshot, bytes));
  // Answers a copy of the caller's bytes, which replace_voucher has just stored.
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

Result<std::vector<std::uint8_t>> complete_document(DatabaseState& state, std::int64_t id,
                                                    std::span<const std::uint8_t> bytes) {
  if (!has_pdf_header(bytes)) return fail(std::string(invalid_pdf_message));
  KF_ASSIGN(DatabaseLock lock, lock_database(state));
  // The answer is whatever the store returns, which may be a PDF stored earlier rather than these
  // bytes.
  return store_first_document_pdf(lock.connection(), id, bytes);
}

Result<ReplyValue> document_prepare_command(const CommandCall& call) {
  const CommandArguments& arguments = call.arguments();
  KF_ASSIGN(const PreparedDocument document,
            prepare_document(call.database(), arguments.integer("bookingId"), arguments.text("kind"),
                             arguments.text("snapshot")));
  // Sent through reply_text, unlike load_data's reply_json, so the JSON travels as a text value.
  return reply_text(write_prepared_document_json(document));
}

Result<ReplyValue> voucher_complete_command(const CommandCall& call) {
  const CommandArguments& arguments = call.arguments();
  KF_ASSIGN(const std::vector<std::uint8_t> stored,
            complete_voucher(call.database(), arguments.integer("id"), arguments.text("snapshot"),
                             arguments.bytes("bytes")));
  // Replies with the stored bytes as reply_bytes encodes them.
  return reply_bytes(stored);
}

Result<ReplyValue> document_complete_command(const CommandCall& call) {
  const CommandArguments& arguments = call.arguments();
  KF_ASSIGN(const std::vector<std::uint8_t> stored,
            complete_document(call.database(), arguments.integer("id"), arguments.bytes("bytes")));
  return reply_bytes(stored);
}

}  // namespace keyfold
