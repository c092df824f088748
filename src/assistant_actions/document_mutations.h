#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The issued-document changes that run through the operation ledger. Both answer the document
// as `read_issued_document` gives it.

// Creates the reservation's voucher or invoice from a snapshot of the reservation and the
// document settings; an existing one is answered as stored. With `regenerate` true an existing
// voucher is answered with `renderSnapshot`, a fresh snapshot that keeps the stored issue date,
// and nothing is written.
Result<Json> prepare_document_action(Connection& connection, const Json& request);

// Stores the PDF the caller rendered (`pdfBase64`) for the document `id`, guarded by the
// `token` of the caller's last read; a voucher's replaced version is archived first, an
// invoice's PDF never changes. `renderSnapshot` replaces a voucher's snapshot.
Result<Json> complete_document_action(Connection& connection, const Json& request);

}  // namespace keyfold
