#include "backup/restore_with_safety_file.h"

#include "backup/build_backup_zip.h"
#include "backup/commit_watch.h"
#include "backup/replace_live_data.h"

namespace keyfold {

Status restore_with_safety_file(Connection& live, const RestoreSteps& steps) {
  // Another connection may commit while this runs: the watch starts before the one archive that
  // the caller's checks and the safety file both see, so a commit the archive may have missed
  // replaces nothing.
  KF_ASSIGN(const CommitWatch watch, CommitWatch::start(live));
  KF_ASSIGN(const std::string current, build_backup_zip(live));
  KF_ASSIGN(const Connection validated, steps.validated_backup(current));
  KF_TRY(steps.write_safety_file(current));
  return replace_live_data(live, validated, watch, steps.stale_message);
}

}  // namespace keyfold
