#pragma once

#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

inline constexpr std::string_view restore_confirmation_required_message =
    "Restoring replaces all data. Explicit confirmation is required.";

// The assistant's backups, on its own connection and with the window's archive builder,
// validation and copy. None uses a requestId: a restore is guarded by `confirmReplaceAll` and by
// the two digests that inspect_backup reports.

// Writes an archive of the live data once to the absolute `path`; answers {path}.
Result<Json> export_backup_action(Connection& connection, const Json& request);

// Validates the extracted backup in `folder`; answers {apartments, currentDataHash, folder,
// manifestHash, reservations}, the counts being the backup's. Writes nothing.
Result<Json> inspect_backup_action(Connection& connection, const Json& request);

// Replaces all data with the backup in `folder` after writing the current archive once to
// `safetyPath`; answers {restored: true, safetyPath}.
Result<Json> restore_backup_action(Connection& connection, const Json& request);

}  // namespace keyfold
