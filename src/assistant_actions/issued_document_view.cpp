/*
 * Builds the document view the assistant answers and the token that shows a caller read the stored
 * state. read_issued_document hashes the snapshot and PDF bytes inside the row read's callback,
 * then parses the snapshot and builds the view, so the token and the answered row come from one
 * read.
 */
#include "assistant_actions/issued_document_view.h"

#include <charconv>

#include "common/sha256.h"
#include "db/issued_documents_store.h"

namespace keyfold {
namespace {

// Feeds the bytes' decimal array form ("37,80,68") to the hasher in pieces of a bounded size.
void hash_byte_array(Sha256Hasher& hasher, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t piece = 64 * 1024;
  // Four spare bytes are enough: the buffer is flushed once it reaches `piece`, and one more comma
  // plus up to three digits fit before the next check.
  char buffer[piece + 4];
  std::size_t used = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) buffer[used++] = ',';
    used = static_cast<std::size_t>(std::to_chars(buffer + used, buffer + sizeof buffer, bytes[i]).ptr - buffer);
    if (used >= piece) {
      hasher.update(std::string_view(buffer, used));
      used = 0;
    }
  }
  hasher.update(std::string_view(buffer, used));
}

}  // namespace

std::string issued_document_token(std::string_view snapshot, const std::optional<std::span<const std::uint8_t>>& pdf) {
  Sha256Hasher hasher;
  std::string head = "[";
  // The snapshot enters as a JSON string of its stored text, not as parsed JSON, so any change to
  // its bytes changes the token.
  append_json_string(head, snapshot);
  head += ',';
  hasher.update(head);
  if (pdf) {
    hasher.update("[");
    hash_byte_array(hasher, *pdf);
    hasher.update("]");
  } else {
    hasher.update("null");
  }
  hasher.update("]");
  return to_lower_hex(hasher.finish());
}

Result<Json> read_issued_document(Connection& connection, std::int64_t id) {
  std::string token;
  KF_ASSIGN(const IssuedDocumentRow row,
            read_issued_document_row(connection, id, [&](const IssuedDocumentRow& read, auto pdf) {
              token = issued_document_token(read.snapshot, pdf);
            }));
  KF_ASSIGN(Json snapshot, parse_json(row.snapshot));
  Json view = Json::object();
  view["hasPdf"] = row.has_pdf;
  view["id"] = id;
  view["kind"] = row.kind;
  view["snapshot"] = std::move(snapshot);
  view["token"] = std::move(token);
  return view;
}

}  // namespace keyfold
