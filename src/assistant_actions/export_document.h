#pragma once

#include "common/folders.h"
#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The `export_document` action: writes the stored PDF of the issued document `id` at most once,
// to the absolute `path` of the request or, without one, into KeyfoldData/<arrival year>/ on
// the Desktop under a name made of the guest, the kind and the years. Every value comes from
// the stored snapshot, never from the reservation as it is now. Nothing in the database changes;
// folders created before a failure stay. Answers {document, email, path, sha256}.
Result<Json> export_document(Connection& connection, const Json& request, const EnvironmentLookup& environment);

// The same, with the Desktop resolved from the process's environment.
Result<Json> export_document_action(Connection& connection, const Json& request);

}  // namespace keyfold
