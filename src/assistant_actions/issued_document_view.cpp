#include "assistant_actions/issued_document_view.h"

#include <charconv>
#include <utility>

#include "common/sha256.h"
#include "db/issued_documents_store.h"

namespace keyfold {
namespace {

// Feeds the bytes to the hasher as a comma-separated list of decimals, a block at a time: a
// PDF of ten million bytes is never held a second time as text.
void hash_decimal_list(Sha256Hasher& hasher, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t block = 64 * 1024;
  std::string text;
  text.reserve(block + 8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text.push_back(',');
    char digits[4];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(bytes[i])).ptr;
    text.append(digits, end);
    if (text.size() >= block) {
      hasher.update(text);
      text.clear();
    }
  }
  hasher.update(text);
}

}  // namespace

std::string document_token(std::string_view snapshot, std::optional<std::span<const std::uint8_t>> pdf) {
  Sha256Hasher hasher;
  std::string head = "[";
  append_json_string(head, snapshot);
  head.push_back(',');
  hasher.update(head);
  if (pdf) {
    hasher.update("[");
    hash_decimal_list(hasher, *pdf);
    hasher.update("]");
  } else {
    hasher.update("null");
  }
  hasher.update("]");
  return to_lower_hex(hasher.finish());
}

Result<Json> read_issued_document(Connection& connection, std::int64_t id) {
  KF_ASSIGN(IssuedDocumentRow row, read_issued_document_row(connection, id));
  KF_ASSIGN(Json snapshot, parse_json(row.snapshot));
  std::optional<std::span<const std::uint8_t>> pdf;
  if (row.bytes) pdf = std::span<const std::uint8_t>(*row.bytes);
  Json view = Json::object();
  view["hasPdf"] = row.bytes.has_value();
  view["id"] = id;
  view["kind"] = std::move(row.kind);
  view["token"] = document_token(row.snapshot, pdf);
  view["snapshot"] = std::move(snapshot);
  return view;
}

}  // namespace keyfold
