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

// The proof that a caller has seen the stored version of a document: the SHA-256, in
// lower-case hexadecimal, of the compact JSON array of the snapshot text (as a JSON string)
// and the PDF's byte values (or null while there is no PDF).
std::string document_token(std::string_view snapshot, std::optional<std::span<const std::uint8_t>> pdf);

// One issued document as the assistant answers it: {hasPdf, id, kind, snapshot (the stored
// text read as JSON), token}. A missing row answers the query's text, a snapshot that is not
// JSON the JSON reader's.
Result<Json> read_issued_document(Connection& connection, std::int64_t id);

}  // namespace keyfold
