#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The proof that a caller has read the document as stored now: the SHA-256, in lower-case
// hexadecimal, of the compact JSON array [snapshot text as a JSON string, PDF bytes as an array
// of decimal numbers or null]. Hashed as a stream, so a PDF of megabytes is never written out
// as its text of up to four bytes a byte.
std::string issued_document_token(std::string_view snapshot, const std::optional<std::span<const std::uint8_t>>& pdf);

// One issued document as the assistant answers it: {hasPdf, id, kind, snapshot (the stored text
// read as JSON), token}. Fails with the query's no-row text for an id without a document, or
// with the JSON reader's text for a snapshot that is not JSON.
Result<Json> read_issued_document(Connection& connection, std::int64_t id);

}  // namespace keyfold
