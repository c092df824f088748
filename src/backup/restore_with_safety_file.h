#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// What each kind of restore adds to the one sequence: its checks, its safety file and its text.
struct RestoreSteps {
  // Runs once the archive of the live data is built and before anything is written: the
  // caller's checks of that archive and of the backup. Answers the validated database (of
  // load_backup_folder) whose rows replace the live ones.
  std::function<Result<Connection>(const std::string& current_archive)> validated_backup;
  // Writes the archive of the live data as the safety file, complete on disk when it returns;
  // a failure replaces nothing.
  std::function<Status(const std::string& current_archive)> write_safety_file;
  // Answered, replacing nothing, when another connection has committed since the archive was
  // built.
  std::string_view stale_message;
};

// Restores a backup over the live data behind `live`, in this order: starts watching for the
// commits of other connections, builds the archive of the live data, runs the caller's checks,
// writes the safety file, and replaces the data under one write lock (replace_live_data). The
// first failure ends it with its message; the live data is unchanged unless the replacement
// succeeds, and a safety file once written stays.
Status restore_with_safety_file(Connection& live, const RestoreSteps& steps);

}  // namespace keyfold
